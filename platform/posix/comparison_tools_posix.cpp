// The tools are looked for in the folders of PATH, where a package, a
// local installation (/usr/local/bin) or a user's own (~/.local/bin) puts
// them; a tool found nowhere keeps its usual place, where the Recovery tab
// reports it missing.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/comparison_tools.h"

namespace kestrova::platform {
namespace {

struct KnownTool {
    const char* name;
    const char* program;
};

constexpr KnownTool kKnownTools[] = {
    {"Meld", "meld"},
    {"KDiff3", "kdiff3"},
    {"Kompare", "kompare"},
};

constexpr const char* kUsualFolder = "/usr/bin";

bool is_executable_file(const std::filesystem::path& file) {
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(file.c_str(), X_OK) == 0;
}

// The first executable file called `program` in a folder of PATH. Empty
// and relative entries are passed over: they would name the working
// folder, which the program does not choose.
std::optional<std::filesystem::path> find_on_path(std::string_view program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
    std::string_view folders(path);
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::filesystem::path folder(std::string(folders.substr(0, colon)));
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.is_absolute() && is_executable_file(folder / program)) {
            return folder / program;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<ComparisonTool> default_comparison_tools() {
    std::vector<ComparisonTool> tools;
    for (const KnownTool& tool : kKnownTools) {
        tools.push_back(
            {tool.name, find_on_path(tool.program)
                            .value_or(std::filesystem::path(kUsualFolder) / tool.program)});
    }
    return tools;
}

}  // namespace kestrova::platform
