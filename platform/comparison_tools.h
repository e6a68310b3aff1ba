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

// The comparison tools of this system, where they are installed: on
// Windows at their install locations, here where PATH finds them. Read
// afresh at each call.
std::vector<ComparisonTool> default_comparison_tools();

}  // namespace kestrova::platform
