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

// The runtime folder, created when needed. On POSIX: $XDG_RUNTIME_DIR when it
// names a folder of ours, else a 0700 folder "kestrova-<uid>" in $TMPDIR or
// /tmp, which must be a real folder (not a link) owned by the current user
// and open to nobody else. On Windows: the user's temporary folder.
FolderResult runtime_folder();

// `name` inside the runtime folder.
std::filesystem::path runtime_file(const std::filesystem::path& folder, std::string_view name);

}  // namespace kestrova::platform
