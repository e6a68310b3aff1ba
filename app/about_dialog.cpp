#include "app/about_dialog.h"

#include "app/services/version.h"

namespace kestrova {

MessageRequest about_dialog_request() {
    MessageRequest request;
    request.kind = MessageKind::about;
    request.title = QStringLiteral("About Kestrova");
    request.text = QStringLiteral(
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
