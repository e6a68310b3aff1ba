#pragma once

// Nested source folders share copy paths: "data/sub" keeps x where "data"
// keeps sub/x, in one dated folder. So that the folders alone tell whose
// copy lies where (a lost catalogue is rebuilt from them), a folder that
// holds a session's marker holds only copies of that session's source
// folder:
//
//  - a run puts apart every copy that would fall into the copy folder of a
//    nested source folder backed up on the same day;
//  - a run whose copy folder already holds copies of an enclosing source
//    folder's run of the day puts all its copies apart, in the session's
//    first apart folder with its marker, and writes no marker into that
//    folder.

#include <filesystem>
#include <string>
#include <vector>

namespace kestrova {

// The copy folders (below the dated folder) of `day_sources` that lie
// strictly inside `source_path`, relative to it.
std::vector<std::filesystem::path> nested_copy_folders(const std::vector<std::string>& day_sources,
                                                       const std::filesystem::path& source_path);

// Whether the copy folder of one of `day_sources` strictly holds
// `source_path`.
bool has_enclosing_copy_folder(const std::vector<std::string>& day_sources,
                               const std::filesystem::path& source_path);

// Whether `copy_folder` holds something and no marker of a session of
// `source_directory`: what lies there another source folder's run wrote.
bool holds_what_others_wrote(const std::filesystem::path& copy_folder,
                             const std::string& source_directory);

}  // namespace kestrova
