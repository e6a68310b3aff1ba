// The folder page's widgets and their texts.

#include "wizard/exclusions_page.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/system_drive.h"
#include "wizard/folder_size_worker.h"
#include "wizard/wizard_fields.h"
#include "wizard/wizard_styles.h"
#include "wizard/wizard_texts.h"

namespace kestrova {
namespace {

// Widths and heights are in pixels. The size limits are in MB, as the spin box's suffix shows, and
// the initial value has to lie between the minimum and the maximum.
constexpr int kNameColumnWidth = 400;
constexpr int kTipsHeight = 80;
constexpr int kTreeMinimumHeight = 160;
constexpr int kFileTypesMaxHeight = 60;
constexpr int kSizeLimitMinimum = 1;
constexpr int kSizeLimitMaximum = 10000;
constexpr int kSizeLimitInitial = 500;

// Fills in what the caller left out and keeps what it supplied, so a test can pass its own folder
// tree and address opener. The system's drive is looked up only when no root was given.
FolderPageServices with_defaults(FolderPageServices services) {
    if (services.root.empty()) {
        services.root = platform::system_drive_root();
    }
    // The link in the tips group calls open_address without testing it, so it has to be set before
    // the widgets exist.
    if (!services.open_address) {
        services.open_address = system_address_opener();
    }
    return services;
}

QString tips_text(const ExclusionsPageTexts& texts) {
    struct Tip {
        const char* lead;
        const char* text;
    };
    const Tip tips[] = {
        {texts.whole_drive_tip_lead, texts.whole_drive_tip_text},
        {QT_TRANSLATE_NOOP("WizardTexts", "Focus on your important data"),
         QT_TRANSLATE_NOOP(
             "WizardTexts",
             "Typically: Documents, Pictures, Desktop, Downloads, and specific work folders")},
        {QT_TRANSLATE_NOOP("WizardTexts", "Check your backup size"),
         QT_TRANSLATE_NOOP(
             "WizardTexts",
             "Make sure your selected folders will fit on your backup destination (external drive "
             "or cloud storage)")},
        {QT_TRANSLATE_NOOP("WizardTexts", "First backup takes time"),
         QT_TRANSLATE_NOOP(
             "WizardTexts",
             "Depending on data size, the initial backup can take hours. Start it when you can "
             "leave "
             "your computer running (e.g., overnight). For laptops, plug into power!")},
        {QT_TRANSLATE_NOOP("WizardTexts", "Indexing is crucial"),
         QT_TRANSLATE_NOOP(
             "WizardTexts",
             "After copying files, Kestrova indexes them for fast recovery. This takes extra time "
             "during the first backup but is much quicker in future backups. This indexing is what "
             "makes file recovery possible!")},
        {QT_TRANSLATE_NOOP("WizardTexts", "Cloud folders auto-skipped"),
         QT_TRANSLATE_NOOP("WizardTexts",
                           "OneDrive, Google Drive, Dropbox folders are automatically excluded "
                           "(they're already in "
                           "the cloud!)")},
        {QT_TRANSLATE_NOOP("WizardTexts", "Multiple copies = better protection"),
         QT_TRANSLATE_NOOP("WizardTexts",
                           "Consider backing up to both cloud storage AND an external drive")},
        {QT_TRANSLATE_NOOP("WizardTexts", "Test your backups"),
         QT_TRANSLATE_NOOP("WizardTexts",
                           "Periodically try restoring a file to verify your backups are working")},
    };
    QString html = ExclusionsPage::tr("<b>Important Tips:</b><ul>");
    for (const Tip& tip : tips) {
        html +=
            QStringLiteral("<li><b>%1</b> - %2</li>")
                .arg(wizard_text(tip.lead).toHtmlEscaped(), wizard_text(tip.text).toHtmlEscaped());
    }
    html += QStringLiteral("</ul>");
    return html;
}

}  // namespace

ExclusionsPage::ExclusionsPage(FolderPageServices services, QWidget* parent)
    : QWizardPage(parent), services_(with_defaults(std::move(services))) {
    setTitle(tr("Select Folders to Backup"));
    const ExclusionsPageTexts& texts = kExclusionsPageTexts[services_.desktop];
    setSubTitle(wizard_text(texts.subtitle));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(tr("Check the folders you want to back up. Uncheck folders to exclude them.\n"
                      "You can also exclude specific file types and large files."),
                   this));
    layout->addWidget(make_tips_group());
    layout->addWidget(make_folder_group(), 1);
    layout->addWidget(make_exclusions_group());

    size_label_ = new QLabel(tr("Total backup size: Calculating..."), this);
    QFont size_font(QStringLiteral("Arial"), 10);
    size_font.setBold(true);
    size_label_->setFont(size_font);
    size_label_->setStyleSheet(QLatin1String(wizard_style::kSizeLabel));
    layout->addWidget(size_label_);

    registerField(wizard_field::excluded_file_types, file_types_edit_, "plainText");
    registerField(wizard_field::exclude_large_files, size_limit_check_);
    registerField(wizard_field::max_file_size_mb, size_limit_spin_);
}

// Stopped in the destructor's body, while the members and child widgets still exist; Qt deletes
// the children later, in the base class.
ExclusionsPage::~ExclusionsPage() {
    stop_size_calculation();
}

QWidget* ExclusionsPage::make_tips_group() {
    auto* group = new QGroupBox(tr("💡 Backup Best Practices"), this);
    group->setStyleSheet(QLatin1String(wizard_style::kTipsGroup));
    auto* layout = new QVBoxLayout(group);

    // Eight tips would leave the tree a few rows in an 800 x 700 wizard:
    // they scroll in a box of their own instead.
    auto* tips = new QLabel(tips_text(kExclusionsPageTexts[services_.desktop]));
    tips->setTextFormat(Qt::RichText);
    tips->setWordWrap(true);
    tips->setStyleSheet(QLatin1String(wizard_style::kSmallText));
    auto* tips_scroll = new QScrollArea(group);
    tips_scroll->setWidget(tips);
    tips_scroll->setWidgetResizable(true);
    tips_scroll->setFrameShape(QFrame::NoFrame);
    tips_scroll->setFixedHeight(kTipsHeight);
    tips_scroll->setStyleSheet(QLatin1String(wizard_style::kTransparentScrollArea));
    layout->addWidget(tips_scroll);

    auto* pro_tip = new QLabel(wizard_text(kExclusionsPageTexts[services_.desktop].pro_tip), group);
    pro_tip->setTextFormat(Qt::RichText);
    pro_tip->setWordWrap(true);
    pro_tip->setStyleSheet(QLatin1String(wizard_style::kGreyNote));
    layout->addWidget(pro_tip);

    const QString tips_address = product_page_address("main.html#tips");
    tips_link_label_ =
        new QLabel(tr("📚 <a href=\"%1\" style=\"color: #4a90e2; text-decoration: none;\"><b>View "
                      "all backup tips and best practices on our website</b></a>")
                       .arg(tips_address.toHtmlEscaped()),
                   group);
    tips_link_label_->setTextFormat(Qt::RichText);
    tips_link_label_->setAlignment(Qt::AlignCenter);
    tips_link_label_->setStyleSheet(QLatin1String(wizard_style::kSmallText));
    connect(tips_link_label_, &QLabel::linkActivated, this,
            [this](const QString& address) { services_.open_address(address); });
    layout->addWidget(tips_link_label_);
    return group;
}

QWidget* ExclusionsPage::make_folder_group() {
    auto* group = new QGroupBox(tr("Folder Selection"), this);
    auto* layout = new QVBoxLayout(group);

    auto* tools = new QHBoxLayout();
    refresh_button_ = new QPushButton(tr("Refresh Tree"), group);
    select_all_button_ = new QPushButton(tr("Select All"), group);
    deselect_all_button_ = new QPushButton(tr("Deselect All"), group);
    for (QPushButton* button : {refresh_button_, select_all_button_, deselect_all_button_}) {
        button->setStyleSheet(QLatin1String(palette::kPlainButton));
    }
    calculate_button_ = new QPushButton(tr("Calculate Size"), group);
    calculate_button_->setStyleSheet(QLatin1String(wizard_style::kCalculateButton));
    tools->addWidget(refresh_button_);
    tools->addWidget(select_all_button_);
    tools->addWidget(deselect_all_button_);
    tools->addWidget(calculate_button_);
    tools->addStretch();
    layout->addLayout(tools);

    tree_ = new QTreeWidget(group);
    tree_->setColumnCount(2);
    tree_->setHeaderLabels({tr("Folder"), tr("Size")});
    tree_->setColumnWidth(kNameColumn, kNameColumnWidth);
    // Every row is one line: the view need not measure thousands of rows.
    tree_->setUniformRowHeights(true);
    tree_->setMinimumHeight(kTreeMinimumHeight);
    layout->addWidget(tree_, 1);

    connect(refresh_button_, &QPushButton::clicked, this, &ExclusionsPage::build_folder_tree);
    connect(select_all_button_, &QPushButton::clicked, this, &ExclusionsPage::select_all);
    connect(deselect_all_button_, &QPushButton::clicked, this, &ExclusionsPage::deselect_all);
    connect(calculate_button_, &QPushButton::clicked, this,
            &ExclusionsPage::update_size_calculation);
    connect(tree_, &QTreeWidget::itemExpanded, this, &ExclusionsPage::on_item_expanded);
    connect(tree_, &QTreeWidget::itemChanged, this, &ExclusionsPage::on_item_changed);
    return group;
}

QWidget* ExclusionsPage::make_exclusions_group() {
    auto* group = new QGroupBox(tr("File Exclusions"), this);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(
        new QLabel(tr("Exclude file types (one per line, e.g., *.mp4, *.iso):"), group));

    file_types_edit_ = new QPlainTextEdit(group);
    file_types_edit_->setPlaceholderText(QStringLiteral("*.mp4\n*.mkv\n*.iso\n*.vmdk"));
    file_types_edit_->setMaximumHeight(kFileTypesMaxHeight);
    layout->addWidget(file_types_edit_);

    auto* size_row = new QHBoxLayout();
    size_limit_check_ = new QCheckBox(tr("Exclude files larger than:"), group);
    size_limit_spin_ = new QSpinBox(group);
    size_limit_spin_->setRange(kSizeLimitMinimum, kSizeLimitMaximum);
    size_limit_spin_->setValue(kSizeLimitInitial);
    size_limit_spin_->setSuffix(tr(" MB"));
    size_row->addWidget(size_limit_check_);
    size_row->addWidget(size_limit_spin_);
    size_row->addStretch();
    layout->addLayout(size_row);
    return group;
}

void ExclusionsPage::initializePage() {
    marks_.clear();
    build_folder_tree();
}

void ExclusionsPage::showEvent(QShowEvent* event) {
    // A calculation must not outlive the wizard or dialog that shows the
    // page: when that window closes, the calculation stops. (Minimising
    // hides it too, but only spontaneously.)
    QWidget* top = window();
    // A page shown on its own is its own window and gets no filter. The second test avoids
    // installing the filter again each time the page is shown in the same window.
    if (top != this && top != watched_window_) {
        if (watched_window_ != nullptr) {
            // If the page has moved to another window, the old one must no longer stop the
            // calculation when it hides.
            watched_window_->removeEventFilter(this);
        }
        top->installEventFilter(this);
        watched_window_ = top;
    }
    QWizardPage::showEvent(event);
}

// Sees the events of the window that showEvent chose. Moving to another wizard page hides this
// page but not that window, so a running calculation goes on.
bool ExclusionsPage::eventFilter(QObject* watched, QEvent* event) {
    // A spontaneous hide comes from the window system, as when minimising; closing the window
    // hides it from within the program, and that alone stops the calculation.
    if (watched == watched_window_ && event->type() == QEvent::Hide && !event->spontaneous()) {
        stop_size_calculation();
    }
    // The event is passed on and not consumed, so the window still handles its own hiding.
    return QWizardPage::eventFilter(watched, event);
}

}  // namespace kestrova
