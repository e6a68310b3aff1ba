// The test world on Windows: the profile, application-data and temporary
// folders of the environment point below one fresh folder in the user's
// temporary folder.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/runtime_folder.h"
#include "platform/standard_folders.h"
#include "platform/temporary_folders.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_environment_internal.h"

namespace kestrova::test {
namespace {

std::wstring wide(const char* text) {
    return std::filesystem::path(text).native();
}

std::filesystem::path make_root() {
    const std::filesystem::path base = platform::temp_folder();
    std::mt19937 generator{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path root =
            base / ("kestrova-test-" + std::to_string(generator() % 1'000'000'000));
        if (::CreateDirectoryW(root.c_str(), nullptr)) {
            return root;
        }
    }
    throw std::runtime_error("cannot create the test folder in " + base.string());
}

}  // namespace

const char* const kTemporaryFolderVariable = "TMP";

void enter_isolated_environment() {
    // The C runtime would end every printed line with "\r\n"; ctest reads
    // the test list with "\n" line ends.
    _setmode(_fileno(stdout), _O_BINARY);

    const std::filesystem::path root = make_root();
    set_isolated_root(root);

    const std::filesystem::path home = root / "home";
    for (const auto& folder :
         {home, root / "appdata", root / "localappdata", root / "tmp", root / "runtime-base"}) {
        std::filesystem::create_directories(folder);
    }
    set_environment("USERPROFILE", home);
    set_environment("HOME", home);
    set_environment("APPDATA", root / "appdata");
    set_environment("LOCALAPPDATA", root / "localappdata");
    set_environment("TMP", root / "tmp");
    set_environment("TEMP", root / "tmp");
    // The instance mark's record and the command file: never the real
    // temporary folder.
    set_environment(platform::kTestRuntimeBaseVariable, root / "runtime-base");
    set_environment("KESTROVA_SHUTDOWN_COMMAND", std::filesystem::path("true"));
}

void leave_isolated_environment() {
    if (!isolated_root().empty()) {
        // Never follows a junction a test left behind out of the world.
        platform::remove_folder_tree(isolated_root());
    }
}

void set_environment(const char* name, const std::optional<std::filesystem::path>& value) {
    // Both copies: the system's, which child processes inherit and the
    // platform layer reads, and the C runtime's.
    const std::wstring wide_name = wide(name);
    ::SetEnvironmentVariableW(wide_name.c_str(), value ? value->c_str() : nullptr);
    const std::wstring assignment = wide_name + L"=" + (value ? value->native() : L"");
    ::_wputenv(assignment.c_str());
}

std::int64_t current_process_id() {
    return ::GetCurrentProcessId();
}

void reread_time_zone() {
    ::_tzset();
}

}  // namespace kestrova::test
