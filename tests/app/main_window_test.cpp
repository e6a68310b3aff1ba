#include "app/main_window.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <tuple>

#include "app/settings/path_text.h"
#include "app/tab_index.h"
#include "engine/catalogue/database.h"
#include "engine/logging.h"
#include "engine/run/backup_engine.h"
#include "platform/standard_folders.h"
#include "tabs/backup_tab.h"
#include "tabs/recovery_tab.h"
#include "tabs/settings_tab.h"
#include "tests/app/services/support/fake_clock.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/app/support/fake_tray_icon.h"
#include "tests/app/support/quiet_window.h"
#include "tests/app/support/simulated_timers.h"
#include "tests/support/eventually.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

using test::DialogRequestType;
using test::FakeTrayFactory;
using test::ScriptedDialogs;

std::filesystem::path log_file() {
    return platform::state_folder() / "Kestrova" / "kestrova_gui.log";
}

// Gives an empty text while no window has created the log yet, so an offset taken then is 0 and
// later reads start at the first line.
std::string log_text() {
    std::error_code error;
    if (!std::filesystem::exists(log_file(), error)) {
        return {};
    }
    return test::read_file(log_file());
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::store_only_a_finished_setup();
        resources_ = test::make_scratch_dir("resources");
        log_offset_ = log_text().size();
    }

    // Call it once for each window. Every call replaces the tray factory, so tray() then refers to
    // the window built from the newest services and its balloons start from none. No wizard hook
    // or timer factory is set; tests that need one add it to the result.
    WindowServices services(bool tray_available = true) {
        tray_factory_ = FakeTrayFactory(tray_available);
        WindowServices result;
        result.dialogs = dialogs_;
        result.make_tray = tray_factory_.factory();
        result.clock = std::make_shared<test::FakeClock>();
        // Records the status instead of ending the process, so a test can go on and check what
        // happens after the exit request.
        result.exit_application = [this](int status) { exit_statuses_.push_back(status); };
        result.resource_folder = resources_;
        return result;
    }

    // Log lines written since the test began.
    std::string new_log_text() const { return log_text().substr(log_offset_); }

    // Valid only once a window has built its tray: last() is null before that, and stays null when
    // the setup was cancelled.
    test::FakeTrayIcon& tray() const { return *tray_factory_.last(); }

    // Shared with each window's services, so answers queued here reach the window and its requests
    // can be read here.
    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
    FakeTrayFactory tray_factory_;
    std::vector<int> exit_statuses_;
    std::filesystem::path resources_;
    size_t log_offset_ = 0;
};

TEST_F(MainWindowTest, BuildsTitleMenuTabsAndCentredMinimumSize) {
    WindowServices on_a_large_screen = services();
    on_a_large_screen.screen_area = [] {
        return ScreenArea{QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)};
    };
    KestrovaGUI window(std::move(on_a_large_screen));
    ASSERT_FALSE(window.setup_cancelled());

    EXPECT_EQ(window.windowTitle(),
              "Kestrova v" KESTROVA_EXPECTED_VERSION " - Intelligent Backup Solution");
    EXPECT_EQ(window.minimumSize(), QSize(1000, 700));
    EXPECT_EQ(window.size(), QSize(1000, 700));
    EXPECT_EQ(window.pos(), QPoint((1920 - 1000) / 2, (1080 - 700) / 2));

    const QList<QAction*> menus = window.menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), "&Help");
    ASSERT_EQ(menus[0]->menu()->actions().size(), 1);
    EXPECT_EQ(menus[0]->menu()->actions()[0]->text(), "&About Kestrova");

    QTabWidget* tabs = window.tab_widget();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->documentMode());
    ASSERT_EQ(tabs->count(), 3);
    const std::tuple<TabIndex, const char*, QWidget*> expected_tabs[] = {
        {TabIndex::backup, "Backup", window.backup_tab()},
        {TabIndex::recovery, "Recovery", window.recovery_tab()},
        {TabIndex::settings, "Settings", window.settings_tab()},
    };
    for (const auto& [tab, text, widget] : expected_tabs) {
        EXPECT_EQ(tabs->tabText(tab_position(tab)), text);
        EXPECT_EQ(tabs->widget(tab_position(tab)), widget);
    }

    EXPECT_TRUE(tray().is_visible());
    EXPECT_EQ(tray().menu_texts(),
              (QStringList{"Show Kestrova", "Run Backup Now", "Backup and Shutdown", "", "Exit"}));
    EXPECT_EQ(dialogs_->requests().size(), 0u);
}

// A 1280 x 900 screen at QT_SCALE_FACTOR=1.5 is 853 x 600 to the window:
// its minimum size gives way, and the whole window is on the screen.
TEST_F(MainWindowTest, TheWindowFitsOnAScreenSmallerThanItsMinimumSize) {
    WindowServices on_a_small_screen = services();
    on_a_small_screen.screen_area = [] {
        return ScreenArea{QRect(0, 0, 853, 600), QRect(0, 0, 853, 600)};
    };
    KestrovaGUI window(std::move(on_a_small_screen));
    EXPECT_EQ(window.minimumSize(), QSize(853, 600));
    EXPECT_EQ(window.geometry(), QRect(0, 0, 853, 600));
}

// Checks the log as a whole: the layout of a line, the order of the start-up messages, and that
// the root logger writes to the same file as the window's own logger.
TEST_F(MainWindowTest, LogFileHoldsTheWindowsAndTheRootLoggersLinesInTheLineLayout) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
    // Known folders give the "Configuration loaded" line fixed values to match, and the backup
    // folder also decides db_path().
    store.setValue("source_directory", "/");
    store.setValue("backup_directory", "/media/backup");
    store.sync();
    {
        KestrovaGUI window(services());
        EXPECT_EQ(window.db_path(), path_to_qstring(catalogue_path("/media/backup")));
        // Logged while the window is alive, and expected as the last of the lines.
        logging::get(logging::kRootLogger)->info("Backup history loaded");
    }
    const QString text = QString::fromStdString(new_log_text());
    // A date, a time and three digits of milliseconds after a comma, then the separator before the
    // logger's name.
    const QString stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - )";
    // The path is escaped because its dots, as in "kestrova_gui.log", would otherwise match any
    // character. The two icon warnings are expected since the scratch resource folder has no
    // icon.ico.
    const QString expected_lines[] = {
        "KestrovaGUI - INFO - Logging to: " +
            QRegularExpression::escape(path_to_qstring(log_file())),
        "KestrovaGUI - WARNING - Icon file not found at: .*/icon\\.ico",
        "KestrovaGUI - WARNING - Tray icon file not found at: .*/icon\\.ico",
        "KestrovaGUI - INFO - GUI initialized successfully",
        "KestrovaGUI - INFO - Configuration loaded - Source: /, Backup: /media/backup",
        "root - INFO - Backup history loaded",
    };
    qsizetype from = 0;
    for (const QString& line : expected_lines) {
        // With the multiline option ^ and $ match at line ends, so a whole line must fit the
        // layout, while other lines may stand between the expected ones.
        const QRegularExpression pattern("^" + stamp + line + "$",
                                         QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = pattern.match(text, from);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString() << "\nin:\n" << text.toStdString();
        from = match.capturedEnd();  // the lines come in this order
    }
}

// The answer is queued before close(), because the question is asked and answered within that
// call. Cancel makes close() return false, which means that the window refused the close event.
TEST_F(MainWindowTest, CloseAsksWithYesDefaultAndEscapeCancel) {
    KestrovaGUI window(services());
    window.show();
    dialogs_->answer_message(QMessageBox::Cancel);
    EXPECT_FALSE(window.close());

    ASSERT_EQ(dialogs_->requests().size(), 1u);
    const MessageRequest& asked = dialogs_->last_request().message;
    EXPECT_EQ(asked.kind, MessageKind::question);
    EXPECT_EQ(asked.title, "Close Kestrova");
    EXPECT_EQ(asked.text,
              "What would you like to do?\n\nYes - Minimize to system tray (keeps running)\n"
              "No - Exit completely");
    EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(asked.default_button, QMessageBox::Yes);
    EXPECT_EQ(asked.escape_button, QMessageBox::Cancel);
}

// Runs one close for each answer and compares everything it may touch: the window, the tray
// balloon, the exit status and the log.
TEST_F(MainWindowTest, CloseAnswersHideQuitOrChangeNothing) {
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        bool show_tray_notification;
        bool accepted;
        bool visible_after;
        size_t balloons;
        std::vector<int> exits;
    };
    // Yes refuses the close event and hides the window instead, so accepted and visible_after are
    // both false; only No accepts the close and exits with 0. The setting matters only for the
    // balloon.
    const Case cases[] = {
        {"yes with notification", QMessageBox::Yes, true, false, false, 1, {}},
        {"yes without notification", QMessageBox::Yes, false, false, false, 0, {}},
        {"cancel", QMessageBox::Cancel, true, false, true, 0, {}},
        {"no", QMessageBox::No, true, true, false, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through all the cases, so statuses of an earlier one have to go.
        exit_statuses_.clear();
        // The temporary settings object is gone by the end of the statement, and the value is in
        // place before the window is built.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova")
            .setValue("show_tray_notification", c.show_tray_notification);
        const size_t before = log_text().size();
        KestrovaGUI window(services());
        window.show();
        dialogs_->answer_message(c.answer);

        EXPECT_EQ(window.close(), c.accepted);
        EXPECT_EQ(window.isVisible(), c.visible_after);
        EXPECT_FALSE(window.isMinimized());
        EXPECT_EQ(exit_statuses_, c.exits);
        // An assertion that stops the test, since the balloon is taken by index below.
        ASSERT_EQ(tray().balloons().size(), c.balloons);
        if (c.balloons > 0) {
            const test::TrayBalloon& balloon = tray().balloons()[0];
            EXPECT_EQ(balloon.title, "Kestrova");
            EXPECT_EQ(balloon.text,
                      "Application minimized to system tray. Right-click the tray icon to exit.");
            EXPECT_EQ(balloon.icon, TrayMessageIcon::information);
            EXPECT_EQ(balloon.milliseconds, 2000);
        }
        const bool logged =
            log_text().substr(before).find(
                " - KestrovaGUI - INFO - Application closing via X button") != std::string::npos;
        // The line about the X button belongs to a real exit; hiding or cancelling must not write
        // it.
        EXPECT_EQ(logged, c.answer == QMessageBox::No);
    }
}

// Without a tray icon a hidden window could not be brought back, so Yes minimises it instead. Qt
// still counts a minimised window as visible, hence both checks are true.
TEST_F(MainWindowTest, CloseWithYesMinimisesWhenThereIsNoTray) {
    KestrovaGUI window(services(/*tray_available=*/false));
    window.show();
    dialogs_->answer_message(QMessageBox::Yes);

    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    EXPECT_TRUE(tray().balloons().empty());
    EXPECT_TRUE(exit_statuses_.empty());
}

// The tray's Exit and Ctrl+Q ask the same question and quit the same way.
TEST_F(MainWindowTest, TrayExitAsksWithNoAsDefaultAndQuitsOnlyOnYes) {
    struct Case {
        const char* name;
        std::function<void(KestrovaGUI&)> ask_to_quit;
    };
    const Case cases[] = {
        {"the tray's Exit",
         [this](KestrovaGUI&) {
             QAction* exit = tray().menu_action("Exit");
             ASSERT_NE(exit, nullptr);
             exit->trigger();
         }},
        {"Ctrl+Q",
         [](KestrovaGUI& window) {
             window.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
             QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->reset();
        exit_statuses_.clear();
        KestrovaGUI window(services());
        window.show();

        dialogs_->answer_message(QMessageBox::No);
        c.ask_to_quit(window);
        ASSERT_EQ(dialogs_->requests().size(), 1u);
        const MessageRequest& asked = dialogs_->last_request().message;
        EXPECT_EQ(asked.kind, MessageKind::question);
        EXPECT_EQ(asked.title, "Quit Kestrova");
        EXPECT_EQ(asked.text,
                  "Are you sure you want to quit Kestrova?\n\n"
                  "Scheduled backups will not run while the application is closed.");
        EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(asked.default_button, QMessageBox::No);
        EXPECT_TRUE(exit_statuses_.empty());
        EXPECT_TRUE(window.isVisible());

        const std::size_t logged = new_log_text().size();
        dialogs_->answer_message(QMessageBox::Yes);
        c.ask_to_quit(window);
        EXPECT_EQ(exit_statuses_, std::vector<int>{0});
        EXPECT_NE(new_log_text().find(" - KestrovaGUI - INFO - Application closing\n", logged),
                  std::string::npos);

        // On the way out every window is closed; that must not ask again.
        EXPECT_TRUE(window.close());
        EXPECT_EQ(dialogs_->requests().size(), 2u);
        EXPECT_EQ(dialogs_->unanswered(), 0);
    }
}

// The window is hidden again between the two actions, so each of them has to show it on its own.
TEST_F(MainWindowTest, TrayShowAndDoubleClickBringTheHiddenWindowBack) {
    KestrovaGUI window(services());
    window.hide();
    tray().menu_action("Show Kestrova")->trigger();
    EXPECT_TRUE(window.isVisible());

    window.hide();
    tray().double_click();
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTest, RecoveryTreeReloadsOnEverySwitchToItsTabOnly) {
    KestrovaGUI window(services());
    QTabWidget* tabs = window.tab_widget();
    const RecoveryTab* recovery = window.recovery_tab();
    ASSERT_EQ(recovery->load_file_tree_calls(), 0)
        << "the window starts without reading the whole catalogue";

    struct Step {
        TabIndex tab;
        int expected_calls;
    };
    const Step steps[] = {{TabIndex::recovery, 1}, {TabIndex::settings, 1},
                          {TabIndex::recovery, 2}, {TabIndex::recovery, 2},
                          {TabIndex::backup, 2},   {TabIndex::recovery, 3}};
    for (const Step& step : steps) {
        tabs->setCurrentIndex(tab_position(step.tab));
        EXPECT_EQ(recovery->load_file_tree_calls(), step.expected_calls)
            << "after switching to " << tab_position(step.tab);
    }
}

// A catalogue another process held while the window was built is read
// again when a backup ends, on both tabs.
TEST_F(MainWindowTest, TabsThatFoundTheCatalogueBusyReadItAgainWhenABackupEnds) {
    const std::filesystem::path backup = test::make_scratch_dir("busy-backup");
    const std::filesystem::path catalogue = catalogue_path(backup);
    BackupDatabase(catalogue).close();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova")
        .setValue("backup_directory", path_to_qstring(backup));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(catalogue.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    WindowServices short_wait = services();
    short_wait.catalogue_busy_timeout = std::chrono::milliseconds(50);
    KestrovaGUI window(short_wait);
    EXPECT_FALSE(window.backup_tab()->catalogue_notice_label()->isHidden());
    // The Recovery tab reads the catalogue when it is first shown.
    EXPECT_TRUE(window.recovery_tab()->catalogue_notice_label()->isHidden());
    window.tab_widget()->setCurrentIndex(tab_position(TabIndex::recovery));
    EXPECT_FALSE(window.recovery_tab()->catalogue_notice_label()->isHidden());
    EXPECT_TRUE(dialogs_->requests().empty());

    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    window.backup_tab()->on_backup_finished(false, "Backup failed: test");
    // The tree is read on a thread of its own.
    ASSERT_TRUE(test::eventually([&] {
        QCoreApplication::processEvents();
        return !window.recovery_tab()->is_reading_tree();
    }));
    EXPECT_TRUE(window.recovery_tab()->catalogue_notice_label()->isHidden());
    EXPECT_TRUE(window.backup_tab()->catalogue_notice_label()->isHidden());
    EXPECT_EQ(window.backup_tab()->last_backup_label()->text(), "Last Backup: Never");
}

// A catalogue rebuilt from the Backup tab's notice is shown where its files
// are: the window goes to the Recovery tab, which reads it.
TEST_F(MainWindowTest, ACatalogueRebuiltFromTheBackupTabIsShownOnTheRecoveryTab) {
    const std::filesystem::path root =
        std::filesystem::canonical(test::make_scratch_dir("rebuilt-catalogue"));
    const std::filesystem::path backup = root / "backup";
    std::filesystem::create_directories(backup);
    test::write_file(root / "docs" / "a.txt", "alpha");
    {
        BackupEngine engine(catalogue_path(backup), root / "docs", backup);
        ASSERT_TRUE(engine.run_backup("2025-03-01"));
        engine.close();
    }
    std::filesystem::remove(catalogue_path(backup));
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova")
        .setValue("backup_directory", path_to_qstring(backup));

    KestrovaGUI window(services());
    const RecoveryTab* recovery = window.recovery_tab();
    EXPECT_EQ(recovery->file_tree()->topLevelItemCount(), 0);
    ASSERT_FALSE(window.backup_tab()->catalogue_rebuild_button()->isHidden());
    window.backup_tab()->catalogue_rebuild_button()->click();
    ASSERT_TRUE(test::eventually([&] {
        QCoreApplication::processEvents();
        return window.tab_widget()->currentIndex() == tab_position(TabIndex::recovery) &&
               !recovery->is_reading_tree();
    }));
    EXPECT_EQ(recovery->file_tree()->topLevelItemCount(), 1) << "the anchor of docs";
    EXPECT_TRUE(recovery->catalogue_rebuild_button()->isHidden());
    EXPECT_TRUE(window.backup_tab()->catalogue_rebuild_button()->isHidden());
}

// The tray's tooltip names the last backup; where the desktop has no
// notification service (none answers in the test world), the tray's
// balloon tells the result of a run that ended while the window was hidden.
TEST_F(MainWindowTest, TheTrayNamesTheLastBackupAndStandsInForTheDesktopsNotifications) {
    KestrovaGUI window(services());
    EXPECT_EQ(tray().tool_tip(), "Kestrova\nLast backup: Never");

    window.backup_tab()->on_backup_finished(true, "All folders backed up successfully!", 0,
                                            {3, 2048});
    const QString when = window.clock().now().toString("yyyy-MM-dd hh:mm AP");
    EXPECT_EQ(tray().tool_tip(),
              "Kestrova\nLast backup: " + when + "\nBackup completed: 3 files, 2.0 KB");
    ASSERT_EQ(tray().balloons().size(), 1u);
    EXPECT_EQ(tray().balloons()[0].title, "Kestrova");
    EXPECT_EQ(tray().balloons()[0].text, "Backup completed: 3 files, 2.0 KB");
    EXPECT_EQ(tray().balloons()[0].icon, TrayMessageIcon::information);
    EXPECT_GE(tray().balloons()[0].milliseconds, 10000);
    EXPECT_TRUE(dialogs_->requests().empty());

    // Shown, the window has its box, and the tray no balloon.
    window.show();
    window.backup_tab()->on_backup_finished(false, "Backup failed: the drive is gone");
    EXPECT_EQ(tray().balloons().size(), 1u);
    ASSERT_EQ(dialogs_->requests().size(), 1u);
    EXPECT_EQ(dialogs_->last_request().message.title, "Backup Error");
    EXPECT_EQ(tray().tool_tip(),
              "Kestrova\nLast backup: " + when + "\nBackup failed: the drive is gone");
}

TEST_F(MainWindowTest, HelpMenuShowsTheCentredRichTextAboutBox) {
    KestrovaGUI window(services());
    window.menuBar()->actions()[0]->menu()->actions()[0]->trigger();

    ASSERT_EQ(dialogs_->requests().size(), 1u);
    const MessageRequest& about = dialogs_->last_request().message;
    EXPECT_EQ(about.kind, MessageKind::about);
    EXPECT_EQ(about.title, "About Kestrova");
    EXPECT_EQ(about.text_format, Qt::RichText);
    EXPECT_EQ(about.buttons, QMessageBox::Ok);
    // Looks for the parts that matter instead of comparing the full HTML, so other markup may
    // change without breaking the test.
    for (const char* part :
         {"<h2>Kestrova</h2>", "<b>Version " KESTROVA_EXPECTED_VERSION "</b>", "margin-top: 20px",
          "Intelligent backup software that saves 90% storage space<br>"
          "while keeping every version of every file.",
          "align=\"center\""}) {
        EXPECT_TRUE(about.text.contains(part)) << part;
    }
}

// The colour at the centre of an icon drawn at 32 x 32 pixels.
QColor centre_colour(const QIcon& icon) {
    // Single pixels can be read from a QImage but not from a QPixmap, hence the conversion.
    return icon.pixmap(32, 32).toImage().pixelColor(16, 16);
}

// Goes through a usable, an absent and a broken icon.ico. The window must open with some icon in
// each case, and the log must say which problem was met.
TEST_F(MainWindowTest, IconsComeFromIconIcoAndFallBackToTheBuiltInOne) {
    // A plain red icon.ico tells the file's icon from the built-in one.
    const QColor file_colour(255, 0, 0);
    enum class IconIco { valid, missing, not_an_image };
    struct Case {
        const char* name;
        IconIco file;
        const char* window_warning;
        const char* tray_warning;
    };
    // A null warning means that none is looked for. The window and the tray load the icon
    // separately, so each has its own message.
    const Case cases[] = {
        {"valid", IconIco::valid, nullptr, nullptr},
        {"missing", IconIco::missing, "Icon file not found at: ", "Tray icon file not found at: "},
        {"not an image", IconIco::not_an_image,
         "Could not load window icon: ", "Could not load system tray icon: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path icon = resources_ / "icon.ico";
        // The resource folder is shared by the cases, so the file of the case before is removed
        // first.
        std::filesystem::remove(icon);
        if (c.file == IconIco::valid) {
            QImage image(32, 32, QImage::Format_ARGB32);
            image.fill(file_colour);
            ASSERT_TRUE(image.save(path_to_qstring(icon), "ICO"));
        } else if (c.file == IconIco::not_an_image) {
            test::write_file(icon, "not an image at all");
        }
        // The application's icon is global and would carry over from the case before, hiding a
        // window that failed to set it.
        QGuiApplication::setWindowIcon(QIcon());
        const size_t before = log_text().size();
        KestrovaGUI window(services());
        const std::string logged = log_text().substr(before);

        // Never a blank tray entry; the window's icon becomes the
        // application's too, so dialogs carry it.
        for (const QIcon& shown :
             {window.windowIcon(), QGuiApplication::windowIcon(), tray().icon()}) {
            ASSERT_FALSE(shown.isNull());
            // Works both ways: a valid file must show red in all three places, and the built-in
            // icon must not be red at its centre, or the fallback could not be told apart.
            EXPECT_EQ(centre_colour(shown) == file_colour, c.file == IconIco::valid);
        }
        for (const char* warning : {c.window_warning, c.tray_warning}) {
            if (warning != nullptr) {
                EXPECT_NE(logged.find(std::string(" - WARNING - ") + warning), std::string::npos)
                    << logged;
            }
        }
        // A file that exists but cannot be read as an image must be reported as such, not as
        // missing.
        if (c.file != IconIco::missing) {
            EXPECT_EQ(logged.find("not found"), std::string::npos);
        }
        // A bad icon is only a warning: the window still has to finish building.
        EXPECT_NE(logged.find("GUI initialized successfully"), std::string::npos);
    }
}

TEST_F(MainWindowTest, FirstRunWizardRunsOnlyWhileSetupIsIncomplete) {
    struct Case {
        const char* name;
        bool setup_complete;
        bool wizard_finishes;
        int wizard_calls;
        bool cancelled;
    };
    const Case cases[] = {
        {"set up already", true, false, 0, false},
        {"wizard finished", false, true, 1, false},
        {"wizard cancelled", false, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova")
            .setValue("setup_complete", c.setup_complete);
        int calls = 0;
        QWidget* wizard_parent = nullptr;
        bool wizard_has_icon = false;
        WindowServices with_wizard = services();
        with_wizard.first_run_wizard = [&](QWidget* parent) {
            ++calls;
            wizard_parent = parent;
            // The wizard's window takes its parent's icon.
            wizard_has_icon = !parent->windowIcon().isNull();
            return c.wizard_finishes;
        };
        QGuiApplication::setWindowIcon(QIcon());
        KestrovaGUI window(with_wizard);

        EXPECT_EQ(calls, c.wizard_calls);
        if (calls > 0) {
            EXPECT_EQ(wizard_parent, &window);
            EXPECT_TRUE(wizard_has_icon);
        }
        EXPECT_EQ(window.setup_cancelled(), c.cancelled);
        // Only a wizard finished now promises a first backup.
        EXPECT_EQ(window.first_run_completed(), c.wizard_calls == 1 && !c.cancelled);
        EXPECT_EQ(window.tab_widget() == nullptr, c.cancelled);
        EXPECT_EQ(tray_factory_.last() == nullptr, c.cancelled);
    }
}

// Takes back the setup_complete that SetUp() stored; since services() sets no wizard hook, the
// window has nothing to run and opens normally.
TEST_F(MainWindowTest, MissingWizardLetsTheWindowOpenBeforeSetup) {
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova")
        .remove("setup_complete");
    KestrovaGUI window(services());
    EXPECT_FALSE(window.setup_cancelled());
    EXPECT_NE(window.backup_tab(), nullptr);
}

// Saves five times on one window: three with the schedule on, one with schedule and auto-start
// off, and one with the schedule on again. Each save must replace the running timer rather than
// add another.
TEST_F(MainWindowTest, SettingsSaveReArmsOneSchedulerAndWritesOrRemovesTheAutoStartEntry) {
    const auto clock = std::make_shared<test::FakeClock>();
    test::SimulatedTimers timers(clock);
    WindowServices with_timers = services();
    // The window and the simulated timers share one clock, so advance() moves the time for both.
    with_timers.clock = clock;
    with_timers.make_timer = timers.factory();
    KestrovaGUI window(with_timers);
    SettingsTab& tab = *window.settings_tab();
    const std::filesystem::path entry =
        platform::config_folder() / "autostart" / "Kestrova.desktop";
    // The schedule is armed already when the window is built, before any save.
    ASSERT_EQ(timers.active().size(), 1u);

    // Three saves with the schedule on, one of them after the first check:
    // still one timer, and the entry is there.
    tab.save_button()->click();
    timers.advance(std::chrono::minutes(2));
    tab.save_button()->click();
    tab.save_button()->click();
    EXPECT_EQ(timers.active().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(entry));

    tab.schedule_enabled()->setChecked(false);
    tab.auto_start()->setChecked(false);
    tab.save_button()->click();
    // Switching the schedule off must stop the timer that is waiting, not just keep the next save
    // from starting one.
    EXPECT_TRUE(timers.active().empty());
    EXPECT_FALSE(std::filesystem::exists(entry));
    // Reads the value back through a new settings object. A key that was never written would not
    // read as "false", so this also proves that the save stored it.
    EXPECT_EQ(QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova")
                  .value("scheduled_backup_enabled")
                  .toString(),
              "false");

    tab.schedule_enabled()->setChecked(true);
    tab.save_button()->click();
    // After being switched off, the scheduler can be armed again in the same window, and again
    // with a single timer.
    EXPECT_EQ(timers.active().size(), 1u);
    EXPECT_EQ(dialogs_->last_request().message.title, "Settings Saved");
}

}  // namespace
}  // namespace kestrova
