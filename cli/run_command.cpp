// kestrova-cli run: a backup of the application's settings without the
// window, as the Backup tab's "Run Backup Now" makes it: the same folders,
// exclusions, patterns, size limit and backup directory, the same refusals
// (no configuration, a backup location that no longer holds the known
// backup set, folder entries that are not full paths), one run per folder
// under the backup root's lock, each with its own space check, and the same
// records (`last_backup_date` once the run starts, the catalogue's identity
// after it). See app/backup_plan/.
//
// The settings are read through QSettings without a QCoreApplication: the
// store's organisation and name are given in full, and no event loop or
// locale of Qt's is needed (a QCoreApplication would set the C library's
// locale from the environment, and the engine's numbers with it).

#include <QDate>
#include <exception>
#include <ostream>
#include <string>

#include "app/backup_plan/backup_plan.h"
#include "app/backup_plan/backup_start.h"
#include "app/settings/path_text.h"
#include "app/settings/settings.h"
#include "cli/cli_commands.h"
#include "cli/command_support.h"
#include "engine/catalogue/database.h"
#include "engine/logging.h"

namespace kestrova::cli {
namespace {

namespace fs = std::filesystem;

std::string text_of(const QString& text) {
    return text.toStdString();
}

// The configuration and the backup location, or why the run does not
// start. True when it may start.
bool may_start(const StartCheck& start, std::ostream& err) {
    switch (start.refusal) {
        case StartRefusal::none:
            return true;
        case StartRefusal::not_configured:
            err << kMessagePrefix
                << "no backup is configured: Kestrova's settings name no source or backup "
                   "directory; set Kestrova up first (its first start shows the setup)\n";
            return false;
        case StartRefusal::location_not_available:
            break;
    }
    err << kMessagePrefix << "the backup location " << text_of(start.backup_directory)
        << " is not available: " << text_of(unavailable_location_reason(start.location.state))
        << " The drive that holds the backup may not be connected; connect it and run the "
           "backup again. Nothing was backed up. To start a new backup set in this folder "
           "instead, choose it again as the backup directory in Kestrova's Settings tab.\n";
    return false;
}

struct RunTally {
    int folders_failed = 0;
    std::size_t failed_files = 0;
};

}  // namespace

int run_run_command(const RunCommand& command, std::ostream& err) {
    AppSettings settings;
    StartCheck start;
    try {
        start = check_backup_start(settings);
    } catch (const std::exception& error) {
        err << kMessagePrefix << "cannot read the backup catalogue: " << error.what()
            << "; nothing was backed up\n";
        return kExitFailure;
    }
    if (!may_start(start, err)) {
        return kExitFailure;
    }
    BackupPlan plan = read_backup_plan(settings);
    if (command.min_free_space_mb) {
        plan.min_free_space_mb = *command.min_free_space_mb;
    }
    for (const QString& entry : plan.refused) {
        err << kMessagePrefix << text_of(refused_entry_text(entry)) << '\n';
    }
    if (plan.folders.isEmpty()) {
        err << kMessagePrefix
            << text_of(no_folders_text().replace(QStringLiteral("\n\n"), QStringLiteral(" ")))
            << '\n';
        return kExitFailure;
    }
    // The day's backup from here on, as for the application's own start: a
    // day refused above is tried again.
    record_backup_started(settings, QDate::currentDate());
    settings.sync();

    const fs::path backup_root = qstring_to_path(start.backup_directory);
    const auto total = plan.folders.size();
    const BackupRunOptions options;
    RunTally tally;
    for (qsizetype i = 0; i < total; ++i) {
        const QString& folder = plan.folders[i];
        err << kMessagePrefix << '[' << i + 1 << '/' << total << "] backing up " << text_of(folder)
            << '\n'
            << std::flush;
        const FolderRunEnd end =
            run_plan_folder(plan, folder, catalogue_path(backup_root), backup_root, options);
        say_why_the_lock_was_refused(end.lock, backup_root, err);
        if (!run_reached_its_end(end.result)) {
            ++tally.folders_failed;
            err << kMessagePrefix << "the backup of " << text_of(folder)
                << " did not complete; the lines above say why\n";
        }
        tally.failed_files += end.failed_files;
    }
    remember_backup_set(settings, start.backup_directory, start.location.catalogue_id, std::nullopt,
                        *logging::get(logging::kEngineLogger));

    if (tally.folders_failed > 0) {
        err << kMessagePrefix << tally.folders_failed << " of " << total
            << " folder(s) were not backed up\n";
        return kExitFailure;
    }
    if (tally.failed_files > 0) {
        err << kMessagePrefix << "the backup completed with " << tally.failed_files
            << " failed file(s) or folder(s); the lines above say why\n";
        return kExitPartial;
    }
    if (!plan.refused.isEmpty()) {
        err << kMessagePrefix << "the backup completed, but " << plan.refused.size()
            << " entr(ies) of the folder selection were left out: they are not full paths\n";
        return kExitPartial;
    }
    return kExitSuccess;
}

}  // namespace kestrova::cli
