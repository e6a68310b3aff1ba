#pragma once

// The body of the Qt test executables' entry points: the application object
// (QCoreApplication for code that needs Qt Core only, QApplication on the
// offscreen platform for widgets) inside the isolated environment, created
// after the environment is in place so that Qt's standard paths and
// settings land in the temporary world.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <cstdlib>

#include "tests/support/test_environment.h"

namespace kestrova::test {

template <class Application>
int run_qt_tests(int argc, char** argv) {
    enter_isolated_environment();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::testing::InitGoogleTest(&argc, argv);
    int status = 0;
    {
        Application app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
        QCoreApplication::setApplicationName(QStringLiteral("Kestrova"));
        status = RUN_ALL_TESTS();
    }
    leave_isolated_environment();
    return status;
}

}  // namespace kestrova::test
