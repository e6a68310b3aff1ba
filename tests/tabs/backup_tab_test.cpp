#include "tabs/backup_tab.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTextEdit>

#include "app/settings/path_text.h"
#include "app/settings/settings.h"
#include "engine/catalogue/database.h"
#include "tabs/failed_files_dialog.h"
#include "tabs/live_log.h"
#include "tests/app/services/support/fake_clock.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_time_zone.h"
#include "tests/support/test_environment.h"
#include "tests/tabs/support/backup_world.h"

namespace kestrova {
namespace {

using test::DialogRequestType;
using ::testing::HasSubstr;

class BackupTabTest : public ::testing::Test {
protected:
    void SetUp() override { test::configure_settings({}, {}); }

    BackupTabServices services() {
        BackupTabServices result;
        result.dialogs = dialogs_;
        result.clock = clock_;
        result.open_file = [this](const std::filesystem::path& file) {
            opened_.push_back(file);
            return open_failure_;
        };
        result.run_shutdown = [](const platform::ShutdownCommand&) -> std::optional<std::string> {
            ADD_FAILURE() << "no test here shuts down";
            return std::nullopt;
        };
        return result;
    }

    bool wait_until_idle(BackupTab& tab) {
        return test::process_events_until([&] {
            return !tab.is_backup_running() && tab.backup_button()->text() == "Run Backup Now";
        });
    }

    std::vector<std::pair<MessageKind, QString>> boxes() const {
        std::vector<std::pair<MessageKind, QString>> result;
        for (const auto& request : dialogs_->requests()) {
            if (request.type == DialogRequestType::message) {
                result.emplace_back(request.message.kind, request.message.title);
            }
        }
        return result;
    }

    std::shared_ptr<test::ScriptedDialogs> dialogs_ = std::make_shared<test::ScriptedDialogs>();
    std::shared_ptr<test::FakeClock> clock_ =
        std::make_shared<test::FakeClock>(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9)));
    std::vector<std::filesystem::path> opened_;
    std::optional<std::string> open_failure_;
};

// The "Source:" row names what a run backs up: the selected folders, not
// the source root that no run backs up, and it follows a change of them.
TEST_F(BackupTabTest, TheSourceRowShowsTheSelectedFolders) {
    struct Case {
        const char* name;
        QStringList folders;
        QString shown;
        QString tip;
    };
    const Case cases[] = {
        {"none", {}, "No folders selected", ""},
        {"one", {"/home/a/Documents"}, "/home/a/Documents", "/home/a/Documents"},
        {"three",
         {"/home/a/Documents", "/home/a/Smith, John", "/srv"},
         "/home/a/Documents and 2 more",
         "/home/a/Documents\n/home/a/Smith, John\n/srv"},
        {"a name split by an earlier version",
         {"/home/a/Smith", "John"},
         "/home/a/Smith",
         "/home/a/Smith\n\nNot full paths, so not backed up:\nJohn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::configure_settings("/", "/media/none");
        AppSettings settings;
        settings.set_included_folders(c.folders);
        settings.sync();
        BackupTab tab(nullptr, services());
        EXPECT_EQ(tab.source_label()->text(), c.shown);
        EXPECT_EQ(tab.source_label()->toolTip(), c.tip);

        settings.set_included_folders({"/other"});
        settings.set_excluded_folders({"/other/cache"});
        tab.show();
        EXPECT_EQ(tab.source_label()->text(), "/other");
        EXPECT_EQ(tab.source_label()->toolTip(), "/other\n\nExcluded:\n/other/cache");
    }
}

TEST_F(BackupTabTest, IdleTabShowsTheConfigurationAnEmptyCatalogueAndNoProgress) {
    test::configure_settings("/data/source", "/media/none");
    BackupTab tab(nullptr, services());

    EXPECT_EQ(tab.source_label()->text(), "No folders selected");
    EXPECT_EQ(tab.backup_label()->text(), "/media/none");
    EXPECT_EQ(tab.last_backup_label()->text(), "Last Backup: Never");
    EXPECT_EQ(tab.files_label()->text(), "Files: 0");
    EXPECT_EQ(tab.size_label()->text(), "Size: 0 B");
    EXPECT_EQ(tab.backup_button()->text(), "Run Backup Now");
    EXPECT_EQ(tab.shutdown_button()->text(), "Backup && Shutdown") << "shown as one &";
    EXPECT_EQ(tab.view_logs_button()->text(), "View Logs");
    EXPECT_TRUE(tab.shutdown_button()->isEnabled());
    for (QWidget* widget : std::initializer_list<QWidget*>{
             tab.overall_label(), tab.overall_progress(), tab.file_progress_label(),
             tab.file_progress(), tab.current_file_label()}) {
        EXPECT_TRUE(widget->isHidden());
    }
    EXPECT_EQ(tab.overall_progress()->format(), "Folder %v of %m");
    EXPECT_EQ(tab.overall_progress()->maximum(), 1);
    EXPECT_EQ(tab.file_progress()->format(), "%p% - %v/%m files");
    EXPECT_EQ(tab.file_progress()->maximum(), 100);
    EXPECT_TRUE(tab.live_log()->isReadOnly());
    // Monospaced: every character as wide as the next. Qt's own fixed-pitch
    // flag answers false for some monospaced fonts (Noto Sans Mono).
    const QFontMetrics metrics(tab.live_log()->font());
    for (const QChar c : QStringLiteral("W0.:-|")) {
        EXPECT_EQ(metrics.horizontalAdvance(c), metrics.horizontalAdvance(QLatin1Char('i')))
            << static_cast<int>(c.unicode());
    }

    QTableWidget* table = tab.history_table();
    EXPECT_EQ(table->rowCount(), 0);
    QStringList headers;
    std::vector<int> widths;
    for (int column = 0; column < table->columnCount(); ++column) {
        headers.append(table->horizontalHeaderItem(column)->text());
        widths.push_back(table->columnWidth(column));
    }
    EXPECT_EQ(headers, QStringList({"Date & Time", "Source Path", "Added", "Modified", "Deleted",
                                    "Failed", "Size", "Status"}));
    EXPECT_EQ(widths, (std::vector<int>{150, 300, 70, 80, 70, 70, 90, 90}));
    EXPECT_TRUE(dialogs_->requests().empty());
}

TEST_F(BackupTabTest, ARunShowsItsProgressRefusesASecondStartAndEndsIdleWithTheResult) {
    const test::BackupWorld world = test::make_backup_world(2);
    test::add_held_file(world.folders[0]);
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    const auto gate = std::make_shared<test::CopyGate>();
    BackupTab tab(nullptr, test::holding_at(services(), gate));

    tab.run_backup();
    ASSERT_TRUE(test::eventually([&] { return gate->has_waiter(); }));
    EXPECT_TRUE(tab.is_backup_running());
    EXPECT_EQ(tab.backup_button()->text(), "Cancel Backup");
    EXPECT_TRUE(tab.backup_button()->isEnabled());
    EXPECT_FALSE(tab.shutdown_button()->isEnabled());
    EXPECT_FALSE(tab.overall_progress()->isHidden());
    EXPECT_FALSE(tab.file_progress()->isHidden());
    EXPECT_EQ(tab.file_progress_label()->text(), "Initializing backup...");
    ASSERT_TRUE(test::process_events_until(
        [&] { return tab.live_log()->contents().contains("Initializing backup engine..."); }));
    EXPECT_TRUE(tab.live_log()->contents().startsWith(
        "[14:05:09] Starting backup...\n\n[14:05:09] Initializing backup engine...\n"));

    // A scheduled start meanwhile is refused and leaves the run alone.
    BackupWorker* running = tab.worker();
    tab.run_backup();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(dialogs_->last_request().message.text, "A backup is already in progress.");
    EXPECT_EQ(boxes()[0], std::pair(MessageKind::warning, QString("Backup Running")));
    EXPECT_EQ(tab.worker(), running);

    gate->open();
    ASSERT_TRUE(wait_until_idle(tab));
    ASSERT_TRUE(test::process_events_until([&] { return boxes().size() == 2; }));
    EXPECT_EQ(boxes()[1], std::pair(MessageKind::information, QString("Backup Complete")));
    EXPECT_EQ(dialogs_->last_request().message.text, "All folders backed up successfully!");
    EXPECT_TRUE(tab.shutdown_button()->isEnabled());
    EXPECT_TRUE(tab.overall_progress()->isHidden());
    EXPECT_TRUE(tab.current_file_label()->isHidden());
    EXPECT_EQ(tab.overall_progress()->maximum(), 2);
    EXPECT_EQ(tab.overall_label()->text(), "Backing up: folder2");
    EXPECT_EQ(tab.files_label()->text(), "Files: 5");
    EXPECT_THAT(tab.last_backup_label()->text().toStdString(), HasSubstr("Last Backup: 20"));
    EXPECT_EQ(tab.history_table()->rowCount(), 2);
    EXPECT_EQ(tab.history_table()->item(0, 7)->text(), "COMPLETED");

    const QString log = tab.live_log()->contents();
    EXPECT_THAT(log.toStdString(), HasSubstr("[14:05:09] \n[1/2] Backing up: "));
    EXPECT_THAT(log.toStdString(), HasSubstr("[14:05:09] PROGRESS:"));
    EXPECT_TRUE(log.endsWith("\n\n[14:05:09] All folders backed up successfully!\n"));
}

// An older settings file split "Smith, John" in two: the relative piece is
// named to the user once, and the runs go on with the other folders.
TEST_F(BackupTabTest, AStoredEntryThatIsNotAFullPathIsToldOnceAndTheRunGoesOn) {
    const test::BackupWorld world = test::make_backup_world(1);
    test::configure_settings("/", path_to_qstring(world.backup),
                             {world.folders[0], " John", "./x"});
    BackupTab tab(nullptr, services());

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        tab.run_backup();
        ASSERT_TRUE(wait_until_idle(tab));
        ASSERT_TRUE(test::process_events_until([&] { return boxes().size() == run + 2u; }));
        EXPECT_THAT(tab.live_log()->contents().toStdString(),
                    HasSubstr("Skipping folder entry \"John\": it is not a full path."));
    }
    ASSERT_EQ(boxes().size(), 3u);
    EXPECT_EQ(boxes()[0], std::pair(MessageKind::warning, QString("Folders Not Backed Up")));
    EXPECT_EQ(dialogs_->requests()[0].message.text,
              "These entries of the folder selection are not full paths, so they name no "
              "folder and are not backed up:\n\n    \"John\"\n    \"./x\"\n\n"
              "An earlier version of Kestrova stored a folder whose name holds a comma as two "
              "entries. Open \"Change Folders...\" on the Settings tab, tick the folders you "
              "want to back up and press OK: the entries above are then removed.\n\n"
              "The other folders are backed up as usual.");
    // The run's own result follows each time, as a warning that says what
    // was left out: the user chose those folders.
    EXPECT_EQ(boxes()[1], std::pair(MessageKind::warning, QString("Backup Complete")));
    EXPECT_EQ(boxes()[2], std::pair(MessageKind::warning, QString("Backup Complete")));
    EXPECT_EQ(dialogs_->requests()[1].message.text,
              "Backup completed, but 2 entries of the folder selection were not backed up: they "
              "are not full paths. Choose the folders again with \"Change Folders...\" on the "
              "Settings tab.");
    EXPECT_EQ(tab.history_table()->rowCount(), 2);
}

// The cancel says "Cancelling..." at once and stops the folder's run under
// way, although its copy never comes back.
// The instance record hangs on this: running from before the worker starts
// until its thread has ended.
TEST_F(BackupTabTest, TheTabSaysWhenABackupRunsUntilItsThreadHasEnded) {
    const test::BackupWorld world = test::make_backup_world(1);
    test::add_held_file(world.folders[0]);
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    const auto gate = std::make_shared<test::CopyGate>();
    BackupTab tab(nullptr, test::holding_at(services(), gate));
    std::vector<bool> said;
    QObject::connect(&tab, &BackupTab::backup_running_changed, &tab, [&](bool running) {
        said.push_back(running);
        EXPECT_EQ(running, tab.worker() != nullptr && !tab.worker()->isFinished());
    });

    tab.run_backup();
    EXPECT_EQ(said, std::vector<bool>{true});
    ASSERT_TRUE(test::eventually([&] { return gate->has_waiter(); }));
    gate->open();
    ASSERT_TRUE(test::process_events_until([&] { return said.size() == 2; }));
    EXPECT_EQ(said, (std::vector<bool>{true, false}));
}

TEST_F(BackupTabTest, CancelAsksFirstAndStopsTheRunningFolderAtOnce) {
    const test::BackupWorld world = test::make_backup_world(2);
    test::add_held_file(world.folders[0]);
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    const auto gate = std::make_shared<test::CopyGate>();
    BackupTab tab(nullptr, test::holding_at(services(), gate));
    tab.run_backup();
    ASSERT_TRUE(test::eventually([&] { return gate->has_waiter(); }));

    dialogs_->answer_message(QMessageBox::No);
    tab.backup_button()->click();
    const MessageRequest question = dialogs_->last_request().message;
    EXPECT_EQ(question.kind, MessageKind::question);
    EXPECT_EQ(question.title, "Cancel Backup");
    EXPECT_EQ(question.text,
              "Are you sure you want to cancel the running backup?\n\n"
              "The files copied so far are kept; the backup will be marked as failed, and the "
              "next backup copies the rest.");
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.default_button, QMessageBox::No);
    EXPECT_FALSE(tab.worker()->cancel_requested());
    EXPECT_EQ(tab.backup_button()->text(), "Cancel Backup");

    dialogs_->answer_message(QMessageBox::Yes);
    tab.backup_button()->click();
    EXPECT_TRUE(tab.worker()->cancel_requested());
    EXPECT_EQ(tab.backup_button()->text(), "Cancelling...");
    EXPECT_FALSE(tab.backup_button()->isEnabled());
    EXPECT_EQ(tab.file_progress_label()->text(), "Cancelling...");
    EXPECT_TRUE(tab.live_log()->contents().endsWith(
        "[14:05:09] Backup cancellation requested...\n\n[14:05:09] ⚠️ Cancelling backup..."));

    tab.on_backup_progress_percent(50, "Indexing files: 1/2|||1|||2");
    tab.show_pending_progress();
    EXPECT_EQ(tab.file_progress_label()->text(), "Cancelling...") << "until the run has ended";

    const bool stopped_with_the_copy_held = wait_until_idle(tab);
    gate->open();
    ASSERT_TRUE(stopped_with_the_copy_held);
    ASSERT_TRUE(test::process_events_until([&] { return boxes().size() == 3; }));
    EXPECT_EQ(boxes()[2], std::pair(MessageKind::warning, QString("Backup Error")));
    EXPECT_EQ(dialogs_->last_request().message.text, "Backup cancelled by user.");
    EXPECT_EQ(tab.backup_button()->text(), "Run Backup Now");
    EXPECT_TRUE(tab.backup_button()->isEnabled());
    ASSERT_EQ(tab.history_table()->rowCount(), 1) << "the second folder never started";
    EXPECT_EQ(tab.history_table()->item(0, 7)->text(), "FAILED");
}

// Before the application closes: the end of the run calls the close once,
// whatever the outcome, and no result box waits for an answer.
TEST_F(BackupTabTest, ARunBeforeClosingEndsInTheCloseInsteadOfAResultBox) {
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "completed");
        dialogs_->reset();
        const test::BackupWorld world = test::make_backup_world(2);
        test::add_held_file(world.folders[0]);
        test::configure_settings("/", path_to_qstring(world.backup), world.folders);
        const auto gate = std::make_shared<test::CopyGate>();
        BackupTab tab(nullptr, test::holding_at(services(), gate));
        int closes = 0;
        bool idle_at_close = false;

        tab.run_backup();
        tab.close_after_backup([&] {
            ++closes;
            idle_at_close = tab.backup_button()->text() == "Run Backup Now";
        });
        ASSERT_TRUE(test::eventually([&] { return gate->has_waiter(); }));
        if (cancelled) {
            dialogs_->answer_message(QMessageBox::Yes);
            tab.backup_button()->click();
        }
        gate->open();
        ASSERT_TRUE(test::process_events_until([&] { return closes > 0; }));
        EXPECT_TRUE(idle_at_close);
        EXPECT_EQ(tab.history_table()->rowCount(), cancelled ? 1 : 2);
        ASSERT_TRUE(wait_until_idle(tab));
        EXPECT_EQ(boxes().size(), cancelled ? 1u : 0u) << "only the cancel question";

        // Once only: the next run shows its result as always.
        tab.run_backup();
        ASSERT_TRUE(wait_until_idle(tab));
        ASSERT_TRUE(
            test::process_events_until([&] { return boxes().size() == (cancelled ? 2u : 1u); }));
        EXPECT_EQ(boxes().back(), std::pair(MessageKind::information, QString("Backup Complete")));
        EXPECT_EQ(closes, 1);
    }
}

// A run that reached its end with failed files is not "backed up
// successfully": its box warns, says how many, and where to see which.
TEST_F(BackupTabTest, ARunWithFailedFilesEndsWithAWarningThatSaysHowManyAndWhere) {
    struct Case {
        const char* name;
        int folders;
        int failing_folders;
        QString message;
    };
    const Case cases[] = {
        {"one folder, one file", 1, 1, "Backup completed, but 1 file could not be backed up."},
        {"two folders, a file each", 2, 2, "Backup completed, but 2 files could not be backed up."},
        {"two folders, a file in the second", 2, 1,
         "Backup completed, but 1 file could not be backed up."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->reset();
        const test::BackupWorld world = test::make_backup_world(c.folders);
        for (int i = c.folders - c.failing_folders; i < c.folders; ++i) {
            test::add_failing_file(world.folders[i]);
        }
        test::configure_settings("/", path_to_qstring(world.backup), world.folders);
        BackupTabServices failing = services();
        failing.run_options = test::failing_run_options();
        BackupTab tab(nullptr, failing);

        tab.run_backup();
        ASSERT_TRUE(wait_until_idle(tab));
        ASSERT_TRUE(test::process_events_until([&] { return !boxes().empty(); }));
        ASSERT_EQ(boxes().size(), 1u);
        const MessageRequest box = dialogs_->last_request().message;
        EXPECT_EQ(box.kind, MessageKind::warning);
        EXPECT_EQ(box.title, "Backup Completed with Failed Files");
        EXPECT_EQ(box.text, c.message +
                                "\n\nThe Failed column of Recent Backups counts them: "
                                "double-click its number to see which files could not be "
                                "backed up, and why.");
        EXPECT_TRUE(tab.live_log()->contents().endsWith("[14:05:09] " + c.message + "\n"));
        EXPECT_FALSE(tab.live_log()->contents().contains("successfully"));
        // The history says which sessions, each with its own count.
        int failed_cells = 0;
        for (int row = 0; row < tab.history_table()->rowCount(); ++row) {
            EXPECT_EQ(tab.history_table()->item(row, 7)->text(), "COMPLETED");
            failed_cells += tab.history_table()->item(row, 5)->text().toInt();
        }
        EXPECT_EQ(failed_cells, c.failing_folders);
    }
}

TEST_F(BackupTabTest, RefusedStartsSayWhyAndDropTheShutdownRequest) {
    struct Case {
        const char* name;
        QString source;
        QString backup;
    };
    const Case cases[] = {{"no source", "", "/media/b"}, {"no backup", "/", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->reset();
        test::configure_settings(c.source, c.backup);
        BackupTab tab(nullptr, services());
        dialogs_->answer_message(QMessageBox::Yes);
        tab.shutdown_button()->click();
        ASSERT_EQ(boxes().size(), 2u);
        EXPECT_EQ(boxes()[1], std::pair(MessageKind::critical, QString("Configuration Error")));
        EXPECT_EQ(dialogs_->last_request().message.text,
                  "Source or backup directory not configured.");
        EXPECT_FALSE(tab.shutdown_pending);
        EXPECT_FALSE(tab.is_backup_running());
        EXPECT_EQ(tab.backup_button()->text(), "Run Backup Now");
    }
}

// An unmounted backup drive leaves an empty mount point, and another drive
// may sit in its place: a run needs the backup set the settings know.
TEST_F(BackupTabTest, ARunNeedsTheKnownBackupSetInTheBackupDirectory) {
    enum class There { nothing, known_set, other_set };
    struct Case {
        const char* name;
        There there;
        bool id_known;          // settings of this build
        bool backed_up_before;  // last_backup_date is set
        const char* refusal;    // the reason the box gives; none: the run starts
    };
    const char* const no_catalogue = "no longer holds the backup catalogue (kestrova.db)";
    const char* const another_set = "belongs to another backup set";
    // clang-format off
    const Case cases[] = {
        {"the drive is not connected: an empty mount point", There::nothing, true, true,
         no_catalogue},
        {"another drive in its place", There::other_set, true, true, another_set},
        {"settings of an earlier build, backed up before", There::nothing, false, true,
         no_catalogue},
        {"the known set", There::known_set, true, true, nullptr},
        {"settings of an earlier build: the set there is adopted", There::known_set, false, true,
         nullptr},
        {"never backed up: a new set starts", There::nothing, false, false, nullptr},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->reset();
        const test::BackupWorld world = test::make_backup_world(1);
        test::configure_settings("/", path_to_qstring(world.backup), world.folders);
        QString known_id = QStringLiteral("0123456789abcdef0123456789abcdef");
        if (c.there != There::nothing) {
            const std::string there_id = BackupDatabase(world.catalogue()).catalogue_id();
            if (c.there == There::known_set) {
                known_id = QString::fromStdString(there_id);
            }
        }
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
        if (c.id_known) {
            store.setValue("backup_catalogue_id", known_id);
        }
        if (c.backed_up_before) {
            store.setValue("last_backup_date", "2025-03-01");
        }
        store.sync();
        BackupTab tab(nullptr, services());

        if (c.refusal != nullptr) {
            const auto entries_before =
                std::distance(std::filesystem::directory_iterator(world.backup),
                              std::filesystem::directory_iterator());
            EXPECT_EQ(tab.start_backup(UnavailableNotice::message_box),
                      BackupStart::location_not_available);
            EXPECT_FALSE(tab.is_backup_running());
            ASSERT_EQ(boxes(), (std::vector{std::pair(MessageKind::critical,
                                                      QString("Backup Location Not Available"))}));
            const QString text = dialogs_->last_request().message.text;
            EXPECT_TRUE(text.contains(path_to_qstring(world.backup))) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.refusal))) << text.toStdString();
            EXPECT_TRUE(text.contains("The drive that holds the backup may not be connected"));
            // The scheduler's later tries are logged only.
            EXPECT_EQ(tab.start_backup(UnavailableNotice::log_only),
                      BackupStart::location_not_available);
            EXPECT_EQ(boxes().size(), 1u);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(world.backup),
                                    std::filesystem::directory_iterator()),
                      entries_before)
                << "nothing was made in the backup directory";
            EXPECT_EQ(store.value("backup_catalogue_id").toString(), c.id_known ? known_id : "");
            continue;
        }
        ASSERT_EQ(tab.start_backup(UnavailableNotice::message_box), BackupStart::started);
        ASSERT_TRUE(wait_until_idle(tab));
        EXPECT_EQ(boxes().back(), std::pair(MessageKind::information, QString("Backup Complete")));
        // The settings know the set the run used.
        store.sync();
        EXPECT_EQ(store.value("backup_catalogue_id").toString().toStdString(),
                  BackupDatabase(world.catalogue()).catalogue_id());
    }
}

TEST_F(BackupTabTest, ProgressSignalsDriveBarsAndLabels) {
    BackupTab tab(nullptr, services());
    tab.on_backup_progress_percent(3, "Copying files: 12/340|||12|||340");
    tab.show_pending_progress();
    EXPECT_EQ(tab.file_progress()->maximum(), 340);
    EXPECT_EQ(tab.file_progress()->value(), 12);
    EXPECT_EQ(tab.file_progress()->text(), "3% - 12/340 files");
    EXPECT_EQ(tab.file_progress_label()->text(), "Copying files: 12/340");
    tab.on_backup_progress_percent(40, "Working");
    EXPECT_EQ(tab.file_progress()->value(), 12) << "shown at the next interval";
    ASSERT_TRUE(test::process_events_until([&] { return tab.file_progress()->value() == 40; }));
    EXPECT_EQ(tab.file_progress()->value(), 40);
    EXPECT_EQ(tab.file_progress_label()->text(), "Working");

    tab.on_overall_progress(2, 3, "");
    EXPECT_EQ(tab.overall_progress()->text(), "Folder 2 of 3");
    EXPECT_EQ(tab.overall_label()->text(), "Backing up: ");

    const QString head(50, 'h');
    const QString middle(60, 'm');
    const QString tail(40, 't');
    tab.on_file_progress(head + middle + tail, 10);
    tab.show_pending_progress();
    EXPECT_EQ(tab.current_file_label()->text(), "Copying: " + head + "..." + tail);
    EXPECT_FALSE(tab.current_file_label()->isHidden());
    const QString hundred(100, 'x');
    tab.on_file_progress(hundred, 10);
    tab.show_pending_progress();
    EXPECT_EQ(tab.current_file_label()->text(), "Copying: " + hundred);
}

// A run of tens of thousands of files sends a progress line per file: its
// first lines, its warnings and its end all stay in view, and each stretch
// of progress lines shows as one line.
TEST_F(BackupTabTest, TheLiveLogOfALongRunKeepsEveryLineButThePassedProgress) {
    BackupTab tab(nullptr, services());
    constexpr int kFiles = 30000;
    tab.on_backup_progress("Initializing backup engine...");
    tab.on_backup_progress("Found 30000 files in source");
    for (int i = 1; i <= kFiles; ++i) {
        tab.on_backup_progress(QStringLiteral("PROGRESS:%1/%2:%3").arg(i).arg(kFiles).arg(i / 300));
        if (i == kFiles / 2) {
            tab.on_backup_progress("Cannot copy half.bin: Input/output error");
        }
    }
    tab.on_backup_progress("Updating file index...");
    tab.on_backup_progress("INDEXING:100/30000:0");
    tab.on_backup_progress("INDEXING:30000/30000:100");
    // Malformed: no update, so an ordinary line.
    tab.on_backup_progress("PROGRESS:12/340");
    tab.on_backup_progress("=== Backup Complete ===");
    EXPECT_EQ(
        tab.live_log()->contents(),
        QStringList({"[14:05:09] Initializing backup engine...",
                     "[14:05:09] Found 30000 files in source", "[14:05:09] PROGRESS:15000/30000:50",
                     "[14:05:09] Cannot copy half.bin: Input/output error",
                     "[14:05:09] PROGRESS:30000/30000:100", "[14:05:09] Updating file index...",
                     "[14:05:09] INDEXING:30000/30000:100", "[14:05:09] PROGRESS:12/340",
                     "[14:05:09] === Backup Complete ==="})
            .join('\n'));
}

// Sets a session's creation time, counters and status through SQL: no
// catalogue operation writes a chosen `created_at`.
void set_session_row(const std::filesystem::path& catalogue, std::int64_t id,
                     const std::string& created_at, int failed, const std::string& status) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(catalogue.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "UPDATE backup_sessions SET created_at = '" + created_at +
        "', files_failed = " + std::to_string(failed) + ", status = '" + status +
        "', files_added = 7, total_size_bytes = 1536 WHERE id = " + std::to_string(id);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(BackupTabTest, HistoryShowsTheTwentyNewestSessionsWithTheirDatesAndFailedCells) {
    // Local time is UTC here: the stamps show as stored.
    const test::ScopedTimeZone utc("UTC0");
    const test::BackupWorld world = test::make_backup_world(0);
    std::vector<std::int64_t> ids;
    {
        BackupDatabase db(world.catalogue());
        for (int i = 0; i < 23; ++i) {
            ids.push_back(db.create_backup_session("2025-01-01", "/b", "/src" + std::to_string(i)));
        }
        db.add_failed_file(ids[22], "z/last.txt", "Copy stalled");
        db.add_failed_file(ids[22], "a/first.txt", "Permission denied");
        db.add_failed_file(ids[22], "m/mid.txt", "Copy missing");
    }
    for (int i = 0; i < 20; ++i) {
        set_session_row(world.catalogue(), ids[static_cast<std::size_t>(i)],
                        "2025-01-" + std::to_string(10 + i) + " 08:00:00", 0, "completed");
    }
    set_session_row(world.catalogue(), ids[20], "2025-03-07", 0, "interrupted");
    set_session_row(world.catalogue(), ids[21], "2025-03-07 00:30:00", 0, "in_progress");
    set_session_row(world.catalogue(), ids[22], "2025-03-07 14:05:09", 3, "failed");
    test::configure_settings("/", path_to_qstring(world.backup));

    BackupTab tab(nullptr, services());
    QTableWidget* table = tab.history_table();
    ASSERT_EQ(table->rowCount(), 20);
    const auto row = [&](int r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c) {
            cells.append(table->item(r, c)->text());
        }
        return cells;
    };
    EXPECT_EQ(row(0), QStringList({"2025-03-07 02:05:09 PM", "/src22", "7", "0", "0", "3",
                                   "1.50 KB", "FAILED"}));
    EXPECT_EQ(row(1)[0], "2025-03-07 12:30:00 AM");
    EXPECT_EQ(row(1)[7], "IN_PROGRESS");
    EXPECT_EQ(row(2)[0], "2025-03-07 (time unknown)");
    EXPECT_EQ(row(2)[7], "INTERRUPTED");
    EXPECT_EQ(row(19)[0], "2025-01-13 08:00:00 AM") << "the three oldest are left out";

    EXPECT_TRUE(table->item(0, 5)->font().underline());
    EXPECT_EQ(table->item(0, 5)->data(Qt::UserRole).value<qint64>(), ids[22]);
    EXPECT_FALSE(table->item(1, 5)->font().underline());
    EXPECT_FALSE(table->item(1, 5)->data(Qt::UserRole).isValid());

    // A Failed cell of 0, and any other column, open nothing.
    tab.on_history_cell_double_clicked(1, 5);
    tab.on_history_cell_double_clicked(0, 4);
    tab.on_history_cell_double_clicked(25, 5);
    EXPECT_TRUE(dialogs_->requests().empty());

    QString report;
    dialogs_->answer_modal(QDialog::Accepted, [&](QDialog& dialog) {
        auto& failed = dynamic_cast<FailedFilesDialog&>(dialog);
        EXPECT_GE(failed.minimumWidth(), 800);
        EXPECT_GE(failed.minimumHeight(), 600);
        EXPECT_EQ(failed.report_view()->font().family(), "Courier New");
        report = failed.report_view()->toPlainText();
        failed.copy_button()->click();
    });
    tab.on_history_cell_double_clicked(0, 5);
    ASSERT_EQ(dialogs_->requests().size(), 2u);
    EXPECT_EQ(dialogs_->requests()[0].caption, "Failed Files (3 files)");
    const auto failed_files = BackupDatabase(world.catalogue()).get_failed_files(ids[22]);
    ASSERT_EQ(failed_files.size(), 3u);
    const auto time = [&](int i) {
        return QString::fromStdString(failed_files[static_cast<std::size_t>(i)].created_at);
    };
    EXPECT_EQ(report, "Failed Files Report\n" + QString(80, '=') + "\n\n" +
                          "1. a/first.txt\n   Error: Permission denied\n   Time: " + time(0) +
                          "\n\n2. m/mid.txt\n   Error: Copy missing\n   Time: " + time(1) +
                          "\n\n3. z/last.txt\n   Error: Copy stalled\n   Time: " + time(2) +
                          "\n\n");
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Failed Files:\n\na/first.txt\nm/mid.txt\nz/last.txt\n");
    EXPECT_EQ(boxes().back(), std::pair(MessageKind::information, QString("Copied")));
    EXPECT_EQ(dialogs_->last_request().message.text, "Failed files list copied to clipboard.");

    dialogs_->reset();
    tab.show_failed_files_dialog(ids[0]);
    EXPECT_EQ(boxes().back(), std::pair(MessageKind::information, QString("No Failed Files")));
}

// The catalogue's stamps are UTC; the history shows them in local time, on
// one line each, and no cell is cut with a font larger than the widths were
// chosen for. The stored widths stay the least, and are not changed.
TEST_F(BackupTabTest, HistoryShowsLocalTimesWholeWithTheStoredWidthsAsTheLeast) {
    const test::ScopedTimeZone new_york("EST5EDT,M3.2.0,M11.1.0");
    const test::BackupWorld world = test::make_backup_world(0);
    std::vector<std::int64_t> ids;
    {
        BackupDatabase db(world.catalogue());
        for (int i = 0; i < 3; ++i) {
            ids.push_back(db.create_backup_session("2025-03-06", "/b", "/src"));
        }
    }
    set_session_row(world.catalogue(), ids[0], "2025-03-07 00:30:00", 0, "interrupted");
    set_session_row(world.catalogue(), ids[1], "2025-07-01 12:00:00", 0, "in_progress");
    set_session_row(world.catalogue(), ids[2], "2025-07-01 18:45:10", 0, "completed");
    test::configure_settings("/", path_to_qstring(world.backup));

    BackupTab tab(nullptr, services());
    QTableWidget* table = tab.history_table();
    // A desktop's font, larger than the one the widths were chosen for.
    QFont large = tab.font();
    large.setPointSize(16);
    tab.setFont(large);
    tab.resize(1000, 700);
    tab.show();
    tab.load_backup_history();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text(), "2025-07-01 02:45:10 PM");
    EXPECT_EQ(table->item(1, 0)->text(), "2025-07-01 08:00:00 AM");
    EXPECT_EQ(table->item(2, 0)->text(), "2025-03-06 07:30:00 PM") << "the day before, locally";
    EXPECT_EQ(table->item(1, 7)->text(), "IN_PROGRESS");
    EXPECT_EQ(table->item(2, 7)->text(), "INTERRUPTED");

    EXPECT_FALSE(table->wordWrap());
    const QFontMetrics metrics(table->font());
    const int defaults[] = {150, 300, 70, 80, 70, 70, 90, 90};
    for (int column = 0; column < table->columnCount(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_GE(table->columnWidth(column), defaults[column]);
        EXPECT_GT(table->columnWidth(column),
                  QFontMetrics(table->horizontalHeader()->font())
                      .horizontalAdvance(table->horizontalHeaderItem(column)->text()));
        for (int row = 0; row < table->rowCount(); ++row) {
            EXPECT_GT(table->columnWidth(column),
                      metrics.horizontalAdvance(table->item(row, column)->text()))
                << table->item(row, column)->text().toStdString();
        }
    }
    EXPECT_EQ(table->columnWidth(2), 70) << "a column whose contents fit keeps its width";
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
    EXPECT_FALSE(store.contains("history_column_0_width")) << "the widened width is not stored";
}

// Another process holding the catalogue in a write transaction (or a
// catalogue that cannot be read at all) never passes for an empty catalogue:
// the tab says why it shows nothing, soon, and reads again on Refresh.
TEST_F(BackupTabTest, ACatalogueThatCannotBeReadIsSaidToBeSoUntilARefreshReadsIt) {
    struct Case {
        const char* name;
        bool locked;  // else damaged
        const char* notice;
    };
    const Case cases[] = {
        {"held by another process", true,
         "⚠️ The backup catalogue is busy: another program is writing to it, so what it holds "
         "could not be read. Refresh to try again."},
        {"damaged", false, "⚠️ The backup catalogue could not be read: file is not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->reset();
        const test::BackupWorld world = test::make_backup_world(0);
        {
            BackupDatabase db(world.catalogue());
            const std::int64_t id = db.create_backup_session("2025-03-01", "/b", "/src");
            db.complete_backup_session(id, {});
        }
        const std::filesystem::path good = world.root / "good.db";
        std::filesystem::copy_file(world.catalogue(), good);
        test::configure_settings("/", path_to_qstring(world.backup));

        sqlite3* other = nullptr;
        if (c.locked) {
            ASSERT_EQ(sqlite3_open(world.catalogue().c_str(), &other), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        } else {
            test::write_file(world.catalogue(), std::string(4096, 'x'));
        }
        BackupTabServices short_wait = services();
        short_wait.catalogue_busy_timeout = std::chrono::milliseconds(50);
        const auto started = std::chrono::steady_clock::now();
        BackupTab tab(nullptr, short_wait);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5))
            << "not the catalogue's own ten seconds per read";

        EXPECT_EQ(tab.last_backup_label()->text(), "Last Backup: unknown");
        EXPECT_EQ(tab.files_label()->text(), "Files: unknown");
        EXPECT_EQ(tab.size_label()->text(), "Size: unknown");
        EXPECT_EQ(tab.history_table()->rowCount(), 0);
        EXPECT_FALSE(tab.catalogue_notice_label()->isHidden());
        EXPECT_EQ(tab.catalogue_notice_label()->text(), c.notice);
        EXPECT_FALSE(tab.catalogue_refresh_button()->isHidden());
        EXPECT_TRUE(dialogs_->requests().empty()) << "no box: the tab says it";

        if (c.locked) {
            // A start meanwhile says that the catalogue is busy.
            EXPECT_EQ(tab.start_backup(UnavailableNotice::message_box), BackupStart::refused);
            ASSERT_EQ(boxes().size(), 1u);
            EXPECT_EQ(boxes()[0], std::pair(MessageKind::critical, QString("Backup Error")));
            EXPECT_THAT(dialogs_->last_request().message.text.toStdString(),
                        HasSubstr("The backup catalogue is busy"));
            ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(other);
        } else {
            std::filesystem::copy_file(good, world.catalogue(),
                                       std::filesystem::copy_options::overwrite_existing);
        }
        tab.catalogue_refresh_button()->click();
        EXPECT_EQ(tab.last_backup_label()->text(), "Last Backup: 2025-03-01");
        EXPECT_EQ(tab.files_label()->text(), "Files: 0");
        EXPECT_EQ(tab.history_table()->rowCount(), 1);
        EXPECT_TRUE(tab.catalogue_notice_label()->isHidden());
        EXPECT_TRUE(tab.catalogue_refresh_button()->isHidden());
    }
}

TEST_F(BackupTabTest, ANewBackupLocationShowsItsOwnCatalogueOrNone) {
    const test::BackupWorld world = test::make_backup_world(0);
    {
        BackupDatabase db(world.catalogue());
        db.create_backup_session("2025-01-01", "/b", "/src");
    }
    test::configure_settings("/", path_to_qstring(world.backup));
    BackupTab tab(nullptr, services());
    ASSERT_EQ(tab.history_table()->rowCount(), 1);

    // The Settings tab stores the location first, then shows it.
    const QString empty = path_to_qstring(test::make_scratch_dir("new-location"));
    test::configure_settings("/", empty);
    tab.show_backup_location(empty);
    EXPECT_EQ(tab.backup_label()->text(), empty);
    EXPECT_EQ(tab.last_backup_label()->text(), "Last Backup: Never");
    EXPECT_EQ(tab.history_table()->rowCount(), 0);

    test::configure_settings("/", path_to_qstring(world.backup));
    tab.show_backup_location(path_to_qstring(world.backup));
    EXPECT_EQ(tab.history_table()->rowCount(), 1);
}

TEST_F(BackupTabTest, ResizingOneColumnStoresAllEightWidthsWhichTheNextTabRestores) {
    {
        BackupTab tab(nullptr, services());
        tab.history_table()->setColumnWidth(2, 123);
    }
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
    const int expected[] = {150, 300, 123, 80, 70, 70, 90, 90};
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(store.value(QString("history_column_%1_width").arg(column)).toInt(),
                  expected[column]);
    }
    BackupTab again(nullptr, services());
    EXPECT_EQ(again.history_table()->columnWidth(2), 123);
}

// The current log file, in the state folder; never a rotated one.
TEST_F(BackupTabTest, ViewLogsOpensTheLogFileOrSaysWhereItIs) {
    const std::filesystem::path log_file =
        qstring_to_path(qEnvironmentVariable("XDG_STATE_HOME")) / "Kestrova" / "kestrova_gui.log";
    std::filesystem::remove(log_file);
    BackupTab tab(nullptr, services());

    tab.view_logs_button()->click();
    EXPECT_EQ(boxes().back(), std::pair(MessageKind::information, QString("No Logs")));
    EXPECT_EQ(dialogs_->last_request().message.text,
              "No log file found at:\n" + path_to_qstring(log_file));
    EXPECT_TRUE(opened_.empty());

    test::write_file(log_file, "a line\n");
    test::write_file(log_file.parent_path() / "kestrova_gui.1.log", "an older line\n");
    dialogs_->reset();
    tab.view_logs();
    EXPECT_EQ(opened_, std::vector<std::filesystem::path>{log_file});
    EXPECT_TRUE(dialogs_->requests().empty());

    open_failure_ = "cannot start xdg-open: No such file or directory";
    tab.view_logs();
    EXPECT_EQ(boxes().back(), std::pair(MessageKind::information, QString("View Logs")));
    EXPECT_TRUE(dialogs_->last_request().message.text.endsWith(":\n" + path_to_qstring(log_file)));
}

}  // namespace
}  // namespace kestrova
