// The Settings tab's two panels: the desktop-integration rows with their
// administrator check, and the about panel.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "shell/shell_entry_messages.h"
#include "tabs/settings_tab_texts.h"
#include "tests/support/button_room.h"
#include "tests/support/windows_words.h"
#include "tests/tabs/support/settings_tab_fixture.h"

namespace kestrova {
namespace {

using test::SettingsTabTest;

struct Row {
    QLabel* status;
    QPushButton* install;
    QPushButton* uninstall;
};

std::vector<Row> rows(const SettingsTab& tab) {
    return {
        {tab.context_menu_status_label(), tab.install_context_menu_btn(),
         tab.uninstall_context_menu_btn()},
        {tab.desktop_menu_status_label(), tab.install_desktop_menu_btn(),
         tab.uninstall_desktop_menu_btn()},
        {tab.winx_menu_status_label(), tab.install_winx_menu_btn(), tab.uninstall_winx_menu_btn()},
        {tab.start_menu_status_label(), tab.install_start_menu_btn(),
         tab.uninstall_start_menu_btn()},
    };
}

void expect_row(const Row& row, bool installed, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(row.status->text(), installed ? "✓ Installed" : "✗ Not Installed");
    EXPECT_EQ(row.status->styleSheet(), installed
                                            ? "QLabel { color: #27ae60; font-weight: bold; }"
                                            : "QLabel { color: #c0392b; font-weight: bold; }");
    EXPECT_EQ(row.install->isEnabled(), !installed);
    EXPECT_EQ(row.uninstall->isEnabled(), installed);
}

constexpr const char* kRowNames[] = {"file", "desktop", "folder background", "start menu"};

std::vector<std::string> tab_texts(platform::Desktop desktop) {
    const SettingsTabTexts& texts = kSettingsTabTexts[desktop];
    return {texts.auto_start,       texts.context_menu_intro, texts.shutdown_menu_intro,
            texts.desktop_menu_row, texts.folder_menu_row,    texts.application_menu_row};
}

// The Windows GUI is not built here: its texts are checked in the table.
TEST(SettingsTabTexts, WindowsKeepsTheProductsTextsAndLinuxNamesNothingOfWindows) {
    EXPECT_EQ(tab_texts(platform::Desktop::windows),
              (std::vector<std::string>{
                  "Start Kestrova when Windows starts",
                  "<b>Windows Context Menu Integration</b><br>Right-click any file in Windows "
                  "Explorer to view all backed up versions.",
                  "<b>Shutdown Menu Integration (3 Options)</b><br>Add 'Kestrova and Shutdown' "
                  "to multiple Windows locations for easy access.<br>Perfect for ensuring "
                  "backups before shutting down.",
                  "<b>1. Desktop Menu:</b>", "<b>2. Win+X Menu:</b>", "<b>3. Start Menu:</b>"}));
    for (const std::string& text : tab_texts(platform::Desktop::linux_desktop)) {
        EXPECT_EQ(test::windows_words_in(text), std::vector<std::string>{}) << text;
    }
}

// The panel's texts that name the system come from the desktop's table,
// and so do the messages of the installer it makes.
TEST_F(SettingsTabTest, ThePanelAndTheStartUpBoxSpeakOfTheChosenDesktop) {
    for (const platform::Desktop desktop :
         {platform::Desktop::windows, platform::Desktop::linux_desktop}) {
        SCOPED_TRACE(desktop == platform::Desktop::windows ? "Windows" : "Linux");
        desktop_ = desktop;
        auto tab = make_tab();
        const SettingsTabTexts& texts = kSettingsTabTexts[desktop];
        EXPECT_EQ(tab->auto_start()->text(), QString::fromUtf8(texts.auto_start));
        QStringList labels;
        for (const QLabel* label : tab->findChildren<QLabel*>()) {
            labels.append(label->text());
        }
        for (const char* text :
             {texts.context_menu_intro, texts.shutdown_menu_intro, texts.desktop_menu_row,
              texts.folder_menu_row, texts.application_menu_row}) {
            EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
        }
        tab->install_winx_menu_btn()->click();
        EXPECT_EQ(dialogs_->last_request().message.text,
                  QString::fromUtf8(kShellEntryMessages[desktop].folder_entry.installed));
        tab->uninstall_winx_menu_btn()->click();
    }
}

TEST_F(SettingsTabTest, EveryRowInstallsAndUninstallsWithItsMessages) {
    desktop_ = platform::Desktop::windows;
    auto tab = make_tab();
    const std::vector<Row> all = rows(*tab);
    for (size_t i = 0; i < all.size(); ++i) {
        expect_row(all[i], false, kRowNames[i]);
    }

    const char* installed_texts[] = {
        "Context menu installed successfully!", "Shutdown menu installed successfully!",
        "Win+X menu installed successfully!", "Start Menu shortcut created successfully!"};
    for (size_t i = 0; i < all.size(); ++i) {
        all[i].install->click();
        const auto& box = dialogs_->last_request().message;
        EXPECT_EQ(box.title, "Success");
        EXPECT_EQ(box.text, installed_texts[i]);
        for (size_t j = 0; j < all.size(); ++j) {
            expect_row(all[j], j <= i, kRowNames[j]);
        }
    }
    // The panel and a fresh installer agree.
    const ContextMenuInstaller installer(executable_);
    EXPECT_TRUE(installer.is_installed());
    EXPECT_TRUE(installer.is_shutdown_menu_installed());
    EXPECT_TRUE(installer.is_winx_menu_installed());
    EXPECT_TRUE(installer.is_start_menu_shortcut_installed());

    // Only the file entry asks before it goes.
    dialogs_->reset();
    dialogs_->answer_message(QMessageBox::No);
    tab->uninstall_context_menu_btn()->click();
    const auto& confirmation = dialogs_->last_request().message;
    EXPECT_EQ(confirmation.title, "Uninstall Context Menu");
    EXPECT_EQ(confirmation.text, "Are you sure you want to remove the context menu integration?");
    EXPECT_EQ(confirmation.default_button, QMessageBox::No);
    expect_row(all[0], true, kRowNames[0]);

    dialogs_->answer_message(QMessageBox::Yes);
    tab->uninstall_context_menu_btn()->click();
    for (size_t i = 1; i < all.size(); ++i) {
        all[i].uninstall->click();
    }
    EXPECT_EQ(box_titles().mid(1),
              QStringList({"Uninstall Context Menu", "Success", "Success", "Success", "Success"}));
    EXPECT_EQ(dialogs_->last_request().message.text, "Start Menu shortcut removed successfully!");
    for (size_t i = 0; i < all.size(); ++i) {
        expect_row(all[i], false, kRowNames[i]);
    }
}

TEST_F(SettingsTabTest, FailedInstallWarnsAndLeavesTheRowAsItWas) {
    desktop_ = platform::Desktop::windows;
    test::write_file(data_home_ / "blocker", "a file where a folder must be");
    test::set_environment("XDG_DATA_HOME", data_home_ / "blocker");
    auto tab = make_tab();
    const std::vector<Row> all = rows(*tab);
    for (size_t i = 0; i < all.size(); ++i) {
        all[i].install->click();
        const auto& box = dialogs_->last_request().message;
        EXPECT_EQ(box.kind, MessageKind::warning) << kRowNames[i];
        EXPECT_EQ(box.title, "Installation Failed") << kRowNames[i];
        expect_row(all[i], false, kRowNames[i]);
    }
    EXPECT_TRUE(
        dialogs_->requests()[0].message.text.startsWith("Failed to install context menu: "));
    EXPECT_TRUE(
        dialogs_->requests()[0].message.text.endsWith("\n\nYou may need to run as administrator."));
}

TEST_F(SettingsTabTest, WithoutElevationTheRegistryRowsOfferARestartAndNeverActHere) {
    elevated_ = false;
    arguments_ = {"--backup-and-shutdown", "--view-versions", "/home/u/my file.txt"};
    auto tab = make_tab();

    // Declined: nothing else is shown and nothing changes.
    dialogs_->answer_message(QMessageBox::No);
    tab->install_context_menu_btn()->click();
    ASSERT_EQ(dialogs_->requests().size(), 1u);
    const auto& question = dialogs_->last_request().message;
    EXPECT_EQ(question.title, "Administrator Required");
    EXPECT_EQ(question.default_button, QMessageBox::Yes);
    EXPECT_TRUE(restarts_.empty());

    // Accepted: the program starts again elevated, without the backup and
    // shutdown the first instance has begun, and this one quits.
    dialogs_->answer_message(QMessageBox::Yes);
    tab->install_desktop_menu_btn()->click();
    ASSERT_EQ(restarts_.size(), 1u);
    EXPECT_EQ(restarts_[0], std::vector<std::string>({"--view-versions", "/home/u/my file.txt"}));
    EXPECT_EQ(quits_, 1);

    // The uninstall asks for rights before it asks to confirm.
    dialogs_->answer_message(QMessageBox::No);
    tab->uninstall_context_menu_btn()->setEnabled(true);
    tab->uninstall_context_menu_btn()->click();
    EXPECT_EQ(dialogs_->last_request().message.title, "Administrator Required");

    // A refused or failed start keeps this instance running.
    restart_error_ = "The operation was canceled by the user.";
    dialogs_->answer_message(QMessageBox::Yes);
    tab->install_winx_menu_btn()->click();
    EXPECT_EQ(dialogs_->last_request().message.title, "Error");
    EXPECT_EQ(dialogs_->last_request().message.text,
              "Failed to restart as administrator: The operation was canceled by the user.");
    EXPECT_EQ(quits_, 1);

    const ContextMenuInstaller installer(executable_);
    EXPECT_FALSE(installer.is_installed());
    EXPECT_FALSE(installer.is_shutdown_menu_installed());
    EXPECT_FALSE(installer.is_winx_menu_installed());

    // The user's own menu entry needs no rights.
    dialogs_->reset();
    tab->install_start_menu_btn()->click();
    EXPECT_EQ(box_titles(), QStringList({"Success"}));
    EXPECT_TRUE(installer.is_start_menu_shortcut_installed());
}

TEST_F(SettingsTabTest, AboutPanelShowsTheVersionChecksForUpdatesAndOpensTheSite) {
    SettingsTabServices with_watched_fetch = services();
    QPushButton* button = nullptr;
    std::optional<std::pair<QString, bool>> button_while_fetching;
    const DocumentFetcher fetch = with_watched_fetch.update_check->fetch;
    with_watched_fetch.update_check->fetch = [&](const QUrl& address) {
        button_while_fetching = std::pair(button->text(), button->isEnabled());
        return fetch(address);
    };
    auto tab = std::make_unique<SettingsTab>(nullptr, with_watched_fetch);
    button = tab->check_updates_button();
    EXPECT_EQ(tab->version_label()->text(), "<b>Kestrova Version:</b> " KESTROVA_EXPECTED_VERSION);
    EXPECT_EQ(button->text(), "Check for Updates");
    EXPECT_GE(button->minimumHeight(), 35);

    // Busy while the request runs; itself again when the answer shows.
    std::optional<std::pair<QString, bool>> button_while_answering;
    dialogs_->answer_message(QMessageBox::Ok, [&](const MessageRequest&) {
        button_while_answering = std::pair(button->text(), button->isEnabled());
    });
    button->click();
    ASSERT_EQ(fetched_.size(), 1);
    EXPECT_EQ(fetched_[0].toString(), "https://site.test/version.json");
    EXPECT_EQ(dialogs_->last_request().message.title, "No Updates");
    EXPECT_EQ(button_while_fetching, std::pair(QString("Checking..."), false));
    EXPECT_EQ(button_while_answering, std::pair(QString("Check for Updates"), true));
    EXPECT_EQ(button->text(), "Check for Updates");
    EXPECT_TRUE(button->isEnabled());

    tab->visit_website_button()->click();
    EXPECT_EQ(opened_, QStringList({product_page_address("")}));
}

TEST_F(SettingsTabTest, EveryButtonKeepsRoomBesideItsText) {
    const auto tab = make_tab();
    test::expect_room_beside_button_texts(*tab);
}

}  // namespace
}  // namespace kestrova
