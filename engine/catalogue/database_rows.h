#pragma once

// Turns the current result row of a statement into a catalogue record,
// reading every column by its name.

#include "engine/catalogue/database_records.h"
#include "engine/catalogue/sqlite_connection.h"

namespace kestrova::rows {

BackupSession read_session(const sqlite::Statement& row);
FileRecord read_file(const sqlite::Statement& row);
FileVersion read_version(const sqlite::Statement& row);

}  // namespace kestrova::rows
