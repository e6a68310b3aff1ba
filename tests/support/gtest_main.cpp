// Entry point of the headless test executables.
#include <gtest/gtest.h>

#include "tests/support/test_environment.h"

int main(int argc, char** argv) {
    kestrova::test::enter_isolated_environment();
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    kestrova::test::leave_isolated_environment();
    return status;
}
