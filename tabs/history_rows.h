#pragma once

// How the backup history table shows a session: texts for its cells and
// the date column's form.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "engine/catalogue/database_records.h"

namespace kestrova::history {

inline constexpr int kColumnCount = 8;
inline constexpr int kFailedColumn = 5;
// The newest sessions shown.
inline constexpr int kSessionLimit = 20;

QStringList column_headers();

// A stored `created_at` (UTC, as stored): an ISO date and time, with a "T"
// or a space between, in local time as "YYYY-MM-DD hh:mm:ss AM"; a bare
// date followed by " (time unknown)"; anything else unchanged.
QString format_created_at(const QString& created_at);

// The instant a stored `created_at` with a date and a time names (UTC
// unless it names its zone); nothing for a bare date or another text.
std::optional<QDateTime> created_at_time(const QString& created_at);

// The eight cell texts of one session, in column order.
std::array<QString, kColumnCount> cell_texts(const BackupSession& session);

// "12,345": a comma between groups of three digits.
QString with_thousands_separators(long long value);

}  // namespace kestrova::history
