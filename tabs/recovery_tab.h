#pragma once

// RecoveryTab, the second tab of the main window: every file the catalogue
// knows, arranged by the folders it came from, the stored versions of the
// file the user picks, and the actions on one version (restore it in place
// or elsewhere, compare it with the current file). It is also where a file
// manager's "view all versions" request ends. Its catalogue connection waits
// for another process's lock briefly (tabs/catalogue_reads.h): a catalogue
// it could not read is said to be so above the tree, until Refresh or the
// end of the next backup reads it; a catalogue lost beside its backups is
// offered a rebuild there. The tree is read on a thread of its own into a
// compact index, its items made as folders open (tabs/lazy_file_tree.h). A
// folder of the tree is restored as it was at a moment with "Restore
// Folder..." (tabs/recovery_tab_folder_restore.cpp).

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/clock.h"
#include "app/services/file_opener.h"
#include "app/services/user_dialogs.h"
#include "app/settings/settings.h"
#include "engine/catalogue/database_records.h"
#include "platform/comparison_tools.h"
#include "platform/temporary_folders.h"
#include "tabs/catalogue_reads.h"
#include "tabs/lazy_file_tree.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrova {

class BackupDatabase;
class EvenColumnsAtLeastContents;

// The start of the name of each comparison's folder in the temporary folder.
inline constexpr const char* kComparisonFolderPrefix = "kestrova_compare_";

// Starts a program with its arguments, without a shell and without waiting
// for it: nothing when it started, else why not.
using ProgramStarter = std::function<std::optional<std::string>(
    const std::filesystem::path& program, const std::vector<std::filesystem::path>& arguments)>;

// What the tab talks to outside itself, handed in by whoever builds the tab
// (the main window fills it with its own). Members left empty take the
// production defaults.
struct RecoveryTabServices {
    std::shared_ptr<UserDialogs> dialogs;
    // The comparison tools, tried in order; default: the system's, looked
    // for afresh at each comparison, so that a tool installed while the
    // program runs is found.
    std::optional<std::vector<platform::ComparisonTool>> comparison_tools;
    ProgramStarter start_program;
    FileOpener open_file;
    // A new private folder for one comparison's extracted copy; default: one
    // named "kestrova_compare_..." in the temporary folder.
    std::function<platform::TemporaryFolderResult()> make_comparison_folder;
    // How long the refresh button shows that it has refreshed.
    std::chrono::milliseconds refreshed_look_time{2000};
    // How long a read of the catalogue waits for another process's lock.
    std::optional<std::chrono::milliseconds> catalogue_busy_timeout;
    // "Now", the moment a folder restore offers first.
    std::shared_ptr<Clock> clock;
    // Whether the tab reads the catalogue as it is made; the main window
    // leaves that to the first switch to the tab, so that it starts without
    // reading the whole catalogue.
    bool load_at_construction = true;
    // Whether the tree is read on a thread of its own, so that the window
    // stays free while a large catalogue is read; tests that look at the
    // tree right after a load read it in place.
    bool read_tree_in_background = true;
};

class RecoveryTab : public QWidget {
    Q_OBJECT

public:
    explicit RecoveryTab(QWidget* parent = nullptr, RecoveryTabServices services = {});
    // Closes the catalogue connection and removes the comparison folders
    // still left.
    ~RecoveryTab() override;

    QTreeWidget* file_tree() const { return file_tree_; }
    QLineEdit* search_input() const { return search_input_; }
    QTableWidget* versions_table() const { return versions_table_; }
    QLabel* selected_file_label() const { return selected_file_label_; }
    QPushButton* refresh_button() const { return refresh_button_; }
    QPushButton* restore_original_button() const { return restore_original_button_; }
    QPushButton* restore_custom_button() const { return restore_custom_button_; }
    QPushButton* compare_button() const { return compare_button_; }
    // Enabled while the current item is a folder that lies in a source
    // folder.
    QPushButton* restore_folder_button() const { return restore_folder_button_; }
    // Says why the tree is empty; hidden while the catalogue was read.
    QLabel* catalogue_notice_label() const { return catalogue_notice_label_; }
    // Shown with the notice when the catalogue is lost beside its backups.
    QPushButton* catalogue_rebuild_button() const { return catalogue_rebuild_button_; }

    // The file whose versions the table shows.
    std::optional<qint64> current_file_id() const { return current_file_id_; }
    // The catalogue's relative path of that file, as its bytes: what a
    // restore restores.
    const std::string& selected_relative_path() const { return selected_relative_path_; }
    // True while the tab holds an open catalogue connection.
    bool has_catalogue() const { return db_ != nullptr; }
    // The comparison folders made so far and not yet removed.
    const std::vector<std::filesystem::path>& comparison_folders() const {
        return comparison_folders_;
    }
    // How often `load_file_tree` was called, whatever it then did.
    int load_file_tree_calls() const { return load_file_tree_calls_; }
    // True while a read of the tree has not come back.
    bool is_reading_tree() const { return tree_read_ != nullptr; }

public Q_SLOTS:
    // The folder tree.
    void load_file_tree();
    void refresh_file_list();
    // Loads the tree again when the last read of the catalogue failed (a
    // backup has ended meanwhile).
    void reload_if_unread();
    void filter_files(const QString& text);
    void on_file_selected(QTreeWidgetItem* item, int column);
    // Selects the first item, in pre-order, at which the components of
    // `relative_path` match item by item. Not a click: loads no versions.
    void select_file_in_tree(const std::string& relative_path);

    // The versions table.
    // The versions of the file backed up from `source_directory` (none: from
    // every source folder that holds it).
    void load_file_versions(qint64 file_id, const std::optional<std::string>& source_directory,
                            bool auto_select_first = false);
    void on_version_selected();

    // The actions on the selected version.
    void restore_to_original();
    void restore_to_custom();
    void restore_file(const std::filesystem::path& target);
    void compare_with_current();
    // A file manager's request to show the versions of `file`.
    void open_file_from_context_menu(const std::filesystem::path& file);
    // Deletes the comparison folders made so far; a folder that cannot be
    // deleted stays (on disk and in the list). The main window calls it when
    // the application quits.
    void remove_comparison_folders();

    // The current folder restored as it was at a moment the user chooses.
    void restore_folder();
    // Rebuilds the lost catalogue of the backup directory, without a box
    // first (the notice's button says what it does).
    void rebuild_catalogue();

Q_SIGNALS:
    // The backup directory holds a readable catalogue again after a rebuild.
    void catalogue_rebuilt();

public:
    // Makes the children of a folder item that has none made yet, without
    // opening it (a folder's items are made when it first opens).
    void fill_folder(QTreeWidgetItem* item);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Layout.
    void init_ui();
    QWidget* make_top_row();
    QWidget* make_files_group();
    QWidget* make_versions_group();

    // The tree.
    struct TreeRead;
    // Shows what the read of the tree found, then runs what waited for it.
    void finish_tree_read(const TreeRead& read);
    // Runs `step` once the tree has been read: now when no read is under
    // way; dropped when the read fails.
    void when_tree_read(std::function<void()> step);
    // Opens the anchors, and the folders down to each backed-up folder and
    // the folder itself.
    void expand_source_folders();
    // The first entry in pre-order at which `components` match entry by
    // entry, as the items name them.
    std::optional<FileTreeIndex::Node> find_by_components(const QStringList& components) const;
    // The full path of the current item's folder, anchor first; none for a
    // file or no item.
    std::optional<std::vector<std::string>> current_folder_components() const;
    void show_refreshed_look();
    void show_normal_refresh_look();
    // Makes the item that carries this file node current again.
    void reselect_file_node(std::int64_t id, const std::string& source_directory);
    // The source folder whose file the request named: the one where the
    // matched relative path lies at `file`, else the only one holding it.
    std::optional<std::string> source_holding(const FileMatch& match,
                                              const std::filesystem::path& file);
    // The source folder (configured, or known to the catalogue) that holds
    // `file`, the innermost where they nest; none when it lies in none.
    std::optional<std::string> source_folder_of(const std::filesystem::path& file);
    // `shown_path`: what the label names instead of the relative path.
    void show_selected_file(const std::string& relative_path, bool is_deleted,
                            const std::optional<std::filesystem::path>& shown_path = {});
    // The tree and the versions are unknown: `failure` says why, above the
    // tree; a busy catalogue is said there only, anything else also in a box.
    void show_unread_catalogue(const char* log_text, const QString& message_text,
                               const std::exception& failure);
    void hide_catalogue_notice();
    // The notice and its rebuild button for a lost catalogue; false when
    // the catalogue is not lost beside backups.
    bool show_lost_catalogue();
    void show_no_selected_file();
    void update_restore_folder_button();

    // The versions.
    std::optional<std::int64_t> selected_version_id() const;
    QString selected_backup_date() const;

    // Actions.
    std::optional<FileMatch> find_by_path_suffix(const std::vector<std::string>& components);
    bool launch_comparison_tool(const std::vector<platform::ComparisonTool>& tools,
                                const std::filesystem::path& backup_copy,
                                const std::filesystem::path& current_file);
    void offer_default_applications(const std::vector<platform::ComparisonTool>& tools,
                                    const std::filesystem::path& backup_copy,
                                    const std::filesystem::path& current_file);

    // Message boxes, their texts shown as plain text (file names may hold
    // "<" or "&").
    QMessageBox::StandardButton show_message(
        MessageKind kind, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton default_button = QMessageBox::NoButton);
    // Logs "{log_text}: {error}" and shows the critical box "Error" with
    // "{message_text}\n{error}".
    void report_error(const char* log_text, const QString& message_text,
                      const std::exception& failure);
    std::filesystem::path backup_directory() const;
    std::filesystem::path catalogue_file() const;

    RecoveryTabServices services_;
    AppSettings settings_;
    std::unique_ptr<BackupDatabase> db_;
    std::optional<qint64> current_file_id_;
    std::string selected_relative_path_;
    std::vector<std::filesystem::path> comparison_folders_;
    int load_file_tree_calls_ = 0;

    QTreeWidget* file_tree_ = nullptr;
    QLineEdit* search_input_ = nullptr;
    QTableWidget* versions_table_ = nullptr;
    EvenColumnsAtLeastContents* versions_columns_ = nullptr;
    QLabel* selected_file_label_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
    QPushButton* restore_original_button_ = nullptr;
    QPushButton* restore_custom_button_ = nullptr;
    QPushButton* compare_button_ = nullptr;
    QPushButton* restore_folder_button_ = nullptr;
    QLabel* catalogue_notice_label_ = nullptr;
    QPushButton* catalogue_rebuild_button_ = nullptr;
    // The items of the tree, made from its index as folders open.
    std::unique_ptr<LazyFileTree> tree_items_;
    // The read of the tree under way, and the thread it runs on; a read
    // that a later load replaced is not shown.
    std::shared_ptr<TreeRead> tree_read_;
    QPointer<QThread> tree_read_thread_;
    std::vector<std::function<void()>> after_tree_read_;
    // The source folders of the files in the tree.
    std::vector<std::string> tree_sources_;
    // The last read found the catalogue held by another process.
    bool catalogue_busy_ = false;
    QTimer refreshed_look_timer_;
};

}  // namespace kestrova
