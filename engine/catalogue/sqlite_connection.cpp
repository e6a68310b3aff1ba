#include "engine/catalogue/sqlite_connection.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalogue/database_error.h"
#include "platform/path_text.h"

namespace kestrova {

bool is_operational_code(int result_code) noexcept {
    // Extended codes carry the primary code in their low byte. SQLITE_BUSY_SNAPSHOT is 517, or 5 +
    // 2 * 256, so the mask leaves 5, which is SQLITE_BUSY.
    switch (result_code & 0xff) {
        case SQLITE_ERROR:
        case SQLITE_PERM:
        case SQLITE_ABORT:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_READONLY:
        case SQLITE_INTERRUPT:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PROTOCOL:
        case SQLITE_EMPTY:
        case SQLITE_SCHEMA:
            return true;
        default:
            return false;
    }
}

void throw_database_error(int extended_code, const std::string& message) {
    if (is_operational_code(extended_code)) {
        throw OperationalError(extended_code, message);
    }
    throw DatabaseError(extended_code, message);
}

namespace sqlite {

// Has no destructor that finalizes the handle. Whoever drops one must call sqlite3_finalize first:
// finalize_all for cached statements, ~Statement for one-off ones.
struct PreparedStatement {
    sqlite3_stmt* handle = nullptr;
    bool in_use = false;
    std::vector<std::string> column_names;
};

namespace {

// Call this before any other SQLite call on the connection, because the code and message it reads
// describe the most recent failure. Without a connection it falls back on the plain code.
[[noreturn]] void throw_last_error(sqlite3* db, int code) {
    const int extended = db != nullptr ? sqlite3_extended_errcode(db) : code;
    const char* message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    throw_database_error(extended != 0 ? extended : code, message != nullptr ? message : "");
}

std::unique_ptr<PreparedStatement> prepare_statement(sqlite3* db, const std::string& sql) {
    if (db == nullptr) {
        throw DatabaseError(SQLITE_MISUSE, "Cannot operate on a closed database.");
    }
    auto prepared = std::make_unique<PreparedStatement>();
    // The persistent flag tells SQLite that the statement will be kept and reused for a long time.
    const int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &prepared->handle, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(prepared->handle);
        throw_last_error(db, rc);
    }
    // Names are copied once here, so column_index can search them for every row without asking
    // SQLite. A statement that returns no rows, such as an UPDATE, has none.
    const int columns = sqlite3_column_count(prepared->handle);
    prepared->column_names.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        const char* name = sqlite3_column_name(prepared->handle, i);
        prepared->column_names.emplace_back(name != nullptr ? name : "");
    }
    return prepared;
}

}  // namespace

// ---- Statement ----

Statement::Statement(sqlite3* db, PreparedStatement* prepared, bool owned)
    : db_(db), prepared_(prepared), owned_(owned) {
    // From here until the destructor runs, Connection::prepare gives other callers of the same SQL
    // a separate statement.
    prepared_->in_use = true;
}

// The source is left with a null prepared_, which its destructor skips, so the statement is
// finalized or handed back once.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), prepared_(std::exchange(other.prepared_, nullptr)), owned_(other.owned_) {}

Statement::~Statement() {
    if (prepared_ == nullptr) {
        return;
    }
    if (owned_) {
        sqlite3_finalize(prepared_->handle);
        delete prepared_;
        return;
    }
    // The reset ends the execution and releases its locks. Clearing the bindings matters as much:
    // SQLite keeps them across a reset, and the next borrower would otherwise run with old values
    // in parameters it did not bind.
    sqlite3_reset(prepared_->handle);
    sqlite3_clear_bindings(prepared_->handle);
    prepared_->in_use = false;
}

Statement& Statement::bind(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(prepared_->handle, index, value);
    if (rc != SQLITE_OK) {
        throw_last_error(db_, rc);
    }
    return *this;
}

Statement& Statement::bind(int index, double value) {
    const int rc = sqlite3_bind_double(prepared_->handle, index, value);
    if (rc != SQLITE_OK) {
        throw_last_error(db_, rc);
    }
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string may go away
    // before step().
    const int rc = sqlite3_bind_text64(prepared_->handle, index, text.data(), text.size(),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) {
        throw_last_error(db_, rc);
    }
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

Statement& Statement::bind_null(int index) {
    const int rc = sqlite3_bind_null(prepared_->handle, index);
    if (rc != SQLITE_OK) {
        throw_last_error(db_, rc);
    }
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(prepared_->handle);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Reset first so that the statement releases its locks before the
    // error travels up.
    std::string message = sqlite3_errmsg(db_);
    // Message and code are both taken before the reset, as later SQLite calls may replace them.
    const int extended = sqlite3_extended_errcode(db_);
    sqlite3_reset(prepared_->handle);
    throw_database_error(extended != 0 ? extended : rc, message);
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    // The return value only repeats an error that step() has already thrown. Bindings survive this
    // reset, so a loop must bind again each parameter that changes.
    sqlite3_reset(prepared_->handle);
}

// Matches the name exactly, including case, and takes the first of several equal names. An unknown
// name throws instead of reading a wrong column.
int Statement::column_index(std::string_view column) const {
    const auto& names = prepared_->column_names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == column) {
            return static_cast<int>(i);
        }
    }
    throw DatabaseError(SQLITE_RANGE, "No column named " + std::string(column) + " in result");
}

bool Statement::is_null(std::string_view column) const {
    return sqlite3_column_type(prepared_->handle, column_index(column)) == SQLITE_NULL;
}

bool Statement::is_text(std::string_view column) const {
    return sqlite3_column_type(prepared_->handle, column_index(column)) == SQLITE_TEXT;
}

// SQLite reads NULL as 0 here; use optional_int64 where the difference matters.
std::int64_t Statement::int64(std::string_view column) const {
    return int64_at(column_index(column));
}

double Statement::real(std::string_view column) const {
    return sqlite3_column_double(prepared_->handle, column_index(column));
}

// NULL comes back as an empty string; optional_text keeps the two apart.
std::string Statement::text(std::string_view column) const {
    return optional_text_at(column_index(column)).value_or(std::string());
}

std::optional<std::int64_t> Statement::optional_int64(std::string_view column) const {
    const int index = column_index(column);
    if (sqlite3_column_type(prepared_->handle, index) == SQLITE_NULL) {
        return std::nullopt;
    }
    return sqlite3_column_int64(prepared_->handle, index);
}

std::optional<std::string> Statement::optional_text(std::string_view column) const {
    return optional_text_at(column_index(column));
}

std::int64_t Statement::int64_at(int index) const {
    return sqlite3_column_int64(prepared_->handle, index);
}

std::optional<std::string> Statement::optional_text_at(int index) const {
    if (sqlite3_column_type(prepared_->handle, index) == SQLITE_NULL) {
        return std::nullopt;
    }
    // The text must be fetched before its length, since fetching can convert the value and change
    // its size. Using the length also keeps zero bytes inside the text.
    const auto* bytes = sqlite3_column_text(prepared_->handle, index);
    const int length = sqlite3_column_bytes(prepared_->handle, index);
    if (bytes == nullptr) {
        return std::string();
    }
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

std::string_view Statement::text_view_at(int index) const {
    const auto* bytes = sqlite3_column_text(prepared_->handle, index);
    if (bytes == nullptr) {
        return {};
    }
    return {reinterpret_cast<const char*>(bytes),
            static_cast<std::size_t>(sqlite3_column_bytes(prepared_->handle, index))};
}

// ---- Connection ----

namespace {

// SQLite counts every allocation under one process-wide lock by default;
// nothing here reads those counts, and the lock costs a tenth of a look-up.
// The setting must come before SQLite starts up; if something else started
// it first, the call is refused and the default simply stays.
void configure_library_once() {
    static std::once_flag once;
    // call_once makes other threads that open a connection wait until the setting is in place.
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

Connection::Connection(const std::filesystem::path& file, std::chrono::milliseconds busy_timeout) {
    configure_library_once();
    // SQLite takes a file name as UTF-8 on Windows and as the name's bytes
    // elsewhere: the path text either way.
    const std::string name = platform::path_to_utf8(file);
    const int rc =
        sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const int extended = db_ != nullptr ? sqlite3_extended_errcode(db_) : rc;
        std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw_database_error(extended, message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, static_cast<int>(busy_timeout.count()));
}

Connection::~Connection() {
    // sqlite3_close refuses to close while prepared statements remain. Borrowed Statements must be
    // gone by now, because they point into the cache.
    finalize_all();
    // Closing rolls back a transaction that was left open; it never commits.
    sqlite3_close(db_);
}

void Connection::finalize_all() noexcept {
    for (auto& [sql, prepared] : cache_) {
        sqlite3_finalize(prepared->handle);
    }
    cache_.clear();
}

Statement Connection::prepare(const std::string& sql) {
    auto found = cache_.find(sql);
    if (found == cache_.end()) {
        // prepare_statement runs before the insertion, so SQL that fails to compile leaves no
        // entry behind.
        found = cache_.emplace(sql, prepare_statement(db_, sql)).first;
    }
    if (found->second->in_use) {
        // The same SQL is already running further up the stack: use a
        // one-off statement rather than disturb it.
        return Statement(db_, prepare_statement(db_, sql).release(), true);
    }
    // The raw pointer stays valid when the map grows, as the statement lives in its own heap
    // block.
    return Statement(db_, found->second.get(), false);
}

void Connection::execute(const std::string& sql) {
    if (db_ == nullptr) {
        throw DatabaseError(SQLITE_MISUSE, "Cannot operate on a closed database.");
    }
    char* error = nullptr;
    // The text may hold several statements separated by semicolons. Outside a transaction, those
    // that ran before a failing one keep their effect.
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error != nullptr ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw_database_error(sqlite3_extended_errcode(db_), message);
    }
}

bool Connection::in_transaction() const {
    // SQLite switches autocommit off between BEGIN and the end of the transaction. Asking it
    // directly also notices when SQLite has rolled back by itself after an error.
    return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

void Connection::begin_if_needed() {
    if (!in_transaction()) {
        prepare("BEGIN").run();
    }
}

void Connection::commit() {
    if (in_transaction()) {
        // A COMMIT that meets a lock throws and leaves the transaction open, which is why
        // run_write_operation still rolls back afterwards.
        prepare("COMMIT").run();
    }
}

void Connection::rollback() noexcept {
    if (in_transaction()) {
        // Calls sqlite3_exec directly because prepare can throw, which would end the program in a
        // noexcept function. The result is ignored.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

std::int64_t Connection::last_insert_rowid() const {
    return sqlite3_last_insert_rowid(db_);
}

}  // namespace sqlite
}  // namespace kestrova
