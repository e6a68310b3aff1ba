// The shell entries as files of the user's own below the data folder
// (posix/shell_entry_files.h): no administrator rights are involved. An
// entry is there when all of its files are; each is written whole through a
// temporary file and a rename.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/replace_file.h"
#include "platform/posix/shell_entry_files.h"
#include "platform/shell_entries.h"

namespace kestrova::platform {

std::optional<std::string> install_shell_entry(ShellEntry entry, const ShellCommand& command) {
    for (const auto& file : posix::shell_entry_contents(entry, command)) {
        const std::filesystem::path folder = file.path.parent_path();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            return error.message() + ": " + folder.native();
        }
        if (auto failure = posix::replace_file(file.path, file.content, file.mode)) {
            return failure;
        }
    }
    return std::nullopt;
}

ShellEntryRemoval remove_shell_entry(ShellEntry entry) {
    ShellEntryRemoval removal;
    for (const auto& file : posix::shell_entry_files(entry)) {
        if (::unlink(file.c_str()) == 0) {
            removal.removed = true;
        } else if (errno != ENOENT && errno != ENOTDIR && removal.error.empty()) {
            // The other files still go; the first failure is the one told.
            removal.error = posix::describe_error(errno, file);
        }
    }
    return removal;
}

bool shell_entry_installed(ShellEntry entry) {
    for (const auto& file : posix::shell_entry_files(entry)) {
        struct stat status {};
        if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            return false;
        }
    }
    return true;
}

std::string menu_shortcut_hint() {
    return "Please make sure that the folder of your desktop's menu entries "
           "($XDG_DATA_HOME/applications, usually ~/.local/share/applications) "
           "exists and can be written.";
}

}  // namespace kestrova::platform
