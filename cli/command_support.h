#pragma once

// What the commands of kestrova-cli share: the prefix of the tool's own
// messages and the checks of a backup root named on the command line.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>

namespace kestrova::cli {

inline constexpr std::string_view kMessagePrefix = "kestrova-cli: ";

// The catalogue of an existing backup; the read-only commands never create
// one where there was none. Says so on `err` when there is none.
std::optional<std::filesystem::path> existing_catalogue(const std::filesystem::path& backup_root,
                                                        std::ostream& err);

// True when `backup_root` is an existing folder; otherwise says why not on
// `err`. Never creates it: an unmounted drive leaves a path that must stay
// empty.
bool is_backup_root_folder(const std::filesystem::path& backup_root, std::ostream& err);

// Says that a backup run holds the backup root's lock, so that `task`
// ("verified", "rebuilt") was not done.
void say_backup_running(const std::filesystem::path& backup_root, std::string_view task,
                        std::ostream& err);

}  // namespace kestrova::cli
