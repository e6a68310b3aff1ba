// The look-ups of the Recovery tab: a file by the end of its path (the file
// manager's request) and the source folder of a version (restore in place).

#include <string_view>

#include "engine/catalogue/database.h"
#include "engine/catalogue/sqlite_connection.h"

namespace kestrova {

namespace {

// LIKE's escape character. Not a path separator of either system, so a
// separator never needs escaping.
constexpr char kLikeEscape = '!';

// `text` with LIKE's wildcards and the escape character itself escaped.
std::string escaped_for_like(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '%' || c == '_' || c == kLikeEscape) {
            escaped.push_back(kLikeEscape);
        }
        escaped.push_back(c);
    }
    return escaped;
}

}  // namespace

std::vector<FileMatch> BackupDatabase::find_files_by_path_suffix(const std::string& suffix) {
    auto query = connection().prepare(
        "SELECT id, relative_path FROM files "
        "WHERE LOWER(relative_path) LIKE LOWER(?1) ESCAPE '!' "
        "OR LOWER(relative_path) = LOWER(?2) ORDER BY id");
    query.bind(1, "%" + escaped_for_like(suffix));
    query.bind(2, suffix);
    std::vector<FileMatch> matches;
    while (query.step()) {
        matches.push_back({query.int64("id"), query.text("relative_path")});
    }
    return matches;
}

std::optional<std::string> BackupDatabase::get_version_source_directory(std::int64_t version_id) {
    auto query = connection().prepare(
        "SELECT bs.source_directory FROM file_versions fv "
        "JOIN backup_sessions bs ON bs.id = fv.session_id WHERE fv.id = ?1");
    query.bind(1, version_id);
    if (!query.step()) {
        return std::nullopt;
    }
    return query.optional_text_at(0);
}

std::vector<SessionFolder> BackupDatabase::get_session_folders() {
    auto query = connection().prepare(
        "SELECT DISTINCT backup_date, backup_folder FROM backup_sessions "
        "ORDER BY backup_folder, backup_date");
    std::vector<SessionFolder> folders;
    while (query.step()) {
        folders.push_back({query.text("backup_date"), query.text("backup_folder")});
    }
    return folders;
}

}  // namespace kestrova
