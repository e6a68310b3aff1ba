// The Recovery tab's restores: the selected version put back where its file
// was backed up from, or below a folder the user chooses.

#include <exception>

#include "app/settings/path_text.h"
#include "engine/catalogue/database.h"
#include "engine/run/backup_engine.h"
#include "platform/file_system.h"
#include "platform/standard_folders.h"
#include "tabs/file_tree_items.h"
#include "tabs/recovery_tab.h"

namespace kestrova {
namespace {

constexpr const char* kRestoreErrorLog = "Error restoring file";
QString restore_error_text() {
    return RecoveryTab::tr("Failed to restore file:");
}

// The engine's restore of one version below `target`, with a catalogue
// connection of its own. The engine closes it when it goes, also when the
// restore throws; the explicit close keeps the order of a normal return.
RestoreOutcome restore_version(const std::filesystem::path& db_path,
                               const std::filesystem::path& source,
                               const std::filesystem::path& backup_root,
                               const std::string& relative_path, std::int64_t version_id,
                               const std::filesystem::path& target) {
    BackupEngine engine(db_path, source, backup_root);
    engine.restore_file(relative_path, version_id, target);
    engine.close();
    return engine.last_restore_outcome();
}

}  // namespace

void RecoveryTab::restore_to_original() {
    const std::optional<std::int64_t> version_id = selected_version_id();
    if (!version_id) {
        return;
    }
    std::optional<std::string> source_directory;
    try {
        // The folder the version was backed up from, as its session recorded
        // it; not the source folder of today's settings.
        if (db_) {
            source_directory = db_->get_version_source_directory(*version_id);
        }
    } catch (const std::exception& failure) {
        report_error(kRestoreErrorLog, restore_error_text(), failure);
        return;
    }
    if (!source_directory || source_directory->empty()) {
        show_message(MessageKind::critical, tr("Error"), tr("Source directory not configured."));
        return;
    }
    restore_file(platform::path_from_utf8(*source_directory));
}

void RecoveryTab::restore_to_custom() {
    const QString folder = services_.dialogs->existing_directory(
        this, tr("Select Restore Location"), path_to_qstring(platform::home_folder()));
    if (folder.isEmpty()) {
        return;
    }
    restore_file(qstring_to_path(folder));
}

void RecoveryTab::restore_file(const std::filesystem::path& target) {
    const std::optional<std::int64_t> version_id = selected_version_id();
    if (!version_id) {
        return;
    }
    // The path of the file the label names, kept as the catalogue's bytes.
    const std::string relative_path = selected_relative_path_;
    try {
        if (relative_path.empty() || !db_ || !db_->get_file_by_path(relative_path)) {
            show_message(MessageKind::critical, tr("Error"), tr("File information not found."));
            return;
        }
        const QMessageBox::StandardButton answer =
            show_message(MessageKind::question, tr("Confirm Restore"),
                         tr("Restore this version of:\n%1\n\nTo: %2\n\n"
                            "⚠️ This will overwrite the existing file if it exists!")
                             .arg(display_text(relative_path), path_to_qstring(target)),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            return;
        }

        const RestoreOutcome outcome =
            restore_version(catalogue_file(), qstring_to_path(settings_.source_directory()),
                            backup_directory(), relative_path, *version_id, target);
        if (outcome != RestoreOutcome::restored) {
            show_message(MessageKind::critical, tr("Restore Failed"),
                         outcome == RestoreOutcome::damaged_copy
                             ? QString::fromStdString(
                                   damaged_copy_message(display_text(relative_path).toStdString()))
                             : tr("Failed to restore file. Check the logs for details."));
            return;
        }
        show_message(MessageKind::information, tr("Restore Complete"),
                     tr("File restored successfully to:\n") +
                         path_to_qstring(target / platform::path_from_utf8(relative_path)));
    } catch (const std::exception& failure) {
        report_error(kRestoreErrorLog, restore_error_text(), failure);
    }
}

}  // namespace kestrova
