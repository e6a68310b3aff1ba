#include "app/services/backup_location.h"

#include <system_error>

#include "engine/catalogue/database.h"

namespace kestrova {

std::string catalogue_identity(const std::filesystem::path& backup_directory,
                               std::optional<std::chrono::milliseconds> busy_timeout) {
    const std::filesystem::path catalogue = catalogue_path(backup_directory);
    std::error_code error;
    // Opening would make a catalogue where none is.
    if (!std::filesystem::is_regular_file(catalogue, error)) {
        return {};
    }
    DatabaseOptions options;
    if (busy_timeout) {
        options.query_timeout = *busy_timeout;
    }
    BackupDatabase database(catalogue, options);
    return database.catalogue_id();
}

std::string adopt_backup_location(const std::filesystem::path& backup_directory) {
    BackupDatabase database(catalogue_path(backup_directory));
    return database.catalogue_id();
}

LocationCheck check_backup_location(const std::filesystem::path& backup_directory,
                                    const std::string& known_id, bool backed_up_before,
                                    std::optional<std::chrono::milliseconds> busy_timeout) {
    LocationCheck check;
    check.catalogue_id = catalogue_identity(backup_directory, busy_timeout);
    if (check.catalogue_id.empty()) {
        const bool expected = !known_id.empty() || backed_up_before;
        check.state = expected ? LocationState::missing : LocationState::new_set;
    } else if (known_id.empty()) {
        check.state = LocationState::adopted;
    } else {
        check.state =
            check.catalogue_id == known_id ? LocationState::known_set : LocationState::other_set;
    }
    return check;
}

}  // namespace kestrova
