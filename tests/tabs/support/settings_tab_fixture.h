#pragma once

// What the Settings tab's tests share: an empty settings store, scripted
// dialogs, a folder tree of the test's own for the folder dialog, and every
// outside call of the tab (auto-start entry, the system's task for the daily
// backup, scheduler, Backup tab label, elevation, quit, update check,
// browser) recorded.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tabs/settings_tab.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/support/test_environment.h"

namespace kestrova::test {

class SettingsTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings settings = store();
        settings.clear();
        settings.sync();
        drive_ = make_scratch_dir("drive");
        data_home_ = make_scratch_dir("data-home");
        set_environment("XDG_DATA_HOME", data_home_);
    }

    void TearDown() override { set_environment("XDG_DATA_HOME", isolated_root() / "data"); }

    SettingsTabServices services() {
        SettingsTabServices result;
        result.dialogs = dialogs_;
        result.auto_start.write = [this] {
            ++auto_start_writes_;
            return auto_start_error_;
        };
        result.auto_start.remove = [this] {
            ++auto_start_removals_;
            return auto_start_error_;
        };
        result.system_schedule.write = [this](int hour, int minute, bool catch_up) {
            schedule_calls_.push_back(
                QStringLiteral("write %1:%2%3")
                    .arg(hour, 2, 10, QLatin1Char('0'))
                    .arg(minute, 2, 10, QLatin1Char('0'))
                    .arg(catch_up ? QStringLiteral(" catching up") : QString()));
            return schedule_write_error_;
        };
        result.system_schedule.remove = [this] {
            schedule_calls_.push_back(QStringLiteral("remove"));
            return schedule_remove_error_;
        };
        result.system_schedule.exists = [] { return false; };
        result.folder_page.root = drive_;
        result.folder_page.open_address = recording_opener();
        result.make_installer = [this] { return ContextMenuInstaller(executable_, desktop_); };
        result.desktop = desktop_;
        result.is_elevated = [this] { return elevated_; };
        result.restart_elevated = [this](const std::vector<std::string>& arguments) {
            restarts_.push_back(arguments);
            return restart_error_;
        };
        result.arguments = arguments_;
        result.quit_application = [this] { ++quits_; };
        result.setup_backup_timer = [this] { ++timer_setups_; };
        result.show_backup_location = [this](const QString& location) {
            shown_locations_.append(location);
        };
        UpdateCheck check;
        check.current_version = QStringLiteral("1.15.92");
        check.document_address = QUrl(QStringLiteral("https://site.test/version.json"));
        check.download_page = QStringLiteral("https://site.test/main.html#download");
        check.fetch = [this](const QUrl& address) -> FetchResult {
            fetched_.append(address);
            return update_document_;
        };
        check.open_address = recording_opener();
        result.update_check = check;
        result.open_address = recording_opener();
        return result;
    }

    std::unique_ptr<SettingsTab> make_tab() {
        auto tab = std::make_unique<SettingsTab>(nullptr, services());
        tab->show();
        return tab;
    }

    AddressOpener recording_opener() {
        return [this](const QString& address) {
            opened_.append(address);
            return std::optional<std::string>();
        };
    }

    static QSettings store() {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
    }

    static void set_stored(const QString& key, const QVariant& value) {
        QSettings settings = store();
        settings.setValue(key, value);
        settings.sync();
    }

    static QVariant stored(const QString& key) { return store().value(key); }

    // The texts of the message boxes shown, in order.
    QStringList box_titles() const {
        QStringList titles;
        for (const DialogRequest& request : dialogs_->requests()) {
            if (request.type == DialogRequestType::message) {
                titles.append(request.message.title);
            }
        }
        return titles;
    }

    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
    std::filesystem::path drive_;
    std::filesystem::path data_home_;
    std::filesystem::path executable_ = "/opt/kestrova dir/kestrova";
    // The desktop whose texts the tab shows; a test of the product's
    // Windows texts chooses Windows.
    platform::Desktop desktop_ = platform::this_desktop();
    std::optional<std::string> auto_start_error_;
    int auto_start_writes_ = 0;
    int auto_start_removals_ = 0;
    bool elevated_ = true;
    std::optional<std::string> restart_error_;
    std::vector<std::vector<std::string>> restarts_;
    std::vector<std::string> arguments_;
    int quits_ = 0;
    int timer_setups_ = 0;
    QStringList schedule_calls_;
    std::optional<std::string> schedule_write_error_;
    std::optional<std::string> schedule_remove_error_;
    QStringList shown_locations_;
    FetchResult update_document_ = QByteArray(R"({"version": "1.15.92"})");
    QList<QUrl> fetched_;
    QStringList opened_;
};

}  // namespace kestrova::test
