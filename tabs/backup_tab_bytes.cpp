// The Backup tab's byte figures: the free space of the backup drive beside
// the catalogue's figures, and the line under the file progress bar with the
// bytes copied and the time left.

#include <QLabel>

#include "app/settings/path_text.h"
#include "engine/catalogue/format_bytes.h"
#include "tabs/backup_tab.h"
#include "tabs/time_remaining.h"

namespace kestrova {

void BackupTab::show_free_space() {
    const QString directory = settings_.backup_directory();
    std::error_code error;
    const std::optional<std::uint64_t> free =
        directory.isEmpty() ? std::nullopt
                            : services_.free_space(qstring_to_path(directory), error);
    if (!free) {
        free_space_label_->setText(tr("Free Space: unknown"));
        free_space_label_->setToolTip(directory.isEmpty()
                                          ? tr("No backup directory is set.")
                                          : tr("The backup drive cannot be read: %1")
                                                .arg(QString::fromStdString(error.message())));
        return;
    }
    free_space_label_->setText(tr("Free Space: ") +
                               QString::fromStdString(format_bytes(static_cast<double>(*free))));
    free_space_label_->setToolTip(tr("Free space on the drive of the backup directory"));
}

void BackupTab::on_bytes_progress(qint64 copied, qint64 total) {
    const QDateTime now = services_.clock->now();
    if (!bytes_line_.copy_began) {
        bytes_line_.copy_began = now;
    }
    bytes_line_.copied = copied;
    bytes_line_.total = total;
    const qint64 since_shown =
        bytes_line_.shown_at ? bytes_line_.shown_at->msecsTo(now) : kBytesLineIntervalMs;
    if (since_shown >= kBytesLineIntervalMs) {
        show_bytes_line();
    } else if (!bytes_line_timer_.isActive()) {
        bytes_line_timer_.start(static_cast<int>(kBytesLineIntervalMs - since_shown));
    }
}

void BackupTab::show_bytes_line() {
    bytes_line_timer_.stop();
    if (!bytes_line_.copy_began) {
        return;
    }
    const QDateTime now = services_.clock->now();
    bytes_line_.shown_at = now;
    if (bytes_line_.total <= 0) {
        // Only empty files to copy: no bytes to count down.
        bytes_label_->hide();
        return;
    }
    bytes_label_->setText(
        bytes_left_text(static_cast<std::uint64_t>(bytes_line_.copied),
                        static_cast<std::uint64_t>(bytes_line_.total),
                        std::chrono::milliseconds(bytes_line_.copy_began->msecsTo(now))));
    bytes_label_->show();
}

void BackupTab::reset_bytes_line() {
    bytes_line_timer_.stop();
    bytes_line_ = BytesLine{};
    bytes_label_->clear();
    bytes_label_->hide();
}

}  // namespace kestrova
