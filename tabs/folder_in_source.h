#pragma once

// A folder of the Recovery tab's tree as a folder restore names it: the
// source folder it was backed up as part of, and the folder's path below
// that. Where source folders nest, a folder lies in each of them.

#include <string>
#include <vector>

namespace kestrova {

struct FolderInSource {
    std::string source_directory;  // as the catalogue records it
    std::string relative_folder;   // empty for the source folder itself
};

// The source folders among `sources` that are the folder of `components`
// or hold it, innermost first, each with the folder's path below it.
std::vector<FolderInSource> sources_holding(const std::vector<std::string>& components,
                                            const std::vector<std::string>& sources);

}  // namespace kestrova
