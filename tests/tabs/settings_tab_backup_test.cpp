// A pattern added in the Settings tab reaches the next backup.

#include <QPushButton>
#include <filesystem>

#include "app/services/path_text.h"
#include "engine/catalogue/database.h"
#include "tabs/backup_worker.h"
#include "tests/tabs/support/backup_world.h"
#include "tests/tabs/support/settings_tab_fixture.h"

namespace kestrova {
namespace {

using test::SettingsTabTest;

bool backed_up(const std::filesystem::path& backup, const std::string& name) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(backup)) {
        if (entry.path().filename() == name) {
            return true;
        }
    }
    return false;
}

TEST_F(SettingsTabTest, AnAddedPatternLeavesMatchingFilesOutOfTheNextBackup) {
    const test::BackupWorld world = test::make_backup_world(1);
    test::write_file(qstring_to_path(world.folders[0]) / "draft.BAK", "old draft");
    test::write_file(qstring_to_path(world.folders[0]) / "notes.txt", "notes");
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);

    auto tab = make_tab();
    dialogs_->answer_text(QStringLiteral("*.bak"));
    tab->add_pattern_button()->click();
    tab->save_button()->click();

    BackupWorker worker(path_to_qstring(world.backup), path_to_qstring(world.catalogue()), true);
    bool finished = false;
    bool succeeded = false;
    QObject::connect(&worker, &BackupWorker::finished, tab.get(), [&](bool ok, const QString&) {
        finished = true;
        succeeded = ok;
    });
    worker.start();
    ASSERT_TRUE(test::process_events_until([&] { return finished && worker.isFinished(); }));
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(backed_up(world.backup, "notes.txt"));
    EXPECT_FALSE(backed_up(world.backup, "draft.BAK"));
}

}  // namespace
}  // namespace kestrova
