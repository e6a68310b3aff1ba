#pragma once

// kestrova-cli prune: retention by hand.
//
//   kestrova-cli prune BACKUP_ROOT --older-than DAYS [--dry-run] [--include-deleted]
//
// Removes the versions older than DAYS days that retention allows (see
// engine/run/retention_rule.h) and the copy files only they named. Writes
// one line per removed version to standard output, tab-separated: relative
// path, source folder, backup date, size in bytes; then a summary with the
// count and the bytes freed. `--dry-run` prints the same list and changes
// nothing.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

namespace kestrova::cli {

struct PruneCommand {
    std::filesystem::path backup_root;
    std::int64_t older_than_days = 0;
    bool dry_run = false;
    bool include_deleted = false;
};

// The words after "prune"; a usage error answers its message.
std::variant<PruneCommand, std::string> parse_prune_command(const std::vector<std::string>& words);

// Answers the exit code: 0 done (or nothing to do), 1 failure, including a
// backup running on the root.
int run_prune_command(const PruneCommand& command, std::ostream& out, std::ostream& err);

}  // namespace kestrova::cli
