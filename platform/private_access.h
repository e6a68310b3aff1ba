#pragma once

// Keeping other local users out of the backup: the dated folders and the
// catalogue hold every copy and every file name. On POSIX that is an
// owner-only mode (0700 for a folder, 0600 for a file), set after creation
// so that no umask widens or narrows it. On Windows the drive's own access
// rules apply and nothing is changed. Where the file system keeps no modes
// (exFAT, a network share) setting one fails; that is never an error, as
// nothing depends on it.

#include <filesystem>
#include <system_error>

namespace kestrova::platform {

// Makes `folder`, whose parent must exist, reachable by its owner alone.
// True when it made the folder; false with `error` clear when a folder was
// there already (its mode is left as it is), false with `error` set when it
// could not be made.
bool create_private_folder(const std::filesystem::path& folder, std::error_code& error);

// Gives the file or folder `path` owner-only access when this user owns it.
// A link is never followed, and an entry of another user (say one that an
// administrator made) is left alone. True when the mode now is owner-only.
bool make_private_if_owned(const std::filesystem::path& path);

}  // namespace kestrova::platform
