#pragma once

// Which versions retention may remove. A version's age counts from the
// start of the session that recorded it (`backup_sessions.created_at`, UTC
// text as SQLite's CURRENT_TIMESTAMP writes it); it is older than N days
// when that session started more than N x 24 hours before "now". An old
// version may go unless it is the last of its file in its source folder:
// the newest by the catalogue's order or the last recorded, which are the
// same but for a file given back an older modification time. The last
// version of a file that its source folder still holds always stays; that
// of a deleted file stays until the file has been deleted for more than N
// days, counted from the start of the session that found it gone. With N
// = 0 the last version of a deleted file stays, since every deletion is
// older than 0 days. "Include deleted" lets the last version of a deleted
// file go by its own age, whenever the file was deleted.
//
// A time the catalogue holds that is not such a text (a foreign writer, a
// damaged row) makes its version's age, or its file's deletion, unknown:
// the version stays.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/catalogue/retention_records.h"

namespace kestrova {

// Longer than any backup lasts, and far from the limits of the clock.
inline constexpr std::int64_t kLongestRetentionDays = 10'000'000;

struct RetentionRule {
    std::int64_t older_than_days = 0;
    bool include_deleted = false;
    std::chrono::system_clock::time_point now;
};

// "YYYY-MM-DD HH:MM:SS" (UTC) as a time; none for any other text.
std::optional<std::chrono::sys_seconds> parse_catalogue_time(std::string_view text);

// True when `catalogue_time` lies more than the rule's days before its
// "now"; false for a text that is no catalogue time.
bool is_older_than(std::string_view catalogue_time, const RetentionRule& rule);

bool may_remove(const RetentionCandidate& version, const RetentionRule& rule);

}  // namespace kestrova
