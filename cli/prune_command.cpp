#include "cli/prune_command.h"

#include <charconv>
#include <optional>
#include <ostream>
#include <string_view>
#include <system_error>

#include "cli/cli_commands.h"
#include "engine/catalogue/database.h"
#include "engine/logging.h"
#include "engine/run/backup_root_lock.h"
#include "engine/run/prune.h"
#include "engine/run/retention_rule.h"
#include "platform/file_system.h"

namespace kestrova::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "kestrova-cli: ";

// DAYS: decimal digits only, within the longest retention.
std::optional<std::int64_t> parse_days(std::string_view text) {
    std::int64_t days = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    if (text.empty() || text.front() == '-' || error != std::errc() ||
        end != text.data() + text.size() || days > kLongestRetentionDays) {
        return std::nullopt;
    }
    return days;
}

bool set_flag(bool& flag, const std::string& name, std::string& problem) {
    if (flag) {
        problem = name + " given twice";
        return false;
    }
    flag = true;
    return true;
}

// The catalogue of the root; a prune never makes one.
std::optional<fs::path> catalogue_of(const fs::path& backup_root, std::ostream& err) {
    std::error_code error;
    if (!fs::is_directory(backup_root, error)) {
        err << kPrefix << "the backup root " << backup_root.native()
            << " is not a folder (is the drive holding the backup connected?)\n";
        return std::nullopt;
    }
    const fs::path catalogue = backup_root / kCatalogueFileName;
    if (!fs::is_regular_file(catalogue, error)) {
        err << kPrefix << "no backup catalogue at " << catalogue.native() << '\n';
        return std::nullopt;
    }
    return catalogue;
}

void print_summary(const PruneCommand& command, const PruneResult& result, std::ostream& out) {
    const std::string freed = format_bytes(static_cast<double>(result.bytes_freed)) + " (" +
                              std::to_string(result.bytes_freed) + " bytes)";
    if (command.dry_run) {
        out << "Would remove " << result.versions.size() << " version(s) and delete "
            << result.copies_deleted << " copy file(s), freeing " << freed
            << "; nothing was changed (--dry-run)\n";
        return;
    }
    out << "Removed " << result.versions.size() << " version(s) and deleted "
        << result.copies_deleted << " copy file(s), freeing " << freed << '\n';
}

}  // namespace

std::variant<PruneCommand, std::string> parse_prune_command(const std::vector<std::string>& words) {
    PruneCommand command;
    std::optional<std::int64_t> days;
    std::vector<std::string> positionals;
    bool options_ended = false;
    std::string problem;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (options_ended || word.size() < 2 || word[0] != '-') {
            positionals.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        if (word == "--dry-run" || word == "--include-deleted") {
            if (!set_flag(word == "--dry-run" ? command.dry_run : command.include_deleted, word,
                          problem)) {
                return problem;
            }
            continue;
        }
        std::optional<std::string> value;
        if (word.starts_with("--older-than=")) {
            value = word.substr(word.find('=') + 1);
        } else if (word == "--older-than") {
            if (i + 1 >= words.size()) {
                return std::string("--older-than needs a number of days");
            }
            value = words[++i];
        } else {
            return "unknown option: " + word.substr(0, word.find('='));
        }
        if (days) {
            return std::string("--older-than given twice");
        }
        days = parse_days(*value);
        if (!days) {
            return "--older-than needs a whole number of days from 0 to " +
                   std::to_string(kLongestRetentionDays) + ", not: " + *value;
        }
    }
    if (positionals.size() != 1) {
        return std::string("expected BACKUP_ROOT");
    }
    if (positionals.front().empty()) {
        return std::string("BACKUP_ROOT is empty");
    }
    if (!days) {
        return std::string("--older-than DAYS is needed");
    }
    command.backup_root = positionals.front();
    command.older_than_days = *days;
    return command;
}

int run_prune_command(const PruneCommand& command, std::ostream& out, std::ostream& err) {
    const auto catalogue = catalogue_of(command.backup_root, err);
    if (!catalogue) {
        return kExitFailure;
    }
    const fs::path root = platform::resolved_absolute(command.backup_root);
    BackupDatabase db(*catalogue);
    PruneOptions options;
    options.older_than_days = command.older_than_days;
    options.include_deleted = command.include_deleted;
    options.dry_run = command.dry_run;
    const PruneResult result =
        prune_backup_root(db, root, options, *logging::get(logging::kEngineLogger));
    db.close();

    for (const PrunedVersion& version : result.versions) {
        out << version.relative_path << '\t' << version.source_directory << '\t'
            << version.backup_date << '\t' << version.file_size_bytes << '\n';
    }
    if (result.outcome == PruneOutcome::completed || !result.versions.empty()) {
        print_summary(command, result, out);
    }
    out.flush();
    switch (result.outcome) {
        case PruneOutcome::completed:
            return out ? kExitSuccess : kExitFailure;
        case PruneOutcome::backup_running:
            err << kPrefix << "a backup run is using the backup root "
                << command.backup_root.native() << " (it holds "
                << BackupRootLock::lock_file_for(command.backup_root).native()
                << "); nothing was pruned, try again when it has finished\n";
            return kExitFailure;
        case PruneOutcome::cancelled:
        case PruneOutcome::failed:
            break;
    }
    err << kPrefix << "the prune failed: " << result.error << '\n';
    return kExitFailure;
}

}  // namespace kestrova::cli
