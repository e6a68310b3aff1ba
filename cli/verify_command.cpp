// kestrova-cli verify: every stored copy read and compared with the
// catalogue, one line per problem on standard output.

#include <ostream>

#include "cli/cli_commands.h"
#include "cli/command_support.h"
#include "cli/terminal_progress.h"
#include "engine/run/backup_verify.h"

namespace kestrova::cli {

int run_verify_command(const VerifyCommand& command, std::ostream& out, std::ostream& err,
                       bool show_progress) {
    if (!is_backup_root_folder(command.backup_root, err) ||
        !existing_catalogue(command.backup_root, err)) {
        return kExitFailure;
    }
    TerminalProgress progress(err, "Verifying", show_progress);
    VerifyOptions options;
    options.all_versions = command.all_versions;
    options.progress = [&progress](const TaskProgress& done) { progress.show(done); };
    options.on_finding = [&](const VerifyFinding& finding) {
        progress.clear();
        out << finding_text(finding) << '\n' << std::flush;
    };
    const VerifyReport report = verify_backup(command.backup_root, options);
    progress.clear();
    switch (report.outcome) {
        case VerifyOutcome::backup_running:
            say_backup_running(command.backup_root, "verified", err);
            return kExitFailure;
        case VerifyOutcome::cannot_lock:
            err << kMessagePrefix << "cannot use the backup root " << command.backup_root.native()
                << ": " << report.error << '\n';
            return kExitFailure;
        case VerifyOutcome::no_catalogue:
            err << kMessagePrefix << "no backup catalogue in " << command.backup_root.native()
                << '\n';
            return kExitFailure;
        case VerifyOutcome::verified:
        case VerifyOutcome::cancelled:
            break;
    }
    out << "Verified " << summary_text(report) << '\n';
    out << result_text(report) << '\n';
    out.flush();
    return report.problems() == 0 && report.outcome == VerifyOutcome::verified && out
               ? kExitSuccess
               : kExitFailure;
}

}  // namespace kestrova::cli
