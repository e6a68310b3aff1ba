#pragma once

// The files that make up each shell entry here, below the user's data
// folder ($XDG_DATA_HOME, else ~/.local/share), and what each holds:
//
//   file entry        Dolphin service menu  kio/servicemenus/kestrova-view-versions.desktop
//                     Nautilus script       nautilus/scripts/View All Versions (Kestrova)
//                     Nemo action           nemo/actions/kestrova-view-versions.nemo_action
//   desktop entry     Nemo action           nemo/actions/kestrova-shutdown-desktop.nemo_action
//   folder entry      Dolphin service menu  kio/servicemenus/kestrova-shutdown-folder.desktop
//                     Nemo action           nemo/actions/kestrova-shutdown-folder.nemo_action
//   application menu  desktop entry         applications/Kestrova and Shutdown.desktop
//
// Every entry names the icon image installed beside the executable. Built
// only on POSIX.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/shell_entries.h"

namespace kestrova::platform::posix {

struct EntryFile {
    std::filesystem::path path;
    std::string content;
    mode_t mode = 0644;
};

// Where the files of `entry` lie, in the order they are written.
std::vector<std::filesystem::path> shell_entry_files(ShellEntry entry);

// The files of `entry` for `command`, with their content and permission
// bits, in the order of `shell_entry_files`.
std::vector<EntryFile> shell_entry_contents(ShellEntry entry, const ShellCommand& command);

}  // namespace kestrova::platform::posix
