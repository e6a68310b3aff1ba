#include "engine/run/folder_restore.h"

#include <spdlog/details/os.h>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>

#include "engine/catalogue/database.h"
#include "engine/logging.h"
#include "engine/run/backup_engine.h"
#include "engine/run/local_moment.h"
#include "platform/file_system.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;

// The byte prefix of the relative paths below `relative_folder`; none when
// it leads outside the source folder.
std::optional<std::string> prefix_of(const std::string& relative_folder) {
    fs::path folder = platform::path_from_utf8(relative_folder).lexically_normal();
    if (folder.has_root_name() || folder.has_root_directory()) {
        return std::nullopt;
    }
    for (const fs::path& part : folder) {
        if (part == "..") {
            return std::nullopt;
        }
    }
    // "a/b/" and "a/b" are one folder.
    if (!folder.has_filename() && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    const std::string text = platform::path_to_utf8(folder);
    if (text.empty() || text == ".") {
        return std::string();
    }
    return text + static_cast<char>(fs::path::preferred_separator);
}

// Later in the recording order: by session start, then by session.
template <typename Recorded>
std::pair<const std::string&, std::int64_t> order_of(const Recorded& recorded) {
    return {recorded.recorded_at, recorded.session_id};
}

// The last error the engine's logger wrote on this thread while it is
// attached: why one file was not restored.
class LastErrorOfThread final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::string take() {
        std::lock_guard lock(mutex_);
        return std::exchange(text_, {});
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        if (message.level >= spdlog::level::err && message.thread_id == thread_) {
            text_.assign(message.payload.data(), message.payload.size());
        }
    }
    void flush_() override {}

private:
    std::size_t thread_ = spdlog::details::os::thread_id();
    std::string text_;
};

class AttachedSink {
public:
    explicit AttachedSink(std::shared_ptr<spdlog::sinks::sink> sink) : sink_(std::move(sink)) {
        logging::attach_sink(logging::kEngineLogger, sink_);
    }
    ~AttachedSink() { logging::detach_sink(logging::kEngineLogger, sink_); }
    AttachedSink(const AttachedSink&) = delete;
    AttachedSink& operator=(const AttachedSink&) = delete;

private:
    std::shared_ptr<spdlog::sinks::sink> sink_;
};

}  // namespace

std::vector<ChosenVersion> versions_as_of(BackupDatabase& db, const std::string& source_directory,
                                          const std::string& relative_folder,
                                          std::int64_t at_epoch_seconds) {
    const auto prefix = prefix_of(relative_folder);
    if (!prefix) {
        return {};
    }
    const std::string at = utc_text(at_epoch_seconds);
    std::vector<ChosenVersion> chosen;
    for (const FileHistory& history : db.get_file_histories(source_directory, *prefix)) {
        const RecordedVersion* newest = nullptr;
        for (const RecordedVersion& version : history.versions) {
            if (version.recorded_at <= at) {
                newest = &version;
            }
        }
        if (newest == nullptr) {
            continue;
        }
        const bool deleted_since = std::any_of(history.deletions.begin(), history.deletions.end(),
                                               [&](const RecordedDeletion& deletion) {
                                                   return deletion.recorded_at <= at &&
                                                          order_of(deletion) > order_of(*newest);
                                               });
        if (!deleted_since) {
            chosen.push_back({history.file_id, newest->version_id, history.relative_path,
                              newest->file_size_bytes});
        }
    }
    return chosen;
}

std::vector<std::string> existing_in_target(const std::vector<ChosenVersion>& chosen,
                                            const fs::path& target_dir) {
    std::vector<std::string> existing;
    for (const ChosenVersion& version : chosen) {
        std::error_code error;
        if (fs::exists(fs::symlink_status(
                target_dir / platform::path_from_utf8(version.relative_path), error))) {
            existing.push_back(version.relative_path);
        }
    }
    return existing;
}

std::string summary_text(const FolderRestoreReport& report) {
    std::string text = "Restored " + std::to_string(report.restored.size()) + " of " +
                       std::to_string(report.chosen) + " files (" +
                       format_bytes(static_cast<double>(report.bytes_restored)) + ")";
    if (!report.skipped.empty()) {
        text += "; " + std::to_string(report.skipped.size()) + " skipped (already there)";
    }
    if (!report.failed.empty()) {
        text += "; " + std::to_string(report.failed.size()) + " failed";
    }
    if (report.cancelled) {
        text += "; cancelled";
    }
    return text;
}

FolderRestoreReport restore_versions(BackupEngine& engine, const std::vector<ChosenVersion>& chosen,
                                     const fs::path& target_dir,
                                     const FolderRestoreOptions& options) {
    FolderRestoreReport report;
    report.chosen = chosen.size();
    TaskProgress progress;
    progress.files_total = chosen.size();
    for (const ChosenVersion& version : chosen) {
        progress.bytes_total += static_cast<std::uint64_t>(version.file_size_bytes);
    }
    ProgressThrottle throttle;
    const auto last_error = std::make_shared<LastErrorOfThread>();
    const AttachedSink attached(last_error);
    for (const ChosenVersion& version : chosen) {
        if (options.progress && throttle.due()) {
            options.progress(progress);
        }
        if (options.cancel.requested()) {
            report.cancelled = true;
            break;
        }
        ++progress.files_done;
        progress.bytes_done += static_cast<std::uint64_t>(version.file_size_bytes);
        if (!options.overwrite && !existing_in_target({version}, target_dir).empty()) {
            report.skipped.push_back(version.relative_path);
            continue;
        }
        last_error->take();
        bool restored = false;
        std::string reason;
        try {
            restored = engine.restore_file_by_id(version.file_id, version.version_id, target_dir,
                                                 version.relative_path);
        } catch (const std::exception& error) {
            // A folder that cannot be made, a catalogue error: this file only.
            reason = error.what();
        }
        if (restored) {
            report.restored.push_back(version.relative_path);
            report.bytes_restored += static_cast<std::uint64_t>(version.file_size_bytes);
            continue;
        }
        if (reason.empty()) {
            reason = last_error->take();
        }
        if (reason.empty()) {
            reason = "not restored";
        }
        report.failed.push_back({version.relative_path, reason});
    }
    if (options.progress) {
        options.progress(progress);
    }
    engine.logger()->info("Folder restore to {}: {}", platform::path_to_utf8(target_dir),
                          summary_text(report));
    return report;
}

}  // namespace kestrova
