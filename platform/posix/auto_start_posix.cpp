// The desktop's autostart entry (the freedesktop.org autostart rules): a
// desktop entry in $XDG_CONFIG_HOME/autostart.
// It is written to a temporary file beside it and renamed into place, so a
// desktop that reads it at logon never finds half an entry.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/auto_start.h"
#include "platform/posix/desktop_entry.h"
#include "platform/standard_folders.h"

namespace kestrova::platform {
namespace {

constexpr const char* kEntryFileName = "Kestrova.desktop";

std::filesystem::path entry_file() {
    return config_folder() / "autostart" / kEntryFileName;
}

std::string describe(int error_number, const std::filesystem::path& file) {
    return std::string(std::strerror(error_number)) + ": " + file.native();
}

bool write_all(int descriptor, const std::string& content) {
    std::size_t written = 0;
    while (written < content.size()) {
        const ssize_t step =
            ::write(descriptor, content.data() + written, content.size() - written);
        if (step < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(step);
    }
    return true;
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
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";

    std::string temporary = file.native() + ".XXXXXX";
    const int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) {
        return describe(errno, file);
    }
    const bool written = write_all(descriptor, content) && ::fchmod(descriptor, 0644) == 0 &&
                         ::fsync(descriptor) == 0;
    const int write_error = errno;
    ::close(descriptor);
    if (!written) {
        ::unlink(temporary.c_str());
        return describe(write_error, file);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        const int rename_error = errno;
        ::unlink(temporary.c_str());
        return describe(rename_error, file);
    }
    return std::nullopt;
}

std::optional<std::string> remove_auto_start_entry() {
    const std::filesystem::path file = entry_file();
    if (::unlink(file.c_str()) == 0 || errno == ENOENT || errno == ENOTDIR) {
        return std::nullopt;
    }
    return describe(errno, file);
}

}  // namespace kestrova::platform
