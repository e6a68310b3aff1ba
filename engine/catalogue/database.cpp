#include "engine/catalogue/database.h"

#include <utility>

#include "engine/catalogue/database_schema.h"
#include "engine/catalogue/database_transaction.h"
#include "engine/catalogue/sqlite_connection.h"
#include "platform/private_access.h"

namespace kestrova {

BackupDatabase::BackupDatabase(const std::filesystem::path& db_path)
    : BackupDatabase(db_path, DatabaseOptions{}) {}

BackupDatabase::BackupDatabase(const std::filesystem::path& db_path, const DatabaseOptions& options)
    : db_path_(db_path), options_(options) {
    connect();
    create_tables();
}

BackupDatabase::BackupDatabase(BackupDatabase&&) noexcept = default;
BackupDatabase& BackupDatabase::operator=(BackupDatabase&&) noexcept = default;

BackupDatabase::~BackupDatabase() {
    close();
}

void BackupDatabase::connect() {
    auto connection = std::make_unique<sqlite::Connection>(db_path_, options_.query_timeout);
    // The catalogue names every file backed up: it is its owner's alone,
    // whatever the umask, and so is an earlier build's once opened here.
    // SQLite gives the journals it makes later the catalogue's own mode.
    for (const char* suffix : {"", "-journal", "-wal"}) {
        std::filesystem::path file = db_path_;
        platform::make_private_if_owned(file += suffix);
    }
    connection->execute("PRAGMA foreign_keys = ON");
    connection_ = std::move(connection);
}

void BackupDatabase::create_tables() {
    auto& db = connection();
    for (const auto sql : schema::kTables) {
        db.execute(std::string(sql));
    }
    for (const auto sql : schema::kIndexes) {
        db.execute(std::string(sql));
    }
    try {
        db.execute(std::string(schema::kAddFilesFailed));
    } catch (const OperationalError&) {
        // The column exists already.
    }
    give_identity();
    db.commit();
}

void BackupDatabase::close() {
    connection_.reset();
}

sqlite::Connection& BackupDatabase::connection() {
    if (!connection_) {
        throw DatabaseError(SQLITE_MISUSE, "Cannot operate on a closed database.");
    }
    return *connection_;
}

}  // namespace kestrova
