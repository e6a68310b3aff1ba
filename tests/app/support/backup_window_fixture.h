#pragma once

// A main window whose Backup tab, clock and scheduler timers are test
// doubles: backups are recorded, time is simulated, dialogs are scripted.

#include <gtest/gtest.h>

#include <QSettings>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/standard_folders.h"
#include "tests/app/services/support/fake_clock.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/app/support/fake_backup_control.h"
#include "tests/app/support/fake_tray_icon.h"
#include "tests/app/support/simulated_timers.h"
#include "tests/support/test_environment.h"

namespace kestrova::test {

class BackupWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings store = settings_store();
        store.clear();
        store.setValue("setup_complete", true);
        store.sync();
        log_offset_ = log_text().size();
    }

    // The store as another part of the program (the Settings tab) sees it.
    static QSettings settings_store() {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
    }

    // A window built at `start` on the fake clock (day 2025-03-07).
    std::unique_ptr<KestrovaGUI> make_window(const QTime& start = QTime(10, 0)) {
        clock_->set(QDateTime(day(), start));
        WindowServices services;
        services.dialogs = dialogs_;
        services.make_tray = tray_factory_.factory();
        services.clock = clock_;
        services.exit_application = [this](int status) {
            backup_->calls.push_back("exit " + std::to_string(status));
        };
        services.resource_folder = make_scratch_dir("resources");
        services.make_timer = timers_.factory();
        services.backup = backup_;
        services.record_backup_running = record_backup_running_;
        return std::make_unique<KestrovaGUI>(std::move(services));
    }

    FakeTrayIcon& tray() const { return *tray_factory_.last(); }

    static std::string log_text() {
        const std::filesystem::path file =
            platform::appdata_folder() / "Kestrova" / "kestrova_gui.log";
        std::error_code error;
        return std::filesystem::exists(file, error) ? read_file(file) : std::string();
    }
    // Log lines written since the test began.
    std::string new_log_text() const { return log_text().substr(log_offset_); }
    bool logged(const std::string& line) const {
        return new_log_text().find(line + "\n") != std::string::npos;
    }

    // The day every test starts on.
    static QDate day() { return {2025, 3, 7}; }

    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    SimulatedTimers timers_{clock_};
    std::shared_ptr<FakeBackupControl> backup_ = std::make_shared<FakeBackupControl>();
    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
    FakeTrayFactory tray_factory_;
    // The window's record of a running backup; empty: none.
    std::function<std::optional<std::string>(bool)> record_backup_running_;
    size_t log_offset_ = 0;
};

}  // namespace kestrova::test
