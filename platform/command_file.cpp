#include "platform/command_file.h"

#include "platform/path_text.h"
#include "platform/runtime_folder.h"

namespace kestrova::platform {
namespace {

// A fixed ASCII set: unlike std::isspace, it ignores the locale and accepts negative char values,
// such as UTF-8 bytes.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view stripped(std::string_view text) {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::filesystem::path command_file_path(const std::filesystem::path& runtime_folder) {
    return runtime_file(runtime_folder, kCommandFileName);
}

void parse_command(std::string_view text, CommandTakeResult& result) {
    result.view_versions = parse_view_versions_command(text);
    const std::string_view command = stripped(text);
    result.show_window = command == kShowWindowCommand;
    result.backup_and_shutdown = command == kBackupAndShutdownCommand;
}

std::optional<std::filesystem::path> parse_view_versions_command(std::string_view text) {
    text = stripped(text);
    if (!text.starts_with(kViewVersionsCommand)) {
        return std::nullopt;
    }
    // Everything after the first ":", so a drive letter's colon stays.
    return path_from_utf8(text.substr(kViewVersionsCommand.size()));
}

}  // namespace kestrova::platform
