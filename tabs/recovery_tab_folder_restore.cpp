// The Recovery tab's folder restore: the current folder of the tree, every
// file below it of one source folder restored as it was at a moment, to its
// original place or below a folder the user chooses
// (engine/run/folder_restore.h). Files already there are counted first and
// replaced only after a question that names how many; the restore runs on
// a worker with a progress dialog, and the files it could not restore are
// listed at the end.

#include <QDateTimeEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/settings/path_text.h"
#include "engine/logging.h"
#include "engine/run/backup_engine.h"
#include "engine/run/folder_restore.h"
#include "platform/path_text.h"
#include "tabs/dialog_task.h"
#include "tabs/file_tree_items.h"
#include "tabs/folder_in_source.h"
#include "tabs/folder_restore_dialog.h"
#include "tabs/recovery_tab.h"
#include "tabs/report_dialog.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

fs::path path_of(const std::vector<std::string>& components) {
    fs::path path;
    for (const std::string& component : components) {
        path /= platform::path_from_utf8(component);
    }
    return path;
}

fs::path folder_in(const FolderInSource& folder) {
    const fs::path source = platform::path_from_utf8(folder.source_directory);
    // Joined with an empty folder, the path would end in a separator.
    return folder.relative_folder.empty()
               ? source
               : source / platform::path_from_utf8(folder.relative_folder);
}

QString restore_report(const FolderRestoreReport& report, const fs::path& target) {
    QString text = RecoveryTab::tr("Folder Restore Report\n") + QString(80, QLatin1Char('=')) +
                   QStringLiteral("\n\n") + QString::fromStdString(summary_text(report)) +
                   RecoveryTab::tr("\nInto: ") + path_to_qstring(target) +
                   RecoveryTab::tr("\n\nNot restored:\n");
    int number = 0;
    for (const FolderRestoreFailure& failure : report.failed) {
        text +=
            RecoveryTab::tr("%1. %2\n   Error: %3\n")
                .arg(++number)
                .arg(display_text(failure.relative_path), QString::fromStdString(failure.reason));
    }
    if (!report.skipped.empty()) {
        text += RecoveryTab::tr("\nAlready there, kept as they were:\n");
        for (const std::string& skipped : report.skipped) {
            text += QStringLiteral("- ") + display_text(skipped) + QLatin1Char('\n');
        }
    }
    return text;
}

QString failed_files_text(const FolderRestoreReport& report) {
    QString text;
    for (const FolderRestoreFailure& failure : report.failed) {
        text += display_text(failure.relative_path) + QStringLiteral(": ") +
                QString::fromStdString(failure.reason) + QLatin1Char('\n');
    }
    return text;
}

// The question before files already in the target are replaced, which
// names how many of them there are.
QString replace_question(std::size_t existing, std::size_t total, const fs::path& target,
                         const QString& moment) {
    const QString text = existing == 1
                             ? RecoveryTab::tr(
                                   "1 of the %1 files to restore already exists below:\n%2\n\n"
                                   "Replace it with the backed-up version as of %3?\n\n"
                                   "Yes - Replace it\n"
                                   "No - Keep it and restore the others\n"
                                   "Cancel - Restore nothing")
                             : RecoveryTab::tr(
                                   "%1 of the %2 files to restore already exist below:\n%3\n\n"
                                   "Replace them with the backed-up versions as of %4?\n\n"
                                   "Yes - Replace them\n"
                                   "No - Keep them and restore the others\n"
                                   "Cancel - Restore nothing")
                                   .arg(existing);
    return text.arg(total).arg(path_to_qstring(target), moment);
}

}  // namespace

std::optional<std::vector<std::string>> RecoveryTab::current_folder_components() const {
    const auto node = LazyFileTree::node_of(file_tree_->currentItem());
    if (!node || !FileTreeIndex::is_folder(*node) || tree_items_->index() == nullptr) {
        return std::nullopt;
    }
    return tree_items_->index()->components(*node);
}

void RecoveryTab::update_restore_folder_button() {
    const auto components = current_folder_components();
    restore_folder_button_->setEnabled(components &&
                                       !sources_holding(*components, tree_sources_).empty());
}

void RecoveryTab::restore_folder() {
    const auto components = current_folder_components();
    if (!components || !db_) {
        return;
    }
    const std::vector<FolderInSource> folders = sources_holding(*components, tree_sources_);
    if (folders.empty()) {
        return;
    }
    std::vector<FolderRestoreSource> offered;
    for (const FolderInSource& folder : folders) {
        offered.push_back(
            {display_text(folder.source_directory), path_to_qstring(folder_in(folder))});
    }
    const QString folder_text = path_to_qstring(path_of(*components));
    FolderRestoreDialog dialog(folder_text, offered, services_.clock->now(), services_.dialogs,
                               this);
    if (services_.dialogs->run_modal(dialog) != QDialog::Accepted) {
        return;
    }
    const FolderRestoreChoice choice = dialog.choice();
    const FolderInSource& from = folders.at(choice.source_index);
    const QString moment_text =
        dialog.moment_edit()->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const fs::path target = choice.target.value_or(platform::path_from_utf8(from.source_directory));

    std::vector<ChosenVersion> chosen;
    try {
        chosen = versions_as_of(*db_, from.source_directory, from.relative_folder,
                                epoch_seconds_of(choice.moment));
    } catch (const std::exception& failure) {
        report_error("Error restoring folder", tr("Failed to restore the folder:"), failure);
        return;
    }
    if (chosen.empty()) {
        show_message(
            MessageKind::information, tr("Nothing to Restore"),
            tr("No file below %1 had been backed up by %2.").arg(folder_text, moment_text));
        return;
    }
    bool overwrite = false;
    if (const std::size_t existing = existing_in_target(chosen, target).size(); existing > 0) {
        MessageRequest request;
        request.kind = MessageKind::question;
        request.title = tr("Replace Existing Files");
        request.text = replace_question(existing, chosen.size(), target, moment_text);
        request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        request.default_button = QMessageBox::No;
        request.escape_button = QMessageBox::Cancel;
        request.text_format = Qt::PlainText;
        const QMessageBox::StandardButton answer = services_.dialogs->message(this, request);
        if (answer != QMessageBox::Yes && answer != QMessageBox::No) {
            return;
        }
        overwrite = answer == QMessageBox::Yes;
    }

    logging::get(logging::kRootLogger)
        ->info("Restoring {} ({} files) as of {} into {}", platform::path_to_utf8(folder_in(from)),
               chosen.size(), moment_text.toStdString(), platform::path_to_utf8(target));
    auto report = std::make_shared<FolderRestoreReport>();
    run_with_progress_dialog(
        this, tr("Restoring Folder"),
        tr("Restoring %1 as it was at %2 to %3...")
            .arg(folder_text, moment_text, path_to_qstring(target)),
        tr("restored"),
        [report, chosen = std::move(chosen), target, overwrite, catalogue = catalogue_file(),
         root = backup_directory()](TaskWorker& worker) {
            // A restore needs only the catalogue; the engine's folders are
            // not used.
            BackupEngine engine(catalogue, root, root);
            FolderRestoreOptions options;
            options.overwrite = overwrite;
            options.cancel = worker.cancel_flag();
            options.progress = worker.progress_callback();
            *report = restore_versions(engine, chosen, target, options);
            engine.close();
        },
        [this, report, target](const QString& failure) {
            if (!failure.isEmpty()) {
                logging::get(logging::kRootLogger)
                    ->error("Error restoring folder: {}", failure.toStdString());
                show_message(MessageKind::critical, tr("Restore Failed"),
                             tr("The folder could not be restored:\n") + failure);
                return;
            }
            if (!report->failed.empty()) {
                show_report(
                    *services_.dialogs, this,
                    report->failed.size() == 1
                        ? tr("Folder Restore (1 file not restored)")
                        : tr("Folder Restore (%1 files not restored)").arg(report->failed.size()),
                    restore_report(*report, target), failed_files_text(*report));
                return;
            }
            QString text = QString::fromStdString(summary_text(*report)) + tr("\n\nInto: ") +
                           path_to_qstring(target);
            if (!report->skipped.empty()) {
                text += tr("\n\nThe files already there were kept as they were.");
            }
            show_message(MessageKind::information,
                         report->cancelled ? tr("Folder Restore Cancelled") : tr("Folder Restored"),
                         text);
        });
}

}  // namespace kestrova
