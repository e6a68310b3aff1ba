#pragma once

// The per-user runtime folder: where the instance lock and the command file
// of a hand-over between two launches live. It belongs to the current user
// alone, so no other user can take the lock or plant a command.

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova::platform {

// A folder, or the reason there is none.
struct FolderResult {
    std::filesystem::path folder;
    std::string error;

    bool ok() const { return error.empty(); }
};

// Test only: a folder that takes /tmp's place (on Windows: the temporary
// folder's), so that a test process and the programs it starts meet their
// own lock and never the real user's. Nothing else moves the runtime folder.
inline constexpr const char* kTestRuntimeBaseVariable = "KESTROVA_TEST_RUNTIME_BASE";

// Where the runtime folder is, without creating or checking it. On POSIX it
// is one fixed place per user, "/tmp/kestrova-<uid>", whatever XDG_RUNTIME_DIR
// or TMPDIR say: a launch from the desktop, from cron or over ssh must meet
// the same lock and the same command file. On Windows: the user's temporary
// folder.
std::filesystem::path runtime_folder_path();

// The runtime folder, created when needed. On POSIX it must be a real folder
// (not a link) owned by the current user and open to nobody else; a folder of
// ours with looser permission bits is tightened to 0700. On Windows it must
// be a folder; the user's profile keeps it private.
FolderResult runtime_folder();

// `name` inside the runtime folder.
std::filesystem::path runtime_file(const std::filesystem::path& folder, std::string_view name);

}  // namespace kestrova::platform
