#pragma once

// What a cancelled run keeps of the mirror tool's work. The tool writes each
// copy in place and reports no single file, so when it is ended midway the
// copies it finished are told from the one it was writing by their size and
// modification time, which the tool sets last.

#include <spdlog/logger.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scan/scan_map.h"

namespace kestrova {

// Of `paths` (the files the tool was to copy into `copy_folder`), answers
// those whose copy is whole: present with the scanned size and modification
// time. A copy that is present but not whole is removed, logged on `logger`.
std::vector<std::string> keep_whole_tool_copies(const std::filesystem::path& copy_folder,
                                                const std::vector<std::string>& paths,
                                                const ScanMap& scan, spdlog::logger& logger);

}  // namespace kestrova
