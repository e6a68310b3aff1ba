#include "app/settings/settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include "tests/support/test_environment.h"

namespace kestrova {
namespace {

// A raw handle on the same store, to write values as another program (or a
// hand edit) would leave them.
QSettings raw_store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
        store.clear();
        store.sync();
    }
};

TEST_F(SettingsTest, StoreLivesInTheIsolatedConfigFolder) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
    const std::string file = store.fileName().toStdString();
    EXPECT_EQ(file.rfind(test::isolated_root().string(), 0), 0u) << file;
}

TEST_F(SettingsTest, EmptyStoreYieldsEveryDefault) {
    const AppSettings settings;
    EXPECT_FALSE(settings.setup_complete());
    EXPECT_EQ(settings.source_directory(), "");
    EXPECT_EQ(settings.backup_directory(), "");
    EXPECT_TRUE(settings.included_folders().isEmpty());
    EXPECT_TRUE(settings.excluded_folders().isEmpty());
    EXPECT_TRUE(settings.excluded_file_types().isEmpty());
    EXPECT_FALSE(settings.exclude_large_files());
    EXPECT_EQ(settings.max_file_size_mb(), 500);
    EXPECT_TRUE(settings.scheduled_backup_enabled());
    EXPECT_EQ(settings.schedule_hour(), 2);
    EXPECT_EQ(settings.schedule_minute(), 0);
    EXPECT_EQ(settings.last_backup_date(), "");
    EXPECT_TRUE(settings.show_tray_notification());
    EXPECT_TRUE(settings.auto_start());
    EXPECT_FALSE(settings.backup_on_shutdown());
    EXPECT_FALSE(settings.start_minimized());
    EXPECT_EQ(settings.history_column_widths(),
              (std::array<int, 8>{150, 300, 70, 80, 70, 70, 90, 90}));
}

TEST_F(SettingsTest, StoreHoldingOnlySetupCompleteGivesTheDefaultConfiguration) {
    raw_store().setValue("setup_complete", "true");
    const AppSettings settings;
    EXPECT_TRUE(settings.setup_complete());
    EXPECT_TRUE(settings.scheduled_backup_enabled());
    EXPECT_EQ(settings.schedule_hour(), 2);
    EXPECT_EQ(settings.schedule_minute(), 0);
    EXPECT_TRUE(settings.included_folders().isEmpty());
    EXPECT_TRUE(settings.excluded_file_types().isEmpty());
    EXPECT_EQ(settings.effective_max_file_size_mb(), std::nullopt);
    EXPECT_TRUE(settings.backup_directory().isEmpty());
}

// The POSIX store gives every value back as text.
TEST_F(SettingsTest, TextValuesConvertAndOnlyUnconvertibleOnesFallBack) {
    struct Case {
        const char* stored;
        bool as_bool_with_default_true;
        int as_int_with_default_2;
    };
    const Case cases[] = {
        {"true", true, 2}, {"false", false, 2}, {"TRUE", true, 2},  {"1", true, 1},
        {"0", false, 0},   {"17", true, 17},    {" 23 ", true, 23}, {"-5", true, -5},
        {"yes", true, 2},  {"", true, 2},       {"12.5", true, 2},  {"abc", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        raw_store().setValue("scheduled_backup_enabled", QString::fromLatin1(c.stored));
        raw_store().setValue("schedule_hour", QString::fromLatin1(c.stored));
        const AppSettings settings;
        EXPECT_EQ(settings.scheduled_backup_enabled(), c.as_bool_with_default_true);
        EXPECT_EQ(settings.schedule_hour(), c.as_int_with_default_2);
    }
}

TEST_F(SettingsTest, TypedWritesLandInTheFileAsTextAndReadBackThroughAnotherHandle) {
    {
        AppSettings writer;
        writer.set_setup_complete(true);
        writer.set_exclude_large_files(true);
        writer.set_max_file_size_mb(750);
        writer.set_schedule_time(23, 59);
        writer.set_backup_directory("/media/backup drive");
        // Visible at once through another handle in the same process.
        const AppSettings reader;
        EXPECT_EQ(reader.schedule_hour(), 23);
        EXPECT_EQ(reader.backup_directory(), "/media/backup drive");
        writer.sync();
    }
    const std::string text = test::read_file(raw_store().fileName().toStdString());
    EXPECT_NE(text.find("setup_complete=true"), std::string::npos) << text;
    EXPECT_NE(text.find("exclude_large_files=true"), std::string::npos) << text;
    EXPECT_NE(text.find("max_file_size_mb=750"), std::string::npos) << text;
    EXPECT_NE(text.find("schedule_minute=59"), std::string::npos) << text;

    const AppSettings settings;
    EXPECT_EQ(settings.effective_max_file_size_mb(), 750);
    EXPECT_EQ(settings.schedule_minute(), 59);
}

TEST_F(SettingsTest, SizeLimitAppliesOnlyWhenLargeFilesAreExcluded) {
    AppSettings settings;
    settings.set_max_file_size_mb(100);
    settings.set_exclude_large_files(false);
    EXPECT_EQ(settings.effective_max_file_size_mb(), std::nullopt);
    settings.set_exclude_large_files(true);
    EXPECT_EQ(settings.effective_max_file_size_mb(), 100);
}

TEST_F(SettingsTest, IncludedFoldersAreSplitTrimmedAndKeepTheirOrder) {
    struct Case {
        QString stored;
        QStringList expected;
    };
    const Case cases[] = {
        {"", {}},
        {"/home/a", {"/home/a"}},
        {" /z/last , ,/a first,/m ,", {"/z/last", "/a first", "/m"}},
        {",,,", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        raw_store().setValue("included_folders", c.stored);
        EXPECT_EQ(AppSettings().included_folders(), c.expected);
    }
}

// Each folder is its own entry: a name holding a comma, a quote or blanks
// at either end comes back whole, also after a trip through the file.
TEST_F(SettingsTest, FolderListsKeepEveryNameWholeThroughTheFile) {
    const QStringList cases[] = {
        {"/home/u/Smith, John"},
        {"/home/u/Documents", "/srv/photos, 2024", " /lead and trail ", "/q\"uote"},
    };
    for (const QStringList& folders : cases) {
        SCOPED_TRACE(folders.join('|').toStdString());
        raw_store().setValue("included_folders", "/older,text");
        AppSettings settings;
        settings.set_included_folders(folders);
        settings.set_excluded_folders(folders);
        settings.sync();
        EXPECT_FALSE(raw_store().contains("included_folders"));

        // The values as a later start parses them from the file.
        const QString file = raw_store().fileName();
        const QString copy = file + ".reread.ini";
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(file, copy));
        const QSettings reread(copy, QSettings::IniFormat);
        raw_store().clear();
        for (const char* key : {"source_folders", "excluded_folders"}) {
            raw_store().setValue(key, reread.value(key));
        }
        EXPECT_EQ(AppSettings().included_folders(), folders);
        EXPECT_EQ(AppSettings().excluded_folders(), folders);
    }

    AppSettings settings;
    settings.set_included_folders({});
    settings.set_excluded_folders({});
    EXPECT_TRUE(settings.included_folders().isEmpty());
    EXPECT_TRUE(settings.excluded_folders().isEmpty());
}

TEST_F(SettingsTest, TheOlderFolderTextCountsOnlyWhileNoFolderListIsStored) {
    raw_store().setValue("included_folders", "/home/u/Smith, John,/srv");
    EXPECT_EQ(AppSettings().included_folders(), (QStringList{"/home/u/Smith", "John", "/srv"}));
    EXPECT_TRUE(AppSettings().excluded_folders().isEmpty());

    raw_store().setValue("source_folders", QStringList{"/new"});
    EXPECT_EQ(AppSettings().included_folders(), QStringList{"/new"});
}

TEST_F(SettingsTest, FolderEntriesThatAreNotFullPathsAreRefused) {
    struct Case {
        QString included;  // the older text
        QStringList excluded;
        QStringList refused;
    };
    const Case cases[] = {
        {"/home/u/Smith, John", {}, {"John"}},
        {"docs,./x,~/y,/ok", {"rel/sub", "/abs/sub"}, {"docs", "./x", "~/y", "rel/sub"}},
        {"/a,/b", {"/a/c"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.included.toStdString());
        raw_store().clear();
        raw_store().setValue("included_folders", c.included);
        raw_store().setValue("excluded_folders", c.excluded);
        EXPECT_EQ(AppSettings().refused_folder_entries(), c.refused);
    }
    EXPECT_TRUE(is_full_folder_path("/"));
    EXPECT_FALSE(is_full_folder_path(""));
}

// An unquoted hand edit "a, b" comes back from the ini store as a list.
TEST_F(SettingsTest, IncludedFoldersReadAsAListStillSplit) {
    raw_store().setValue("included_folders", QStringList{"/a", " /b", ""});
    EXPECT_EQ(AppSettings().included_folders(), (QStringList{"/a", "/b"}));
}

TEST_F(SettingsTest, ExcludedFileTypesDropBlankLinesAndSurroundingSpace) {
    AppSettings settings;
    settings.set_excluded_file_types_text("*.mp4\n\n   *.tmp  \r\n\t\n~$*\n");
    EXPECT_EQ(settings.excluded_file_types(), (QStringList{"*.mp4", "*.tmp", "~$*"}));
    // The text itself is kept as typed.
    EXPECT_EQ(settings.excluded_file_types_text(), "*.mp4\n\n   *.tmp  \r\n\t\n~$*\n");
}

TEST_F(SettingsTest, ColumnWidthsAreStoredAllTogetherUnderTheirOwnKeys) {
    AppSettings settings;
    settings.set_history_column_widths({1, 2, 3, 4, 5, 6, 7, 8});
    for (int column = 0; column < 8; ++column) {
        const QString key = QString("history_column_%1_width").arg(column);
        EXPECT_EQ(raw_store().value(key).toInt(), column + 1) << key.toStdString();
    }
    EXPECT_EQ(settings.history_column_width(7), 8);
    EXPECT_EQ(settings.history_column_width(8), 0);
    EXPECT_EQ(settings.history_column_width(-1), 0);
}

}  // namespace
}  // namespace kestrova
