// A backup run, or a prune, in a process of its own, for the crash trials:
// the test starts it, lets it stop at a chosen point and kills it there
// with SIGKILL.
//
//   kestrova_crash_child SOURCE BACKUP_ROOT DATE
//   kestrova_crash_child prune BACKUP_ROOT DAYS NOW   (NOW: seconds since the epoch)
//
// KESTROVA_CRASH_PAUSE_AT=TEXT   stop when an engine message begins with TEXT
// KESTROVA_CRASH_PAUSE_COMMIT=N  stop inside the N-th catalogue commit after
//                                "Updating file index..." or the start of the
//                                prune (before it lands)
// KESTROVA_CRASH_HOLD_FROM=NAME  the copies of files whose names sort at or
// KESTROVA_CRASH_PAUSE_RECORDED=N after NAME wait until the run has recorded
//                                N versions, then stop
// KESTROVA_CRASH_FLUSH_EVERY_MS=N  the run's flushes while copying, and
// KESTROVA_CRASH_COMMIT_EVERY_MS=N its commits after the copies, every N ms
// On stopping, the child writes "PAUSED\n" to standard output and waits to
// be killed. Its log goes to standard error.

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "engine/catalogue/database.h"
#include "engine/copy/stall_guarded_copy.h"
#include "engine/logging.h"
#include "engine/run/backup_engine.h"
#include "engine/run/prune.h"
#include "platform/file_system.h"

namespace {

std::atomic<bool> g_indexing{false};
std::atomic<int> g_commits{0};
int g_pause_commit = 0;

[[noreturn]] void pause_forever() {
    constexpr char kMarker[] = "PAUSED\n";
    [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, kMarker, sizeof kMarker - 1);
    while (true) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

class PauseSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit PauseSink(std::string prefix) : prefix_(std::move(prefix)) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        const std::string_view text(msg.payload.data(), msg.payload.size());
        if (text == "Updating file index..." || text.starts_with("=== Starting prune")) {
            g_indexing = true;
        }
        if (!prefix_.empty() && text.starts_with(prefix_)) {
            pause_forever();
        }
    }
    void flush_() override {}

private:
    std::string prefix_;
};

int on_commit(void*) {
    if (g_indexing && ++g_commits == g_pause_commit) {
        pause_forever();
    }
    return 0;
}

int watch_commits(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_commit_hook(db, &on_commit, nullptr);
    return SQLITE_OK;
}

// The versions the newest session of the catalogue holds; -1 while it cannot
// be read (a commit under way holds it).
std::int64_t versions_of_newest_session(const std::filesystem::path& catalogue) {
    sqlite3* db = nullptr;
    std::int64_t count = -1;
    if (sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT COUNT(*) FROM file_versions WHERE session_id = "
                               "(SELECT MAX(id) FROM backup_sessions)",
                               -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int64(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

// The copy primitive of KESTROVA_CRASH_HOLD_FROM: the files named before
// `hold_from` are copied, the copy of any other waits for `recorded`
// versions and stops the child.
kestrova::CopyPrimitive pausing_once_recorded(std::string hold_from, std::int64_t recorded,
                                              std::filesystem::path catalogue) {
    return [hold_from = std::move(hold_from), recorded, catalogue = std::move(catalogue)](
               const kestrova::CopyStreams& streams, std::string* digest) {
        std::error_code error;
        const std::filesystem::path source = std::filesystem::read_symlink(
            "/proc/self/fd/" + std::to_string(streams.source.native()), error);
        if (error || source.filename().string() < hold_from) {
            return kestrova::copy_bytes(streams, digest);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (versions_of_newest_session(catalogue) < recorded &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pause_forever();
    };
}

std::optional<std::chrono::milliseconds> milliseconds_from(const char* variable) {
    const char* text = std::getenv(variable);
    if (text == nullptr) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(std::atoll(text));
}

// The run's options from the environment (see the top).
kestrova::BackupRunOptions run_options_from_environment(const std::filesystem::path& catalogue) {
    kestrova::BackupRunOptions options;
    if (const auto every = milliseconds_from("KESTROVA_CRASH_FLUSH_EVERY_MS")) {
        options.flush_while_copying_every = *every;
    }
    if (const auto every = milliseconds_from("KESTROVA_CRASH_COMMIT_EVERY_MS")) {
        options.record_commit_every = *every;
    }
    const char* hold_from = std::getenv("KESTROVA_CRASH_HOLD_FROM");
    if (const char* recorded = std::getenv("KESTROVA_CRASH_PAUSE_RECORDED");
        hold_from != nullptr && recorded != nullptr) {
        options.copy_primitive = pausing_once_recorded(hold_from, std::atoll(recorded), catalogue);
    }
    return options;
}

// A prune that logs each version and copy, so that it can stop between them.
int prune(const std::filesystem::path& root, const char* days, const char* now) {
    kestrova::BackupDatabase db(root / kestrova::kCatalogueFileName);
    kestrova::PruneOptions options;
    options.older_than_days = std::atoll(days);
    options.now = std::chrono::system_clock::time_point(std::chrono::seconds(std::atoll(now)));
    const auto logger = kestrova::logging::get(kestrova::logging::kEngineLogger);
    logger->set_level(spdlog::level::debug);
    const auto result = kestrova::prune_backup_root(db, kestrova::platform::resolved_absolute(root),
                                                    options, *logger);
    db.close();
    return result.outcome == kestrova::PruneOutcome::completed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool pruning = argc == 5 && std::string_view(argv[1]) == "prune";
    if (argc != 4 && !pruning) {
        std::cerr << "usage: kestrova_crash_child SOURCE BACKUP_ROOT DATE\n"
                     "       kestrova_crash_child prune BACKUP_ROOT DAYS NOW\n";
        return 2;
    }
    namespace logging = kestrova::logging;
    logging::log_to_stderr(true);

    const char* pause_at = std::getenv("KESTROVA_CRASH_PAUSE_AT");
    logging::attach_sink(logging::kEngineLogger,
                         std::make_shared<PauseSink>(pause_at != nullptr ? pause_at : ""));
    if (const char* commit = std::getenv("KESTROVA_CRASH_PAUSE_COMMIT")) {
        g_pause_commit = std::atoi(commit);
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&watch_commits));
    }

    try {
        const std::filesystem::path root = argv[2];
        if (pruning) {
            return prune(root, argv[3], argv[4]);
        }
        kestrova::BackupEngine engine(root / kestrova::kCatalogueFileName, argv[1], root);
        engine.set_run_options(run_options_from_environment(root / kestrova::kCatalogueFileName));
        const bool ok = engine.run_backup(std::string(argv[3]));
        engine.close();
        return ok ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "run failed: " << error.what() << "\n";
        return 1;
    }
}
