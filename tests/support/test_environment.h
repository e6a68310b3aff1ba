#pragma once

// Every test process runs inside its own temporary world: HOME, the XDG
// folders, APPDATA, TMPDIR, XDG_RUNTIME_DIR (on Windows: USERPROFILE,
// APPDATA, LOCALAPPDATA, TMP and TEMP) and the test-only base of the
// instance's runtime folder (KESTROVA_TEST_RUNTIME_BASE) point below one
// fresh folder, and KESTROVA_SHUTDOWN_COMMAND is "true", so no test can touch
// the real user's settings, autostart or desktop entries or running
// instance, or shut the machine down.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrova::test {

// Sets the environment up; called by the test mains before anything else.
void enter_isolated_environment();

// Removes the temporary world again.
void leave_isolated_environment();

// The root of this process's temporary world.
const std::filesystem::path& isolated_root();

// A fresh, empty folder below the temporary world, named after `hint`.
std::filesystem::path make_scratch_dir(const std::string& hint = "scratch");

// Writes `content` to `file`, creating missing parent folders.
void write_file(const std::filesystem::path& file, const std::string& content);

// Reads a whole file as bytes.
std::string read_file(const std::filesystem::path& file);
// The file's bytes, or nothing while it cannot be opened: another process
// may be putting it in place (Windows refuses an open for a moment then).
std::optional<std::string> read_file_if_readable(const std::filesystem::path& file);

// Sets an environment variable of this process (and of the programs it
// starts), or removes it when given nothing. The value keeps the system's
// own form of the path, so any folder name can be set.
void set_environment(const char* name, const std::optional<std::filesystem::path>& value);

// The variable that names the temporary folder: TMPDIR here, TMP on
// Windows.
extern const char* const kTemporaryFolderVariable;

// This process's id, as the system gives it.
std::int64_t current_process_id();

}  // namespace kestrova::test
