// kestrova-cli restore-folder: a folder of one source folder restored as it
// was at a moment, file by file as `restore` does.

#include <algorithm>
#include <ctime>
#include <ostream>

#include "cli/cli_commands.h"
#include "cli/command_support.h"
#include "cli/terminal_progress.h"
#include "engine/catalogue/database.h"
#include "engine/run/backup_engine.h"
#include "engine/run/folder_restore.h"
#include "engine/run/local_moment.h"
#include "platform/file_system.h"

namespace kestrova::cli {

namespace {

namespace fs = std::filesystem;

// The source folder as the catalogue records it: as given, or resolved as
// the backup resolved it.
std::optional<std::string> recorded_source(BackupDatabase& db, const fs::path& given) {
    const std::vector<std::string> sources = db.get_source_directories();
    for (const std::string& candidate :
         {platform::path_to_utf8(given),
          platform::path_to_utf8(platform::resolved_absolute(given))}) {
        if (std::find(sources.begin(), sources.end(), candidate) != sources.end()) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

int run_restore_folder_command(const RestoreFolderCommand& command, std::ostream& out,
                               std::ostream& err, bool show_progress) {
    if (!is_backup_root_folder(command.backup_root, err)) {
        return kExitFailure;
    }
    const auto catalogue = existing_catalogue(command.backup_root, err);
    if (!catalogue) {
        return kExitFailure;
    }
    const std::int64_t at = command.at ? epoch_seconds_of(*parse_local_moment(*command.at))
                                       : static_cast<std::int64_t>(std::time(nullptr));
    // A restore needs only the catalogue; the engine's folders are not used.
    BackupEngine engine(*catalogue, command.backup_root, command.backup_root);
    const auto source = recorded_source(engine.db(), command.source_folder);
    if (!source) {
        err << kMessagePrefix << "the catalogue holds no files from the source folder "
            << command.source_folder.native() << "; it holds files from:\n";
        for (const std::string& recorded : engine.db().get_source_directories()) {
            err << "  " << recorded << '\n';
        }
        return kExitFailure;
    }
    const std::vector<ChosenVersion> chosen =
        versions_as_of(engine.db(), *source, command.relative_folder, at);
    if (chosen.empty()) {
        err << kMessagePrefix << "no file below " << command.relative_folder << " of " << *source
            << " was recorded at or before " << utc_text(at) << " UTC\n";
        return kExitFailure;
    }
    out << "Restoring " << chosen.size() << " file(s) below " << command.relative_folder << " of "
        << *source << " as of " << utc_text(at) << " UTC into " << command.target_dir.native()
        << '\n';
    TerminalProgress progress(err, "Restoring", show_progress);
    FolderRestoreOptions options;
    options.overwrite = command.overwrite;
    options.progress = [&progress](const TaskProgress& done) { progress.show(done); };
    const FolderRestoreReport report =
        restore_versions(engine, chosen, command.target_dir, options);
    progress.clear();
    engine.close();
    for (const std::string& skipped : report.skipped) {
        out << "Skipped (already there; --overwrite replaces it): " << skipped << '\n';
    }
    for (const FolderRestoreFailure& failure : report.failed) {
        out << "Failed: " << failure.relative_path << ": " << failure.reason << '\n';
    }
    out << summary_text(report) << '\n';
    out.flush();
    if (report.restored.empty()) {
        return kExitFailure;
    }
    return report.restored.size() == report.chosen && out ? kExitSuccess : kExitPartial;
}

}  // namespace kestrova::cli
