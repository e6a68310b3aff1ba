#include "engine/catalogue/catalogue_probe.h"

#include <sqlite3.h>

#include <memory>
#include <system_error>

#include "engine/catalogue/database.h"
#include "platform/path_text.h"

namespace kestrova {

namespace {

namespace fs = std::filesystem;

using ReadOnlyHandle = std::unique_ptr<sqlite3, int (*)(sqlite3*)>;

ReadOnlyHandle open_read_only(const fs::path& file) {
    sqlite3* handle = nullptr;
    const int opened = sqlite3_open_v2(platform::path_to_utf8(file).c_str(), &handle,
                                       SQLITE_OPEN_READONLY, nullptr);
    ReadOnlyHandle owned(handle, &sqlite3_close);
    if (opened != SQLITE_OK) {
        owned.reset();
    }
    return owned;
}

// The first column of the first row of `sql`, as text; none on any failure.
std::optional<std::string> single_text(sqlite3* handle, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    std::optional<std::string> text;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        if (const unsigned char* value = sqlite3_column_text(statement, 0)) {
            text = std::string(static_cast<const char*>(static_cast<const void*>(value)),
                               static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
        }
    }
    sqlite3_finalize(statement);
    return text;
}

std::optional<std::string> stored_identity(const fs::path& file) {
    const ReadOnlyHandle handle = open_read_only(file);
    if (!handle) {
        return std::nullopt;
    }
    auto id =
        single_text(handle.get(), "SELECT value FROM configuration WHERE key = 'catalogue_id'");
    if (id && id->empty()) {
        return std::nullopt;
    }
    return id;
}

}  // namespace

CatalogueProbe probe_catalogue(const fs::path& catalogue) {
    CatalogueProbe probe;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(catalogue, error))) {
        return probe;
    }
    if (fs::is_regular_file(catalogue, error) && fs::file_size(catalogue, error) == 0 && !error) {
        probe.state = CatalogueState::empty;
        return probe;
    }
    probe.catalogue_id = stored_identity(catalogue);
    try {
        // Opened as every run opens it: what a run refuses is damaged. A
        // refused file is not written to.
        BackupDatabase db(catalogue);
    } catch (const CatalogueRefusedError& refused) {
        probe.state = CatalogueState::damaged;
        probe.problem = refused.what();
        return probe;
    } catch (const DatabaseError& failure) {
        if (failure.primary_code() != SQLITE_CORRUPT && failure.primary_code() != SQLITE_NOTADB) {
            throw;
        }
        probe.state = CatalogueState::damaged;
        probe.problem = failure.what();
        return probe;
    }
    const ReadOnlyHandle handle = open_read_only(catalogue);
    const auto check = handle ? single_text(handle.get(), "PRAGMA quick_check") : std::nullopt;
    if (check != "ok") {
        probe.state = CatalogueState::damaged;
        probe.problem = "SQLite's integrity check of " + platform::path_to_utf8(catalogue) +
                        " failed: " + check.value_or("the file cannot be read");
        return probe;
    }
    probe.state = CatalogueState::sound;
    return probe;
}

}  // namespace kestrova
