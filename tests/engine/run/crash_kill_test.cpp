// Crash trials: a real backup in a child process is killed with SIGKILL
// while it scans, copies, digests and records, and a prune while it
// removes. After each kill the catalogue must be intact, and a final run
// (or prune) must settle what the killed one left and leave every file of
// the source restorable byte for byte, with its modification time.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/copy/stall_guarded_copy.h"
#include "engine/run/prune.h"
#include "platform/path_text.h"
#include "tests/engine/run/run_test_fixture.h"

extern char** environ;

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::MatchesRegex;

constexpr int kFiles = 2500;
constexpr const char* kDate = "2024-03-01";

// Starts the child with extra environment entries; its standard output is
// the returned pipe, its log goes to `log_file`.
pid_t start_child(const std::vector<std::string>& arguments,
                  const std::vector<std::string>& extra_environment, const fs::path& log_file,
                  int& output) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log_file.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);

    std::vector<std::string> environment_text(extra_environment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        environment_text.emplace_back(*entry);
    }
    std::vector<char*> environment;
    for (auto& text : environment_text) {
        environment.push_back(text.data());
    }
    environment.push_back(nullptr);
    std::vector<std::string> argument_text(arguments);
    std::vector<char*> argv;
    for (auto& text : argument_text) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int started =
        ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    if (started != 0) {
        ::close(pipe_ends[0]);
        return -1;
    }
    output = pipe_ends[0];
    return pid;
}

// Reads the child's output until it reports that it stopped; false when
// it ended (or went quiet for a long time) without stopping.
bool wait_until_paused(int output) {
    std::string seen;
    while (seen.find("PAUSED") == std::string::npos) {
        pollfd watch{output, POLLIN, 0};
        if (::poll(&watch, 1, 120'000) <= 0) {
            return false;
        }
        char buffer[64];
        const ssize_t got = ::read(output, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

std::string integrity_of(const fs::path& catalogue) {
    sqlite3* db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return answer;
}

class CrashKillTest : public RunTest {
protected:
    // A few thousand files in nested folders, with sizes from empty to
    // 64 KiB and modification times with microseconds.
    void make_source_tree() {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> size(0, 65'536);
        for (int i = 0; i < kFiles; ++i) {
            const fs::path file = source_ / ("d" + std::to_string(i % 7)) /
                                  ("e" + std::to_string(i % 13)) / ("f" + std::to_string(i));
            std::string content(static_cast<std::size_t>(size(random) * (i % 5 == 0)), '\0');
            for (auto& byte : content) {
                byte = static_cast<char>(random());
            }
            content += std::to_string(i);
            write_file(file, content);
            const timeval times[2] = {{1709280000 + i, i % 1000 * 1000 + 1},
                                      {1709280000 + i, i % 1000 * 1000 + 1}};
            ASSERT_EQ(::utimes(file.c_str(), times), 0);
        }
    }

    // One child stopped at `stop` (an environment entry) and killed: a run
    // of kDate, or the child started with `arguments`.
    void kill_child_at(const std::string& stop, std::vector<std::string> arguments = {}) {
        SCOPED_TRACE(stop);
        if (arguments.empty()) {
            arguments = {KESTROVA_CRASH_CHILD, platform::path_to_utf8(source_),
                         platform::path_to_utf8(root_), kDate};
        }
        std::vector<std::string> environment = child_environment_;
        environment.push_back(stop);
        environment.emplace_back("KESTROVA_SHUTDOWN_COMMAND=true");
        int output = -1;
        const pid_t pid =
            start_child(arguments, environment, root_.parent_path() / "child.log", output);
        ASSERT_GT(pid, 0);
        const bool paused = wait_until_paused(output);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(output);
        ASSERT_TRUE(paused) << "the child ended before reaching its stop";
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(integrity_of(catalogue()), "ok");
    }

    // Every file of the source restores byte for byte with its modification
    // time, from its newest version.
    void expect_every_file_restores(std::size_t files) {
        const fs::path target = make_scratch_dir("restored");
        auto engine = make_engine(source_);
        std::size_t checked = 0;
        for (const auto& entry : fs::recursive_directory_iterator(source_)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            const std::string relative =
                platform::path_to_utf8(fs::relative(entry.path(), source_));
            const auto file = engine->db().get_file_by_path(relative);
            ASSERT_TRUE(file) << relative;
            const auto versions = engine->db().get_file_versions(file->id);
            ASSERT_FALSE(versions.empty());
            ASSERT_TRUE(engine->restore_file(relative, versions.front().id, target)) << relative;
            ASSERT_EQ(read_file(target / relative), read_file(entry.path())) << relative;
            struct stat original {};
            struct stat restored {};
            ASSERT_EQ(::stat(entry.path().c_str(), &original), 0);
            ASSERT_EQ(::stat((target / relative).c_str(), &restored), 0);
            ASSERT_EQ(restored.st_mtim.tv_sec, original.st_mtim.tv_sec) << relative;
            ASSERT_EQ(restored.st_mtim.tv_nsec, original.st_mtim.tv_nsec) << relative;
            ++checked;
        }
        engine->close();
        EXPECT_EQ(checked, files);
    }

    // More environment entries for every child.
    std::vector<std::string> child_environment_;

    std::int64_t versions_of_session(std::int64_t session_id) {
        sqlite3* db = nullptr;
        std::int64_t count = -1;
        sqlite3_open_v2(catalogue().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM file_versions WHERE session_id = ?1", -1,
                           &statement, nullptr);
        sqlite3_bind_int64(statement, 1, session_id);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return count;
    }
};

TEST_F(CrashKillTest, KilledRunsLeaveARecoverableBackup) {
    make_source_tree();
    // Nothing is recorded while copying, and each version left after the
    // copies is a commit of its own, so that every stop lands at one place.
    child_environment_ = {"KESTROVA_CRASH_FLUSH_EVERY_MS=3600000",
                          "KESTROVA_CRASH_COMMIT_EVERY_MS=0"};

    kill_child_at("KESTROVA_CRASH_PAUSE_AT=Scanning source directory...");
    kill_child_at("KESTROVA_CRASH_PAUSE_AT=PROGRESS:1200/");
    kill_child_at("KESTROVA_CRASH_PAUSE_AT=INDEXING:1500/");
    // Stopped inside the third recording commit: the two before it land.
    kill_child_at("KESTROVA_CRASH_PAUSE_COMMIT=3");
    std::int64_t last_cut_off = 0;
    {
        BackupDatabase db(catalogue());
        const auto sessions = db.get_backup_sessions();
        ASSERT_EQ(sessions.size(), 4u);
        last_cut_off = sessions.front().id;
        EXPECT_EQ(sessions.front().status, kStatusInProgress);
        for (std::size_t i = 1; i < sessions.size(); ++i) {
            EXPECT_EQ(sessions[i].status, kStatusInterrupted);
        }
    }
    EXPECT_EQ(versions_of_session(last_cut_off), 2);

    // The next run settles the cut-off session and backs up the rest.
    ASSERT_TRUE(run(kDate));
    const auto lines = texts();
    EXPECT_THAT(lines, Contains("Found 1 incomplete backup session(s)"));
    EXPECT_THAT(lines, Contains(MatchesRegex("  Session " + std::to_string(last_cut_off) +
                                             " from .* was interrupted")));
    EXPECT_THAT(lines, Contains("Incomplete sessions marked as 'interrupted' - their files "
                                "remain on disk for recovery"));
    EXPECT_THAT(lines, Contains("New files: " + std::to_string(kFiles - 2)));
    EXPECT_THAT(lines, Contains("Unchanged files: 2"));
    EXPECT_EQ(integrity_of(catalogue()), "ok");
    // No temporary file of a copy cut off by a kill is left behind.
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
        EXPECT_FALSE(is_temporary_copy_name(platform::path_to_utf8(entry.path().filename())))
            << entry.path();
    }

    expect_every_file_restores(static_cast<std::size_t>(kFiles));
}

// A run killed while copying keeps the versions it recorded meanwhile, each
// naming a whole copy, and the next run copies only the rest.
TEST_F(CrashKillTest, ARunKilledWhileCopyingKeepsTheVersionsItRecorded) {
    constexpr int kCopied = 600;
    constexpr int kRecorded = 250;
    // Named so that their order is the copies' order: f000 to f599.
    const auto name_of = [](int i) {
        const std::string number = std::to_string(i);
        return "f" + std::string(3 - number.size(), '0') + number;
    };
    for (int i = 0; i < kCopied; ++i) {
        write_file(source_ / name_of(i),
                   std::string(static_cast<std::size_t>(i % 9) * 700, 'x') + std::to_string(i));
    }
    // The copies from f250 on wait until the first 250 are recorded.
    child_environment_ = {"KESTROVA_CRASH_FLUSH_EVERY_MS=10",
                          "KESTROVA_CRASH_HOLD_FROM=" + name_of(kRecorded)};
    kill_child_at("KESTROVA_CRASH_PAUSE_RECORDED=" + std::to_string(kRecorded));
    {
        BackupDatabase db(catalogue());
        const auto sessions = db.get_backup_sessions();
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(versions_of_session(sessions.front().id), kRecorded);
        std::size_t seen = 0;
        db.visit_version_copies([&](const VersionCopy& copy) {
            ++seen;
            EXPECT_EQ(read_file(platform::path_from_utf8(copy.backup_folder) /
                                platform::path_from_utf8(copy.relative_path)),
                      read_file(source_ / platform::path_from_utf8(copy.relative_path)))
                << copy.relative_path;
        });
        EXPECT_EQ(seen, static_cast<std::size_t>(kRecorded));
        db.close();
    }

    ASSERT_TRUE(run(kDate));
    const auto lines = texts();
    EXPECT_THAT(lines, Contains("Found 1 incomplete backup session(s)"));
    EXPECT_THAT(lines, Contains("New files: " + std::to_string(kCopied - kRecorded)));
    EXPECT_THAT(lines, Contains("Unchanged files: " + std::to_string(kRecorded)));
    const std::string copied = std::to_string(kCopied - kRecorded);
    EXPECT_THAT(lines, Contains("Builtin copy completed: " + copied + "/" + copied + " files"));
    EXPECT_EQ(integrity_of(catalogue()), "ok");
    expect_every_file_restores(static_cast<std::size_t>(kCopied));
    // The history counts what the cut-off session kept.
    BackupDatabase db(catalogue());
    const auto sessions = db.get_backup_sessions();
    ASSERT_EQ(sessions.size(), 2u);
    const auto& cut_off =
        sessions.front().status == "interrupted" ? sessions.front() : sessions.back();
    EXPECT_EQ(cut_off.status, "interrupted");
    EXPECT_EQ(cut_off.files_added, kRecorded);
    EXPECT_GT(cut_off.total_size_bytes, 0);
    db.close();
}

// A second run of the day killed once it has kept the day's earlier copies
// apart, before it wrote a new copy over any of them.
TEST_F(CrashKillTest, ARunKilledAfterKeepingTheDaysCopiesLosesNoVersion) {
    constexpr int kChanged = 40;
    const auto write_all = [this](const std::string& prefix, std::time_t modified) {
        for (int i = 0; i < kChanged; ++i) {
            const fs::path file =
                source_ / ("d" + std::to_string(i % 3)) / ("f" + std::to_string(i));
            write_file(file, prefix + std::to_string(i));
            set_modified(file, modified);
        }
    };
    // Every version of every file restores its own content, newest first.
    const auto expect_versions = [this](const std::vector<std::string>& prefixes) {
        auto engine = make_engine(source_);
        for (int i = 0; i < kChanged; ++i) {
            const std::string relative = "d" + std::to_string(i % 3) + "/f" + std::to_string(i);
            const auto versions = engine->db().get_file_versions_by_path(relative);
            ASSERT_EQ(versions.size(), prefixes.size()) << relative;
            for (std::size_t v = 0; v < versions.size(); ++v) {
                const fs::path target = make_scratch_dir("restored");
                ASSERT_TRUE(engine->restore_file(relative, versions[v].id, target)) << relative;
                EXPECT_EQ(read_file(target / relative), prefixes[v] + std::to_string(i));
            }
        }
        engine->close();
    };

    write_all("earlier ", 1709280000);
    ASSERT_TRUE(run(kDate));
    write_all("later, longer ", 1709280060);
    kill_child_at("KESTROVA_CRASH_PAUSE_AT=Kept ");
    expect_versions({"earlier "});

    ASSERT_TRUE(run(kDate));
    expect_versions({"later, longer ", "earlier "});
}

// A prune of many versions killed at each of its steps: no version ever
// names a missing copy, and the next prune finishes what a killed one began.
TEST_F(CrashKillTest, AKilledPruneNeverLeavesAVersionWithoutItsCopy) {
    constexpr int kReplaced = 300;
    const auto write_all = [this](const std::string& prefix, std::time_t modified) {
        for (int i = 0; i < kReplaced; ++i) {
            const fs::path file = source_ / ("d" + std::to_string(i % 5)) / std::to_string(i);
            write_file(file, prefix + std::to_string(i));
            set_modified(file, modified);
        }
    };
    write_all("first ", 1709280000);
    ASSERT_TRUE(run("2024-03-01"));
    write_all("second, longer ", 1709280060);
    ASSERT_TRUE(run("2024-03-02"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(catalogue().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE backup_sessions SET created_at = backup_date || ' 12:00:00'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // The last day of March 2024, noon UTC: every version is a month old.
    const std::vector<std::string> prune = {KESTROVA_CRASH_CHILD, "prune",
                                            platform::path_to_utf8(root_), "0", "1711886400"};
    // Every version's copy is where it names it (the root never moved).
    const auto expect_every_copy = [this](std::int64_t versions) {
        BackupDatabase catalogue_now(catalogue());
        std::int64_t seen = 0;
        catalogue_now.visit_version_copies([&](const VersionCopy& copy) {
            ++seen;
            EXPECT_TRUE(fs::exists(platform::path_from_utf8(copy.backup_folder) /
                                   platform::path_from_utf8(copy.relative_path)))
                << copy.relative_path;
        });
        catalogue_now.close();
        EXPECT_EQ(seen, versions);
    };

    kill_child_at("KESTROVA_CRASH_PAUSE_AT=Version ", prune);  // choosing
    expect_every_copy(2 * kReplaced);
    kill_child_at("KESTROVA_CRASH_PAUSE_COMMIT=1", prune);  // the journal written
    expect_every_copy(2 * kReplaced);
    kill_child_at("KESTROVA_CRASH_PAUSE_AT=Removed ", prune);  // committed
    expect_every_copy(kReplaced);
    kill_child_at("KESTROVA_CRASH_PAUSE_AT=Deleted the copy", prune);  // deleting
    expect_every_copy(kReplaced);
    kill_child_at("KESTROVA_CRASH_PAUSE_AT=Removed the empty backup folder", prune);
    expect_every_copy(kReplaced);
    EXPECT_TRUE(fs::exists(root_ / "kestrova.prune-journal"));

    {
        BackupDatabase finishing(catalogue());
        PruneOptions options;
        options.older_than_days = 0;
        const PruneResult result =
            prune_backup_root(finishing, platform::resolved_absolute(root_), options,
                              *logging::get(logging::kEngineLogger));
        finishing.close();
        EXPECT_EQ(result.outcome, PruneOutcome::completed);
        EXPECT_TRUE(result.versions.empty());
    }
    EXPECT_FALSE(fs::exists(root_ / "kestrova.prune-journal"));
    EXPECT_FALSE(fs::exists(root_ / "2024-03-01"));
    EXPECT_EQ(integrity_of(catalogue()), "ok");
    auto engine = make_engine(source_);
    for (int i = 0; i < kReplaced; ++i) {
        const std::string relative = "d" + std::to_string(i % 5) + "/" + std::to_string(i);
        const auto versions = engine->db().get_file_versions_by_path(relative);
        ASSERT_EQ(versions.size(), 1u) << relative;
        const fs::path target = make_scratch_dir("restored");
        ASSERT_TRUE(engine->restore_file(relative, versions.front().id, target)) << relative;
        EXPECT_EQ(read_file(target / relative), "second, longer " + std::to_string(i));
    }
    engine->close();
}

}  // namespace
}  // namespace kestrova::test
