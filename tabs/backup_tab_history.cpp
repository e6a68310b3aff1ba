// The Backup tab's reads of the catalogue: the statistics, the history
// table and the failed files of one session.

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <exception>

#include "engine/catalogue/database.h"
#include "engine/logging.h"
#include "tabs/backup_tab.h"
#include "tabs/catalogue_reads.h"
#include "tabs/column_fit.h"
#include "tabs/failed_files_dialog.h"
#include "tabs/history_rows.h"

namespace kestrova {
namespace {

// Reads the catalogue and shows what it finds in the labels, the history table and the
// failed-files dialog. Each reader first checks that a directory is set and the catalogue exists,
// then opens a `BackupDatabase` of its own, copies the result and closes it before it touches a
// widget or opens a dialog, so the database is not held open while the user reads. The session id
// stored under this role in a table cell leads from a double click to that session's failed files.
constexpr int kSessionIdRole = Qt::UserRole;

// The `error_code` form does not throw when the file system fails, which matters because the
// callers test outside their try blocks. A drive that cannot be read counts as having no
// catalogue.
bool catalogue_exists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

}  // namespace

void BackupTab::refresh_catalogue_view() {
    read_catalogue(true, true);
}

void BackupTab::update_statistics() {
    read_catalogue(true, false);
}

void BackupTab::load_backup_history() {
    read_catalogue(false, true);
}

void BackupTab::read_catalogue(bool statistics, bool history) {
    if (statistics) {
        show_free_space();
    }
    if (settings_.backup_directory().isEmpty() || !catalogue_exists(catalogue_file())) {
        if (!show_lost_catalogue() && !catalogue_notice_label_->isHidden()) {
            show_empty_catalogue();
        }
        return;
    }
    try {
        // One connection for both: a busy catalogue costs one wait.
        BackupDatabase db(catalogue_file(),
                          catalogue_read_options(*services_.catalogue_busy_timeout));
        std::optional<BackupStatistics> stats;
        if (statistics) {
            stats = db.get_backup_statistics();
        }
        std::vector<BackupSession> sessions;
        if (history) {
            sessions = db.get_backup_sessions(history::kSessionLimit);
        }
        db.close();
        if (!catalogue_notice_label_->isHidden()) {
            // What the failed read left unknown is read in full again.
            catalogue_notice_label_->hide();
            catalogue_refresh_button_->hide();
            catalogue_rebuild_button_->hide();
            if (!statistics || !history) {
                read_catalogue(true, true);
                return;
            }
        }
        if (stats) {
            show_statistics(*stats);
        }
        if (history) {
            show_history(sessions);
        }
    } catch (const std::exception& error) {
        logging::get(logging::kRootLogger)
            ->error("Cannot read the backup catalogue for the Backup tab: {}", error.what());
        if (is_catalogue_busy(error) || !show_lost_catalogue()) {
            show_unread_catalogue(unread_catalogue_text(error));
        }
    }
}

void BackupTab::show_statistics(const BackupStatistics& stats) {
    last_backup_label_->setText(
        tr("Last Backup: ") +
        (stats.last_backup_date ? QString::fromStdString(*stats.last_backup_date) : tr("Never")));
    files_label_->setText(tr("Files: ") + history::with_thousands_separators(stats.total_files));
    size_label_->setText(tr("Size: ") + QString::fromStdString(format_bytes(
                                            static_cast<double>(stats.current_storage_bytes))));
}

void BackupTab::show_history(const std::vector<BackupSession>& sessions) {
    if (!run_ended_ && !sessions.empty()) {
        last_backup_ = last_backup_of(sessions.front());
        Q_EMIT last_backup_changed();
    }
    history_table_->setRowCount(static_cast<int>(sessions.size()));
    for (int row = 0; row < static_cast<int>(sessions.size()); ++row) {
        const BackupSession& session = sessions[static_cast<std::size_t>(row)];
        const auto texts = history::cell_texts(session);
        for (int column = 0; column < history::kColumnCount; ++column) {
            auto* item = new QTableWidgetItem(texts[static_cast<std::size_t>(column)]);
            if (column == history::kFailedColumn && session.files_failed > 0) {
                item->setData(kSessionIdRole, QVariant::fromValue<qint64>(session.id));
                QFont font = item->font();
                font.setUnderline(true);
                item->setFont(font);
            }
            history_table_->setItem(row, column, item);
        }
    }
    // The stored widths are the least; what a cell needs with the desktop's
    // font decides beyond them.
    fitting_columns_ = true;
    widen_columns_to_contents(*history_table_);
    fitting_columns_ = false;
}

void BackupTab::show_empty_catalogue() {
    catalogue_notice_label_->hide();
    catalogue_refresh_button_->hide();
    catalogue_rebuild_button_->hide();
    last_backup_label_->setText(tr("Last Backup: Never"));
    files_label_->setText(tr("Files: 0"));
    size_label_->setText(tr("Size: 0 B"));
    history_table_->setRowCount(0);
}

void BackupTab::show_unread_catalogue(const QString& notice) {
    last_backup_label_->setText(tr("Last Backup: unknown"));
    files_label_->setText(tr("Files: unknown"));
    size_label_->setText(tr("Size: unknown"));
    history_table_->setRowCount(0);
    catalogue_notice_label_->setText(notice);
    catalogue_notice_label_->show();
    catalogue_refresh_button_->show();
    catalogue_rebuild_button_->hide();
}

void BackupTab::show_backup_location(const QString& location) {
    backup_label_->setText(location);
    // The last backup is the new location's.
    run_ended_ = false;
    if (last_backup_) {
        last_backup_.reset();
        Q_EMIT last_backup_changed();
    }
    show_empty_catalogue();
    refresh_catalogue_view();
}

void BackupTab::on_history_cell_double_clicked(int row, int column) {
    if (column != history::kFailedColumn) {
        return;
    }
    const QTableWidgetItem* item = history_table_->item(row, column);
    if (item == nullptr) {
        return;
    }
    bool is_number = false;
    const long long failed = item->text().toLongLong(&is_number);
    const QVariant session_id = item->data(kSessionIdRole);
    // A text that is not a number, a count of 0 or a cell without an id ends here.
    if (!is_number || failed <= 0 || !session_id.isValid()) {
        return;
    }
    show_failed_files_dialog(session_id.value<qint64>());
}

void BackupTab::show_failed_files_dialog(qint64 session_id) {
    if (settings_.backup_directory().isEmpty() || !catalogue_exists(catalogue_file())) {
        return;
    }
    try {
        BackupDatabase db(catalogue_file(),
                          catalogue_read_options(*services_.catalogue_busy_timeout));
        const std::vector<FailedFile> failed_files = db.get_failed_files(session_id);
        db.close();
        if (failed_files.empty()) {
            services_.dialogs->information(this, tr("No Failed Files"),
                                           tr("No failed files recorded for this backup session."));
            return;
        }
        FailedFilesDialog dialog(failed_files, this);
        connect(&dialog, &FailedFilesDialog::copy_requested, this,
                [this, &failed_files] { copy_failed_files_to_clipboard(failed_files); });
        services_.dialogs->run_modal(dialog);
    } catch (const std::exception& error) {
        logging::get(logging::kRootLogger)->error("Error showing failed files: {}", error.what());
        services_.dialogs->critical(
            this, tr("Error"),
            is_catalogue_busy(error)
                ? unread_catalogue_text(error)
                : tr("Failed to load failed files list: ") + QString::fromUtf8(error.what()));
    }
}

void BackupTab::copy_failed_files_to_clipboard(const std::vector<FailedFile>& failed_files) {
    copy_to_clipboard(*services_.dialogs, this, failed_files_clipboard_text(failed_files),
                      tr("Failed files list copied to clipboard."));
}

}  // namespace kestrova
