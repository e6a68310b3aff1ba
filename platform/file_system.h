#pragma once

// The file-system services the source scan needs: a directory listing that
// also reads each file's status, one status read per file, the
// reparse-point test and the pseudo-file-system test. Names are text as
// path_text.h makes it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/path_text.h"

namespace kestrova::platform {

enum class EntryType {
    regular,    // a plain file
    directory,  // a folder
    symlink,    // a symbolic link (or junction / reparse point on Windows)
    other,      // FIFO, socket, device: never backed up
    unknown,    // the entry could not be read
};

struct FileStatus {
    EntryType type = EntryType::unknown;    // regular, directory or other
    std::int64_t size = 0;                  // bytes
    std::int64_t modified_seconds = 0;      // since the Unix epoch, UTC
    std::int32_t modified_nanoseconds = 0;  // 0 .. 999 999 999
};

// Reads the status of `file`, following links, with one system call. On
// failure answers nothing and sets `error` to the system's error.
std::optional<FileStatus> file_status(const std::filesystem::path& file, std::error_code& error);

// One entry of a listing with status: what the scan needs of it, read
// through the open folder rather than by full path.
struct ListedEntry {
    std::string name;  // the entry's own name as path_to_utf8() gives it
    // As listed, links not followed: regular, directory, symlink or other;
    // unknown only when even the entry itself could not be read.
    EntryType type = EntryType::unknown;
    // Following links, for regular files and links; nothing for folders and
    // other entries, and nothing when the read failed (then `status_error`).
    std::optional<FileStatus> status;
    std::error_code status_error;
};

// The entries of `folder` without "." and "..", in the order the file system
// lists them, each with its status as described at ListedEntry. On failure to
// list answers an empty list and sets `error`.
std::vector<ListedEntry> list_directory_with_status(const std::filesystem::path& folder,
                                                    std::error_code& error);

// Calls `visit` with the name (as path_to_utf8() gives it) of each subfolder of
// `folder`, links to folders included, in the order the file system lists
// them, until `visit` answers false. Only entries that may be folders are
// looked at more closely, so a folder full of files costs one listing. On
// failure to list sets `error`; the names visited before stay visited.
void visit_subfolders(const std::filesystem::path& folder,
                      const std::function<bool(std::string_view name)>& visit,
                      std::error_code& error);

// True when `folder` is a reparse point (Windows: junction, symbolic link,
// mount point, cloud placeholder) or a symbolic link (POSIX). When the
// attributes cannot be read answers false and sets `error`.
bool is_reparse_point(const std::filesystem::path& folder, std::error_code& error);

// What the log calls the folders that is_reparse_point() finds:
// "junction/reparse point" on Windows, "symlink" here.
std::string_view reparse_point_kind();

// True when `folder` lies on a kernel pseudo file system (proc, sysfs,
// devtmpfs, cgroup and the like) whose "files" are not user data. Never true
// on Windows. When the file system cannot be asked answers false and sets
// `error`.
bool is_pseudo_file_system(const std::filesystem::path& folder, std::error_code& error);

// The absolute form of `path` with every link resolved as far as the path
// exists; the part that does not exist is kept as given (lexically
// normalised), and a trailing separator is dropped. Never fails.
std::filesystem::path resolved_absolute(const std::filesystem::path& path);

}  // namespace kestrova::platform
