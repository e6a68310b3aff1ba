// The Settings tab's retention age and its "Run scheduled backups even when
// Kestrova is not running", each stored by "Save Settings".

#include <QCheckBox>
#include <QSpinBox>
#include <QTimeEdit>

#include "tests/tabs/support/settings_tab_fixture.h"

namespace kestrova {
namespace {

using test::SettingsTabTest;

TEST_F(SettingsTabTest, TheRetentionAgeIsStoredAsDaysAndAClearedBoxKeepsEverything) {
    {
        // Nothing stored: every version is kept, and 90 days are offered.
        auto tab = make_tab();
        EXPECT_FALSE(tab->remove_old_versions()->isChecked());
        EXPECT_FALSE(tab->keep_versions_days()->isEnabled());
        EXPECT_EQ(tab->keep_versions_days()->value(), 90);
        EXPECT_EQ(tab->keep_versions_days()->minimum(), 1);

        tab->remove_old_versions()->setChecked(true);
        EXPECT_TRUE(tab->keep_versions_days()->isEnabled());
        tab->keep_versions_days()->setValue(30);
        tab->save_button()->click();
        EXPECT_EQ(stored("keep_versions_days").toInt(), 30);
    }
    {
        auto tab = make_tab();
        EXPECT_TRUE(tab->remove_old_versions()->isChecked());
        EXPECT_EQ(tab->keep_versions_days()->value(), 30);
        tab->remove_old_versions()->setChecked(false);
        tab->save_button()->click();
        EXPECT_EQ(stored("keep_versions_days").toInt(), 0);
    }
    set_stored("keep_versions_days", 400);
    auto tab = make_tab();
    EXPECT_TRUE(tab->remove_old_versions()->isChecked());
    EXPECT_EQ(tab->keep_versions_days()->value(), 400);
}

// The task is written with the saved time before the scheduler is set up
// again, which then finds the option stored.
TEST_F(SettingsTabTest, TheSystemsTaskIsWrittenWithTheTimeOnSaveAndRemovedWhenCleared) {
    auto tab = make_tab();
    EXPECT_FALSE(tab->run_without_app()->isChecked());
    tab->run_without_app()->setChecked(true);
    tab->schedule_time()->setTime(QTime(7, 5));
    tab->save_button()->click();
    EXPECT_EQ(schedule_calls_, QStringList({"write 07:05"}));
    EXPECT_EQ(stored("scheduled_backup_without_app").toString(), "true");
    EXPECT_EQ(timer_setups_, 1);

    tab->catch_up_missed_backup()->setChecked(true);
    tab->schedule_time()->setTime(QTime(23, 30));
    tab->save_button()->click();
    EXPECT_EQ(schedule_calls_.last(), "write 23:30 catching up");

    {
        auto reloaded = make_tab();
        EXPECT_TRUE(reloaded->run_without_app()->isChecked());
    }

    schedule_calls_.clear();
    tab->run_without_app()->setChecked(false);
    tab->save_button()->click();
    EXPECT_EQ(schedule_calls_, QStringList({"remove"}));
    EXPECT_EQ(stored("scheduled_backup_without_app").toString(), "false");
    EXPECT_EQ(box_titles().filter("Scheduled Backup Error"), QStringList());
}

// Without daily backups there is nothing for the system to run.
TEST_F(SettingsTabTest, DisablingDailyBackupsRemovesTheSystemsTaskToo) {
    set_stored("scheduled_backup_without_app", true);
    auto tab = make_tab();
    EXPECT_TRUE(tab->run_without_app()->isEnabled());
    tab->schedule_enabled()->setChecked(false);
    EXPECT_FALSE(tab->run_without_app()->isEnabled());
    tab->save_button()->click();
    EXPECT_EQ(schedule_calls_, QStringList({"remove"}));
    EXPECT_EQ(stored("scheduled_backup_without_app").toString(), "false");
}

// The application's scheduler stands down while the option is on, so a
// task that could not be written leaves the option off and the scheduler on.
TEST_F(SettingsTabTest, ATaskThatCannotBeWrittenLeavesTheOptionOffAndSaysWhy) {
    schedule_write_error_ = "The program to start is missing: /opt/kestrova/kestrova-cli";
    auto tab = make_tab();
    tab->run_without_app()->setChecked(true);
    tab->save_button()->click();
    EXPECT_EQ(schedule_calls_, QStringList({"write 02:00", "remove"}));
    EXPECT_FALSE(tab->run_without_app()->isChecked());
    EXPECT_EQ(stored("scheduled_backup_without_app").toString(), "false");
    EXPECT_EQ(box_titles(), QStringList({"Scheduled Backup Error", "Settings Saved"}));
    EXPECT_EQ(dialogs_->requests()[0].message.text,
              "Could not set up scheduled backups while Kestrova is not running:\n"
              "The program to start is missing: /opt/kestrova/kestrova-cli\n\n"
              "Kestrova runs the scheduled backups itself while it is running.");
    EXPECT_EQ(timer_setups_, 1);

    // A task that cannot be removed is said to be there still.
    schedule_remove_error_ = "Permission denied: kestrova-backup.timer";
    tab->save_button()->click();
    EXPECT_EQ(dialogs_->requests()[2].message.title, "Scheduled Backup Error");
    EXPECT_TRUE(dialogs_->requests()[2].message.text.contains("Permission denied"));
}

}  // namespace
}  // namespace kestrova
