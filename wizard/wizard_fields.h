#pragma once

// The names of the wizard's fields: each page registers its widgets under
// these names, and Finish reads the values back by the same names.

#include <QLatin1StringView>
#include <QString>

namespace kestrova::wizard_field {

inline constexpr QLatin1StringView backup_directory{"backup_directory"};
inline constexpr QLatin1StringView excluded_file_types{"excluded_file_types"};
inline constexpr QLatin1StringView exclude_large_files{"exclude_large_files"};
inline constexpr QLatin1StringView max_file_size_mb{"max_file_size_mb"};
inline constexpr QLatin1StringView auto_start{"auto_start"};
inline constexpr QLatin1StringView scheduled_enabled{"scheduled_enabled"};
inline constexpr QLatin1StringView backup_on_shutdown{"backup_on_shutdown"};

// The name to register a field with that must not be empty before Next.
inline QString mandatory(QLatin1StringView field) {
    return field + QLatin1Char('*');
}

}  // namespace kestrova::wizard_field
