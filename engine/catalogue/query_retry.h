#pragma once

// The retry wrapper around one catalogue query.
//
// A query that meets another connection's lock fails with SQLite's busy error
// once the busy timeout has run out. The wrapper runs it again, up to
// `max_retries` attempts in all, with a short pause between attempts, and
// reports slow queries. All four messages go to the logger "database".

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <string_view>
#include <thread>
#include <utility>

#include "engine/catalogue/database_error.h"
#include "engine/logging.h"

namespace kestrova {

struct DatabaseOptions;

namespace detail {

inline bool mentions_locked(std::string_view text) {
    constexpr std::string_view kWord = "locked";
    const auto found = std::search(
        text.begin(), text.end(), kWord.begin(), kWord.end(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    return found != text.end();
}

}  // namespace detail

// `timeout` is the connection's busy timeout: an attempt that failed after
// waiting longer than that counts as a time-out even when SQLite's message
// does not say "locked".
template <typename Operation>
auto execute_with_retry(std::string_view name, Operation&& operation, int max_retries,
                        std::chrono::milliseconds timeout, std::chrono::milliseconds retry_pause,
                        std::chrono::milliseconds slow_threshold) {
    using SteadyClock = std::chrono::steady_clock;
    // Fetched only when there is something to say: the look-up runs once per
    // scanned file.
    const auto logger = [] { return logging::get(logging::kDatabaseLogger); };
    max_retries = std::max(max_retries, 1);
    for (int attempt = 1;; ++attempt) {
        const auto started = SteadyClock::now();
        try {
            auto result = operation();
            const std::chrono::duration<double> took = SteadyClock::now() - started;
            if (took > slow_threshold) {
                logger()->warn("Slow query detected: {} took {:.2f}s", name, took.count());
            }
            return result;
        } catch (const OperationalError& error) {
            const bool timed_out =
                detail::mentions_locked(error.what()) || SteadyClock::now() - started > timeout;
            if (!timed_out) {
                throw;
            }
            if (attempt < max_retries) {
                logger()->warn("Database query timeout/lock (attempt {}/{}): {}", attempt,
                               max_retries, name);
                std::this_thread::sleep_for(retry_pause);
                continue;
            }
            logger()->error("Database query failed after {} attempts: {}", max_retries, name);
            throw;
        } catch (const std::exception& error) {
            logger()->error("Unexpected error in {}: {}", name, error.what());
            throw;
        }
    }
}

}  // namespace kestrova
