#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "platform/runtime_folder.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_environment_internal.h"

namespace kestrova::test {
namespace {

void set_env(const char* name, const std::filesystem::path& value) {
    ::setenv(name, value.c_str(), 1);
}

}  // namespace

const char* const kTemporaryFolderVariable = "TMPDIR";

void enter_isolated_environment() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrova-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create the test folder " + pattern);
    }
    const std::filesystem::path root = pattern;
    set_isolated_root(root);

    const std::filesystem::path home = root / "home";
    const std::filesystem::path runtime = root / "runtime";
    const std::filesystem::path runtime_base = root / "runtime-base";
    for (const auto& folder :
         {home, home / ".config", home / ".local" / "share", home / ".cache",
          home / ".local" / "state", root / "appdata", root / "tmp", runtime, runtime_base}) {
        std::filesystem::create_directories(folder);
    }
    ::chmod(runtime.c_str(), 0700);

    set_env("HOME", home);
    set_env("XDG_CONFIG_HOME", home / ".config");
    set_env("XDG_DATA_HOME", home / ".local" / "share");
    set_env("XDG_CACHE_HOME", home / ".cache");
    set_env("XDG_STATE_HOME", home / ".local" / "state");
    set_env("XDG_RUNTIME_DIR", runtime);
    set_env("APPDATA", root / "appdata");
    set_env("TMPDIR", root / "tmp");
    // The instance lock and the command file: never the real /tmp/kestrova-<uid>.
    set_env(platform::kTestRuntimeBaseVariable, runtime_base);
    ::setenv("KESTROVA_SHUTDOWN_COMMAND", "true", 1);
    // No notification reaches the user's desktop: the session bus is one
    // that is not there (the notification tests start a bus of their own).
    ::setenv("DBUS_SESSION_BUS_ADDRESS",
             ("unix:path=" + (runtime / "no-session-bus").native()).c_str(), 1);
}

void leave_isolated_environment() {
    std::error_code ignored;
    if (!isolated_root().empty()) {
        // With the error code, a file that cannot be removed does not throw at the end of a test
        // run.
        std::filesystem::remove_all(isolated_root(), ignored);
    }
}

// An empty path still sets the variable, to an empty value; only nullopt removes it.
void set_environment(const char* name, const std::optional<std::filesystem::path>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

std::int64_t current_process_id() {
    return ::getpid();
}

void reread_time_zone() {
    ::tzset();
}

}  // namespace kestrova::test
