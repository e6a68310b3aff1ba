#pragma once

// Whether a backup root's catalogue can be used, asked without changing
// it: missing, empty, damaged (refused when opened, or failing SQLite's
// integrity check) or sound; and the identity it holds, read wherever the
// file still gives it, damaged or not.

#include <filesystem>
#include <optional>
#include <string>

namespace kestrova {

enum class CatalogueState {
    missing,
    empty,
    damaged,
    sound,
};

struct CatalogueProbe {
    CatalogueState state = CatalogueState::missing;
    std::string problem;                      // damaged: what is wrong
    std::optional<std::string> catalogue_id;  // as stored, when it can be read
};

// Errors that say nothing about the file itself (busy, a failed read of
// the drive) reach the caller as DatabaseError.
CatalogueProbe probe_catalogue(const std::filesystem::path& catalogue);

}  // namespace kestrova
