// The size estimate: one worker at a time over the included folders, in
// tree order, each leaving out the excluded folders, and the result text.

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "engine/catalogue/format_bytes.h"
#include "wizard/exclusions_page.h"
#include "wizard/folder_size_worker.h"

namespace kestrova {
namespace {

constexpr double kBytesPerGigabyte = 1073741824.0;
constexpr double kBytesPerMegabyte = 1048576.0;

// Trims every line and drops the blank ones, so no empty pattern reaches the exclusion rule. A
// line "*.tmp ", a blank line and "Thumbs.db" give "*.tmp" and "Thumbs.db".
QStringList patterns_of(const QString& text) {
    QStringList patterns;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            patterns.append(trimmed);
        }
    }
    return patterns;
}

}  // namespace

QString size_result_text(std::uint64_t total_bytes) {
    const double bytes = static_cast<double>(total_bytes);
    if (bytes / kBytesPerGigabyte >= 1.0) {
        return ExclusionsPage::tr("Total backup size: %1 GB")
            .arg(bytes / kBytesPerGigabyte, 0, 'f', 2);
    }
    return ExclusionsPage::tr("Total backup size: %1 MB").arg(bytes / kBytesPerMegabyte, 0, 'f', 2);
}

void ExclusionsPage::update_size_calculation() {
    stop_size_calculation();
    const std::vector<QTreeWidgetItem*> included = marked_items(Mark::included);
    {
        // The sizes shown belong to the calculation before.
        const QSignalBlocker blocker(tree_);
        for (QTreeWidgetItemIterator it(tree_); *it != nullptr; ++it) {
            (*it)->setText(kSizeColumn, QString());
        }
    }
    if (included.empty()) {
        size_label_->setText(tr("Total backup size: 0 B (no folders selected)"));
        return;
    }
    patterns_ = patterns_of(file_types_edit_->toPlainText());
    limit_mb_ = size_limit_check_->isChecked() ? std::optional<int>(size_limit_spin_->value())
                                               : std::nullopt;
    size_label_->setText(tr("Total backup size: Calculating..."));
    excluded_paths_.clear();
    for (const QTreeWidgetItem* item : marked_items(Mark::excluded)) {
        excluded_paths_.push_back(native_path_of(item));
    }
    total_bytes_ = 0;
    directory_sizes_.clear();
    queue_.clear();
    for (const QTreeWidgetItem* item : included) {
        queue_.push_back({item->data(kNameColumn, kPathRole).toString(), native_path_of(item)});
    }
    start_next_folder();
}

void ExclusionsPage::start_next_folder() {
    end_worker();
    if (queue_.empty()) {
        show_size_result();
        return;
    }
    measuring_ = std::move(queue_.front());
    queue_.erase(queue_.begin());
    worker_ =
        std::make_unique<FolderSizeWorker>(measuring_.path, patterns_, limit_mb_, excluded_paths_);
    // A stopped worker's last signals may still wait in the queue; the
    // generation tells them from the current worker's.
    const std::uint64_t generation = ++generation_;
    connect(worker_.get(), &FolderSizeWorker::progress, this,
            [this, generation](const QString& folder, quint64 bytes) {
                if (generation == generation_) {
                    directory_sizes_[folder] = bytes;
                }
            });
    connect(worker_.get(), &FolderSizeWorker::finished, this,
            [this, generation](quint64 total) { on_worker_finished(generation, total); });
    worker_->start();
}

// A finish with an old number is dropped: if worker 4 is stopped, the counter goes to 5, and a
// queued total carrying 4 adds nothing.
void ExclusionsPage::on_worker_finished(std::uint64_t generation, quint64 total_bytes) {
    if (generation != generation_) {
        return;
    }
    total_bytes_ += total_bytes;
    if (QTreeWidgetItem* item = find_item(measuring_.text)) {
        const QSignalBlocker blocker(tree_);
        item->setText(kSizeColumn,
                      QString::fromStdString(format_bytes(static_cast<double>(total_bytes))));
    }
    start_next_folder();
}

void ExclusionsPage::show_size_result() {
    size_label_->setText(size_result_text(total_bytes_));
    Q_EMIT size_calculation_finished(total_bytes_);
}

// The worker's total is emitted inside run, so its thread may still be active when the total
// arrives; wait must return before the object is destroyed. The caller blocks until then.
void ExclusionsPage::end_worker() {
    if (worker_) {
        worker_->stop();
        worker_->wait();
        worker_.reset();
    }
}

void ExclusionsPage::stop_size_calculation() {
    ++generation_;
    queue_.clear();
    end_worker();
}

}  // namespace kestrova
