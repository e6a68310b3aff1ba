// kestrova-cli rebuild: a new catalogue built from the dated folders where
// the old one was lost or damaged.

#include <ostream>

#include "cli/cli_commands.h"
#include "cli/command_support.h"
#include "cli/terminal_progress.h"
#include "engine/run/catalogue_rebuild.h"

namespace kestrova::cli {

int run_rebuild_command(const RebuildCommand& command, std::ostream& out, std::ostream& err,
                        bool show_progress) {
    if (!is_backup_root_folder(command.backup_root, err)) {
        return kExitFailure;
    }
    TerminalProgress progress(err, "Reading the copies", show_progress);
    RebuildOptions options;
    options.progress = [&progress](const TaskProgress& done) { progress.show(done); };
    const RebuildReport report = rebuild_catalogue(command.backup_root, options);
    progress.clear();
    switch (report.outcome) {
        case RebuildOutcome::rebuilt:
            for (const std::string& line : report_lines(report)) {
                out << line << '\n';
            }
            out.flush();
            return out ? kExitSuccess : kExitFailure;
        case RebuildOutcome::catalogue_sound:
            err << kMessagePrefix << "the catalogue in " << command.backup_root.native()
                << " is sound; nothing was rebuilt (a rebuild replaces only a catalogue that is "
                   "missing, empty or damaged)\n";
            break;
        case RebuildOutcome::no_dated_folders:
            err << kMessagePrefix << "the backup root " << command.backup_root.native()
                << " holds no dated backup folders, so there is nothing to rebuild from; if the "
                   "backup is on a drive, it may not be connected\n";
            break;
        case RebuildOutcome::backup_running:
            say_backup_running(command.backup_root, "rebuilt", err);
            break;
        case RebuildOutcome::cannot_lock:
            err << kMessagePrefix << "cannot use the backup root " << command.backup_root.native()
                << ": " << report.error << '\n';
            break;
        case RebuildOutcome::cancelled:
            err << kMessagePrefix << "the rebuild was cancelled; nothing was changed\n";
            break;
    }
    return kExitFailure;
}

}  // namespace kestrova::cli
