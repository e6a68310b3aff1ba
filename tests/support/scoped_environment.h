#pragma once

// An environment variable changed for one test and put back after it.

#include <filesystem>
#include <optional>

#include "platform/standard_folders.h"
#include "tests/support/test_environment.h"

namespace kestrova::test {

class ScopedEnvironment {
public:
    // Sets `name` to `value`, or removes it when given nothing.
    ScopedEnvironment(const char* name, const std::optional<std::filesystem::path>& value)
        : name_(name), old_(platform::environment_path(name)) {
        set_environment(name, value);
    }
    ~ScopedEnvironment() { set_environment(name_, old_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::filesystem::path> old_;
};

}  // namespace kestrova::test
