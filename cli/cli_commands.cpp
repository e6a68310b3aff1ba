#include "cli/cli_commands.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>
#include <iostream>
#include <ostream>
#include <string_view>
#include <system_error>

#include "app/settings/settings.h"
#include "cli/command_support.h"
#include "cli/run_tuning.h"
#include "engine/catalogue/database.h"
#include "engine/logging.h"
#include "engine/run/backup_engine.h"
#include "engine/run/backup_root_lock.h"
#include "engine/run/local_moment.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/terminal.h"

namespace kestrova::cli {
namespace {

namespace fs = std::filesystem;

// A whole-number argument: decimal digits only, no sign, within range.
std::optional<std::int64_t> parse_count(std::string_view text) {
    // from_chars would accept "-5", so the digits are tested first; this also refuses "+5", " 5"
    // and "5MB". An empty text needs its own test, since a search in it finds no wrong character.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // After the digit test only overflow can fail here: 9223372036854775808, one above the largest
    // 64-bit value, is refused and not clipped.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Splits "--name=value" into its parts; anything else answers nothing.
std::optional<std::pair<std::string, std::string>> split_inline_value(const std::string& word) {
    // The first "=" splits, so "--exclude=a=b" gives "--exclude" and "a=b". "--source=" gives an
    // empty value, which is not the same as no value.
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

// A folder relative to a source folder that stays inside it.
bool stays_inside_source(const std::string& relative_folder) {
    const fs::path folder = platform::path_from_utf8(relative_folder);
    return !folder.has_root_name() && !folder.has_root_directory() &&
           std::none_of(folder.begin(), folder.end(),
                        [](const fs::path& part) { return part == ".."; });
}

struct SplitArguments {
    std::vector<std::string> positionals;
    std::vector<std::string> exclude_patterns;
    std::optional<std::int64_t> max_size_mb;
    std::optional<std::int64_t> min_free_space_mb;
    std::optional<std::string> source;
    std::optional<std::string> backup_date;
    std::optional<std::string> at;
    bool new_root = false;
    bool all_versions = false;
    bool overwrite = false;
};

// The options each command takes.
bool takes_option(const std::string& command, const std::string& name) {
    if (command == "backup") {
        return name == "--exclude" || name == "--max-size-mb" || name == "--new" ||
               name == "--date" || name == "--min-free-space-mb";
    }
    if (command == "run") {
        return name == "--min-free-space-mb";
    }
    if (command == "verify") {
        return name == "--all-versions";
    }
    if (command == "rebuild") {
        return false;
    }
    if (command == "restore-folder") {
        return name == "--at" || name == "--overwrite";
    }
    return name == "--source";
}

// The options that take no value, each with where it is kept.
bool* flag_of(SplitArguments& split, const std::string& name) {
    if (name == "--new") {
        return &split.new_root;
    }
    if (name == "--all-versions") {
        return &split.all_versions;
    }
    if (name == "--overwrite") {
        return &split.overwrite;
    }
    return nullptr;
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
        if (bool* flag = flag_of(split, name)) {
            if (value) {
                return UsageError{name + " takes no value"};
            }
            *flag = true;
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
        if (name == "--at") {
            if (split.at) {
                return UsageError{"--at given twice"};
            }
            if (!parse_local_moment(*value)) {
                return UsageError{
                    "--at needs a local time as \"YYYY-MM-DD HH:MM\" or "
                    "\"YYYY-MM-DD HH:MM:SS\", not: " +
                    *value};
            }
            split.at = *value;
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
        std::optional<std::int64_t>& megabytes =
            name == "--min-free-space-mb" ? split.min_free_space_mb : split.max_size_mb;
        if (megabytes) {
            return UsageError{name + " given twice"};
        }
        megabytes = parse_count(*value);
        if (!megabytes) {
            return UsageError{name + " needs a whole number of MB, not: " + *value};
        }
    }
    return split;
}

// Checks number and content of the positionals against the names the usage text shows; nothing in
// return means they fit.
std::optional<UsageError> check_positionals(const std::vector<std::string>& positionals,
                                            std::initializer_list<const char*> names) {
    // The count comes first, so the index below cannot run past the words. One word for a backup
    // gives "expected SOURCE BACKUP_ROOT".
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
           "                      [--min-free-space-mb N]\n"
           "  kestrova-cli run [--min-free-space-mb N]\n"
           "  kestrova-cli versions BACKUP_ROOT RELATIVE_PATH [--source DIR]\n"
           "  kestrova-cli restore BACKUP_ROOT RELATIVE_PATH VERSION_ID TARGET_DIR [--source DIR]\n"
           "  kestrova-cli prune BACKUP_ROOT --older-than DAYS [--dry-run] [--include-deleted]\n"
           "  kestrova-cli verify BACKUP_ROOT [--all-versions]\n"
           "  kestrova-cli rebuild BACKUP_ROOT\n"
           "  kestrova-cli restore-folder BACKUP_ROOT SOURCE_FOLDER RELATIVE_FOLDER TARGET_DIR\n"
           "                              [--at \"YYYY-MM-DD HH:MM[:SS]\"] [--overwrite]\n"
           "  kestrova-cli --help | --version\n"
           "\n"
           "backup    backs SOURCE up into BACKUP_ROOT (catalogue kestrova.db there);\n"
           "          --new starts a new backup set in a root without kestrova.db, which\n"
           "          is refused otherwise: the drive holding the backup may not be\n"
           "          connected; --date files the run under that day's dated folder\n"
           "          instead of today's (for a run that belongs to another day)\n"
           "run       backs up every folder of Kestrova's settings, with their excluded\n"
           "          folders, patterns and size limit, into its backup directory, as the\n"
           "          Backup tab's \"Run Backup Now\" does: refused when nothing is configured\n"
           "          or the backup directory no longer holds its backup set (a drive not\n"
           "          connected); entries that are not full paths are left out; records\n"
           "          the day of the last backup (the settings: Kestrova.conf in\n"
           "          $XDG_CONFIG_HOME/Kestrova, ~/.config/Kestrova by default)\n"
           "--min-free-space-mb\n"
           "          backup and run: a folder whose copies would leave less than N MB free\n"
           "          on the backup drive is not copied and fails with \"Not enough space on\n"
           "          the backup drive\" (default 1024; run: Kestrova's setting, and with\n"
           "          its retention on, the old versions it allows are removed first)\n"
           "versions  lists the versions of one file, newest first, tab-separated:\n"
           "          id, modified date, backup date, size, md5, current|previous\n"
           "restore   restores one version below TARGET_DIR\n"
           "--source  the source folder the file was backed up from; needed when several\n"
           "          source folders held RELATIVE_PATH (exit status 2 lists them)\n"
           "prune     removes the versions whose backup started more than DAYS x 24 hours\n"
           "          ago and the copies only they held, and prints one line per version\n"
           "          (relative path, source folder, backup date, size, tab-separated) and\n"
           "          the bytes freed; the newest version of a file its source folder still\n"
           "          holds always stays, and the last one of a deleted file until it has\n"
           "          been deleted for more than DAYS days (with 0: always, unless\n"
           "          --include-deleted, which lets it go by its own age); --dry-run\n"
           "          prints the same list and changes nothing\n"
           "verify    reads the stored copy of every current version (--all-versions: of\n"
           "          every version) and compares its size and MD5 with the catalogue; one\n"
           "          line per missing or damaged copy, a note per copy without a digest,\n"
           "          then a summary; exit status 1 when any copy is missing or damaged\n"
           "rebuild   builds a new catalogue from the dated folders when kestrova.db is\n"
           "          missing, empty or damaged; the old file is kept under a new name\n"
           "restore-folder\n"
           "          restores every file below RELATIVE_FOLDER (\".\" for all) of\n"
           "          SOURCE_FOLDER as it was at the moment --at (local time, default now)\n"
           "          below TARGET_DIR; files already there are skipped and listed unless\n"
           "          --overwrite is given\n"
           "\n"
           "Log lines go to standard error, and so does the progress of verify, rebuild\n"
           "and restore-folder when it is a terminal. Exit status: 0 success, 1 failure,\n"
           "2 bad usage,\n"
           "3 backup completed with failed files, as other backup tools do for a partial backup\n"
           "  (run: also when a folder entry was left out), or restore-folder skipped or failed\n"
           "  some files.\n"
           "\"--\" ends the options.\n";
}

std::string version_text() {
    return std::string("kestrova-cli ") + KESTROVA_PROJECT_VERSION + "\n";
}

ParsedCommand parse_command_line(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return UsageError{"no command given"};
    }
    const std::string& command = arguments.front();
    if (command == "--help" || command == "-h" || command == "help") {
        return HelpCommand{};
    }
    if (command == "--version") {
        return VersionCommand{};
    }
    if (command == "prune") {
        auto prune = parse_prune_command({arguments.begin() + 1, arguments.end()});
        if (auto* problem = std::get_if<std::string>(&prune)) {
            return UsageError{command + ": " + *problem};
        }
        return std::get<PruneCommand>(std::move(prune));
    }
    const bool is_backup = command == "backup";
    if (!is_backup && command != "run" && command != "versions" && command != "restore" &&
        command != "verify" && command != "rebuild" && command != "restore-folder") {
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
        return BackupCommand{words[0],
                             words[1],
                             std::move(split.exclude_patterns),
                             split.max_size_mb,
                             split.new_root,
                             std::move(split.backup_date),
                             split.min_free_space_mb};
    }
    if (command == "run") {
        if (!words.empty()) {
            return UsageError{command +
                              ": takes no arguments, only --min-free-space-mb N; it "
                              "backs up the folders of Kestrova's settings"};
        }
        return RunCommand{split.min_free_space_mb};
    }
    if (command == "verify") {
        if (auto error = check_positionals(words, {"BACKUP_ROOT"})) {
            return usage_error(error);
        }
        return VerifyCommand{words[0], split.all_versions};
    }
    if (command == "rebuild") {
        if (auto error = check_positionals(words, {"BACKUP_ROOT"})) {
            return usage_error(error);
        }
        return RebuildCommand{words[0]};
    }
    if (command == "restore-folder") {
        if (auto error = check_positionals(
                words, {"BACKUP_ROOT", "SOURCE_FOLDER", "RELATIVE_FOLDER", "TARGET_DIR"})) {
            return usage_error(error);
        }
        if (!stays_inside_source(words[2])) {
            return UsageError{
                command + ": RELATIVE_FOLDER must lie inside the source folder, not: " + words[2]};
        }
        return RestoreFolderCommand{words[0], words[1], words[2],
                                    words[3], split.at, split.overwrite};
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
    BackupRunOptions options;
    options.min_free_space_mb =
        command.min_free_space_mb.value_or(settings_keys::min_free_space_mb.fallback);
    engine.set_run_options(with_tuning_from_environment(std::move(options)));
    const bool succeeded = engine.run_backup(command.backup_date);
    const std::size_t failed = engine.failed_files().size();
    engine.close();
    say_why_the_lock_was_refused(engine.last_lock_outcome(), command.backup_root, err);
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
    // Looked up before the source is chosen: chosen_source would let an unknown path through
    // without --source, and the id is needed for the listing.
    if (!file) {
        db.close();
        err << kMessagePrefix << "not in the catalogue: " << command.relative_path << '\n';
        return kExitFailure;
    }
    const auto source = chosen_source(db, command.relative_path, command.source, err);
    if (const int* code = std::get_if<int>(&source)) {
        return *code;
    }
    // With an empty choice the path has at most one source folder, so no filter is needed to keep
    // different files' versions apart.
    for (const FileVersion& version :
         db.get_file_versions(file->id, std::get<std::optional<std::string>>(source))) {
        // A version without a hash prints "-", so each row keeps its six tab-separated columns and
        // scripts can split by position.
        out << version.id << '\t' << version.modified_date << '\t' << version.backup_date << '\t'
            << version.file_size_bytes << '\t' << version.md5_hash.value_or("-") << '\t'
            << (version.is_current ? "current" : "previous") << '\n';
    }
    db.close();
    // Flushing first brings out a write error, such as a full disk behind a redirection, while it
    // can still change the exit code.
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
    // Uses the engine's own catalogue connection, so the choice and the restore read through the
    // same one.
    const auto source = chosen_source(engine.db(), command.relative_path, command.source, err);
    if (const int* code = std::get_if<int>(&source)) {
        return *code;
    }
    // The id is typed by the user and might belong to the same relative path under another source
    // folder; restoring it would bring back the wrong file. Without a named source this comparison
    // is skipped.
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
    // Adds the reason for one kind of failure; the exit code follows `restored` alone.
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
    if (std::holds_alternative<VersionCommand>(parsed)) {
        std::cout << version_text();
        return kExitSuccess;
    }

    try {
        logging::log_to_stderr(true);
        if (const auto* backup = std::get_if<BackupCommand>(&parsed)) {
            return run_backup_command(*backup, std::cerr);
        }
        if (const auto* settings_run = std::get_if<RunCommand>(&parsed)) {
            return run_run_command(*settings_run, std::cerr);
        }
        if (const auto* versions = std::get_if<VersionsCommand>(&parsed)) {
            return run_versions_command(*versions, std::cout, std::cerr);
        }
        if (const auto* prune = std::get_if<PruneCommand>(&parsed)) {
            return run_prune_command(*prune, std::cout, std::cerr);
        }
        const bool progress = platform::standard_error_is_terminal();
        if (const auto* verify = std::get_if<VerifyCommand>(&parsed)) {
            return run_verify_command(*verify, std::cout, std::cerr, progress);
        }
        if (const auto* rebuild = std::get_if<RebuildCommand>(&parsed)) {
            return run_rebuild_command(*rebuild, std::cout, std::cerr, progress);
        }
        if (const auto* folder = std::get_if<RestoreFolderCommand>(&parsed)) {
            return run_restore_folder_command(*folder, std::cout, std::cerr, progress);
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
