#include "engine/catalogue/database.h"

#include <set>
#include <system_error>
#include <utility>

#include "engine/catalogue/catalogue_upgrade.h"
#include "engine/catalogue/database_schema.h"
#include "engine/catalogue/database_transaction.h"
#include "engine/catalogue/sqlite_connection.h"
#include "platform/path_text.h"
#include "platform/private_access.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;

// A missing file, a zero-byte file and one whose size cannot be read all count as having no
// content.
bool has_content(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    return !error && size > 0;
}

// A folder named like a backup day, "YYYY-MM-DD".
bool is_dated_folder_name(const std::string& name) {
    // The length test comes first, so that positions 4 and 7 exist. Only the shape is checked:
    // "2024-99-99" passes, "2024-1-05" does not.
    if (name.size() != 10 || name[4] != '-' || name[7] != '-') {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i != 4 && i != 7 && (name[i] < '0' || name[i] > '9')) {
            return false;
        }
    }
    return true;
}

bool holds_dated_folders(const fs::path& root) {
    std::error_code error;
    for (fs::directory_iterator entry(root, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code type_error;
        if (is_dated_folder_name(platform::path_to_utf8(entry->path().filename())) &&
            entry->is_directory(type_error)) {
            return true;
        }
    }
    return false;
}

std::set<std::string> table_names(sqlite::Connection& db) {
    auto query = db.prepare("SELECT name FROM sqlite_master WHERE type = 'table'");
    std::set<std::string> names;
    while (query.step()) {
        names.insert(query.text("name"));
    }
    return names;
}

}  // namespace

BackupDatabase::BackupDatabase(const std::filesystem::path& db_path)
    : BackupDatabase(db_path, DatabaseOptions{}) {}

BackupDatabase::BackupDatabase(const std::filesystem::path& db_path, const DatabaseOptions& options)
    : db_path_(db_path), options_(options), had_content_(has_content(db_path)) {
    if (!had_content_ && !options_.allow_new_beside_backups &&
        holds_dated_folders(db_path_.parent_path())) {
        throw CatalogueRefusedError(
            "The backup catalogue " + platform::path_to_utf8(db_path_) + " is " +
            (fs::exists(db_path_) ? "empty" : "missing") + ", but " +
            platform::path_to_utf8(db_path_.parent_path()) +
            " already holds dated backup folders. The catalogue may have been lost or "
            "damaged; nothing was changed. Start a new backup set only in a new folder.");
    }
    connect();
    create_tables();
}

// Defaulted here, where sqlite::Connection is a complete type. The moved-from object is left
// without a connection, as after close().
BackupDatabase::BackupDatabase(BackupDatabase&&) noexcept = default;
BackupDatabase& BackupDatabase::operator=(BackupDatabase&&) noexcept = default;

BackupDatabase::~BackupDatabase() {
    close();
}

void BackupDatabase::connect() {
    // Kept local until set-up is done: if a step below throws, connection_ is not replaced and
    // this connection is closed.
    auto connection = std::make_unique<sqlite::Connection>(db_path_, options_.query_timeout);
    // The catalogue names every file backed up: it is its owner's alone,
    // whatever the umask, and so is an earlier build's once opened here.
    // SQLite gives the journals it makes later the catalogue's own mode.
    for (const char* suffix : {"", "-journal", "-wal"}) {
        // A fresh copy for each suffix, because += appends in place; reusing one path would give
        // "-journal-wal" on the last pass.
        std::filesystem::path file = db_path_;
        platform::make_private_if_owned(file += suffix);
    }
    // SQLite keeps this setting per connection, not in the file, and ignores it inside a
    // transaction, so it is set at each opening before any work.
    connection->execute("PRAGMA foreign_keys = ON");
    connection_ = std::move(connection);
}

void BackupDatabase::create_tables() {
    auto& db = connection();
    const std::set<std::string> present = table_names(db);
    if (present.empty() && !had_content_) {
        run_write_operation(db, [&] {
            db.begin_if_needed();
            for (const auto sql : schema::kTables) {
                db.execute(std::string(sql));
            }
            for (const auto sql : schema::kIndexes) {
                db.execute(std::string(sql));
            }
            db.execute(std::string(schema::kAddFilesFailed));
            db.execute(std::string(schema::kAddModifiedNs));
            db.execute(std::string(schema::kSourceFilesTable));
            db.execute(std::string(schema::kSourceFilesIndex));
            give_identity();
        });
        return;
    }
    std::string missing;
    for (const auto name : schema::kTableNames) {
        if (!present.contains(std::string(name))) {
            missing += (missing.empty() ? "" : ", ") + std::string(name);
        }
    }
    if (!missing.empty()) {
        throw CatalogueRefusedError("The backup catalogue " + platform::path_to_utf8(db_path_) +
                                    " is damaged: it has no table " + missing +
                                    ". It was not changed; restore it from a copy or rebuild "
                                    "it before the next backup.");
    }
    upgrade_catalogue(db, present);
    // Catalogues of earlier builds get their identity once; an opening of a
    // catalogue that has one writes nothing.
    if (catalogue_id().empty()) {
        run_write_operation(db, [&] { give_identity(); });
    }
}

// Harmless when already closed, so the destructor may follow an explicit call.
void BackupDatabase::close() {
    connection_.reset();
}

// The reference is valid only until close(), a move or destruction; callers should not keep it
// longer.
sqlite::Connection& BackupDatabase::connection() {
    if (!connection_) {
        throw DatabaseError(SQLITE_MISUSE, "Cannot operate on a closed database.");
    }
    return *connection_;
}

}  // namespace kestrova
