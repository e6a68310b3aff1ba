#include "engine/run/cancelled_copies.h"

#include <optional>
#include <system_error>

#include "engine/scan/modified_time.h"
#include "platform/file_system.h"
#include "platform/path_text.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

bool has_stamp_of(const platform::FileStatus& copy, const ScanEntry& scanned,
                  ModifiedTimeFormatter& formatter) {
    if (copy.size != scanned.size) {
        return false;
    }
    if (scanned.modified_ns) {
        return exact_modified_ns(copy.modified_seconds, copy.modified_nanoseconds) ==
               scanned.modified_ns;
    }
    return formatter.format(copy.modified_seconds, copy.modified_nanoseconds) == scanned.modified;
}

}  // namespace

std::vector<std::string> keep_whole_tool_copies(const fs::path& copy_folder,
                                                const std::vector<std::string>& paths,
                                                const ScanMap& scan, spdlog::logger& logger) {
    std::vector<std::string> whole;
    ModifiedTimeFormatter formatter;
    for (const std::string& path : paths) {
        const fs::path copy = copy_folder / platform::path_from_utf8(path);
        std::error_code error;
        const std::optional<platform::FileStatus> status = platform::file_status(copy, error);
        if (!status || status->type != platform::EntryType::regular) {
            continue;  // not copied yet
        }
        const ScanEntry* scanned = scan.find(path);
        if (scanned != nullptr && has_stamp_of(*status, *scanned, formatter)) {
            whole.push_back(path);
            continue;
        }
        if (fs::remove(copy, error); error) {
            logger.warn("Cannot remove the unfinished copy {}: {}", platform::path_to_utf8(copy),
                        error.message());
        } else {
            logger.info("Removed the unfinished copy {}", platform::path_to_utf8(copy));
        }
    }
    return whole;
}

}  // namespace kestrova
