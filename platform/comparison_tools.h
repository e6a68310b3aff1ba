#pragma once

// The comparison tools the Recovery tab looks for, in the order it tries
// them. Each is started with two arguments: the backed-up copy, then the
// current file.

#include <filesystem>
#include <string>
#include <vector>

namespace kestrova::platform {

struct ComparisonTool {
    std::string name;               // as shown to the user
    std::filesystem::path program;  // the program file, a full path
};

// The install locations of the comparison tools of this system.
std::vector<ComparisonTool> default_comparison_tools();

}  // namespace kestrova::platform
