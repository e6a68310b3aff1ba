/*
 * Lists three comparison programs by name and absolute path, without checking that they are
 * installed.
 */
#include "platform/comparison_tools.h"

namespace kestrova::platform {

std::vector<ComparisonTool> default_comparison_tools() {
    return {
        {"Meld", "/usr/bin/meld"},
        {"KDiff3", "/usr/bin/kdiff3"},
        {"Kompare", "/usr/bin/kompare"},
    };
}

}  // namespace kestrova::platform
