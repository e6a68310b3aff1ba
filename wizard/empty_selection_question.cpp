#include "wizard/empty_selection_question.h"

#include "app/services/user_dialogs.h"

namespace kestrova {

bool confirm_empty_folder_selection(UserDialogs& dialogs, QWidget* parent) {
    return dialogs.question(
               parent, QStringLiteral("No Folders Selected"),
               QStringLiteral("No folders are selected, so backups will copy nothing until you "
                              "choose some.\n\nYou can also choose them later with \"Change "
                              "Folders...\" on the Settings tab.\n\nContinue without any "
                              "folders?"),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
               QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace kestrova
