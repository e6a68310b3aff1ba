/*
 * Checks that a program which cannot be found is reported as a failed start with an error text,
 * both when starting it directly and when capturing its output.
 */
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace kestrova::platform {
namespace {

using namespace std::chrono_literals;

TEST(ChildProcessTest, AProgramThatDoesNotExistCannotStart) {
    std::string error;
    EXPECT_EQ(ChildProcess::start("kestrova-no-such-tool", {}, ChildOutput::discard, error),
              nullptr);
    EXPECT_FALSE(error.empty());

    const auto result = run_capture("kestrova-no-such-tool", {"-status", "E:"}, 1s);
    EXPECT_EQ(result.status, CaptureResult::Status::failed_to_start);
    EXPECT_FALSE(result.error.empty());
    // No process ran, so there is no exit code to give, not even a zero.
    EXPECT_FALSE(result.exit_code.has_value());
}

}  // namespace
}  // namespace kestrova::platform
