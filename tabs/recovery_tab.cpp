#include "tabs/recovery_tab.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/settings/path_text.h"
#include "engine/catalogue/database.h"
#include "engine/logging.h"
#include "platform/detached_program.h"
#include "tabs/catalogue_reads.h"
#include "tabs/catalogue_rebuild_run.h"
#include "tabs/column_fit.h"
#include "tabs/file_tree_items.h"
#include "tabs/rebuild_offer.h"
#include "tabs/recovery_tab_styles.h"

namespace kestrova {
namespace {

namespace style = recovery_tab_style;

constexpr int kFilesPaneWidth = 400;
constexpr int kVersionsPaneWidth = 600;
constexpr int kVersionColumnCount = 4;

RecoveryTabServices with_defaults(RecoveryTabServices services) {
    if (!services.catalogue_busy_timeout) {
        services.catalogue_busy_timeout = kCatalogueReadBusyTimeout;
    }
    if (!services.dialogs) {
        services.dialogs = std::make_shared<QtUserDialogs>();
    }
    if (!services.start_program) {
        services.start_program = platform::start_detached;
    }
    if (!services.open_file) {
        services.open_file = desktop_file_opener();
    }
    if (!services.clock) {
        services.clock = system_clock();
    }
    if (!services.make_comparison_folder) {
        services.make_comparison_folder = [] {
            return platform::make_temporary_folder(kComparisonFolderPrefix);
        };
    }
    return services;
}

}  // namespace

RecoveryTab::RecoveryTab(QWidget* parent, RecoveryTabServices services)
    : QWidget(parent), services_(with_defaults(std::move(services))) {
    refreshed_look_timer_.setSingleShot(true);
    refreshed_look_timer_.setInterval(services_.refreshed_look_time);
    connect(&refreshed_look_timer_, &QTimer::timeout, this, &RecoveryTab::show_normal_refresh_look);
    init_ui();
    tree_items_ = std::make_unique<LazyFileTree>(*file_tree_);
    if (services_.load_at_construction) {
        load_file_tree();
    }
}

RecoveryTab::~RecoveryTab() {
    // A read still under way holds a connection of its own; it ends within
    // the busy wait.
    if (tree_read_thread_) {
        tree_read_thread_->wait();
    }
    db_.reset();
    remove_comparison_folders();
}

void RecoveryTab::init_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);
    layout->addWidget(make_top_row());
    auto* notice_row = new QHBoxLayout();
    catalogue_notice_label_ = new QLabel(this);
    catalogue_notice_label_->setWordWrap(true);
    catalogue_notice_label_->setTextFormat(Qt::PlainText);
    catalogue_notice_label_->setStyleSheet(QLatin1String(style::kCatalogueNotice));
    catalogue_notice_label_->hide();
    catalogue_rebuild_button_ = new QPushButton(rebuild_button_text(), this);
    catalogue_rebuild_button_->hide();
    notice_row->addWidget(catalogue_notice_label_, 1);
    notice_row->addWidget(catalogue_rebuild_button_);
    layout->addLayout(notice_row);
    connect(catalogue_rebuild_button_, &QPushButton::clicked, this,
            &RecoveryTab::rebuild_catalogue);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(make_files_group());
    splitter->addWidget(make_versions_group());
    splitter->setSizes({kFilesPaneWidth, kVersionsPaneWidth});
    layout->addWidget(splitter, 1);
}

QWidget* RecoveryTab::make_top_row() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    refresh_button_ = new QPushButton(row);
    refresh_button_->setToolTip(tr("Reload file list from latest backup"));
    show_normal_refresh_look();
    search_input_ = new QLineEdit(row);
    search_input_->setPlaceholderText(tr("Type to search files..."));
    layout->addWidget(refresh_button_);
    layout->addWidget(new QLabel(tr("Search:"), row));
    layout->addWidget(search_input_, 1);

    connect(refresh_button_, &QPushButton::clicked, this, &RecoveryTab::refresh_file_list);
    connect(search_input_, &QLineEdit::textChanged, this, &RecoveryTab::filter_files);
    return row;
}

QWidget* RecoveryTab::make_files_group() {
    auto* group = new QGroupBox(tr("Files"), this);
    auto* layout = new QVBoxLayout(group);
    file_tree_ = new QTreeWidget(group);
    file_tree_->setColumnCount(1);
    file_tree_->setHeaderLabel(tr("File Structure"));
    // Every row is one line of text: the view need not measure each of many
    // thousand rows.
    file_tree_->setUniformRowHeights(true);
    // No name is cut short where the pane is narrow (large fonts, a scaled
    // screen): the column is as wide as the names in view, and the tree
    // scrolls sideways. Measuring the rows in view only keeps a search in
    // a tree of many thousand files as quick as without.
    file_tree_->header()->setStretchLastSection(false);
    file_tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    file_tree_->header()->setResizeContentsPrecision(0);
    layout->addWidget(file_tree_);
    restore_folder_button_ = new QPushButton(tr("Restore Folder..."), group);
    restore_folder_button_->setToolTip(
        tr("Restore the selected folder as it was at a moment you choose"));
    restore_folder_button_->setEnabled(false);
    layout->addWidget(restore_folder_button_);

    // A click loads versions; moving the current item with the keyboard
    // does not.
    connect(file_tree_, &QTreeWidget::itemClicked, this, &RecoveryTab::on_file_selected);
    // The folder button follows the current item, however it moved.
    connect(file_tree_, &QTreeWidget::currentItemChanged, this,
            &RecoveryTab::update_restore_folder_button);
    connect(restore_folder_button_, &QPushButton::clicked, this, &RecoveryTab::restore_folder);
    return group;
}

QWidget* RecoveryTab::make_versions_group() {
    auto* group = new QGroupBox(tr("Version History"), this);
    auto* layout = new QVBoxLayout(group);

    selected_file_label_ = new QLabel(group);
    selected_file_label_->setTextFormat(Qt::RichText);
    show_no_selected_file();
    selected_file_label_->setStyleSheet(QLatin1String(style::kNoFileLabel));
    layout->addWidget(selected_file_label_);

    versions_table_ = new QTableWidget(0, kVersionColumnCount, group);
    versions_table_->setHorizontalHeaderLabels(
        {tr("Date Modified"), tr("Backup Date"), tr("Size"), tr("Status")});
    // Even shares of the width, but never less than a column's contents: a
    // modification time keeps its seconds, which tell two versions apart.
    versions_columns_ = new EvenColumnsAtLeastContents(*versions_table_);
    versions_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Every action works on one version.
    versions_table_->setSelectionMode(QAbstractItemView::SingleSelection);
    versions_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    versions_table_->setAlternatingRowColors(true);
    layout->addWidget(versions_table_);
    connect(versions_table_, &QTableWidget::itemSelectionChanged, this,
            &RecoveryTab::on_version_selected);

    auto* buttons = new QHBoxLayout();
    restore_original_button_ = new QPushButton(tr("Restore to Original Location"), group);
    restore_original_button_->setStyleSheet(QLatin1String(style::kRestoreOriginalButton));
    restore_custom_button_ = new QPushButton(tr("Restore to Custom Location..."), group);
    compare_button_ = new QPushButton(tr("Compare with Current 🔍"), group);
    compare_button_->setStyleSheet(QLatin1String(style::kCompareButton));
    for (QPushButton* button :
         {restore_original_button_, restore_custom_button_, compare_button_}) {
        button->setEnabled(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    connect(restore_original_button_, &QPushButton::clicked, this,
            &RecoveryTab::restore_to_original);
    connect(restore_custom_button_, &QPushButton::clicked, this, &RecoveryTab::restore_to_custom);
    connect(compare_button_, &QPushButton::clicked, this, &RecoveryTab::compare_with_current);
    return group;
}

void RecoveryTab::show_normal_refresh_look() {
    refresh_button_->setText(tr("🔄 Refresh"));
    refresh_button_->setStyleSheet(QLatin1String(style::kRefreshButton));
}

void RecoveryTab::show_refreshed_look() {
    refresh_button_->setText(tr("✓ Refreshed"));
    refresh_button_->setStyleSheet(QLatin1String(style::kRefreshedButton));
    refreshed_look_timer_.start();
}

void RecoveryTab::show_no_selected_file() {
    selected_relative_path_.clear();
    selected_file_label_->setText(tr("Select a file to view versions"));
}

void RecoveryTab::show_selected_file(const std::string& relative_path, bool is_deleted,
                                     const std::optional<std::filesystem::path>& shown_path) {
    // The label is rich text; the name is escaped so that "<" and "&" in it
    // show as they are.
    const QString name = shown_path ? path_to_qstring(*shown_path) : display_text(relative_path);
    QString text = QStringLiteral("<b>") + name.toHtmlEscaped() + QStringLiteral("</b>");
    if (is_deleted) {
        text += tr(" (DELETED)");
    }
    selected_relative_path_ = relative_path;
    selected_file_label_->setText(text);
    selected_file_label_->setStyleSheet(QLatin1String(style::kFileLabel));
}

QMessageBox::StandardButton RecoveryTab::show_message(MessageKind kind, const QString& title,
                                                      const QString& text,
                                                      QMessageBox::StandardButtons buttons,
                                                      QMessageBox::StandardButton default_button) {
    MessageRequest request;
    request.kind = kind;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.default_button = default_button;
    // Names No as the answer for Escape, so that dismissing a question does not count as consent.
    // Questions therefore need a No among their buttons.
    if (kind == MessageKind::question) {
        request.escape_button = QMessageBox::No;
    }
    request.text_format = Qt::PlainText;
    return services_.dialogs->message(this, request);
}

void RecoveryTab::report_error(const char* log_text, const QString& message_text,
                               const std::exception& failure) {
    logging::get(logging::kRootLogger)->error("{}: {}", log_text, failure.what());
    show_message(MessageKind::critical, tr("Error"),
                 message_text + QStringLiteral("\n") + QString::fromUtf8(failure.what()));
}

void RecoveryTab::show_unread_catalogue(const char* log_text, const QString& message_text,
                                        const std::exception& failure) {
    db_.reset();
    tree_items_->show(nullptr);
    versions_table_->setRowCount(0);
    current_file_id_.reset();
    show_no_selected_file();
    catalogue_notice_label_->setText(unread_catalogue_text(failure));
    catalogue_notice_label_->show();
    catalogue_rebuild_button_->hide();
    catalogue_busy_ = is_catalogue_busy(failure);
    if (catalogue_busy_) {
        logging::get(logging::kRootLogger)->warn("{}: {}", log_text, failure.what());
        return;
    }
    if (const auto lost = lost_catalogue(backup_directory())) {
        logging::get(logging::kRootLogger)->error("{}: {}", log_text, failure.what());
        catalogue_notice_label_->setText(lost_catalogue_notice(*lost));
        catalogue_rebuild_button_->show();
        if (offer_rebuild(*services_.dialogs, this, *lost, settings_.backup_directory(), {})) {
            rebuild_catalogue();
        }
        return;
    }
    report_error(log_text, message_text, failure);
}

void RecoveryTab::hide_catalogue_notice() {
    catalogue_notice_label_->hide();
    catalogue_rebuild_button_->hide();
    catalogue_busy_ = false;
}

bool RecoveryTab::show_lost_catalogue() {
    const auto lost = lost_catalogue(backup_directory());
    if (!lost) {
        return false;
    }
    db_.reset();
    tree_items_->show(nullptr);
    versions_table_->setRowCount(0);
    current_file_id_.reset();
    show_no_selected_file();
    catalogue_notice_label_->setText(lost_catalogue_notice(*lost));
    catalogue_notice_label_->show();
    catalogue_rebuild_button_->show();
    return true;
}

void RecoveryTab::rebuild_catalogue() {
    start_catalogue_rebuild(services_.dialogs, settings_.backup_directory(), this, [this] {
        load_file_tree();
        Q_EMIT catalogue_rebuilt();
    });
}

// Asks settings_ on each call and keeps no copy here; catalogue_file builds its path on the
// result.
std::filesystem::path RecoveryTab::backup_directory() const {
    return qstring_to_path(settings_.backup_directory());
}

std::filesystem::path RecoveryTab::catalogue_file() const {
    return catalogue_path(backup_directory());
}

// Closing a widget does not by itself destroy it, so the connection is released here without
// waiting for the destructor, whose own reset then finds nothing to do. The comparison folders are
// left alone at this point.
void RecoveryTab::closeEvent(QCloseEvent* event) {
    db_.reset();
    QWidget::closeEvent(event);
}

}  // namespace kestrova
