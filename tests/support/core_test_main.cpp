// Entry point of the test executables of code that needs Qt Core only: a
// QCoreApplication, so that no widget library is linked.
#include <QCoreApplication>

#include "tests/support/qt_test_main.h"

int main(int argc, char** argv) {
    return kestrova::test::run_qt_tests<QCoreApplication>(argc, argv);
}
