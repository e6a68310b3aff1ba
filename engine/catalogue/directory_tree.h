#pragma once

// Building the catalogue's directory tree from (file, source folder) pairs.
//
// A file's place in the tree is its full path: the source folder joined with
// its relative path, split into components with the anchor first ("/" here,
// "C:\" on Windows, drive and root together).
//
// A name can be a file in one pair and a folder in another (a path that was a
// file once and a folder later, or two source folders nested in each other).
// The outcome does not depend on the order of the pairs:
//   - a folder always wins over a file of the same name: the file node is
//     dropped and the folder keeps everything below it;
//   - of two file nodes at the same full path, the one with the greater file
//     id (then the greater source folder, in byte order) stays.

#include <string>
#include <vector>

#include "engine/catalogue/database_records.h"

namespace kestrova {

// The components of `source_directory` joined with `relative_path`, anchor
// first. Empty and "." components are skipped; a relative path is always
// placed below the source folder.
std::vector<std::string> full_path_components(const std::string& source_directory,
                                              const std::string& relative_path);

// Places `node` into `tree` under its full path, resolving clashes as above.
void add_to_directory_tree(DirectoryTree& tree, const FileNode& node);

}  // namespace kestrova
