#pragma once

// kestrova-cli: the backup engine without a window, for scripts, servers and
// benchmarks.
//
//   kestrova-cli backup SOURCE BACKUP_ROOT [--new] [--exclude PATTERN]... [--max-size-mb N]
//                        [--date YYYY-MM-DD] [--min-free-space-mb N]
//   kestrova-cli run [--min-free-space-mb N]
//   kestrova-cli versions BACKUP_ROOT RELATIVE_PATH [--source DIR]
//   kestrova-cli restore BACKUP_ROOT RELATIVE_PATH VERSION_ID TARGET_DIR [--source DIR]
//   kestrova-cli prune BACKUP_ROOT --older-than DAYS [--dry-run] [--include-deleted]
//   kestrova-cli verify BACKUP_ROOT [--all-versions]
//   kestrova-cli rebuild BACKUP_ROOT
//   kestrova-cli restore-folder BACKUP_ROOT SOURCE_FOLDER RELATIVE_FOLDER TARGET_DIR
//                        [--at "YYYY-MM-DD HH:MM[:SS]"] [--overwrite]
//   kestrova-cli --help | --version
//
// The engine's log lines go to standard error in the application's log
// format; `versions` writes its table to standard output. Paths are taken
// from the command line as raw bytes, so any file name the system allows
// can be named.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/prune_command.h"

namespace kestrova::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the run, the look-up or the restore failed
inline constexpr int kExitUsage = 2;    // the command line was not understood
inline constexpr int kExitPartial = 3;  // the backup completed with failed files or folders
                                        // (or, for run, left out a folder entry), or a folder
                                        // restore skipped or failed some files

struct BackupCommand {
    std::filesystem::path source;
    std::filesystem::path backup_root;
    std::vector<std::string> exclude_patterns;
    std::optional<std::int64_t> max_size_mb;
    // A root without a catalogue starts a new backup set only when asked:
    // otherwise it may be the empty mount point of a drive not connected.
    bool new_root = false;
    // The day the run is filed under (its dated folder); none: today.
    std::optional<std::string> backup_date;
    // What the copies must leave free on the backup drive; none: the
    // application's default (1024).
    std::optional<std::int64_t> min_free_space_mb;
};

// Backs up the folders of the application's settings, as the Backup tab's
// "Run Backup Now" does (run_command.cpp).
struct RunCommand {
    // In place of the settings' `min_free_space_mb`.
    std::optional<std::int64_t> min_free_space_mb;
};

// A relative path names one file of each source folder that holds it;
// `source` says which, and may be left out when only one holds it.
struct VersionsCommand {
    std::filesystem::path backup_root;
    std::string relative_path;
    std::optional<std::filesystem::path> source;
};

struct RestoreCommand {
    std::filesystem::path backup_root;
    std::string relative_path;
    std::int64_t version_id = 0;
    std::filesystem::path target_dir;
    std::optional<std::filesystem::path> source;
};

// Reads every stored copy of the current versions (or of every version)
// and compares it with the catalogue.
struct VerifyCommand {
    std::filesystem::path backup_root;
    bool all_versions = false;
};

// Builds a new catalogue from the dated folders where it was lost.
struct RebuildCommand {
    std::filesystem::path backup_root;
};

// Restores a folder of one source folder as it was at a moment.
struct RestoreFolderCommand {
    std::filesystem::path backup_root;
    std::filesystem::path source_folder;
    std::string relative_folder;
    std::filesystem::path target_dir;
    std::optional<std::string> at;  // local "YYYY-MM-DD HH:MM[:SS]"; none: now
    bool overwrite = false;
};

struct HelpCommand {};
struct VersionCommand {};

struct UsageError {
    std::string message;
};

using ParsedCommand = std::variant<BackupCommand, RunCommand, VersionsCommand, RestoreCommand,
                                   PruneCommand, VerifyCommand, RebuildCommand,
                                   RestoreFolderCommand, HelpCommand, VersionCommand, UsageError>;

// Parses the arguments after the program name. Options may stand anywhere
// after the command word; "--" ends the options, so a path that begins with
// a dash can still be named.
ParsedCommand parse_command_line(const std::vector<std::string>& arguments);

// The usage text printed for --help and after a usage error.
const char* usage_text();

// What --version prints: "kestrova-cli {version}" and a line end.
std::string version_text();

// Each command answers its exit code. Messages of the tool itself go to
// `err`, prefixed "kestrova-cli: "; the engine logs through its loggers.
int run_backup_command(const BackupCommand& command, std::ostream& err);
// Reads the application's settings; needs no QCoreApplication.
int run_run_command(const RunCommand& command, std::ostream& err);
int run_versions_command(const VersionsCommand& command, std::ostream& out, std::ostream& err);
int run_restore_command(const RestoreCommand& command, std::ostream& err);
// The results go to `out`, one line each; `show_progress`: a progress line
// on `err` (a terminal).
int run_verify_command(const VerifyCommand& command, std::ostream& out, std::ostream& err,
                       bool show_progress);
int run_rebuild_command(const RebuildCommand& command, std::ostream& out, std::ostream& err,
                        bool show_progress);
int run_restore_folder_command(const RestoreFolderCommand& command, std::ostream& out,
                               std::ostream& err, bool show_progress);

// The whole tool: parse, set up logging to standard error, run, answer the
// exit code. Never throws.
int run(int argc, char** argv);

}  // namespace kestrova::cli
