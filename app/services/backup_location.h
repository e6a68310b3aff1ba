#pragma once

// Whether the backup directory still holds the backup set that Kestrova
// knows. An unmounted drive often leaves its mount point behind as an empty
// folder on the system disk, and another drive may be mounted in its place:
// a run there would start a new backup set that nobody looks for and report
// success. So the settings keep the identity of the directory's catalogue
// (BackupDatabase::catalogue_id), and every run, scheduled or by hand, first
// checks that the directory still holds it. Choosing a directory (the wizard,
// the Settings tab) is deliberate: its catalogue is adopted, or made there
// at once when it has none. Kept free of Qt.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrova {

enum class LocationState {
    known_set,  // the catalogue there is the known one
    adopted,    // none known yet (settings of an earlier build): the one there
    new_set,    // none there, and no backup was ever made: the run starts one
    missing,    // no catalogue where one is known or a backup was made
    other_set,  // the catalogue there is another backup set's
};

struct LocationCheck {
    LocationState state = LocationState::missing;
    // The identity of the catalogue found there; empty when there is none.
    std::string catalogue_id;

    bool available() const {
        return state != LocationState::missing && state != LocationState::other_set;
    }
};

// Checks `backup_directory` against the identity the settings know
// (`known_id`, empty when none) and whether a backup was ever made. Opening
// an earlier build's catalogue gives it its identity; a catalogue that
// cannot be opened reaches the caller as an exception. `busy_timeout`: how
// long to wait for another process's lock (none: the catalogue's own time).
LocationCheck check_backup_location(
    const std::filesystem::path& backup_directory, const std::string& known_id,
    bool backed_up_before, std::optional<std::chrono::milliseconds> busy_timeout = std::nullopt);

// The identity of the catalogue in `backup_directory`, or an empty text when
// it holds none. Never makes one.
std::string catalogue_identity(
    const std::filesystem::path& backup_directory,
    std::optional<std::chrono::milliseconds> busy_timeout = std::nullopt);

// A directory the user chose: the identity of its catalogue, made there now
// when it has none. Errors reach the caller as exceptions.
std::string adopt_backup_location(const std::filesystem::path& backup_directory);

}  // namespace kestrova
