#include "cli/cli_commands.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <iostream>
#include <ostream>
#include <string_view>
#include <system_error>

#include "engine/catalogue/database.h"
#include "engine/logging.h"
#include "engine/run/backup_engine.h"
#include "engine/run/backup_root_lock.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace kestrova::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMessagePrefix = "kestrova-cli: ";

// A whole-number argument: decimal digits only, no sign, within range.
std::optional<std::int64_t> parse_count(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Splits "--name=value" into its parts; anything else answers nothing.
std::optional<std::pair<std::string, std::string>> split_inline_value(const std::string& word) {
    const auto equals = word.find('=');
    if (word.rfind("--", 0) != 0 || equals == std::string::npos) {
        return std::nullopt;
    }
    return std::pair{word.substr(0, equals), word.substr(equals + 1)};
}

// A day of the calendar written YYYY-MM-DD, as the dated folders name it.
bool is_calendar_date(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    const auto number = [&](std::size_t from, std::size_t count) {
        return std::stoi(text.substr(from, count));
    };
    const std::chrono::year_month_day day{std::chrono::year{number(0, 4)},
                                          std::chrono::month{static_cast<unsigned>(number(5, 2))},
                                          std::chrono::day{static_cast<unsigned>(number(8, 2))}};
    return day.ok();
}

struct SplitArguments {
    std::vector<std::string> positionals;
    std::vector<std::string> exclude_patterns;
    std::optional<std::int64_t> max_size_mb;
    std::optional<std::string> source;
    std::optional<std::string> backup_date;
    bool new_root = false;
};

// The options each command takes.
bool takes_option(const std::string& command, const std::string& name) {
    if (command == "backup") {
        return name == "--exclude" || name == "--max-size-mb" || name == "--new" ||
               name == "--date";
    }
    return name == "--source";
}

// Sorts the words after the command into options and positionals.
std::variant<SplitArguments, UsageError> split_arguments(const std::string& command,
                                                         const std::vector<std::string>& words) {
    SplitArguments split;
    bool options_ended = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (options_ended || word.size() < 2 || word[0] != '-') {
            split.positionals.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        std::string name = word;
        std::optional<std::string> value;
        if (auto inline_value = split_inline_value(word)) {
            name = inline_value->first;
            value = inline_value->second;
        }
        if (!takes_option(command, name)) {
            return UsageError{"unknown option: " + name};
        }
        if (name == "--new") {
            if (value) {
                return UsageError{"--new takes no value"};
            }
            split.new_root = true;
            continue;
        }
        if (!value) {
            if (i + 1 >= words.size()) {
                return UsageError{name + " needs a value"};
            }
            value = words[++i];
        }
        if (name == "--exclude") {
            split.exclude_patterns.push_back(*value);
            continue;
        }
        if (name == "--source") {
            if (split.source) {
                return UsageError{"--source given twice"};
            }
            if (value->empty()) {
                return UsageError{"--source needs a folder"};
            }
            split.source = *value;
            continue;
        }
        if (name == "--date") {
            if (split.backup_date) {
                return UsageError{"--date given twice"};
            }
            if (!is_calendar_date(*value)) {
                return UsageError{"--date needs a day as YYYY-MM-DD, not: " + *value};
            }
            split.backup_date = *value;
            continue;
        }
        if (split.max_size_mb) {
            return UsageError{"--max-size-mb given twice"};
        }
        split.max_size_mb = parse_count(*value);
        if (!split.max_size_mb) {
            return UsageError{"--max-size-mb needs a whole number of MB, not: " + *value};
        }
    }
    return split;
}

std::optional<UsageError> check_positionals(const std::vector<std::string>& positionals,
                                            std::initializer_list<const char*> names) {
    if (positionals.size() != names.size()) {
        std::string expected;
        for (const char* name : names) {
            expected += expected.empty() ? name : std::string(" ") + name;
        }
        return UsageError{"expected " + expected};
    }
    std::size_t index = 0;
    for (const char* name : names) {
        if (positionals[index++].empty()) {
            return UsageError{std::string(name) + " is empty"};
        }
    }
    return std::nullopt;
}

// The catalogue of an existing backup; the read-only commands never create
// one where there was none.
std::optional<fs::path> existing_catalogue(const fs::path& backup_root, std::ostream& err) {
    const fs::path catalogue = catalogue_path(backup_root);
    std::error_code error;
    if (!fs::is_regular_file(catalogue, error)) {
        err << kMessagePrefix << "no backup catalogue at " << catalogue.native() << '\n';
        return std::nullopt;
    }
    return catalogue;
}

std::optional<fs::path> optional_path(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return fs::path(*text);
}

// Which source folder's file a relative path names: the one given with
// --source (as recorded, or resolved as the backup resolved it), or the only
// one that holds the path. Several and none given: a usage error that lists
// them. Answers the exit code on failure.
std::variant<std::optional<std::string>, int> chosen_source(BackupDatabase& db,
                                                            const std::string& relative_path,
                                                            const std::optional<fs::path>& given,
                                                            std::ostream& err) {
    const std::vector<std::string> sources = db.get_source_directories_of(relative_path);
    if (given) {
        for (const std::string& candidate :
             {platform::path_to_utf8(*given),
              platform::path_to_utf8(platform::resolved_absolute(*given))}) {
            if (std::find(sources.begin(), sources.end(), candidate) != sources.end()) {
                return std::optional<std::string>(candidate);
            }
        }
        err << kMessagePrefix << "no file " << relative_path << " from the source folder "
            << given->native() << " in the catalogue\n";
        return kExitFailure;
    }
    if (sources.size() > 1) {
        err << kMessagePrefix << relative_path
            << " was backed up from several source folders; name one with --source:\n";
        for (const auto& source : sources) {
            err << "  " << source << '\n';
        }
        return kExitUsage;
    }
    return std::optional<std::string>();
}

}  // namespace

const char* usage_text() {
    return "usage:\n"
           "  kestrova-cli backup SOURCE BACKUP_ROOT [--new] [--exclude PATTERN]... "
           "[--max-size-mb N] [--date YYYY-MM-DD]\n"
           "  kestrova-cli versions BACKUP_ROOT RELATIVE_PATH [--source DIR]\n"
           "  kestrova-cli restore BACKUP_ROOT RELATIVE_PATH VERSION_ID TARGET_DIR [--source DIR]\n"
           "\n"
           "backup    backs SOURCE up into BACKUP_ROOT (catalogue kestrova.db there);\n"
           "          --new starts a new backup set in a root without kestrova.db, which\n"
           "          is refused otherwise: the drive holding the backup may not be\n"
           "          connected; --date files the run under that day's dated folder\n"
           "          instead of today's (for a run that belongs to another day)\n"
           "versions  lists the versions of one file, newest first, tab-separated:\n"
           "          id, modified date, backup date, size, md5, current|previous\n"
           "restore   restores one version below TARGET_DIR\n"
           "--source  the source folder the file was backed up from; needed when several\n"
           "          source folders held RELATIVE_PATH (exit status 2 lists them)\n"
           "\n"
           "Log lines go to standard error. Exit status: 0 success, 1 failure, 2 bad usage,\n"
           "3 backup completed with failed files, as other backup tools do for a partial backup.\n"
           "\"--\" ends the options.\n";
}

ParsedCommand parse_command_line(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return UsageError{"no command given"};
    }
    const std::string& command = arguments.front();
    if (command == "--help" || command == "-h" || command == "help") {
        return HelpCommand{};
    }
    const bool is_backup = command == "backup";
    if (!is_backup && command != "versions" && command != "restore") {
        return UsageError{"unknown command: " + command};
    }
    auto split_or_error = split_arguments(command, {arguments.begin() + 1, arguments.end()});
    if (auto* error = std::get_if<UsageError>(&split_or_error)) {
        return UsageError{command + ": " + error->message};
    }
    auto& split = std::get<SplitArguments>(split_or_error);
    const auto& words = split.positionals;
    auto usage_error = [&](std::optional<UsageError> error) {
        return UsageError{command + ": " + error->message};
    };

    if (is_backup) {
        if (auto error = check_positionals(words, {"SOURCE", "BACKUP_ROOT"})) {
            return usage_error(error);
        }
        return BackupCommand{words[0],          words[1],       std::move(split.exclude_patterns),
                             split.max_size_mb, split.new_root, std::move(split.backup_date)};
    }
    if (command == "versions") {
        if (auto error = check_positionals(words, {"BACKUP_ROOT", "RELATIVE_PATH"})) {
            return usage_error(error);
        }
        return VersionsCommand{words[0], words[1], optional_path(split.source)};
    }
    if (auto error = check_positionals(
            words, {"BACKUP_ROOT", "RELATIVE_PATH", "VERSION_ID", "TARGET_DIR"})) {
        return usage_error(error);
    }
    const auto version_id = parse_count(words[2]);
    if (!version_id || *version_id == 0) {
        return UsageError{command +
                          ": VERSION_ID must be a positive whole number, not: " + words[2]};
    }
    return RestoreCommand{words[0], words[1], *version_id, words[3], optional_path(split.source)};
}

int run_backup_command(const BackupCommand& command, std::ostream& err) {
    // An unmounted backup drive must never be mistaken for an empty folder
    // and filled on the system disk, so the root is never created here.
    std::error_code error;
    const auto root_status = fs::status(command.backup_root, error);
    if (!fs::exists(root_status)) {
        err << kMessagePrefix << "the backup root " << command.backup_root.native()
            << " does not exist; create the folder first (or connect the drive it is on), then "
               "run the backup again\n";
        return kExitFailure;
    }
    if (!fs::is_directory(root_status)) {
        err << kMessagePrefix << "the backup root " << command.backup_root.native()
            << " is not a folder\n";
        return kExitFailure;
    }
    // An unmounted drive often leaves an empty mount point behind: a backup
    // set starts only where one was asked for.
    const fs::path catalogue = catalogue_path(command.backup_root);
    if (!command.new_root && !fs::exists(catalogue, error)) {
        err << kMessagePrefix << "the backup root " << command.backup_root.native()
            << " holds no backup catalogue (" << kCatalogueFileName
            << "): if it is a new backup root, pass --new to start a backup set there; "
               "otherwise the drive holding the backup may not be connected\n";
        return kExitFailure;
    }

    // The run takes the backup root's lock itself and says why it did not
    // start; the tool repeats the reason in its own words.
    BackupEngine engine(catalogue, command.source, command.backup_root, {},
                        command.exclude_patterns, command.max_size_mb, {}, command.new_root);
    const bool succeeded = engine.run_backup(command.backup_date);
    const std::size_t failed = engine.failed_files().size();
    engine.close();
    switch (engine.last_lock_outcome()) {
        case BackupRootLock::Outcome::acquired:
            break;
        case BackupRootLock::Outcome::held_by_another_run:
            err << kMessagePrefix << "another backup run is using the backup root "
                << command.backup_root.native() << " (it holds "
                << BackupRootLock::lock_file_for(command.backup_root).native()
                << "); nothing was done, try again when it has finished\n";
            break;
        case BackupRootLock::Outcome::failed:
            err << kMessagePrefix << "cannot use the backup root " << command.backup_root.native()
                << '\n';
            break;
    }
    if (!succeeded) {
        return kExitFailure;
    }
    if (engine.last_run_result() == RunResult::completed_with_failed_files) {
        err << kMessagePrefix << "the backup completed with " << failed
            << " failed file(s) or folder(s); the lines above say why\n";
        return kExitPartial;
    }
    return kExitSuccess;
}

int run_versions_command(const VersionsCommand& command, std::ostream& out, std::ostream& err) {
    const auto catalogue = existing_catalogue(command.backup_root, err);
    if (!catalogue) {
        return kExitFailure;
    }
    BackupDatabase db(*catalogue);
    const auto file = db.get_file_by_path(command.relative_path);
    if (!file) {
        db.close();
        err << kMessagePrefix << "not in the catalogue: " << command.relative_path << '\n';
        return kExitFailure;
    }
    const auto source = chosen_source(db, command.relative_path, command.source, err);
    if (const int* code = std::get_if<int>(&source)) {
        return *code;
    }
    for (const FileVersion& version :
         db.get_file_versions(file->id, std::get<std::optional<std::string>>(source))) {
        out << version.id << '\t' << version.modified_date << '\t' << version.backup_date << '\t'
            << version.file_size_bytes << '\t' << version.md5_hash.value_or("-") << '\t'
            << (version.is_current ? "current" : "previous") << '\n';
    }
    db.close();
    out.flush();
    return out ? kExitSuccess : kExitFailure;
}

int run_restore_command(const RestoreCommand& command, std::ostream& err) {
    const auto catalogue = existing_catalogue(command.backup_root, err);
    if (!catalogue) {
        return kExitFailure;
    }
    // A restore needs only the catalogue; the engine's folders are not used.
    BackupEngine engine(*catalogue, command.backup_root, command.backup_root);
    const auto source = chosen_source(engine.db(), command.relative_path, command.source, err);
    if (const int* code = std::get_if<int>(&source)) {
        return *code;
    }
    if (const auto& named = std::get<std::optional<std::string>>(source);
        named && engine.db().get_version_source_directory(command.version_id) != *named) {
        err << kMessagePrefix << "version " << command.version_id << " is not a version of "
            << command.relative_path << " from " << *named << '\n';
        return kExitFailure;
    }
    const bool restored =
        engine.restore_file(command.relative_path, command.version_id, command.target_dir);
    const RestoreOutcome outcome = engine.last_restore_outcome();
    engine.close();
    if (outcome == RestoreOutcome::damaged_copy) {
        err << kMessagePrefix << damaged_copy_message(command.relative_path) << '\n';
    }
    return restored ? kExitSuccess : kExitFailure;
}

int run(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    const ParsedCommand parsed = parse_command_line(arguments);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        std::cerr << kMessagePrefix << error->message << "\n\n" << usage_text();
        return kExitUsage;
    }
    if (std::holds_alternative<HelpCommand>(parsed)) {
        std::cout << usage_text();
        return kExitSuccess;
    }

    try {
        logging::log_to_stderr(true);
        if (const auto* backup = std::get_if<BackupCommand>(&parsed)) {
            return run_backup_command(*backup, std::cerr);
        }
        if (const auto* versions = std::get_if<VersionsCommand>(&parsed)) {
            return run_versions_command(*versions, std::cout, std::cerr);
        }
        return run_restore_command(std::get<RestoreCommand>(parsed), std::cerr);
    } catch (const std::exception& error) {
        // Catalogue errors and failures outside the run's own handling.
        std::cerr << kMessagePrefix << "failed: " << error.what() << '\n';
    } catch (...) {
        std::cerr << kMessagePrefix << "failed with an unknown error\n";
    }
    return kExitFailure;
}

}  // namespace kestrova::cli
