// The desktop's autostart entry (the freedesktop.org autostart rules): a
// desktop entry in $XDG_CONFIG_HOME/autostart.
// It is written to a temporary file beside it and renamed into place, so a
// desktop that reads it at logon never finds half an entry.

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/auto_start.h"
#include "platform/posix/desktop_entry.h"
#include "platform/posix/replace_file.h"
#include "platform/resource_folder.h"
#include "platform/standard_folders.h"

namespace kestrova::platform {
namespace {

constexpr const char* kEntryFileName = "Kestrova.desktop";

std::filesystem::path entry_file() {
    return config_folder() / "autostart" / kEntryFileName;
}

}  // namespace

std::filesystem::path running_executable() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::filesystem::path(
                std::string(buffer.data(), static_cast<std::size_t>(length)));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<std::string> write_auto_start_entry(const std::filesystem::path& executable) {
    const std::filesystem::path file = entry_file();
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        return error.message() + ": " + file.parent_path().native();
    }
    const std::string content =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Kestrova\n"
        "Comment=Start Kestrova when you log in\n"
        "Exec=" +
        desktop_exec_argument(executable.native()) +
        "\n"
        "Icon=" +
        desktop_string_value(desktop_icon_of(executable)) +
        "\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    return posix::replace_file(file, content, 0644);
}

std::optional<std::string> remove_auto_start_entry() {
    const std::filesystem::path file = entry_file();
    if (::unlink(file.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) {
        return std::nullopt;
    }
    return posix::describe_error(errno, file);
}

}  // namespace kestrova::platform
