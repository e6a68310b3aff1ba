#pragma once

// What the tests of whole-backup operations (verify, rebuild, folder
// restore) share: a catalogue's rows listed for comparison, session starts
// set to chosen moments, and raw SQL on a catalogue file.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace kestrova::test {

// Runs `sql` on the catalogue file outside the engine.
inline void run_sql(const std::filesystem::path& catalogue, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(catalogue.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(result, SQLITE_OK) << message << "\n" << sql;
}

// The rows of `sql`, each column as text ("NULL" for NULL).
inline std::vector<std::vector<std::string>> query_rows(const std::filesystem::path& catalogue,
                                                        const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            const unsigned char* text = sqlite3_column_text(statement, i);
            row.emplace_back(
                text != nullptr
                    ? std::string(static_cast<const char*>(static_cast<const void*>(text)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(statement, i)))
                    : std::string("NULL"));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Every version the catalogue lists, as a rebuild must list it again:
// relative path, source folder, size, digest, exact time, current flag.
inline std::vector<std::vector<std::string>> listed_versions(
    const std::filesystem::path& catalogue) {
    return query_rows(catalogue,
                      "SELECT f.relative_path, bs.source_directory, fv.file_size_bytes, "
                      "fv.md5_hash, fv.modified_ns, fv.modified_date, fv.is_current "
                      "FROM file_versions fv JOIN files f ON f.id = fv.file_id "
                      "JOIN backup_sessions bs ON bs.id = fv.session_id "
                      "ORDER BY 1, 2, 6, 3, 4");
}

// Makes the newest session start at `utc` ("YYYY-MM-DD HH:MM:SS"): runs in
// a test follow each other within a second.
inline void set_newest_session_start(const std::filesystem::path& catalogue,
                                     const std::string& utc) {
    run_sql(catalogue, "UPDATE backup_sessions SET created_at = '" + utc +
                           "' WHERE id = (SELECT MAX(id) FROM backup_sessions)");
}

}  // namespace kestrova::test
