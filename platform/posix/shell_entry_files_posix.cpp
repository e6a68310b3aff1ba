// Each file manager reads its own format:
//
// - Dolphin (KIO) reads service menus from kio/servicemenus: desktop
//   entries whose MimeType and Actions keys say on what and what to run; a
//   user's own service menu must be executable. KDE's guide writes them as
//   Type=Service, which desktop-file-validate rejects (MimeType and Actions
//   belong to Type=Application only). KIO never looks at Type when it reads
//   a service menu, so ours are Type=Application with a Name, an Exec and
//   NoDisplay=true: valid desktop entries that Dolphin reads the same way.
//   "application/octet-stream" stands for every file, "inode/directory" for
//   a folder, which also covers the background of the folder shown.
// - Nautilus lists the executable files of nautilus/scripts under
//   "Scripts", named by their file names, and runs one in the folder shown
//   with the selected files' names as arguments.
// - Nemo reads actions from nemo/actions: a key file whose Exec it expands
//   (%F: the selected paths, "%%": a percent sign, quoted as Quote= says)
//   and splits the way the shell does. Selection=none offers an action on a
//   background; Conditions=desktop keeps it to the desktop's, UriScheme=file
//   to folders of the file system (the desktop's background is not one).
//
// Every value is escaped as its reader needs, so the executable's path,
// whatever bytes it holds, reaches the program intact. Key files are UTF-8
// text: a path that is not valid UTF-8 is written byte for byte, but only
// the Nautilus script (a shell script) carries it faithfully.

#include "platform/posix/desktop_entry.h"
#include "platform/posix/shell_entry_files.h"
#include "platform/standard_folders.h"

namespace kestrova::platform::posix {
namespace {

namespace fs = std::filesystem;

enum class Format { dolphin_service_menu, nautilus_script, nemo_action, application_entry };

struct FileSpec {
    fs::path place;  // below the data folder
    Format format;
};

std::vector<FileSpec> file_specs(ShellEntry entry) {
    const fs::path service_menus = fs::path("kio") / "servicemenus";
    const fs::path nemo_actions = fs::path("nemo") / "actions";
    switch (entry) {
        case ShellEntry::file_versions:
            return {
                {service_menus / "kestrova-view-versions.desktop", Format::dolphin_service_menu},
                {fs::path("nautilus") / "scripts" / kFileEntryText, Format::nautilus_script},
                {nemo_actions / "kestrova-view-versions.nemo_action", Format::nemo_action},
            };
        case ShellEntry::desktop_shutdown:
            return {{nemo_actions / "kestrova-shutdown-desktop.nemo_action", Format::nemo_action}};
        case ShellEntry::folder_shutdown:
            return {
                {service_menus / "kestrova-shutdown-folder.desktop", Format::dolphin_service_menu},
                {nemo_actions / "kestrova-shutdown-folder.nemo_action", Format::nemo_action},
            };
        case ShellEntry::menu_shortcut:
            return {{fs::path("applications") / (std::string(kShutdownEntryText) + ".desktop"),
                     Format::application_entry}};
    }
    return {};
}

const char* entry_text(ShellEntry entry) {
    return entry == ShellEntry::file_versions ? kFileEntryText : kShutdownEntryText;
}

// A word as the shell reads it: in single quotes, a quote inside written as
// '\'' (close, escaped quote, open).
std::string shell_word(std::string_view word) {
    if (is_plain_command_word(word)) {
        return std::string(word);
    }
    std::string quoted = "'";
    for (const char character : word) {
        quoted += character == '\'' ? std::string("'\\''") : std::string(1, character);
    }
    return quoted + "'";
}

// The command line of a desktop entry's Exec key.
std::string desktop_exec(const ShellCommand& command, bool with_file) {
    std::string line = desktop_exec_argument(command.executable.native());
    for (const auto& argument : command.arguments) {
        line += " " + desktop_exec_word(argument);
    }
    return with_file ? line + " %f" : line;
}

// The command line of a Nemo action's Exec key: shell words, each "%"
// doubled so that Nemo does not take it for one of its tokens, then the
// key file's string escapes.
std::string nemo_exec(const ShellCommand& command, bool with_file) {
    std::string line = shell_word(command.executable.native());
    for (const auto& argument : command.arguments) {
        line += " " + shell_word(argument);
    }
    std::string doubled;
    for (const char character : line) {
        doubled += character == '%' ? std::string("%%") : std::string(1, character);
    }
    return desktop_string_value(with_file ? doubled + " %F" : doubled);
}

std::string dolphin_service_menu(ShellEntry entry, const ShellCommand& command) {
    const bool with_file = entry == ShellEntry::file_versions;
    const std::string text = entry_text(entry);
    const std::string action = with_file ? "viewVersions" : "backupAndShutdown";
    const std::string exec = desktop_exec(command, with_file);
    const std::string icon = desktop_string_value(entry_icon(command.executable).native());
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           text + "\nExec=" + exec + "\nIcon=" + icon +
           "\n"
           "NoDisplay=true\n"
           "MimeType=" +
           (with_file ? "application/octet-stream;" : "inode/directory;\nX-KDE-Protocols=file") +
           "\n"
           "Actions=" +
           action +
           ";\n"
           "X-KDE-Priority=TopLevel\n"
           "X-KDE-RequiredNumberOfUrls=1\n"
           "\n"
           "[Desktop Action " +
           action + "]\nName=" + text + "\nIcon=" + icon + "\nExec=" + exec + "\n";
}

std::string nautilus_script(const ShellCommand& command) {
    std::string exec = "exec " + shell_word(command.executable.native());
    for (const auto& argument : command.arguments) {
        exec += " " + shell_word(argument);
    }
    return "#!/bin/sh\n"
           "# " +
           std::string(kFileEntryText) +
           ": hands the first selected file to Kestrova.\n"
           "# Nautilus runs this script in the folder it shows, with the names of\n"
           "# the selected files as arguments.\n"
           "file=$1\n"
           "if [ -z \"$file\" ]; then\n"
           "    file=${NAUTILUS_SCRIPT_SELECTED_FILE_PATHS%%\n*}\n"
           "fi\n"
           "if [ -z \"$file\" ]; then\n"
           "    exit 0\n"
           "fi\n"
           "case $file in\n"
           "/*) ;;\n"
           "*) file=$PWD/$file ;;\n"
           "esac\n" +
           exec + " \"$file\"\n";
}

std::string nemo_action(ShellEntry entry, const ShellCommand& command) {
    std::string action =
        "[Nemo Action]\nName=" + std::string(entry_text(entry)) +
        "\nExec=" + nemo_exec(command, entry == ShellEntry::file_versions) +
        "\nIcon-Name=" + desktop_string_value(entry_icon(command.executable).native()) + "\n";
    switch (entry) {
        case ShellEntry::file_versions:
            return action + "Selection=s\nExtensions=nodirs;\nQuote=single\n";
        case ShellEntry::desktop_shutdown:
            return action + "Selection=none\nExtensions=any;\nConditions=desktop;\n";
        default:
            return action + "Selection=none\nExtensions=any;\nUriScheme=file\n";
    }
}

std::string application_entry(const ShellCommand& command) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           std::string(kShutdownEntryText) + "\nComment=" + kMenuShortcutDescription +
           "\nExec=" + desktop_exec(command, false) +
           "\nPath=" + desktop_string_value(command.executable.parent_path().native()) +
           "\nIcon=" + desktop_string_value(entry_icon(command.executable).native()) +
           "\n"
           "Terminal=false\n"
           "Categories=Utility;Archiving;\n";
}

}  // namespace

std::vector<fs::path> shell_entry_files(ShellEntry entry) {
    std::vector<fs::path> files;
    for (const auto& spec : file_specs(entry)) {
        files.push_back(data_folder() / spec.place);
    }
    return files;
}

std::vector<EntryFile> shell_entry_contents(ShellEntry entry, const ShellCommand& command) {
    std::vector<EntryFile> files;
    for (const auto& spec : file_specs(entry)) {
        EntryFile file{data_folder() / spec.place, {}, 0644};
        switch (spec.format) {
            case Format::dolphin_service_menu:
                // A user's own service menu counts only when executable.
                file.content = dolphin_service_menu(entry, command);
                file.mode = 0755;
                break;
            case Format::nautilus_script:
                file.content = nautilus_script(command);
                file.mode = 0755;
                break;
            case Format::nemo_action:
                file.content = nemo_action(entry, command);
                break;
            case Format::application_entry:
                file.content = application_entry(command);
                break;
        }
        files.push_back(std::move(file));
    }
    return files;
}

}  // namespace kestrova::platform::posix
