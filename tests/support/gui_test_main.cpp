// Entry point of the GUI test executables: an offscreen QApplication inside
// the isolated environment, created after the environment is in place so
// that Qt's standard paths and settings land in the temporary world.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <cstdlib>

#include "tests/support/test_environment.h"

int main(int argc, char** argv) {
    kestrova::test::enter_isolated_environment();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    int status = 0;
    {
        QApplication app(argc, argv);
        QCoreApplication::setOrganizationName("Kestrova");
        QCoreApplication::setApplicationName("Kestrova");
        status = RUN_ALL_TESTS();
    }
    kestrova::test::leave_isolated_environment();
    return status;
}
