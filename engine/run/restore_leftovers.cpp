#include "engine/run/restore_leftovers.h"

#include <system_error>
#include <vector>

#include "engine/copy/stall_guarded_copy.h"
#include "platform/path_text.h"

namespace kestrova {

std::size_t remove_leftover_temporary_files(const std::filesystem::path& folder,
                                            std::chrono::seconds minimum_age,
                                            spdlog::logger& logger) {
    namespace fs = std::filesystem;
    const auto newest_allowed = fs::file_time_type::clock::now() - minimum_age;
    std::vector<fs::path> leftovers;
    std::error_code error;
    for (fs::directory_iterator entries(folder, error), end; !error && entries != end;
         entries.increment(error)) {
        const fs::path& path = entries->path();
        std::error_code ignored;
        if (!is_temporary_copy_name(platform::path_to_utf8(path.filename())) ||
            !entries->is_regular_file(ignored) || entries->is_symlink(ignored)) {
            continue;
        }
        const auto written = fs::last_write_time(path, ignored);
        if (!ignored && written <= newest_allowed) {
            leftovers.push_back(path);
        }
    }
    std::size_t removed = 0;
    for (const fs::path& path : leftovers) {
        std::error_code ignored;
        if (fs::remove(path, ignored)) {
            ++removed;
            logger.info("Removed the temporary file of an unfinished restore: {}",
                        platform::path_to_utf8(path));
        }
    }
    return removed;
}

}  // namespace kestrova
