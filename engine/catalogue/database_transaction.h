#pragma once

// Runs one data-changing catalogue operation: its statements open the
// transaction, the operation commits at its end, and a failure rolls back
// whatever was not yet committed before the error travels on, so that no
// half-done work is left open for the next operation to commit.

#include <type_traits>
#include <utility>

#include "engine/catalogue/sqlite_connection.h"

namespace kestrova {

template <typename Body>
decltype(auto) run_write_operation(sqlite::Connection& connection, Body&& body) {
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            std::forward<Body>(body)();
            connection.commit();
        } else {
            auto result = std::forward<Body>(body)();
            connection.commit();
            return result;
        }
    } catch (...) {
        connection.rollback();
        throw;
    }
}

}  // namespace kestrova
