/*
 * Builds the command file's path and turns a request's text back into the path it carries.
 */
#include "platform/command_file.h"

#include "platform/file_system.h"
#include "platform/runtime_folder.h"

namespace kestrova::platform {
namespace {

// A fixed ASCII set: unlike std::isspace, it ignores the locale and accepts negative char values,
// such as UTF-8 bytes.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::filesystem::path command_file_path(const std::filesystem::path& runtime_folder) {
    return runtime_file(runtime_folder, kCommandFileName);
}

// "view-versions:C:\a.txt\n" gives "C:\a.txt"; the bare prefix gives an empty path, not nullopt.
// The prefix match is case-sensitive.
std::optional<std::filesystem::path> parse_view_versions_command(std::string_view text) {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    if (!text.starts_with(kViewVersionsCommand)) {
        return std::nullopt;
    }
    // Everything after the first ":", so a drive letter's colon stays.
    return path_from_text(text.substr(kViewVersionsCommand.size()));
}

}  // namespace kestrova::platform
