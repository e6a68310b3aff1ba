#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QMainWindow>
#include <QSettings>
#include <QSplashScreen>
#include <QStyle>
#include <QTabWidget>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "platform/instance_record.h"
#include "platform/standard_folders.h"
#include "tabs/backup_tab.h"
#include "tabs/recovery_tab.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/app/support/fake_backup_control.h"
#include "tests/app/support/fake_tray_icon.h"
#include "tests/app/support/quiet_window.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

std::string tab_name(TabIndex tab) {
    switch (tab) {
        case TabIndex::backup:
            return "backup";
        case TabIndex::recovery:
            return "recovery";
        case TabIndex::settings:
            return "settings";
    }
    // Reached only for a value outside the named tabs; it keeps the function returning a string in
    // that case too.
    return "?";
}

// A window that records what start-up asks of it.
class FakeStartWindow final : public StartWindow {
public:
    // The defaults describe an ordinary later start: setup was not cancelled and no first run has
    // just finished.
    explicit FakeStartWindow(bool tray_available, bool cancelled = false, bool first_run = false)
        : tray_available_(tray_available), cancelled_(cancelled), first_run_(first_run) {}

    QMainWindow* window() override { return &window_; }
    bool setup_cancelled() const override { return cancelled_; }
    bool system_tray_available() const override { return tray_available_; }
    void select_tab(TabIndex tab) override { calls.push_back("tab " + tab_name(tab)); }
    void start_backup_and_shutdown() override { calls.emplace_back("backup and shutdown"); }
    void open_file_versions(const std::filesystem::path& file) override {
        // native() gives the path's own bytes without a conversion, so a file name that is not
        // valid UTF-8 can be compared exactly.
        calls.push_back("open " + file.native());
    }
    bool first_run_completed() const override { return first_run_; }
    void start_first_backup() override {
        // Visibility is noted at the moment of the call, which lets the tests prove that the
        // window was shown before the first backup began and not merely by the end.
        calls.push_back(window_.isVisible() ? "first backup, window shown"
                                            : "first backup, window hidden");
    }
    bool start_minimized() const override { return start_minimized_setting; }

    // The requests in the order they came; comparing the whole list also catches calls that are
    // extra or out of order.
    std::vector<std::string> calls;
    bool start_minimized_setting = false;

private:
    QMainWindow window_;
    bool tray_available_;
    bool cancelled_;
    bool first_run_;
};

// Returns a splash that is already visible, so a later check that it is hidden proves that
// start-up took it down.
std::unique_ptr<QSplashScreen> shown_splash() {
    auto splash = std::make_unique<QSplashScreen>(QPixmap(500, 300));
    splash->show();
    return splash;
}

// Only the holder of the instance lock clears the comparison folders that
// an instance ended at once left behind: no other instance can be using
// them then. The runtime folder's note goes into the log.
TEST(StartupInstanceServices, TheSoleInstanceClearsWhatEndedInstancesLeft) {
    for (const bool sole : {true, false}) {
        SCOPED_TRACE(sole ? "holding the lock" : "another instance runs");
        const std::filesystem::path temp = platform::temp_folder();
        const std::vector<std::string> left = {"kestrova_compare_a1b2c3", "kestrova_compare_zz"};
        for (const auto& name : left) {
            test::write_file(temp / name / "copy" / "report.docx", std::string(1000, 'x'));
        }
        test::write_file(temp / "kestrova_compare_file", "a file, not a folder");
        test::write_file(temp / "other_program" / "keep.txt", "not ours");

        EarlyStart start;
        start.instance.state =
            sole ? platform::InstanceState::first : platform::InstanceState::another_running;
        start.runtime_folder_note = "the runtime folder /tmp/kestrova-0 is not a folder";
        ApplicationServices services;
        add_instance_services(services, start);
        EXPECT_FALSE(services.record_backup_running) << "no lock, nothing to record in";
        test::LogCapture log;
        services.after_logging_set_up(log.logger);

        for (const auto& name : left) {
            EXPECT_EQ(std::filesystem::exists(temp / name), !sole) << name;
        }
        EXPECT_TRUE(std::filesystem::exists(temp / "kestrova_compare_file"));
        EXPECT_TRUE(std::filesystem::exists(temp / "other_program" / "keep.txt"));
        std::vector<std::string> expected = {
            "warning|Runtime folder: the runtime folder /tmp/kestrova-0 is not a folder"};
        if (sole) {
            expected.emplace_back(
                "info|Removed 2 comparison folder(s) left by an instance that was ended");
        }
        EXPECT_EQ(log.lines(), expected);
        for (const auto& name : left) {
            std::filesystem::remove_all(temp / name);
        }
    }
}

TEST(StartupInstanceServices, TheWindowRecordsARunningBackupInTheInstanceLock) {
    const auto folder = test::make_scratch_dir("runtime");
    EarlyStart start;
    start.instance = platform::claim_single_instance(folder);
    ASSERT_EQ(start.instance.state, platform::InstanceState::first) << start.instance.error;
    ApplicationServices services;
    add_instance_services(services, start);
    ASSERT_TRUE(services.record_backup_running);
    for (const bool running : {true, false}) {
        EXPECT_EQ(services.record_backup_running(running), std::nullopt);
        const auto record = platform::parse_instance_record(
            test::read_file(folder / platform::kInstanceLockFileName));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->backup_running, running);
    }
}

TEST(StartupWindow, EntersEachStartMode) {
    // The byte e9 followed by a dot is not valid UTF-8. A detour through a text type that expects
    // UTF-8 would change it, and the recorded "open" call would no longer match.
    const std::string odd_bytes("/data/caf\xe9.txt");
    struct Case {
        const char* name;
        CommandLineOptions options;
        bool tray_available;
        bool visible;
        // Checked separately from visible because Qt counts a minimised window as visible: without
        // a tray the expected pair is true and true, while a window hidden in the tray gives false
        // and false.
        bool minimised;
        std::vector<std::string> calls;
    };
    // name, options, tray available, then: visible, minimised, calls
    // clang-format off
    const Case cases[] = {
        {"backup and shutdown wins over view versions", {"X", true, true, {}}, true,
         true, false, {"tab backup", "backup and shutdown"}},
        {"view versions", {odd_bytes, false, true, {}}, true,
         true, false, {"tab recovery", "open " + odd_bytes}},
        {"hidden in the tray", {std::nullopt, false, true, {}}, true,
         false, false, {}},
        {"hidden without a tray is minimised", {std::nullopt, false, true, {}}, false,
         true, true, {}},
        {"normal", {}, true,
         true, false, {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStartWindow window(c.tray_available);
        const auto splash = shown_splash();
        enter_start_mode(window, *splash, c.options);
        // The splash has to go in each mode, also when no window takes its place.
        EXPECT_FALSE(splash->isVisible());
        EXPECT_EQ(window.window()->isVisible(), c.visible);
        EXPECT_EQ(window.window()->isMinimized(), c.minimised);
        // The hidden and normal modes expect an empty list: they select no tab and open nothing.
        EXPECT_EQ(window.calls, c.calls);
    }
}

// A finished wizard promises the first backup: it starts once the window is
// up, in every mode but the one that starts a backup itself.
TEST(StartupWindow, AFinishedFirstRunStartsTheFirstBackupAfterTheStartMode) {
    struct Case {
        const char* name;
        CommandLineOptions options;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"normal", {}, {"first backup, window shown"}},
        {"view versions",
         {"/f", false, false, {}},
         {"tab recovery", "open /f", "first backup, window shown"}},
        {"hidden in the tray", {std::nullopt, false, true, {}}, {"first backup, window hidden"}},
        {"backup and shutdown starts its own",
         {std::nullopt, true, false, {}},
         {"tab backup", "backup and shutdown"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Tray available, setup not cancelled, first run just completed.
        FakeStartWindow window(true, false, true);
        const auto splash = shown_splash();
        enter_start_mode(window, *splash, c.options);
        // The first backup has to be the last entry, after the calls of the start mode. With
        // backup and shutdown it must be missing, or two backups would be asked for.
        EXPECT_EQ(window.calls, c.calls);
    }
}

// "Start minimized to system tray" makes a plain start what --startup makes
// it; a start that asks to see something, and a first run, still show the
// window.
TEST(StartupWindow, StartMinimizedHidesOnlyAPlainStartAfterTheFirstRun) {
    struct Case {
        const char* name;
        CommandLineOptions options;
        bool tray_available;
        // Tells a window whose wizard has just finished from a later start; with it set, a plain
        // start shows the window in spite of the stored setting.
        bool first_run;
        bool visible;
        bool minimised;
        std::vector<std::string> calls;
    };
    // name, options, tray available, first run, then: visible, minimised, calls
    // clang-format off
    const Case cases[] = {
        {"plain start, in the tray", {}, true, false,
         false, false, {}},
        {"plain start without a tray is minimised", {}, false, false,
         true, true, {}},
        {"--startup as before", {std::nullopt, false, true, {}}, true, false,
         false, false, {}},
        {"view versions shows the versions", {"/f", false, false, {}}, true, false,
         true, false, {"tab recovery", "open /f"}},
        {"backup and shutdown shows its backup", {std::nullopt, true, false, {}}, true, false,
         true, false, {"tab backup", "backup and shutdown"}},
        {"a first run shows the window it set up", {}, true, true,
         true, false, {"first backup, window shown"}},
        {"a first run with --startup as before", {std::nullopt, false, true, {}}, true, true,
         false, false, {"first backup, window hidden"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStartWindow window(c.tray_available, false, c.first_run);
        // Set for all cases, so a case that still shows an unminimised window proves that
        // something else outranked the setting.
        window.start_minimized_setting = true;
        const auto splash = shown_splash();
        enter_start_mode(window, *splash, c.options);
        EXPECT_FALSE(splash->isVisible());
        EXPECT_EQ(window.window()->isVisible(), c.visible);
        EXPECT_EQ(window.window()->isMinimized(), c.minimised);
        EXPECT_EQ(window.calls, c.calls);
    }
}

TEST(StartupWindow, RunApplicationSetsIdentityAndEndsWithTheEventLoopStatus) {
    FakeStartWindow* made = nullptr;
    ApplicationServices services;
    services.resource_folder = test::make_scratch_dir("resources");
    services.make_window = [&made](std::shared_ptr<UserDialogs>) {
        // The splash is up, painted, while the window is built.
        bool splash_up = false;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            splash_up |= qobject_cast<QSplashScreen*>(widget) != nullptr && widget->isVisible();
        }
        EXPECT_TRUE(splash_up);
        auto window = std::make_unique<FakeStartWindow>(true);
        made = window.get();
        return window;
    };
    int loops = 0;
    services.run_event_loop = [&] {
        ++loops;
        EXPECT_TRUE(made->window()->isVisible());
        EXPECT_EQ(made->calls, std::vector<std::string>({"tab recovery", "open /x"}));
        return 7;
    };
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(run_application(*application, {"/x", false, false, {}}, services), 7);
    EXPECT_EQ(loops, 1);
    EXPECT_EQ(QCoreApplication::applicationName(), "Kestrova");
    EXPECT_EQ(QCoreApplication::organizationName(), "Kestrova");
    EXPECT_FALSE(QCoreApplication::organizationDomain().isEmpty());
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
}

// The translations for the user's locale are in place before the window
// makes its first text, and while the event loop runs.
TEST(StartupWindow, TheWindowAndTheEventLoopSeeTheTranslationsOfTheUsersLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto save_settings = [] {
        return QCoreApplication::translate("kestrova::SettingsTab", "Save Settings").toStdString();
    };
    std::vector<std::string> seen;
    ApplicationServices services;
    services.resource_folder = KESTROVA_TRANSLATED_RESOURCES;
    services.make_window = [&](std::shared_ptr<UserDialogs>) {
        seen.push_back(save_settings());
        return std::make_unique<FakeStartWindow>(true);
    };
    services.run_event_loop = [&] {
        seen.push_back(save_settings());
        return 0;
    };
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    EXPECT_EQ(run_application(*application, {}, services), 0);
    QLocale::setDefault(before);
    EXPECT_EQ(seen, std::vector<std::string>(2, "Einstellungen speichern"));
    EXPECT_EQ(save_settings(), "Save Settings");
}

TEST(StartupWindow, CancelledSetupEndsWithStatusZeroWithoutTheEventLoop) {
    ApplicationServices services;
    services.resource_folder = test::make_scratch_dir("resources");
    services.make_window = [](std::shared_ptr<UserDialogs>) {
        return std::make_unique<FakeStartWindow>(true, true);
    };
    int loops = 0;
    services.run_event_loop = [&] { return ++loops; };
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    EXPECT_EQ(run_application(*application, {}, services), 0);
    EXPECT_EQ(loops, 0);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(qobject_cast<QSplashScreen*>(widget) && widget->isVisible());
    }
}

// Answers every request with its escape answer, noting whether a splash
// screen was on screen when the box or dialog opened.
class SplashWatchingDialogs final : public UserDialogs {
public:
    QMessageBox::StandardButton message(QWidget*, const MessageRequest& request) override {
        seen.push_back(request.title.toStdString() + (splash_up() ? ", splash up" : ""));
        return request.escape_button;
    }
    QString existing_directory(QWidget*, const QString& caption, const QString&) override {
        return note(caption);
    }
    QString open_file_name(QWidget*, const QString& caption, const QString&,
                           const QString&) override {
        return note(caption);
    }
    QString save_file_name(QWidget*, const QString& caption, const QString&,
                           const QString&) override {
        return note(caption);
    }
    std::optional<QString> text_input(QWidget*, const QString& title, const QString&,
                                      const QString&) override {
        note(title);
        return std::nullopt;
    }
    int run_modal(QDialog& dialog) override {
        note(dialog.windowTitle());
        return QDialog::Rejected;
    }

    std::vector<std::string> seen;

private:
    static bool splash_up() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QSplashScreen*>(widget) != nullptr && widget->isVisible()) {
                return true;
            }
        }
        return false;
    }
    QString note(const QString& caption) {
        seen.push_back(caption.toStdString() + (splash_up() ? ", splash up" : ""));
        return {};
    }
};

// Every kind of request made while the window is built finds the splash
// closed: it stays on top, and would hide the box.
TEST(StartupWindow, EveryBoxDuringStartUpOpensWithTheSplashClosed) {
    struct Case {
        const char* name;
        std::function<void(UserDialogs&)> ask;
        std::string seen;
    };
    const Case cases[] = {
        {"a message box", [](UserDialogs& d) { d.critical(nullptr, "Error", "x"); }, "Error"},
        {"a folder chooser", [](UserDialogs& d) { d.existing_directory(nullptr, "Folder", {}); },
         "Folder"},
        {"a file chooser", [](UserDialogs& d) { d.open_file_name(nullptr, "Open", {}, {}); },
         "Open"},
        {"a save chooser", [](UserDialogs& d) { d.save_file_name(nullptr, "Save", {}, {}); },
         "Save"},
        {"an input", [](UserDialogs& d) { d.text_input(nullptr, "Name", {}, {}); }, "Name"},
        {"a modal dialog",
         [](UserDialogs& d) {
             QDialog dialog;
             dialog.setWindowTitle("Dialog");
             d.run_modal(dialog);
         },
         "Dialog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto watching = std::make_shared<SplashWatchingDialogs>();
        ApplicationServices services;
        services.resource_folder = test::make_scratch_dir("resources");
        services.dialogs = watching;
        services.make_window = [&c](std::shared_ptr<UserDialogs> dialogs) {
            c.ask(*dialogs);
            return std::make_unique<FakeStartWindow>(true);
        };
        services.run_event_loop = [] { return 0; };
        auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
        EXPECT_EQ(run_application(*application, {}, services), 0);
        EXPECT_EQ(watching->seen, std::vector<std::string>{c.seen});
    }
}

class StartupMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { test::store_only_a_finished_setup(); }

    // Builds a real main window around the fakes. With no arguments there is neither a wizard nor
    // a backup control; a test that passes its own backup keeps a second reference to read the
    // recorded calls.
    std::unique_ptr<KestrovaGUI> make_gui(FirstRunWizard wizard = {},
                                          std::shared_ptr<BackupControl> backup = {}) {
        WindowServices services;
        services.backup = std::move(backup);
        // Shared with the fixture, so the tests can read which boxes the window asked for.
        services.dialogs = dialogs_;
        services.make_tray = tray_.factory();
        services.first_run_wizard = std::move(wizard);
        services.resource_folder = test::make_scratch_dir("resources");
        // Does nothing, so a request to exit cannot end the test process.
        services.exit_application = [](int) {};
        return std::make_unique<KestrovaGUI>(services);
    }

    std::shared_ptr<test::ScriptedDialogs> dialogs_ = std::make_shared<test::ScriptedDialogs>();
    // Reports a tray as available, which is why a start that hides the window does not minimise it
    // instead.
    test::FakeTrayFactory tray_{true};
};

TEST_F(StartupMainWindowTest, BackupAndShutdownReachesTheBackupTab) {
    auto gui = make_gui();
    KestrovaGUI* raw = gui.get();
    raw->tab_widget()->setCurrentIndex(tab_position(TabIndex::settings));
    const auto window = wrap_main_window(std::move(gui));
    const auto splash = shown_splash();
    enter_start_mode(*window, *splash, {std::nullopt, true, false, {}});
    EXPECT_TRUE(raw->isVisible());
    EXPECT_EQ(raw->tab_widget()->currentIndex(), tab_position(TabIndex::backup));
    // The request reached the tab (the order is checked with a fake below)
    // and the refused start dropped it.
    EXPECT_FALSE(raw->backup_tab()->shutdown_pending);
    EXPECT_EQ(raw->backup_tab()->run_backup_calls(), 1);
    // No confirmation question: the only box is the tab's refusal, as no
    // folders are configured here.
    ASSERT_EQ(dialogs_->requests().size(), 1u);
    EXPECT_EQ(dialogs_->last_request().message.kind, MessageKind::critical);
    EXPECT_EQ(dialogs_->last_request().message.title, "Configuration Error");
}

TEST_F(StartupMainWindowTest, BackupAndShutdownStartsOnceTheWindowIsShownOnTheBackupTab) {
    // Stores a known date before the window is built, to be compared at the end of the test.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova")
        .setValue("last_backup_date", "2025-03-01");
    const auto backup = std::make_shared<test::FakeBackupControl>();
    auto gui = make_gui({}, backup);
    KestrovaGUI* raw = gui.get();
    raw->tab_widget()->setCurrentIndex(tab_position(TabIndex::recovery));
    bool visible_at_start = false;
    int tab_at_start = -1;
    // Runs while the backup is being started and takes down what the user would see at that
    // moment. The values -1 and false stay in place if no backup starts, and then the checks below
    // fail.
    backup->on_run = [&] {
        visible_at_start = raw->isVisible();
        tab_at_start = raw->tab_widget()->currentIndex();
    };
    const auto window = wrap_main_window(std::move(gui));
    const auto splash = shown_splash();
    // A file to view is given as well, but backup and shutdown comes first, so the backup tab is
    // the one expected.
    enter_start_mode(*window, *splash, {"/x", true, false, {}});

    // The order matters: the shutdown request has to be in place before the backup runs.
    EXPECT_EQ(backup->calls, (std::vector<std::string>{"set_shutdown_pending", "run_backup"}));
    EXPECT_TRUE(visible_at_start);
    EXPECT_EQ(tab_at_start, tab_position(TabIndex::backup));
    EXPECT_FALSE(splash->isVisible());
    EXPECT_EQ(dialogs_->requests().size(), 0u) << "no confirmation question";
    // Read back through a new settings object: starting the backup alone must not move the stored
    // date.
    EXPECT_EQ(QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova")
                  .value("last_backup_date")
                  .toString(),
              "2025-03-01");
}

TEST_F(StartupMainWindowTest, ViewVersionsSwitchesToTheRecoveryTabWhichReloads) {
    auto gui = make_gui();
    KestrovaGUI* raw = gui.get();
    const auto window = wrap_main_window(std::move(gui));
    const auto splash = shown_splash();
    enter_start_mode(*window, *splash, {"/some dir/x.txt", false, false, {}});
    EXPECT_EQ(raw->tab_widget()->currentIndex(), tab_position(TabIndex::recovery));
    // Loaded when switched to, and once more by the request, which finds no
    // catalogue configured here and says so.
    EXPECT_EQ(raw->recovery_tab()->load_file_tree_calls(), 2);
    ASSERT_EQ(dialogs_->requests().size(), 1u);
    EXPECT_EQ(dialogs_->last_request().message.kind, MessageKind::warning);
    EXPECT_EQ(dialogs_->last_request().message.title, "Configuration Error");
    EXPECT_FALSE(raw->backup_tab()->shutdown_pending);
    EXPECT_TRUE(window->system_tray_available());
}

TEST_F(StartupMainWindowTest, APlainStartFollowsTheStoredStartMinimizedSetting) {
    // Both values are stored explicitly, so the second round replaces what the first one left;
    // SetUp runs once for the whole test and not between rounds.
    for (const bool start_minimized : {true, false}) {
        SCOPED_TRACE(start_minimized ? "set" : "not set");
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova")
            .setValue("start_minimized", start_minimized);
        auto gui = make_gui();
        KestrovaGUI* raw = gui.get();
        const auto window = wrap_main_window(std::move(gui));
        const auto splash = shown_splash();
        // Empty options, so the stored setting alone decides between hidden and shown.
        enter_start_mode(*window, *splash, {});
        EXPECT_EQ(raw->isVisible(), !start_minimized);
        // Holds in both rounds: with a tray the window is either hidden or shown normally, never
        // minimised.
        EXPECT_FALSE(raw->isMinimized());
        EXPECT_FALSE(splash->isVisible());
    }
}

// A catalogue that cannot be read at start-up: the window comes up without
// a box, which the Recovery tab opens when it is first shown and reads the
// catalogue.
TEST_F(StartupMainWindowTest, AnUnreadableCatalogueAtStartUpLeavesItsBoxToTheRecoveryTab) {
    const std::filesystem::path backup = test::make_scratch_dir("unreadable");
    test::write_file(backup / "kestrova.db", std::string(4096, 'x'));
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova")
        .setValue("backup_directory", QString::fromStdString(backup.string()));
    const auto watching = std::make_shared<SplashWatchingDialogs>();
    ApplicationServices services;
    services.resource_folder = test::make_scratch_dir("resources");
    services.dialogs = watching;
    KestrovaGUI* built = nullptr;
    services.make_window = [&](std::shared_ptr<UserDialogs> dialogs) {
        WindowServices window_services;
        window_services.dialogs = std::move(dialogs);
        window_services.make_tray = tray_.factory();
        window_services.resource_folder = services.resource_folder;
        window_services.exit_application = [](int) {};
        auto gui = std::make_unique<KestrovaGUI>(window_services);
        built = gui.get();
        return wrap_main_window(std::move(gui));
    };
    bool window_shown = false;
    std::vector<std::string> seen_at_start;
    services.run_event_loop = [&] {
        window_shown = built->isVisible();
        seen_at_start = watching->seen;
        built->tab_widget()->setCurrentIndex(tab_position(TabIndex::recovery));
        return 0;
    };
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    EXPECT_EQ(run_application(*application, {}, services), 0);
    EXPECT_TRUE(seen_at_start.empty());
    EXPECT_TRUE(window_shown);
    EXPECT_EQ(watching->seen, std::vector<std::string>{"Error"}) << "the Recovery tab's box";
}

TEST_F(StartupMainWindowTest, ReportsACancelledFirstRunWizard) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
    // Overrides the value from SetUp, as the wizard is wanted here.
    store.setValue("setup_complete", false);
    store.sync();
    // The wizard answers false at once, which stands for a user who cancels. The wrapped window
    // has to pass that on without enter_start_mode being called, since run_application relies on
    // it to end early.
    const auto window = wrap_main_window(make_gui([](QWidget*) { return false; }));
    EXPECT_TRUE(window->setup_cancelled());
}

}  // namespace
}  // namespace kestrova
