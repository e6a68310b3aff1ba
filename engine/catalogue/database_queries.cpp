// The read side of the catalogue used by the views, and its configuration
// entries.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "engine/catalogue/database.h"
#include "engine/catalogue/database_rows.h"
#include "engine/catalogue/database_transaction.h"
#include "engine/catalogue/directory_tree.h"
#include "engine/catalogue/sqlite_connection.h"

namespace kestrova {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char holding a byte above 0x7f can be.
std::string lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Returns a view into the caller's characters, so the text passed in must outlive the result. Text
// of nothing but white space comes back empty, which parse_integer rejects.
std::string_view trimmed(std::string_view text) {
    const auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A whole decimal integer with an optional sign and surrounding white space.
std::int64_t parse_integer(const std::string& key, const std::string& value) {
    auto text = trimmed(value);
    // std::from_chars accepts a leading minus but no plus, so the plus is dropped first: " +42 "
    // is trimmed to "+42", then read as 42.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // std::from_chars stops at the first character that does not fit and still reports success, so
    // the end position is checked too: "12abc" yields 12 with the end at "a" and is refused. A
    // number beyond 64 bits, such as 9223372036854775808, sets the error instead.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw ConfigValueError("Configuration entry " + key + " is not an integer: " + value);
    }
    return number;
}

}  // namespace

// Newest first, with the id deciding between sessions created in the same second. SQLite takes a
// negative limit as no limit, while 0 gives an empty list.
std::vector<BackupSession> BackupDatabase::get_backup_sessions(int limit) {
    auto query = connection().prepare(
        "SELECT * FROM backup_sessions ORDER BY created_at DESC, id DESC LIMIT ?1");
    query.bind(1, limit);
    std::vector<BackupSession> sessions;
    while (query.step()) {
        sessions.push_back(rows::read_session(query));
    }
    return sessions;
}

// Goes from path to file id to versions. A path the catalogue does not know gives an empty list,
// not an error.
std::vector<FileVersion> BackupDatabase::get_file_versions_by_path(
    const std::string& relative_path) {
    const auto file_id = find_file_id(relative_path);
    if (!file_id) {
        return {};
    }
    return get_file_versions(*file_id);
}

DirectoryTree BackupDatabase::get_directory_tree(bool include_deleted) {
    DirectoryTree tree;
    visit_file_nodes(include_deleted, [&tree](const FileNodeRow& row) {
        FileNode node;
        node.id = row.id;
        node.is_deleted = row.is_deleted;
        node.relative_path = row.relative_path;
        node.source_directory = row.source_directory;
        add_to_directory_tree(tree, node);
    });
    return tree;
}

void BackupDatabase::visit_file_nodes(bool include_deleted,
                                      const std::function<void(const FileNodeRow&)>& visit) {
    // One node per file and source folder, deleted as that folder knows it.
    auto query = connection().prepare(
        include_deleted
            ? "SELECT f.id, f.relative_path, sf.is_deleted, sf.source_directory "
              "FROM files f JOIN source_files sf ON sf.file_id = f.id"
            : "SELECT f.id, f.relative_path, sf.is_deleted, sf.source_directory "
              "FROM files f JOIN source_files sf ON sf.file_id = f.id WHERE sf.is_deleted = 0");
    while (query.step()) {
        visit(FileNodeRow{query.int64_at(0), query.int64_at(2) != 0, query.text_view_at(1),
                          query.text_view_at(3)});
    }
}

BackupStatistics BackupDatabase::get_backup_statistics() {
    auto& db = connection();
    // Runs a query whose answer is a single cell. An aggregate without GROUP BY yields one row
    // even for an empty table, so the 0 is only a fallback.
    const auto single_number = [&db](const std::string& sql) {
        auto query = db.prepare(sql);
        return query.step() ? query.int64_at(0) : 0;
    };
    BackupStatistics statistics;
    // A relative path held by two source folders is two files.
    statistics.total_files =
        single_number("SELECT COUNT(*) FROM source_files WHERE is_deleted = 0");
    statistics.deleted_files =
        single_number("SELECT COUNT(*) FROM source_files WHERE is_deleted = 1");
    statistics.total_backups =
        single_number("SELECT COUNT(*) FROM backup_sessions WHERE status = 'completed'");
    // SUM over no rows is NULL, hence the COALESCE. With an old version of 100 bytes and a current
    // one of 150, this figure is 150 and the total below is 250.
    statistics.current_storage_bytes = single_number(
        "SELECT COALESCE(SUM(file_size_bytes), 0) FROM file_versions WHERE is_current = 1");
    statistics.total_storage_bytes =
        single_number("SELECT COALESCE(SUM(file_size_bytes), 0) FROM file_versions");
    auto last = db.prepare(
        "SELECT backup_date FROM backup_sessions WHERE status = 'completed' "
        "ORDER BY created_at DESC, id DESC LIMIT 1");
    // Without a completed session the date stays unset, which tells "never backed up" apart from
    // an empty text.
    if (last.step()) {
        statistics.last_backup_date = last.optional_text_at(0);
    }
    return statistics;
}

// INSERT OR REPLACE swaps the whole row, so the former type and description are not kept and a
// caller has to pass them again. The value is not checked against value_type here; a mismatch
// shows up only when get_config reads the entry.
void BackupDatabase::set_config(const std::string& key, const std::string& value,
                                const std::string& value_type,
                                const std::optional<std::string>& description) {
    auto& db = connection();
    run_write_operation(db, [&] {
        db.begin_if_needed();
        db.prepare(
              "INSERT OR REPLACE INTO configuration "
              "(key, value, value_type, description, updated_at) "
              "VALUES (?1, ?2, ?3, ?4, CURRENT_TIMESTAMP)")
            .bind(1, key)
            .bind(2, value)
            .bind(3, value_type)
            .bind(4, description)
            .run();
    });
}

// The stored value_type decides the JSON type of the result. default_value stands in only for a
// missing entry; an int or json entry that cannot be parsed throws ConfigValueError, so a damaged
// setting is not mistaken for an unset one.
nlohmann::json BackupDatabase::get_config(const std::string& key,
                                          const nlohmann::json& default_value) {
    auto query = connection().prepare("SELECT value, value_type FROM configuration WHERE key = ?1");
    query.bind(1, key);
    if (!query.step()) {
        return default_value;
    }
    const auto value = query.text("value");
    const auto value_type = query.optional_text("value_type").value_or("string");
    if (value_type == "int") {
        return parse_integer(key, value);
    }
    if (value_type == "bool") {
        const auto lowered = lower_case(value);
        // Any other text reads as false without an error, and white space is not trimmed: "YES" is
        // true, "on" and " true" are false.
        return lowered == "true" || lowered == "1" || lowered == "yes";
    }
    if (value_type == "json") {
        try {
            return nlohmann::json::parse(value);
        } catch (const nlohmann::json::exception& error) {
            // Rethrown as the type parse_integer uses, so callers handle one exception for both
            // kinds of malformed entry.
            throw ConfigValueError("Configuration entry " + key +
                                   " is not valid JSON: " + error.what());
        }
    }
    // Reached for "string", for a NULL type and for type names not handled above: the text is
    // returned as stored.
    return value;
}

}  // namespace kestrova
