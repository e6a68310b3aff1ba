#pragma once

// Backup roots whose file system ignores the case of names (exFAT and FAT
// drives, SMB shares, the Windows file systems): there "Case.txt" and
// "case.txt" are one file, so two copies whose names differ only by case
// would land on one another.

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrova {

// `text` (UTF-8, or any bytes) with letters folded to lower case: ASCII,
// Latin-1, Latin Extended-A, Greek and Cyrillic, the letters whose case such
// file systems fold. Bytes that are not valid UTF-8 stay as they are.
std::string fold_name_case(std::string_view text);

// Whether names in `folder` (an existing folder) that differ only by case
// reach the same file: a probe file is made, looked up under its name in
// upper case, and removed. A folder where the probe cannot be made counts
// as ignoring case, so copies are kept apart rather than risked.
bool folder_ignores_case(const std::filesystem::path& folder);

// Whether each folder of `below` (a relative path of existing folders
// below `base`) bears exactly that spelling on disk: on a root that ignores
// case, "Photos" made earlier answers for "photos" too, and what is written
// below "photos" then lies below "Photos". One listing per folder of the
// path, each stopped at the name.
bool spelled_as_on_disk(const std::filesystem::path& base, const std::filesystem::path& below);

// True for a name of the exact form of that probe file,
// ".kestrova-case-probe-<digits>-<digits>": what a run killed between making
// and removing it leaves in its copy folder.
bool is_case_probe_name(std::string_view name);

}  // namespace kestrova
