#include "wizard/empty_selection_question.h"

#include <QCoreApplication>

#include "app/services/user_dialogs.h"

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct EmptySelectionQuestion {
    Q_DECLARE_TR_FUNCTIONS(EmptySelectionQuestion)
};

}  // namespace

bool confirm_empty_folder_selection(UserDialogs& dialogs, QWidget* parent) {
    return dialogs.question(parent, EmptySelectionQuestion::tr("No Folders Selected"),
                            EmptySelectionQuestion::tr(
                                "No folders are selected, so backups will copy nothing until you "
                                "choose some.\n\nYou can also choose them later with \"Change "
                                "Folders...\" on the Settings tab.\n\nContinue without any "
                                "folders?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                            QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace kestrova
