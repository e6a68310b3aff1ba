// Entry point of the widget test executables: an offscreen QApplication.
#include <QApplication>

#include "tests/support/qt_test_main.h"

int main(int argc, char** argv) {
    return kestrova::test::run_qt_tests<QApplication>(argc, argv);
}
