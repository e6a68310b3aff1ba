#pragma once

// One read transaction held over a series of look-ups. Each statement then
// skips taking and dropping the file lock and checking the file for a hot
// journal, which costs more than a point look-up itself.

#include "engine/catalogue/sqlite_connection.h"

namespace kestrova {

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

}  // namespace kestrova
