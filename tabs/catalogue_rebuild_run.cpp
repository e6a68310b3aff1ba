#include "tabs/catalogue_rebuild_run.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "app/services/user_dialogs.h"
#include "app/settings/path_text.h"
#include "app/settings/settings.h"
#include "engine/logging.h"
#include "engine/run/catalogue_rebuild.h"
#include "platform/path_text.h"
#include "tabs/dialog_task.h"

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct CatalogueRebuildTexts {
    Q_DECLARE_TR_FUNCTIONS(CatalogueRebuildTexts)
};

QString joined_lines(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines) {
        texts.append(QString::fromStdString(line));
    }
    return texts.join(QStringLiteral("\n\n"));
}

// The question about a new identity, asked only when the settings know
// another: settings without one adopt what the next run finds, and a
// catalogue that kept its identity is the set the settings know.
void adopt_new_identity(UserDialogs& dialogs, QWidget* window, const RebuildReport& report,
                        const QString& backup_directory) {
    AppSettings settings;
    const QString rebuilt = QString::fromStdString(report.catalogue_id);
    const QString known = settings.backup_catalogue_id();
    if (report.identity_kept || known.isEmpty() || known == rebuilt ||
        settings.backup_directory() != backup_directory) {
        return;
    }
    const QMessageBox::StandardButton answer = dialogs.question(
        window, CatalogueRebuildTexts::tr("Use the Rebuilt Catalogue"),
        CatalogueRebuildTexts::tr(
            "The old catalogue was missing or could not be read, so the rebuilt one could not "
            "keep its identity: to Kestrova it is a new backup set, and backups into this "
            "folder are refused until it is used.\n\n"
            "Use the rebuilt catalogue for the backups of this computer from now on?\n\n"
            "Yes - Back up into it from now on\n"
            "No - Leave the settings as they are (choosing the folder again in the Settings "
            "tab uses it too)"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    settings.set_backup_catalogue_id(rebuilt);
    settings.sync();
    logging::get(logging::kGuiLogger)
        ->info("The backup set is now the rebuilt catalogue {}", report.catalogue_id);
}

// What came of the rebuild, in a box; true when the folder holds a
// readable catalogue now.
bool tell_result(UserDialogs& dialogs, QWidget* window, const RebuildReport& report,
                 const QString& failure, const QString& backup_directory) {
    if (!failure.isEmpty()) {
        logging::get(logging::kGuiLogger)
            ->error("Rebuilding the catalogue failed: {}", failure.toStdString());
        dialogs.critical(window, CatalogueRebuildTexts::tr("Rebuild Failed"),
                         CatalogueRebuildTexts::tr("The catalogue could not be rebuilt:\n%1\n\n"
                                                   "The old catalogue file is still in its place.")
                             .arg(failure));
        return false;
    }
    const QString lines = joined_lines(report_lines(report));
    switch (report.outcome) {
        case RebuildOutcome::rebuilt:
            dialogs.information(window, CatalogueRebuildTexts::tr("Catalogue Rebuilt"), lines);
            adopt_new_identity(dialogs, window, report, backup_directory);
            return true;
        case RebuildOutcome::catalogue_sound:
            dialogs.information(window, CatalogueRebuildTexts::tr("Nothing to Rebuild"), lines);
            return true;
        case RebuildOutcome::cancelled:
            dialogs.information(window, CatalogueRebuildTexts::tr("Rebuild Cancelled"), lines);
            return false;
        case RebuildOutcome::backup_running:
            dialogs.warning(window, CatalogueRebuildTexts::tr("Backup Running"),
                            lines + CatalogueRebuildTexts::tr(
                                        ". Rebuild the catalogue when the backup has finished."));
            return false;
        case RebuildOutcome::no_dated_folders:
        case RebuildOutcome::cannot_lock:
            break;
    }
    dialogs.warning(window, CatalogueRebuildTexts::tr("Rebuild Failed"), lines);
    return false;
}

}  // namespace

void start_catalogue_rebuild(std::shared_ptr<UserDialogs> dialogs, const QString& backup_directory,
                             QWidget* window, std::function<void()> on_usable) {
    const std::filesystem::path root = qstring_to_path(backup_directory);
    logging::get(logging::kGuiLogger)
        ->info("Rebuilding the catalogue of {}", platform::path_to_utf8(root));
    auto report = std::make_shared<RebuildReport>();
    run_with_progress_dialog(
        window, CatalogueRebuildTexts::tr("Rebuilding Catalogue"),
        CatalogueRebuildTexts::tr("Reading the backup folders of %1 into a new catalogue...")
            .arg(backup_directory),
        CatalogueRebuildTexts::tr("read"),
        [report, root](TaskWorker& worker) {
            RebuildOptions options;
            options.cancel = worker.cancel_flag();
            options.progress = worker.progress_callback();
            *report = rebuild_catalogue(root, options);
        },
        [dialogs, report, backup_directory, window = QPointer<QWidget>(window),
         on_usable = std::move(on_usable)](const QString& failure) {
            if (tell_result(*dialogs, window, *report, failure, backup_directory) && on_usable) {
                on_usable();
            }
        });
}

}  // namespace kestrova
