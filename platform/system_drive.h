#pragma once

// The system drive: the root of the folder tree a new user picks folders
// from, the source folder the configuration names, and the drive a backup
// location should not share with it.

#include <filesystem>
#include <string>

namespace kestrova::platform {

// "C:\" on Windows, "/" elsewhere.
std::filesystem::path system_drive_root();

// The text of the folder tree's root item for `root`: "C:\ (C: Drive)" on
// Windows, "/ (File System)" here.
std::string folder_tree_root_label(const std::filesystem::path& root);

// True when `location` lies on the system drive: on Windows when its text
// begins with "C:" (either case); here when it lies on the same file system
// as "/", judged by the nearest part of the path that exists. A relative
// path is taken from the working folder.
bool is_on_system_drive(const std::filesystem::path& location);

}  // namespace kestrova::platform
