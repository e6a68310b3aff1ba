#include "engine/run/scan_findings.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/copy/stall_guarded_copy.h"
#include "engine/run/backup_engine.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;

constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);

// True when `relative_path` is still a file of the source that a rule
// excludes now. A file that cannot be read is not known to be there.
bool still_there_and_excluded(const BackupEngine& engine, const std::string& relative_path,
                              const ScanMap& scan) {
    const fs::path file = engine.source_dir() / platform::path_from_utf8(relative_path);
    std::error_code error;
    const std::optional<platform::FileStatus> status = platform::file_status(file, error);
    if (!status || status->type != platform::EntryType::regular) {
        return false;
    }
    if (scan.lies_in_excluded_folder(relative_path, kSeparator)) {
        return true;
    }
    const fs::path name = file.filename();
    return engine._should_exclude(name) || is_temporary_copy_name(platform::path_to_utf8(name)) ||
           engine._should_exclude_file(file);
}

}  // namespace

std::vector<FailedFileEntry> unreadable_folder_failures(const ScanMap& scan) {
    std::vector<FailedFileEntry> failures;
    failures.reserve(scan.unreadable_folders().size());
    for (const auto& folder : scan.unreadable_folders()) {
        // The source folder itself has an empty relative path and is entered as ".".
        failures.push_back(
            {folder.relative.empty() ? std::string(kSourceFolderEntry) : folder.relative,
             "Cannot read folder: " + folder.reason});
    }
    return failures;
}

std::vector<std::string> drop_excluded_files(const BackupEngine& engine,
                                             std::vector<std::string> missing, const ScanMap& scan,
                                             spdlog::logger& logger) {
    std::vector<std::string> deleted;
    deleted.reserve(missing.size());
    std::size_t excluded = 0;
    for (auto& path : missing) {
        if (still_there_and_excluded(engine, path, scan)) {
            ++excluded;
        } else {
            deleted.push_back(std::move(path));
        }
    }
    if (excluded > 0) {
        logger.info("{} file(s) backed up before are excluded now; they keep their last backup",
                    excluded);
    }
    return deleted;
}

}  // namespace kestrova
