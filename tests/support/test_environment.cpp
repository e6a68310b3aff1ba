#include "tests/support/test_environment.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/runtime_folder.h"

namespace kestrova::test {
namespace {

std::filesystem::path& root_storage() {
    static std::filesystem::path root;
    return root;
}

void set_env(const char* name, const std::filesystem::path& value) {
    ::setenv(name, value.c_str(), 1);
}

}  // namespace

void enter_isolated_environment() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrova-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create the test folder " + pattern);
    }
    const std::filesystem::path root = pattern;
    root_storage() = root;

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
}

void leave_isolated_environment() {
    std::error_code ignored;
    if (!root_storage().empty()) {
        std::filesystem::remove_all(root_storage(), ignored);
    }
}

const std::filesystem::path& isolated_root() {
    return root_storage();
}

std::filesystem::path make_scratch_dir(const std::string& hint) {
    static std::atomic<int> counter{0};
    std::filesystem::path folder =
        isolated_root() / "scratch" / (hint + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder);
    return folder;
}

void write_file(const std::filesystem::path& file, const std::string& content) {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kestrova::test
