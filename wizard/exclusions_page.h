#pragma once

// ExclusionsPage, the page on which the user chooses what to back up: a
// check-box tree of the system drive's folders, listed lazily as the user
// opens them; file-type patterns and a size limit to leave files out; and
// an estimate of the selection's size, measured on request one folder at a
// time by a FolderSizeWorker.
//
// The page remembers what the user ticked and unticked, not only what the
// boxes show: a ticked folder is a source folder, with everything in it,
// also what is created there later; a subfolder unticked below it is an
// excluded folder. The boxes show the outcome: checked when a folder and
// all below it are backed up, partially checked when only some of it is
// (a parent whose children were ticked one by one, but not the parent's
// own files, stays partially checked).
//
// The first-run wizard shows it as its second page; the Settings tab puts
// the same page in a dialog, calls `initializePage` and `set_selection`
// with the stored folders once, and reads `get_checked_folders` and
// `get_excluded_folders` when the dialog is accepted.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWizardPage>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/services/product_site.h"
#include "platform/desktop.h"
#include "wizard/folder_listing.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrova {

class FolderSizeWorker;

// The estimate as the size label shows it: in GB (binary) from 1 GB on,
// else in MB, with two decimals.
QString size_result_text(std::uint64_t total_bytes);

struct FolderPageServices {
    // The tree's root; default: the system drive's root.
    std::filesystem::path root;
    // Opens the tips page of the web site; default: the browser.
    AddressOpener open_address;
    // The desktop the subtitle and the tips speak of.
    platform::Desktop desktop = platform::this_desktop();
};

class ExclusionsPage : public QWizardPage {
    Q_OBJECT

public:
    // Data roles of the tree's items.
    static constexpr int kPathRole = Qt::UserRole;            // the path as text
    static constexpr int kListedRole = Qt::UserRole + 1;      // children listed on expansion
    static constexpr int kNativePathRole = Qt::UserRole + 2;  // the path's own bytes
    static constexpr int kShownStateRole = Qt::UserRole + 3;  // the state the page set
    static constexpr int kNameColumn = 0;
    static constexpr int kSizeColumn = 1;

    explicit ExclusionsPage(FolderPageServices services = {}, QWidget* parent = nullptr);
    // Stops a size calculation that still runs and waits for its worker.
    ~ExclusionsPage() override;

    // Forgets the selection and builds the tree afresh.
    void initializePage() override;

    // Ticks `included` and unticks `excluded` (full paths; other entries
    // are left out), listing and opening the folders above each so that it
    // shows. A folder that is not in the tree (gone, hidden, or outside the
    // tree's root) gets an item of its own, so it is kept and can be
    // unticked.
    void set_selection(const QStringList& included, const QStringList& excluded);

    // The folders the user ticked, in tree order: the source folders.
    QStringList get_checked_folders() const;
    // The folders unticked below a ticked one, in tree order.
    QStringList get_excluded_folders() const;

    const std::filesystem::path& root_path() const { return services_.root; }
    QTreeWidget* folder_tree() const { return tree_; }
    QTreeWidgetItem* root_item() const;
    QLabel* size_label() const { return size_label_; }
    QPlainTextEdit* file_types_edit() const { return file_types_edit_; }
    QCheckBox* size_limit_check() const { return size_limit_check_; }
    QSpinBox* size_limit_spin() const { return size_limit_spin_; }
    QPushButton* refresh_button() const { return refresh_button_; }
    QPushButton* select_all_button() const { return select_all_button_; }
    QPushButton* deselect_all_button() const { return deselect_all_button_; }
    QPushButton* calculate_button() const { return calculate_button_; }
    QLabel* tips_link_label() const { return tips_link_label_; }

    // The path an item stands for, as the system gave it.
    static std::filesystem::path native_path_of(const QTreeWidgetItem* item);

    // The per-folder sums the workers report, kept since the last start.
    const QMap<QString, quint64>& directory_sizes() const { return directory_sizes_; }
    bool is_size_calculation_running() const { return worker_ != nullptr; }
    // The worker measuring now, if any.
    FolderSizeWorker* size_worker() const { return worker_.get(); }

public Q_SLOTS:
    // Lists the tree anew; the selection stays.
    void build_folder_tree();
    void on_item_expanded(QTreeWidgetItem* item);
    void on_item_changed(QTreeWidgetItem* item, int column);
    void select_all();
    void deselect_all();
    void update_size_calculation();
    // Stops a running calculation and waits for its worker; its result is
    // dropped. The page calls it when it or its window goes away.
    void stop_size_calculation();

Q_SIGNALS:
    // A calculation has shown its result.
    void size_calculation_finished(quint64 total_bytes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct QueuedFolder {
        QString text;
        std::filesystem::path path;
    };

    // Layout.
    QWidget* make_tips_group();
    QWidget* make_folder_group();
    QWidget* make_exclusions_group();

    // The tree.
    QTreeWidgetItem* make_folder_item(const VisibleFolder& folder, Qt::CheckState state);
    void add_children(QTreeWidgetItem* parent, int depth, int max_depth);
    // Adds the subfolders not listed yet, replacing the placeholder.
    void list_children(QTreeWidgetItem* item);
    // The item of `folder`, made (with the items above it) when missing.
    QTreeWidgetItem* item_for(const std::filesystem::path& folder);
    QTreeWidgetItem* find_item(const QString& path) const;

    // The selection: a mark for each folder the user ticked (included) or
    // unticked below a ticked one (excluded); every other folder takes the
    // mark of the nearest marked folder above it, and none means left out.
    enum class Mark { included, excluded };
    bool inherits_inclusion(const std::filesystem::path& folder) const;
    bool is_included(const std::filesystem::path& folder) const;
    void clear_marks_below(const std::filesystem::path& folder);
    // Makes an item for every marked folder and opens the folders above it.
    void show_marked_folders();
    // Sets every box from the marks.
    void show_marks();
    // The items marked `mark` that count, in tree order: included ones, and
    // excluded ones below an included folder.
    std::vector<QTreeWidgetItem*> marked_items(Mark mark) const;

    // The size calculation.
    void start_next_folder();
    void on_worker_finished(std::uint64_t generation, quint64 total_bytes);
    void show_size_result();
    void end_worker();

    FolderPageServices services_;
    QTreeWidget* tree_ = nullptr;
    QLabel* size_label_ = nullptr;
    QLabel* tips_link_label_ = nullptr;
    QPlainTextEdit* file_types_edit_ = nullptr;
    QCheckBox* size_limit_check_ = nullptr;
    QSpinBox* size_limit_spin_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
    QPushButton* select_all_button_ = nullptr;
    QPushButton* deselect_all_button_ = nullptr;
    QPushButton* calculate_button_ = nullptr;
    QWidget* watched_window_ = nullptr;

    std::map<std::filesystem::path, Mark> marks_;
    QStringList patterns_;
    std::optional<int> limit_mb_;
    std::vector<std::filesystem::path> excluded_paths_;
    std::vector<QueuedFolder> queue_;
    QueuedFolder measuring_;
    std::uint64_t total_bytes_ = 0;
    std::uint64_t generation_ = 0;
    std::unique_ptr<FolderSizeWorker> worker_;
    QMap<QString, quint64> directory_sizes_;
};

}  // namespace kestrova
