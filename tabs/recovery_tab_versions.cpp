// The Recovery tab's versions table: the stored versions of the chosen file,
// newest first, and the action buttons that follow its selection.

#include <QBrush>
#include <QPushButton>
#include <QTableWidget>
#include <exception>

#include "engine/catalogue/database.h"
#include "tabs/catalogue_reads.h"
#include "tabs/column_fit.h"
#include "tabs/recovery_tab.h"

namespace kestrova {
namespace {

enum VersionColumn { kModifiedColumn = 0, kBackupDateColumn, kSizeColumn, kStatusColumn };
constexpr int kVersionIdRole = Qt::UserRole;

void fill_version_row(QTableWidget& table, int row, const FileVersion& version) {
    auto* modified = new QTableWidgetItem(QString::fromStdString(version.modified_date));
    modified->setData(kVersionIdRole, QVariant::fromValue<qint64>(version.id));
    table.setItem(row, kModifiedColumn, modified);
    table.setItem(row, kBackupDateColumn,
                  new QTableWidgetItem(QString::fromStdString(version.backup_date)));
    table.setItem(row, kSizeColumn,
                  new QTableWidgetItem(QString::fromStdString(
                      format_bytes(static_cast<double>(version.file_size_bytes)))));
    auto* status = new QTableWidgetItem(version.is_current ? RecoveryTab::tr("Current")
                                                           : RecoveryTab::tr("Previous"));
    if (version.is_current) {
        status->setForeground(QBrush(Qt::darkGreen));
    }
    table.setItem(row, kStatusColumn, status);
}

}  // namespace

void RecoveryTab::load_file_versions(qint64 file_id,
                                     const std::optional<std::string>& source_directory,
                                     bool auto_select_first) {
    if (!db_) {
        return;
    }
    try {
        // A relative path held by two source folders names two files: each
        // lists only its own versions, one of them current.
        const std::vector<FileVersion> versions = db_->get_file_versions(file_id, source_directory);
        // A selection never carries over to another file's versions: the
        // user picks the version of this file to act on.
        versions_table_->setRowCount(0);
        versions_table_->setRowCount(static_cast<int>(versions.size()));
        for (int row = 0; row < static_cast<int>(versions.size()); ++row) {
            fill_version_row(*versions_table_, row, versions[static_cast<std::size_t>(row)]);
        }
        versions_columns_->fit();
        if (auto_select_first && !versions.empty()) {
            versions_table_->selectRow(0);
        }
    } catch (const std::exception& failure) {
        if (is_catalogue_busy(failure)) {
            show_unread_catalogue("Error loading file versions",
                                  tr("Failed to load file versions:"), failure);
            return;
        }
        report_error("Error loading file versions", tr("Failed to load file versions:"), failure);
    }
}

void RecoveryTab::on_version_selected() {
    const bool has_selection = !versions_table_->selectedItems().isEmpty();
    for (QPushButton* button :
         {restore_original_button_, restore_custom_button_, compare_button_}) {
        button->setEnabled(has_selection);
    }
}

std::optional<std::int64_t> RecoveryTab::selected_version_id() const {
    const int row = versions_table_->currentRow();
    const QTableWidgetItem* item = row < 0 ? nullptr : versions_table_->item(row, kModifiedColumn);
    if (item == nullptr) {
        return std::nullopt;
    }
    return item->data(kVersionIdRole).value<qint64>();
}

QString RecoveryTab::selected_backup_date() const {
    const int row = versions_table_->currentRow();
    const QTableWidgetItem* item =
        row < 0 ? nullptr : versions_table_->item(row, kBackupDateColumn);
    return item == nullptr ? QString() : item->text();
}

}  // namespace kestrova
