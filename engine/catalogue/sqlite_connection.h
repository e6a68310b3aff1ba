#pragma once

// A thin RAII layer over one SQLite connection.
//
// The connection keeps every statement it prepares, keyed by its SQL text,
// so that the catalogue's hot paths (one look-up per scanned file, one insert
// per recorded version) prepare each statement once per connection. A
// borrowed Statement resets itself and clears its bindings when it goes out
// of scope, ready for the next use.
//
// Text is bound and read as raw bytes: a path made of bytes that are not
// UTF-8 is stored and read back exactly.

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrova::sqlite {

struct PreparedStatement;

// One borrowed use of a prepared statement. Parameters are numbered from 1,
// result columns are read by name.
class Statement {
public:
    Statement(sqlite3* db, PreparedStatement* prepared, bool owned);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const std::string& text) {
        return bind(index, std::string_view(text));
    }
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::optional<std::string>& text);
    Statement& bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind_null(int index);

    // Runs to the next row; false when the statement is done.
    bool step();
    // Runs a statement that returns no rows (or whose rows do not matter).
    void run();
    // Ends the current execution so the statement can run again with new
    // bindings.
    void reset();

    bool is_null(std::string_view column) const;
    // True when the column holds text (not a number, blob or NULL).
    bool is_text(std::string_view column) const;
    std::int64_t int64(std::string_view column) const;
    double real(std::string_view column) const;
    std::string text(std::string_view column) const;
    std::optional<std::int64_t> optional_int64(std::string_view column) const;
    std::optional<std::string> optional_text(std::string_view column) const;

    // Column access by position, for single-value queries.
    std::int64_t int64_at(int index) const;
    std::optional<std::string> optional_text_at(int index) const;
    // The column's text without a copy (empty for NULL), valid until the
    // next step or reset.
    std::string_view text_view_at(int index) const;

private:
    int column_index(std::string_view column) const;

    sqlite3* db_;
    PreparedStatement* prepared_;
    bool owned_;
};

class Connection {
public:
    // Opens (creating if needed) the database file. The file's folder must
    // exist; otherwise SQLite's cannot-open error is thrown and nothing is
    // created.
    Connection(const std::filesystem::path& file, std::chrono::milliseconds busy_timeout);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // The statement for `sql`, prepared on first use and kept afterwards.
    Statement prepare(const std::string& sql);
    // Runs SQL text without parameters (schema statements).
    void execute(const std::string& sql);

    // Opens a deferred transaction unless one is open already.
    void begin_if_needed();
    // Commits the open transaction; does nothing when none is open.
    void commit();
    // Rolls the open transaction back, if any; never throws.
    void rollback() noexcept;
    bool in_transaction() const;

    std::int64_t last_insert_rowid() const;
    sqlite3* native_handle() const { return db_; }

private:
    void finalize_all() noexcept;

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<PreparedStatement>> cache_;
};

}  // namespace kestrova::sqlite
