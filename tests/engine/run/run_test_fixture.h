#pragma once

// A small world for backup-run and restore tests: a source folder, a backup
// root with its catalogue, and the engine's messages collected as the
// progress bridge would see them.

#include <gtest/gtest.h>
#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/base_sink.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "engine/catalogue/database.h"
#include "engine/copy/content_digest.h"
#include "engine/copy/stall_guarded_copy.h"
#include "engine/logging.h"
#include "engine/run/backup_engine.h"
#include "platform/file_system.h"
#include "platform/path_text.h"
#include "tests/support/test_environment.h"

namespace kestrova::test {

struct LoggedMessage {
    spdlog::level::level_enum level;
    std::string text;
};

// Keeps every record of the engine's logger, message text only.
class MessageCollector final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<LoggedMessage> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(messages_, {});
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        messages_.push_back({msg.level, std::string(msg.payload.data(), msg.payload.size())});
    }
    void flush_() override {}

private:
    std::vector<LoggedMessage> messages_;
};

// Sets a file's modification time to a whole second of local time, so that
// its modification text is predictable.
// The digest the catalogue records for a copy holding `bytes`.
inline std::string md5_of(const std::string& bytes) {
    Md5Digest digest;
    digest.update(bytes.data(), bytes.size());
    return digest.hex_digest();
}

inline struct stat stat_of(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info;
}

inline void set_modified(const std::filesystem::path& file, std::time_t seconds) {
    const timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
}

// The temporary files of unfinished copies anywhere below `folder`.
inline std::vector<std::filesystem::path> temporary_copies_below(
    const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator walk(folder, error), end;
         !error && walk != end; walk.increment(error)) {
        if (is_temporary_copy_name(platform::path_to_utf8(walk->path().filename()))) {
            found.push_back(walk->path());
        }
    }
    return found;
}

class RunTest : public ::testing::Test {
protected:
    void SetUp() override {
        source_ = make_scratch_dir("source");
        root_ = make_scratch_dir("backup-root");
        collector_ = std::make_shared<MessageCollector>();
        logging::attach_sink(logging::kEngineLogger, collector_);
    }

    void TearDown() override { logging::detach_sink(logging::kEngineLogger, collector_); }

    std::filesystem::path catalogue() const { return root_ / kCatalogueFileName; }

    std::unique_ptr<BackupEngine> make_engine(const std::filesystem::path& source) {
        auto engine = std::make_unique<BackupEngine>(catalogue(), source, root_);
        BackupRunOptions options;
        options.copy_stall_timeout_seconds = 5.0;
        options.mirror_tool_limits.poll_interval = std::chrono::milliseconds(20);
        engine->set_run_options(std::move(options));
        return engine;
    }

    static BackupRunOptions run_options() {
        BackupRunOptions options;
        options.copy_stall_timeout_seconds = 5.0;
        return options;
    }

    // One run on a fresh engine, as the backup worker does it.
    bool run(const std::string& date = "2024-03-01", FileProgressCallback progress = {},
             BackupRunOptions options = run_options()) {
        auto engine = std::make_unique<BackupEngine>(
            catalogue(), source_, root_, std::vector<std::filesystem::path>{},
            std::vector<std::string>{}, std::nullopt, std::move(progress));
        engine->set_run_options(std::move(options));
        const bool result = engine->run_backup(date);
        engine->close();
        return result;
    }

    // The message texts of everything logged since the last call.
    std::vector<std::string> texts() {
        std::vector<std::string> result;
        for (auto& message : collector_->take()) {
            result.push_back(std::move(message.text));
        }
        return result;
    }

    // The source copy folder of a run of `date`.
    std::filesystem::path copy_folder(const std::string& date = "2024-03-01") const {
        return platform::resolved_absolute(root_) / date /
               BackupEngine::sanitised_source_path(platform::resolved_absolute(source_));
    }

    // A version of `relative_path` holding `bytes`, recorded as an earlier
    // run of `date` would have: its copy in that run's source copy folder,
    // in a completed session. No `md5`: a version without a digest.
    void record_version(const std::string& relative_path, const std::string& bytes,
                        const std::string& date, std::optional<std::string> md5) {
        // The catalogue first: a dated folder without one is a lost catalogue.
        BackupDatabase db(catalogue());
        const std::filesystem::path folder = copy_folder(date);
        write_file(folder / platform::path_from_utf8(relative_path), bytes);
        const std::int64_t session = db.create_backup_session(
            date, platform::path_to_utf8(platform::resolved_absolute(root_) / date),
            platform::path_to_utf8(platform::resolved_absolute(source_)));
        db.batch_add_files_incremental(
            {{relative_path, platform::path_to_utf8(folder),
              static_cast<std::int64_t>(bytes.size()), "2024-02-01T00:00:00", std::move(md5)}},
            session);
        db.complete_backup_session(session, {});
    }

    std::filesystem::path source_;
    std::filesystem::path root_;
    std::shared_ptr<MessageCollector> collector_;
};

}  // namespace kestrova::test
