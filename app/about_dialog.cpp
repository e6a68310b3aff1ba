#include "app/about_dialog.h"

#include <QCoreApplication>

#include "app/services/version.h"

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct AboutDialogTexts {
    Q_DECLARE_TR_FUNCTIONS(AboutDialogTexts)
};

}  // namespace

MessageRequest about_dialog_request() {
    MessageRequest request;
    request.kind = MessageKind::about;
    request.title = AboutDialogTexts::tr("About Kestrova");
    request.text = AboutDialogTexts::tr(
                       "<div align=\"center\">"
                       "<h2>Kestrova</h2>"
                       "<p><b>Version %1</b></p>"
                       "<p style=\"margin-top: 20px;\">"
                       "Intelligent backup software that saves 90% storage space<br>"
                       "while keeping every version of every file.</p>"
                       "</div>")
                       .arg(QString::fromStdString(get_version()));
    request.text_format = Qt::RichText;
    request.buttons = QMessageBox::Ok;
    request.default_button = QMessageBox::Ok;
    return request;
}

}  // namespace kestrova
