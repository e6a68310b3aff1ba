#pragma once

// Helpers shared by the catalogue tests: a catalogue in a scratch folder, a
// raw second connection, counters of commits and statements, and a sink that
// collects the messages of the "database" logger.

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalogue/database.h"
#include "engine/catalogue/sqlite_connection.h"
#include "tests/support/test_environment.h"

namespace kestrova {

// The catalogue's connection, which only tests may reach: they watch its
// commits and statements.
struct CatalogueTestAccess {
    static sqlite3* native_handle(BackupDatabase& database) {
        return database.connection().native_handle();
    }
};

}  // namespace kestrova

namespace kestrova::test {

inline std::filesystem::path fresh_catalogue_path(const std::string& hint = "catalogue") {
    return make_scratch_dir(hint) / kCatalogueFileName;
}

inline FileEntry file_entry(std::string relative_path,
                            std::string modified_date = "2024-05-01T10:00:00",
                            std::int64_t size = 100,
                            std::optional<std::string> md5 = std::nullopt) {
    return FileEntry{std::move(relative_path), "/backup/2024-05-01/src", size,
                     std::move(modified_date), std::move(md5)};
}

// A plain SQLite connection of its own on a catalogue file, as another
// program or thread would have it.
class RawConnection {
public:
    explicit RawConnection(const std::filesystem::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << file;
        }
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;
    ~RawConnection() { sqlite3_close(db_); }

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (error ? error : "");
        }
        sqlite3_free(error);
    }

    // The first column of every row of `sql`, as text (NULL as "<null>").
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> values;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return values;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(stmt, 0);
            values.emplace_back(
                text ? std::string(reinterpret_cast<const char*>(text),
                                   static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)))
                     : "<null>");
        }
        sqlite3_finalize(stmt);
        return values;
    }

    long long number(const std::string& sql) {
        const auto values = column(sql);
        return values.empty() ? -1 : std::stoll(values.front());
    }

private:
    sqlite3* db_ = nullptr;
};

// Counts the commits and the statements that a catalogue's connection runs.
class ConnectionWatch {
public:
    explicit ConnectionWatch(BackupDatabase& database)
        : db_(CatalogueTestAccess::native_handle(database)) {
        sqlite3_commit_hook(db_, &ConnectionWatch::on_commit, this);
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &ConnectionWatch::on_statement, this);
    }
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;
    ~ConnectionWatch() {
        sqlite3_commit_hook(db_, nullptr, nullptr);
        sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    }

    int commits = 0;
    std::vector<std::string> statements;

private:
    static int on_commit(void* self) {
        ++static_cast<ConnectionWatch*>(self)->commits;
        return 0;
    }
    static int on_statement(unsigned, void* self, void* stmt, void*) {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        static_cast<ConnectionWatch*>(self)->statements.emplace_back(sql ? sql : "");
        return 0;
    }

    sqlite3* db_;
};

// Collects "LEVEL message" lines of one logger; `on_message` (optional) runs
// for every line, on the logging thread.
class CollectingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::function<void(const std::string&)> on_message;

    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        const auto level = spdlog::level::to_string_view(msg.level);
        std::string line = std::string(level.data(), level.size()) + " " +
                           std::string(msg.payload.data(), msg.payload.size());
        lines_.push_back(line);
        if (on_message) {
            on_message(line);
        }
    }
    void flush_() override {}

private:
    std::vector<std::string> lines_;
};

}  // namespace kestrova::test
