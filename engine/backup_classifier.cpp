#include "engine/backup_classifier.h"

#include "engine/database.h"
#include "engine/sqlite_connection.h"

namespace kestrova {

namespace {

// Holds one read transaction over all look-ups of a classification: each
// statement then skips taking and dropping the file lock and checking the
// file for a hot journal, which costs more than the look-up itself.
class ReadSnapshot {
public:
    explicit ReadSnapshot(sqlite::Connection& connection) : connection_(connection) {
        if (!connection_.in_transaction()) {
            connection_.begin_if_needed();
            owned_ = true;
        }
    }
    ~ReadSnapshot() {
        if (owned_) {
            connection_.rollback();  // nothing was written
        }
    }
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    sqlite::Connection& connection_;
    bool owned_ = false;
};

}  // namespace

Classification classify_scan(BackupDatabase& db, const ScanMap& scan) {
    Classification result;
    sqlite::Connection& connection = db.connection();
    const ReadSnapshot snapshot(connection);
    // The file look-up and its newest version in one prepared statement:
    // versions by modification text, the later recorded first on a tie, as
    // the catalogue lists them. No row, or a row without versions, is new.
    const std::string newest_version_sql =
        "SELECT f.id AS file_id, fv.file_size_bytes, fv.modified_date FROM files f "
        "LEFT JOIN file_versions fv ON fv.file_id = f.id WHERE f.relative_path = ?1 "
        "ORDER BY fv.modified_date DESC, fv.id DESC LIMIT 1";
    for (const auto& [relative_path, entry] : scan) {
        const auto newest =
            db._execute_with_retry("get_file_by_path", [&]() -> std::optional<ScanEntry> {
                auto query = connection.prepare(newest_version_sql);
                query.bind(1, relative_path);
                if (!query.step() || query.is_null("modified_date")) {
                    return std::nullopt;
                }
                return ScanEntry{query.int64("file_size_bytes"), query.text("modified_date")};
            });
        if (!newest) {
            result.new_files.push_back(relative_path);
            continue;
        }
        // Only size and modification text count; the contents are not read.
        if (entry.size != newest->size || entry.modified != newest->modified) {
            result.modified_files.push_back(relative_path);
        } else {
            ++result.unchanged_count;
        }
    }
    return result;
}

std::vector<std::string> find_deleted_files(const std::vector<FileRecord>& previous_files,
                                            const ScanMap& scan) {
    std::vector<std::string> deleted;
    for (const auto& file : previous_files) {
        if (!scan.contains(file.relative_path)) {
            deleted.push_back(file.relative_path);
        }
    }
    return deleted;
}

}  // namespace kestrova
