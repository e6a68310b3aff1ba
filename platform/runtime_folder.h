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
    // Set when the usual place could not be used and another was: why (for
    // the log).
    std::string note{};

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
// ours with looser permission bits is tightened to 0700. When another user
// (or a link) holds "/tmp/kestrova-<uid>", the folder is one that only this
// user can own instead: "kestrova" in "/run/user/<uid>" when that exists and
// is the user's, else ".local/state/kestrova/runtime" below the home folder;
// `note` then says why. Each launch meets the same place again, so the
// single-instance check still holds. On Windows it must be a folder; the
// user's profile keeps it private.
FolderResult runtime_folder();

// The places runtime_folder() chooses among.
struct RuntimePlaces {
    std::filesystem::path shared_base;    // "/tmp": holds "kestrova-<uid>"
    std::filesystem::path user_run_base;  // "/run/user": holds "<uid>"
    std::filesystem::path home;           // the user's home folder
};

// The system's places; the test override moves the first two (the second to
// "run-user" inside it), and the test world moves the home folder.
RuntimePlaces runtime_places();

// runtime_folder() among the given places (POSIX).
FolderResult runtime_folder_among(const RuntimePlaces& places);

// `name` inside the runtime folder.
std::filesystem::path runtime_file(const std::filesystem::path& folder, std::string_view name);

}  // namespace kestrova::platform
