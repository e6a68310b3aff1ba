#pragma once

// Errors that the catalogue lets travel to its callers.
//
// Every SQLite failure becomes a DatabaseError carrying SQLite's extended
// result code and message. Failures of the operational class (the database
// is busy or locked, an I/O or open failure, a missing table, and the like)
// are thrown as OperationalError, which the retry wrapper looks at; integrity
// and corruption failures stay plain DatabaseError.

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace kestrova {

class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int extended_code, const std::string& message)
        : std::runtime_error(message), extended_code_(extended_code) {}

    // SQLite's extended result code, e.g. SQLITE_BUSY_SNAPSHOT.
    int extended_code() const noexcept { return extended_code_; }
    // The primary result code (the low byte), e.g. SQLITE_BUSY.
    int primary_code() const noexcept { return extended_code_ & 0xff; }
    virtual bool is_operational() const noexcept { return false; }

private:
    int extended_code_;
};

class OperationalError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
    bool is_operational() const noexcept override { return true; }
};

// A catalogue that is refused rather than repaired by guessing: a file that
// lost one of its tables, or a missing or empty catalogue beside dated backup
// folders. Nothing in the backup root was changed.
class CatalogueRefusedError : public DatabaseError {
public:
    explicit CatalogueRefusedError(const std::string& message)
        : DatabaseError(SQLITE_CORRUPT, message) {}
};

// A configuration entry whose text does not convert to its declared type.
class ConfigValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a primary SQLite result code belongs to the operational class.
bool is_operational_code(int result_code) noexcept;

// Throws OperationalError or DatabaseError for `extended_code`.
[[noreturn]] void throw_database_error(int extended_code, const std::string& message);

}  // namespace kestrova
