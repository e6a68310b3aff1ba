#pragma once

// The command file hands a request from a second launch to the running
// instance. Its whole content is "view-versions:" followed by the file's path
// exactly as it was given on the command line: no quoting, no line end, no
// change of encoding; or, from a launch that found the running instance in
// the middle of a backup, "show" (show the window) or "backup-and-shutdown"
// (show it, and note that the backup asked for is already running). The
// second launch writes it; the running instance's command watcher takes it
// (reads and deletes it).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform {

inline constexpr std::string_view kCommandFileName = "kestrova_command.txt";
inline constexpr std::string_view kViewVersionsCommand = "view-versions:";
inline constexpr std::string_view kShowWindowCommand = "show";
inline constexpr std::string_view kBackupAndShutdownCommand = "backup-and-shutdown";

// The command file in the given runtime folder.
std::filesystem::path command_file_path(const std::filesystem::path& runtime_folder);

struct CommandWriteResult {
    std::string error;  // empty on success

    bool ok() const { return error.empty(); }
};

// Writes a view-versions request for `file_path` (as path_to_utf8() gives a
// path: raw bytes on POSIX, UTF-8 on Windows), replacing any earlier
// request. The file is created 0600 (on Windows: in the user's private
// temporary folder) under a temporary name and then renamed into place, so
// a reader never sees half a request and a link planted under the command
// file's name is replaced, never written through.
CommandWriteResult write_view_versions_request(const std::filesystem::path& runtime_folder,
                                               std::string_view file_path);

// Writes `command` (kShowWindowCommand or kBackupAndShutdownCommand) the same
// way.
CommandWriteResult write_command(const std::filesystem::path& runtime_folder,
                                 std::string_view command);

// What identifies a command file that could not be deleted: a caller acts
// on it once, and again only when a new request replaced it.
struct CommandStamp {
    std::string content;
    std::int64_t modified_ns = 0;

    bool operator==(const CommandStamp&) const = default;
};

struct CommandTakeResult {
    bool present = false;  // a command file was found
    // The path of a view-versions request; empty for any other content.
    std::optional<std::filesystem::path> view_versions;
    bool show_window = false;          // a "show" request
    bool backup_and_shutdown = false;  // a "backup-and-shutdown" request
    std::string error;                 // why the file could not be read
    // Set when the file was read where it is because it could not be
    // removed (a read-only folder, for example).
    std::optional<CommandStamp> left_in_place;

    bool ok() const { return error.empty(); }
};

// Takes the pending request: moves the command file aside, reads it and
// deletes it. The content is stripped of white space at both ends; when it
// starts with "view-versions:", the path is everything after the first ":".
// Any other content is dropped. A request written while this call runs is
// left for the next one. A file that cannot be moved is read in place and
// reported in `left_in_place`.
CommandTakeResult take_command(const std::filesystem::path& runtime_folder);

// Parses a command text as `take_command` does.
std::optional<std::filesystem::path> parse_view_versions_command(std::string_view text);

// Fills the request fields of `result` from a command text, as
// `take_command` does.
void parse_command(std::string_view text, CommandTakeResult& result);

}  // namespace kestrova::platform
