// Built only on Windows.

#include "platform/comparison_tools.h"

namespace kestrova::platform {

// Fixed candidates, each tool under Program Files and then Program Files (x86). Nothing here
// checks that a path exists, and each name appears twice, so a name alone does not identify an
// entry.
std::vector<ComparisonTool> default_comparison_tools() {
    return {
        {"WinMerge", L"C:\\Program Files\\WinMerge\\WinMergeU.exe"},
        {"WinMerge", L"C:\\Program Files (x86)\\WinMerge\\WinMergeU.exe"},
        {"Beyond Compare", L"C:\\Program Files\\Beyond Compare 4\\BCompare.exe"},
        {"Beyond Compare", L"C:\\Program Files (x86)\\Beyond Compare 4\\BCompare.exe"},
        {"Notepad++", L"C:\\Program Files\\Notepad++\\notepad++.exe"},
        {"Notepad++", L"C:\\Program Files (x86)\\Notepad++\\notepad++.exe"},
    };
}

}  // namespace kestrova::platform
