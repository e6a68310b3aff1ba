#include "tabs/backup_tab.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/settings/path_text.h"
#include "engine/catalogue/database.h"
#include "platform/free_space.h"
#include "platform/open_file.h"
#include "tabs/backup_tab_styles.h"
#include "tabs/backup_worker.h"
#include "tabs/history_rows.h"
#include "tabs/live_log.h"
#include "tabs/rebuild_offer.h"
#include "tabs/task_worker.h"
#include "tabs/worker_relay.h"

namespace kestrova {
namespace {

namespace style = backup_tab_style;

constexpr int kLiveLogMinimumHeight = 150;
constexpr int kHistoryMinimumHeight = 100;

BackupTabServices with_defaults(BackupTabServices services) {
    if (!services.catalogue_busy_timeout) {
        services.catalogue_busy_timeout = kCatalogueReadBusyTimeout;
    }
    if (!services.dialogs) {
        services.dialogs = std::make_shared<QtUserDialogs>();
    }
    if (!services.clock) {
        services.clock = system_clock();
    }
    if (!services.run_shutdown) {
        services.run_shutdown = platform::run_shutdown_command;
    }
    if (!services.open_file) {
        services.open_file = desktop_file_opener();
    }
    if (!services.free_space) {
        services.free_space = platform::free_bytes;
    }
    return services;
}

QLabel* bold_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QLatin1String(style::kBoldLabel));
    return label;
}

// What the run backs up: the selected folders, never the source root of
// earlier versions, which no run backs up any more.
QString selected_folders_text(const QStringList& folders) {
    if (folders.isEmpty()) {
        return BackupTab::tr("No folders selected");
    }
    if (folders.size() == 1) {
        return folders.front();
    }
    return BackupTab::tr("%1 and %2 more").arg(folders.front()).arg(folders.size() - 1);
}

}  // namespace

BackupTab::BackupTab(QWidget* parent, BackupTabServices services)
    : QWidget(parent), services_(with_defaults(std::move(services))) {
    progress_display_timer_.setSingleShot(true);
    progress_display_timer_.setInterval(LiveLog::kAppendIntervalMs);
    connect(&progress_display_timer_, &QTimer::timeout, this, &BackupTab::show_pending_progress);
    bytes_line_timer_.setSingleShot(true);
    connect(&bytes_line_timer_, &QTimer::timeout, this, &BackupTab::show_bytes_line);
    init_ui();
    refresh_catalogue_view();
}

void BackupTab::show_selected_folders() {
    QStringList folders;
    QStringList refused;
    for (const QString& entry : settings_.included_folders()) {
        (is_full_folder_path(entry) ? folders : refused).append(entry);
    }
    source_label_->setText(selected_folders_text(folders));
    QString tip = folders.join(QLatin1Char('\n'));
    const QStringList excluded = settings_.excluded_folders();
    if (!excluded.isEmpty()) {
        tip += tr("\n\nExcluded:\n") + excluded.join(QLatin1Char('\n'));
    }
    if (!refused.isEmpty()) {
        tip += tr("\n\nNot full paths, so not backed up:\n") + refused.join(QLatin1Char('\n'));
    }
    source_label_->setToolTip(tip);
}

void BackupTab::showEvent(QShowEvent* event) {
    // The Settings tab may have changed the folders meanwhile.
    show_selected_folders();
    QWidget::showEvent(event);
}

BackupTab::~BackupTab() {
    cancel_for_quit();
    // A check only reads: it is stopped and waited for.
    delete verify_worker_;
    // A finished run's last signals may still wait in the relay.
    if (relay_) {
        relay_->close();
    }
}

void BackupTab::init_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);

    layout->addWidget(make_status_group());
    make_buttons(layout);
    make_progress_widgets(layout);

    auto* log_group = new QGroupBox(tr("Backup Log"), this);
    auto* log_layout = new QVBoxLayout(log_group);
    live_log_ = new LiveLog(log_group);
    // While the progress widgets are up, the history gives way, not the log.
    live_log_->setMinimumHeight(kLiveLogMinimumHeight);
    log_layout->addWidget(live_log_);
    layout->addWidget(log_group, 1);

    layout->addWidget(make_history_group());
}

QWidget* BackupTab::make_status_group() {
    auto* group = new QGroupBox(tr("Status"), this);
    auto* layout = new QVBoxLayout(group);

    auto* source_row = new QHBoxLayout();
    source_row->addWidget(bold_label(tr("Source:"), group));
    source_label_ = new QLabel(group);
    source_label_->setStyleSheet(QLatin1String(style::kDirectoryLabel));
    source_row->addWidget(source_label_);
    show_selected_folders();
    source_row->addStretch();
    layout->addLayout(source_row);

    auto* backup_row = new QHBoxLayout();
    backup_row->addWidget(bold_label(tr("Backup:"), group));
    backup_label_ = new QLabel(settings_.backup_directory(), group);
    backup_label_->setStyleSheet(QLatin1String(style::kDirectoryLabel));
    backup_row->addWidget(backup_label_);
    backup_row->addStretch();
    layout->addLayout(backup_row);

    auto* stats_row = new QHBoxLayout();
    last_backup_label_ = new QLabel(tr("Last Backup: Never"), group);
    files_label_ = new QLabel(tr("Files: 0"), group);
    size_label_ = new QLabel(tr("Size: 0 B"), group);
    free_space_label_ = new QLabel(group);
    stats_row->addWidget(last_backup_label_);
    stats_row->addWidget(files_label_);
    stats_row->addWidget(size_label_);
    stats_row->addWidget(free_space_label_);
    stats_row->addStretch();
    layout->addLayout(stats_row);

    auto* notice_row = new QHBoxLayout();
    catalogue_notice_label_ = new QLabel(group);
    catalogue_notice_label_->setWordWrap(true);
    catalogue_notice_label_->setStyleSheet(QLatin1String(style::kCatalogueNotice));
    catalogue_refresh_button_ = new QPushButton(tr("Refresh"), group);
    catalogue_rebuild_button_ = new QPushButton(rebuild_button_text(), group);
    notice_row->addWidget(catalogue_notice_label_, 1);
    notice_row->addWidget(catalogue_rebuild_button_);
    notice_row->addWidget(catalogue_refresh_button_);
    layout->addLayout(notice_row);
    catalogue_notice_label_->hide();
    catalogue_refresh_button_->hide();
    catalogue_rebuild_button_->hide();
    connect(catalogue_refresh_button_, &QPushButton::clicked, this,
            &BackupTab::refresh_catalogue_view);
    connect(catalogue_rebuild_button_, &QPushButton::clicked, this, &BackupTab::rebuild_catalogue);
    return group;
}

void BackupTab::make_buttons(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout();
    backup_button_ = new QPushButton(this);
    // "&&" shows one "&" rather than making "S" a shortcut.
    shutdown_button_ = new QPushButton(tr("Backup && Shutdown"), this);
    shutdown_button_->setStyleSheet(QLatin1String(style::kShutdownButton));
    view_logs_button_ = new QPushButton(tr("View Logs"), this);
    verify_button_ = new QPushButton(this);
    for (QPushButton* button :
         {backup_button_, shutdown_button_, view_logs_button_, verify_button_}) {
        button->setMinimumHeight(style::kButtonMinimumHeight);
        row->addWidget(button);
    }
    layout->addLayout(row);

    set_running_look(false);
    set_verifying_look(false);
    connect(shutdown_button_, &QPushButton::clicked, this, &BackupTab::run_backup_and_shutdown);
    connect(view_logs_button_, &QPushButton::clicked, this, &BackupTab::view_logs);
    connect(verify_button_, &QPushButton::clicked, this, [this] {
        if (is_verify_running()) {
            cancel_verify();
        } else {
            verify_backup();
        }
    });
}

void BackupTab::make_progress_widgets(QVBoxLayout* layout) {
    overall_label_ = new QLabel(this);
    overall_label_->setStyleSheet(QLatin1String(style::kOverallLabel));
    overall_label_->hide();
    layout->addWidget(overall_label_);

    overall_progress_ = new QProgressBar(this);
    overall_progress_->setRange(0, 1);
    overall_progress_->setValue(0);
    overall_progress_->setTextVisible(true);
    overall_progress_->setFormat(tr("Folder %v of %m"));
    overall_progress_->setStyleSheet(QLatin1String(style::kOverallProgressBar));
    overall_progress_->hide();
    layout->addWidget(overall_progress_);

    file_progress_label_ = new QLabel(this);
    file_progress_label_->setStyleSheet(QLatin1String(style::kFileProgressLabel));
    file_progress_label_->hide();
    layout->addWidget(file_progress_label_);

    file_progress_ = new QProgressBar(this);
    file_progress_->setRange(0, 100);
    file_progress_->setTextVisible(true);
    file_progress_->setFormat(tr("%p% - %v/%m files"));
    file_progress_->hide();
    layout->addWidget(file_progress_);

    bytes_label_ = new QLabel(this);
    bytes_label_->setStyleSheet(QLatin1String(style::kBytesLabel));
    bytes_label_->hide();
    layout->addWidget(bytes_label_);

    current_file_label_ = new QLabel(this);
    current_file_label_->setWordWrap(true);
    current_file_label_->setStyleSheet(QLatin1String(style::kCurrentFileLabel));
    current_file_label_->hide();
    layout->addWidget(current_file_label_);
}

QWidget* BackupTab::make_history_group() {
    auto* group = new QGroupBox(tr("Recent Backups"), this);
    auto* layout = new QVBoxLayout(group);
    history_table_ = new QTableWidget(0, history::kColumnCount, group);
    history_table_->setHorizontalHeaderLabels(history::column_headers());
    history_table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    history_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    history_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    history_table_->setAlternatingRowColors(true);
    // A cell is one line: a column too narrow for its text is widened
    // (show_history), never wrapped onto a second line.
    history_table_->setWordWrap(false);
    // The live log takes the spare height; the table keeps its own.
    history_table_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    history_table_->setMinimumHeight(kHistoryMinimumHeight);
    layout->addWidget(history_table_);

    // Restored first, so that restoring does not store the widths again.
    restore_column_widths();
    connect(history_table_->horizontalHeader(), &QHeaderView::sectionResized, this,
            &BackupTab::save_column_widths);
    connect(history_table_, &QTableWidget::cellDoubleClicked, this,
            &BackupTab::on_history_cell_double_clicked);
    return group;
}

void BackupTab::set_running_look(bool running) {
    disconnect(backup_button_action_);
    if (running) {
        backup_button_->setText(tr("Cancel Backup"));
        backup_button_->setStyleSheet(QLatin1String(style::kCancelButton));
        backup_button_action_ =
            connect(backup_button_, &QPushButton::clicked, this, &BackupTab::cancel_backup);
    } else {
        backup_button_->setText(tr("Run Backup Now"));
        backup_button_->setStyleSheet(QLatin1String(style::kRunButton));
        backup_button_action_ =
            connect(backup_button_, &QPushButton::clicked, this, &BackupTab::run_backup);
    }
    backup_button_->setEnabled(true);
    shutdown_button_->setEnabled(!running);
    verify_button_->setEnabled(!running);
}

// Once the constructor has connected `sectionResized`, a further call here also stores the widths
// again, through `save_column_widths`.
void BackupTab::restore_column_widths() {
    const auto widths = settings_.history_column_widths();
    for (int column = 0; column < history::kColumnCount; ++column) {
        history_table_->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    }
}

void BackupTab::save_column_widths() {
    if (fitting_columns_) {
        return;  // the contents' widths are not the user's
    }
    std::array<int, settings_keys::kHistoryColumnCount> widths{};
    for (int column = 0; column < history::kColumnCount; ++column) {
        widths[static_cast<std::size_t>(column)] = history_table_->columnWidth(column);
    }
    settings_.set_history_column_widths(widths);
}

// Returns a cached text that is read again after 100 ms. Lines at 0, 40 and 99 ms share one text
// and a line at 100 ms reads the clock anew, so the shown second can lag slightly. The age is
// measured in real time and not by `services_.clock`, so a clock moved by a test shows only after
// that interval. The cache members are mutable because this method is const.
QString BackupTab::time_text() const {
    // Reading and formatting the local time costs more than the rest of a
    // line; a run logs thousands of lines a second.
    constexpr qint64 kTimeTextRefreshMs = 100;
    if (time_text_.isEmpty() || !time_text_age_.isValid() ||
        time_text_age_.elapsed() >= kTimeTextRefreshMs) {
        time_text_ = services_.clock->now().toString(QStringLiteral("HH:mm:ss"));
        time_text_age_.start();
    }
    return time_text_;
}

void BackupTab::add_log_line(const QString& text) {
    live_log_->append_line(text);
}

// Worked out from the settings at each call, so it follows a change of the backup directory. The
// callers check first that the directory is not empty.
std::filesystem::path BackupTab::catalogue_file() const {
    return catalogue_path(qstring_to_path(settings_.backup_directory()));
}

}  // namespace kestrova
