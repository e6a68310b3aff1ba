#include "wizard/folder_size_worker.h"

#include "engine/scan/exclusion_rules.h"
#include "platform/file_system.h"
#include "wizard/folder_listing.h"

namespace kestrova {
namespace {

constexpr double kBytesPerMegabyte = 1048576.0;

// "a.tar.gz" gives ".gz"; ".profile", "README" and "name." give an empty view. The result points
// into `name` and must not outlive it.
std::string_view estimate_extension(std::string_view name) {
    const std::size_t point = name.rfind('.');
    if (point == std::string_view::npos || point == 0 || point + 1 == name.size()) {
        return {};
    }
    return name.substr(point);
}

}  // namespace

FileSizeRule::FileSizeRule(const QStringList& patterns, std::optional<int> limit_mb)
    : limit_mb_(limit_mb) {
    patterns_.reserve(static_cast<std::size_t>(patterns.size()));
    for (const QString& pattern : patterns) {
        patterns_.push_back(pattern.toStdString());
    }
}

bool FileSizeRule::excludes(std::string_view file_name, std::optional<std::int64_t> size) const {
    if (extension_or_name_in(patterns_, file_name, estimate_extension(file_name))) {
        return true;
    }
    if (limit_mb_ && size) {
        // With a limit of 10, 10485760 bytes are exactly 10 MB and stay; 10485761 bytes are
        // excluded.
        return static_cast<double>(*size) / kBytesPerMegabyte > static_cast<double>(*limit_mb_);
    }
    return false;
}

FolderSizeWorker::FolderSizeWorker(std::filesystem::path root, const QStringList& patterns,
                                   std::optional<int> limit_mb,
                                   std::vector<std::filesystem::path> excluded_folders,
                                   QObject* parent)
    : QThread(parent),
      root_(std::move(root)),
      rule_(patterns, limit_mb),
      excluded_folders_(excluded_folders.begin(), excluded_folders.end()) {}

// The thread uses this object's members, and a QThread must not be destroyed while it runs, so the
// destructor waits for run to return.
FolderSizeWorker::~FolderSizeWorker() {
    stop();
    wait();
}

bool FolderSizeWorker::should_exclude_file(const std::filesystem::path& file) const {
    std::error_code error;
    const auto status = platform::file_status(file, error);
    return rule_.excludes(platform::path_to_utf8(file.filename()),
                          status ? std::optional<std::int64_t>(status->size) : std::nullopt);
}

void FolderSizeWorker::run() {
    Q_EMIT finished(walk());
}

std::uint64_t FolderSizeWorker::walk() {
    std::uint64_t total = 0;
    std::vector<std::filesystem::path> pending{root_};
    while (!pending.empty()) {
        if (stop_requested_.load()) {
            break;
        }
        const std::filesystem::path folder = std::move(pending.back());
        pending.pop_back();
        // proc, sysfs and their like hold views of the kernel whose sizes
        // mean nothing (and a backup never enters them).
        std::error_code error;
        if (platform::is_pseudo_file_system(folder, error)) {
            continue;
        }
        const auto entries = platform::list_directory_with_status(folder, error);
        if (error) {
            continue;
        }
        std::uint64_t folder_bytes = 0;
        std::vector<std::filesystem::path> subfolders;
        for (const platform::ListedEntry& entry : entries) {
            if (stop_requested_.load()) {
                return total;
            }
            if (entry.type == platform::EntryType::directory) {
                std::filesystem::path subfolder = folder / platform::path_from_utf8(entry.name);
                if (!excluded_folders_.contains(subfolder)) {
                    subfolders.push_back(std::move(subfolder));
                }
                continue;
            }
            // Plain files and links to plain files; a link to a folder is
            // not followed.
            if (!entry.status || entry.status->type != platform::EntryType::regular) {
                continue;
            }
            if (rule_.excludes(entry.name, entry.status->size)) {
                continue;
            }
            folder_bytes += static_cast<std::uint64_t>(entry.status->size);
        }
        total += folder_bytes;
        if (folder_bytes > 0) {
            Q_EMIT progress(folder_path_text(folder), folder_bytes);
        }
        // Top-down in listing order: the first subfolder is walked next.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
            pending.push_back(std::move(*it));
        }
    }
    return total;
}

}  // namespace kestrova
