#include "engine/run/shared_copy_folder.h"

#include <algorithm>
#include <system_error>

#include "engine/run/backup_engine.h"
#include "engine/run/session_marker.h"
#include "platform/path_text.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {

// Whether `inner` lies strictly below `outer`, part by part.
bool lies_strictly_below(const fs::path& inner, const fs::path& outer) {
    const auto [outer_at, inner_at] =
        std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return outer_at == outer.end() && inner_at != inner.end();
}

fs::path copy_folder_of(const std::string& source_directory) {
    return BackupEngine::sanitised_source_path(platform::path_from_utf8(source_directory));
}

}  // namespace

std::vector<fs::path> nested_copy_folders(const std::vector<std::string>& day_sources,
                                          const fs::path& source_path) {
    std::vector<fs::path> nested;
    for (const std::string& source : day_sources) {
        const fs::path folder = copy_folder_of(source);
        if (lies_strictly_below(folder, source_path)) {
            nested.push_back(folder.lexically_relative(source_path));
        }
    }
    return nested;
}

bool has_enclosing_copy_folder(const std::vector<std::string>& day_sources,
                               const fs::path& source_path) {
    return std::any_of(day_sources.begin(), day_sources.end(), [&](const std::string& source) {
        return lies_strictly_below(source_path, copy_folder_of(source));
    });
}

bool holds_what_others_wrote(const fs::path& copy_folder, const std::string& source_directory) {
    bool holds_anything = false;
    std::error_code error;
    for (fs::directory_iterator entry(copy_folder, error), end; !error && entry != end;
         entry.increment(error)) {
        holds_anything = true;
        std::error_code type_error;
        if (platform::path_to_utf8(entry->path().filename()).starts_with(kSessionMarkerPrefix) &&
            entry->is_regular_file(type_error)) {
            // A session of this folder came first: what lies here is its own.
            const auto marker = read_session_marker(entry->path());
            if (marker && marker->source_directory == source_directory) {
                return false;
            }
        }
    }
    return holds_anything;
}

}  // namespace kestrova
