#include <QApplication>
#include <QLabel>

#include "app/version.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QString::fromStdString("Kestrova v" + kestrova::get_version()));
    label.show();
    return QApplication::exec();
}
