#pragma once

// FolderSizeWorker: sums the sizes of the files below one folder on a
// thread of its own, leaving out the excluded folders and the files that
// the user's file-type patterns or size limit exclude. The page that starts it owns it and
// waits for its thread before letting it go.

#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// The estimate's file test: a pattern "*.ext" excludes a file whose last
// extension (from its last point, when that point is neither the name's
// first nor its last character) is ".ext"; any other pattern a file of
// exactly that name; letter case is ignored; no other wildcards. Then the
// size limit: a file larger than `limit_mb` MB is excluded, one of exactly
// the limit is kept; an unknown size does not exclude.
class FileSizeRule {
public:
    FileSizeRule(const QStringList& patterns, std::optional<int> limit_mb);

    bool excludes(std::string_view file_name, std::optional<std::int64_t> size) const;

private:
    std::vector<std::string> patterns_;
    std::optional<int> limit_mb_;
};

class FolderSizeWorker : public QThread {
    Q_OBJECT

public:
    // `excluded_folders`: paths as the walk meets them (the root joined
    // with the names below it).
    FolderSizeWorker(std::filesystem::path root, const QStringList& patterns,
                     std::optional<int> limit_mb,
                     std::vector<std::filesystem::path> excluded_folders = {},
                     QObject* parent = nullptr);
    ~FolderSizeWorker() override;

    // Asks the walk to end before its next folder or file; thread-safe.
    void stop() { stop_requested_.store(true); }

    // The exclusion test for one file, reading its size from the file system.
    bool should_exclude_file(const std::filesystem::path& file) const;

    const std::filesystem::path& root() const { return root_; }

Q_SIGNALS:
    // A folder whose own files (after exclusions) add up to more than 0.
    void progress(const QString& folder, quint64 bytes);
    // Once, when the walk ends, also after a stop.
    void finished(quint64 total_bytes);

protected:
    void run() override;

private:
    std::uint64_t walk();

    const std::filesystem::path root_;
    const FileSizeRule rule_;
    const std::set<std::filesystem::path> excluded_folders_;
    std::atomic<bool> stop_requested_{false};
};

}  // namespace kestrova
