#include "tabs/backup_worker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <algorithm>
#include <tuple>
#include <vector>

#include "app/services/path_text.h"
#include "app/settings/settings.h"
#include "engine/catalogue/database.h"
#include "engine/logging.h"
#include "engine/run/backup_root_lock.h"
#include "tabs/progress_line.h"
#include "tabs/signal_handler.h"
#include "tests/support/eventually.h"
#include "tests/support/test_environment.h"
#include "tests/tabs/support/backup_world.h"

namespace kestrova {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// ---- The progress bridge -------------------------------------------------

TEST(ProgressBridgeTest, ReadsProgressLinesAsThePartsBeforeTheSecondColon) {
    struct Case {
        const char* message;
        std::optional<ProgressUpdate> expected;
    };
    const Case cases[] = {
        {"PROGRESS:12/340:3", ProgressUpdate{3, "Copying files: 12/340|||12|||340"}},
        {"INDEXING:100/250:40", ProgressUpdate{40, "Indexing files: 100/250|||100|||250"}},
        {"Copy PROGRESS:5/10:50:extra:x", ProgressUpdate{50, "Copying files: 5/10|||5|||10"}},
        {"PROGRESS:1/2/3:7", ProgressUpdate{7, "Copying files: 1/2/3|||1|||2"}},
        {"INDEXING:9/9:100 PROGRESS:1/2:50", ProgressUpdate{50, "Copying files: 1/2|||1|||2"}},
        {"PROGRESS: 4/ 8: 50", ProgressUpdate{50, "Copying files:  4/ 8|||4|||8"}},
        // Malformed: the live log gets the text, the bar nothing.
        {"PROGRESS:12/340", std::nullopt},
        {"PROGRESS:12:3", std::nullopt},
        {"PROGRESS:a/340:3", std::nullopt},
        {"PROGRESS:1/2:x", std::nullopt},
        {"PROGRESS:99999999999/2:1", std::nullopt},
        {"PROGRESS:1/2 INDEXING:3/4:5", std::nullopt},
        {"Scanning source directory...", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(parse_progress_line(c.message), c.expected);
    }
}

TEST(ProgressBridgeTest, ForwardsEveryEngineMessageAsTextOnlyWhileAttached) {
    std::vector<std::string> lines;
    std::vector<std::pair<int, std::string>> percents;
    auto bridge = std::make_shared<SignalHandler>(
        [&](const QString& line) { lines.push_back(line.toStdString()); },
        [&](int percent, const QString& status) {
            percents.emplace_back(percent, status.toStdString());
        });
    const auto engine_logger = logging::get(logging::kEngineLogger);
    engine_logger->info("before");
    logging::attach_sink(logging::kEngineLogger, bridge);
    engine_logger->info("PROGRESS:{}/{}:{}", 12, 340, 3);
    engine_logger->warn("Skipped (stalled): {}", "x.bin");
    engine_logger->debug("below the minimum level");
    logging::get(logging::kGuiLogger)->info("another logger");
    logging::detach_sink(logging::kEngineLogger, bridge);
    engine_logger->info("after");

    EXPECT_THAT(lines, ElementsAre("PROGRESS:12/340:3", "Skipped (stalled): x.bin"));
    EXPECT_THAT(percents,
                ElementsAre(std::pair(3, std::string("Copying files: 12/340|||12|||340"))));
}

// ---- The worker ----------------------------------------------------------

// Everything a worker emits, in the order the GUI thread receives it.
struct Recorder {
    QStringList lines;
    std::vector<std::tuple<int, int, QString>> folders;
    QStringList files;
    int percents = 0;
    std::vector<std::pair<bool, QString>> finished;

    void listen(BackupWorker& worker, QObject* context) {
        QObject::connect(&worker, &BackupWorker::progress, context,
                         [this](const QString& line) { lines.append(line); });
        QObject::connect(
            &worker, &BackupWorker::overall_progress, context,
            [this](int i, int n, const QString& name) { folders.emplace_back(i, n, name); });
        QObject::connect(&worker, &BackupWorker::file_progress, context,
                         [this](const QString& path, int) { files.append(path); });
        QObject::connect(&worker, &BackupWorker::progress_percent, context,
                         [this](int, const QString&) { ++percents; });
        QObject::connect(
            &worker, &BackupWorker::finished, context,
            [this](bool ok, const QString& message) { finished.emplace_back(ok, message); });
    }
};

bool run_to_end(BackupWorker& worker, const Recorder& recorder) {
    return test::process_events_until(
        [&] { return worker.isFinished() && !recorder.finished.empty(); });
}

// The cancel reaches the folder's run under way: it stops although its copy
// never comes back, and the third folder never starts.
TEST(BackupWorkerTest, ACancelDuringTheSecondOfThreeFoldersStopsItsRunAndStartsNoThird) {
    const test::BackupWorld world = test::make_backup_world(3);
    // folder2 gets a file whose copy waits at the gate.
    test::add_held_file(world.folders[1]);
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    const auto gate = std::make_shared<test::CopyGate>();

    QObject context;
    Recorder recorder;
    BackupWorker worker(path_to_qstring(world.backup), path_to_qstring(world.catalogue()), true);
    BackupRunOptions options = test::gated_run_options(gate, test::kHeldFileSize);
    options.copy_stall_timeout_seconds = 600;
    worker.set_run_options(options);
    recorder.listen(worker, &context);
    worker.start();
    ASSERT_TRUE(test::eventually([&] { return gate->has_waiter(); }));
    worker.cancel();
    const bool ended_with_the_copy_held = run_to_end(worker, recorder);
    gate->open();
    ASSERT_TRUE(ended_with_the_copy_held);

    EXPECT_THAT(recorder.finished,
                ElementsAre(std::pair(false, QString("Backup cancelled by user."))));
    EXPECT_THAT(recorder.folders, ElementsAre(std::tuple(1, 3, QString("folder1")),
                                              std::tuple(2, 3, QString("folder2"))));
    // The request's own line is delivered at once, ahead of the worker's
    // queued ones.
    EXPECT_EQ(recorder.lines.front(), "Backup cancellation requested...");
    ASSERT_GE(recorder.lines.size(), 4);
    EXPECT_EQ(recorder.lines.mid(1, 3),
              QStringList({"Initializing backup engine...", "Backing up 3 selected folders...",
                           "Selected folders: " + world.folders.join(", ")}));
    EXPECT_THAT(recorder.lines, Contains("\n[2/3] Backing up: " + world.folders[1]));
    EXPECT_FALSE(recorder.lines.join('\n').contains("[3/3]"));
    // Said once by the run that was stopped; the end of the whole backup
    // comes with `finished` alone.
    EXPECT_EQ(recorder.lines.count("Backup cancelled by user."), 1);
    // The engine's own messages reach the log, progress lines included.
    EXPECT_TRUE(recorder.lines.join('\n').contains("PROGRESS:"));
    EXPECT_GT(recorder.percents, 0);
    EXPECT_THAT(recorder.files, Contains("a2.txt"));

    BackupDatabase db(world.catalogue());
    const auto sessions = db.get_backup_sessions();
    ASSERT_EQ(sessions.size(), 2u) << "folder3 never started";
    EXPECT_THAT(sessions[0].source_directory, HasSubstr("folder2"));
    EXPECT_EQ(sessions[0].status, "failed");
    EXPECT_EQ(sessions[0].error_message, std::optional<std::string>("Backup cancelled by user."));
    EXPECT_EQ(sessions[1].status, "completed");
    // Its files copied before the held one are kept.
    EXPECT_TRUE(db.get_file_by_path("a2.txt").has_value());
    EXPECT_FALSE(db.get_file_by_path("held.bin").has_value());
}

// The log file keeps what the live log showed of the worker's own lines,
// the cancel among them, each once and on one line.
TEST(BackupWorkerTest, TheWorkersOwnLinesReachTheLogFileOnce) {
    const test::BackupWorld world = test::make_backup_world(2);
    test::add_held_file(world.folders[0]);
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    const auto gate = std::make_shared<test::CopyGate>();
    const std::filesystem::path log_file = test::make_scratch_dir("log") / "gui.log";
    logging::log_to_file(log_file);

    QObject context;
    Recorder recorder;
    BackupWorker worker(path_to_qstring(world.backup), path_to_qstring(world.catalogue()), true);
    worker.set_run_options(test::gated_run_options(gate, test::kHeldFileSize));
    recorder.listen(worker, &context);
    worker.start();
    ASSERT_TRUE(test::eventually([&] { return gate->has_waiter(); }));
    worker.cancel();
    gate->open();
    ASSERT_TRUE(run_to_end(worker, recorder));
    logging::reset_process_sinks();

    // "{time} - KestrovaGUI - {LEVEL} - {message}" lines, without the time.
    QStringList worker_lines;
    for (const QString& line : QString::fromStdString(test::read_file(log_file)).split('\n')) {
        const qsizetype at = line.indexOf(" - KestrovaGUI - ");
        if (at >= 0) {
            worker_lines.append(line.mid(at + 3));
        }
    }
    EXPECT_EQ(worker_lines,
              QStringList({"KestrovaGUI - INFO - Initializing backup engine...",
                           "KestrovaGUI - INFO - Backing up 2 selected folders...",
                           "KestrovaGUI - INFO - Selected folders: " + world.folders.join(", "),
                           "KestrovaGUI - INFO - [1/2] Backing up: " + world.folders[0],
                           "KestrovaGUI - INFO - Backup cancellation requested...",
                           "KestrovaGUI - WARNING - Backup cancelled by user."}));
}

TEST(BackupWorkerTest, EveryRunEndsWithExactlyOneFinished) {
    const test::BackupWorld world = test::make_backup_world(1);
    const QString backup = path_to_qstring(world.backup);
    const QString missing = path_to_qstring(world.root / "no-such-folder");
    struct Case {
        const char* name;
        QString source;
        QString backup;
        QStringList folders;
        bool hold_root_lock;
        std::pair<bool, QString> expected;
        QString expected_line;
    };
    const Case cases[] = {
        {"no folder selected: nothing, not the source directory, is backed up",
         world.folders[0],
         backup,
         {},
         false,
         {false,
          "No folders to back up are selected, so nothing was backed up.\n\n"
          "Choose the folders with \"Change Folders...\" on the Settings tab."},
         "Initializing backup engine..."},
        {"all folders",
         "/",
         backup,
         world.folders,
         false,
         {true, "All folders backed up successfully!"},
         "\n[1/1] Backing up: " + world.folders[0]},
        {"one folder fails, the next still runs",
         "/",
         backup,
         {missing, world.folders[0]},
         false,
         {false, "Backup completed with some errors. Check the log."},
         "⚠️ Warning: Backup of " + missing + " completed with errors"},
        {"another run holds the backup root",
         "/",
         backup,
         world.folders,
         true,
         {false, "Backup completed with some errors. Check the log."},
         "⚠️ Warning: Backup of " + world.folders[0] + " completed with errors"},
        {"catalogue cannot be opened",
         "/",
         missing,
         world.folders,
         false,
         {false, "Backup failed: "},
         "Initializing backup engine..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::configure_settings(c.source, c.backup, c.folders);
        BackupRootLock other_run;
        if (c.hold_root_lock) {
            ASSERT_EQ(other_run.try_acquire(world.backup), BackupRootLock::Outcome::acquired);
        }
        QObject context;
        Recorder recorder;
        BackupWorker worker(c.backup, path_to_qstring(qstring_to_path(c.backup) / "kestrova.db"),
                            true);
        recorder.listen(worker, &context);
        worker.start();
        ASSERT_TRUE(run_to_end(worker, recorder));
        ASSERT_EQ(recorder.finished.size(), 1u);
        EXPECT_EQ(recorder.finished[0].first, c.expected.first);
        EXPECT_TRUE(recorder.finished[0].second.startsWith(c.expected.second))
            << recorder.finished[0].second.toStdString();
        EXPECT_THAT(recorder.lines, Contains(c.expected_line));
        EXPECT_THAT(recorder.lines, Not(Contains("Backup cancelled by user.")));
    }
}

// The stored selection alone decides what is backed up: a folder whose
// name holds a comma, never the pieces an older settings file split it
// into (the relative piece is refused, not looked up in the working
// folder), and never what lies in an excluded folder.
TEST(BackupWorkerTest, TheRunBacksUpTheStoredSelectionAndNothingElse) {
    const test::BackupWorld world = test::make_backup_world(0);
    const std::filesystem::path smith_john = world.root / "Smith, John";
    test::write_file(smith_john / "letter.txt", "dear");
    test::write_file(smith_john / "private" / "diary.txt", "secret");
    // What the relative piece "John" would name if it were looked up.
    const std::filesystem::path working = world.root / "working";
    test::write_file(working / "John" / "stray.txt", "not chosen");
    const QString previous_working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(path_to_qstring(working)));

    const QString folder = path_to_qstring(smith_john);
    const QString private_folder = path_to_qstring(smith_john / "private");
    struct Case {
        const char* name;
        QStringList folders;  // stored one entry each; none: the older text below
        QString older_text;
        QStringList excluded;
        std::vector<std::string> backed_up;
        QStringList refused;
    };
    const Case cases[] = {
        {"one entry per folder", {folder}, {}, {}, {"letter.txt", "private/diary.txt"}, {}},
        {"an excluded folder is left out", {folder}, {}, {private_folder}, {"letter.txt"}, {}},
        {"an older settings file split the name", {}, folder, {}, {}, {"John"}},
        {"relative entries alone",
         {"John", "./John"},
         {},
         {"private"},
         {},
         {"John", "./John", "private"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(world.backup);
        std::filesystem::create_directories(world.backup);
        test::configure_settings("/", path_to_qstring(world.backup));
        {
            AppSettings settings;
            if (!c.folders.isEmpty()) {
                settings.set_included_folders(c.folders);
            } else {
                settings.set_value(settings_keys::included_folders, c.older_text);
            }
            settings.set_excluded_folders(c.excluded);
            settings.sync();
        }
        QObject context;
        Recorder recorder;
        BackupWorker worker(path_to_qstring(world.backup), path_to_qstring(world.catalogue()),
                            true);
        recorder.listen(worker, &context);
        worker.start();
        ASSERT_TRUE(run_to_end(worker, recorder));

        for (const QString& entry : c.refused) {
            EXPECT_THAT(recorder.lines,
                        Contains("Skipping folder entry \"" + entry +
                                 "\": it is not a full path. Choose the folder again with "
                                 "\"Change Folders...\" on the Settings tab."));
        }
        EXPECT_FALSE(recorder.lines.join('\n').contains("stray"))
            << recorder.lines.join('\n').toStdString();
        std::vector<std::string> paths;
        if (std::filesystem::exists(world.catalogue())) {
            BackupDatabase db(world.catalogue());
            for (const auto& session : db.get_backup_sessions()) {
                EXPECT_THAT(session.source_directory, Not(HasSubstr("working")));
            }
            for (const auto& file : db.get_all_files(true)) {
                paths.push_back(file.relative_path);
            }
        }
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, c.backed_up);
    }
    QDir::setCurrent(previous_working);
}

// Leaving a folder out later does not make its files look deleted: they
// keep their last backup.
TEST(BackupWorkerTest, FilesOfAFolderExcludedLaterKeepTheirBackup) {
    const test::BackupWorld world = test::make_backup_world(1);
    const QString sub = path_to_qstring(qstring_to_path(world.folders[0]) / "sub1");
    test::configure_settings("/", path_to_qstring(world.backup), world.folders);
    for (const QStringList& excluded : {QStringList{}, QStringList{sub}}) {
        {
            AppSettings settings;
            settings.set_excluded_folders(excluded);
            settings.sync();
        }
        QObject context;
        Recorder recorder;
        BackupWorker worker(path_to_qstring(world.backup), path_to_qstring(world.catalogue()),
                            true);
        recorder.listen(worker, &context);
        worker.start();
        ASSERT_TRUE(run_to_end(worker, recorder));
        ASSERT_EQ(recorder.finished.size(), 1u);
        EXPECT_TRUE(recorder.finished[0].first) << recorder.finished[0].second.toStdString();
    }
    BackupDatabase db(world.catalogue());
    const auto file = db.get_file_by_path("sub1/b.txt");
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->is_deleted);
}

}  // namespace
}  // namespace kestrova
