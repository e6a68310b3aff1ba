#pragma once

// How the Backup and Recovery tabs read the catalogue (on the GUI thread,
// but for the Recovery tab's tree, which has a thread of its own).
// Another process (a backup run of the command-line tool, an SQLite shell)
// may hold the catalogue in a write transaction for as long as it likes. A
// tab's read waits for it about a second, not the catalogue's usual ten, so
// the window never freezes for a lock; a read that gave up says that the
// catalogue is busy instead of showing an empty catalogue as the truth.

#include <QString>
#include <chrono>
#include <exception>
#include <filesystem>

namespace kestrova {

struct DatabaseOptions;

inline constexpr std::chrono::milliseconds kCatalogueReadBusyTimeout{1000};

// The catalogue's options for a tab's reads.
DatabaseOptions catalogue_read_options(std::chrono::milliseconds busy_timeout);

// True when `failure` is the catalogue's answer that another connection
// holds it (SQLite's busy or locked).
bool is_catalogue_busy(const std::exception& failure);

// What a tab shows in place of a catalogue that it could not read:
// "The backup catalogue is busy: ..." or "... could not be read: {error}".
QString unread_catalogue_text(const std::exception& failure);

}  // namespace kestrova
