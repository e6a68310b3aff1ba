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
#include "platform/resource_folder.h"
#include "platform/standard_folders.h"

namespace kestrova::platform::posix {
namespace {

namespace fs = std::filesystem;

enum class Format { dolphin_service_menu, nautilus_script, nemo_action, application_entry };

struct EntryFileKind {
    fs::path where;  // below the data folder
    Format format;
};

std::vector<EntryFileKind> entry_file_kinds(ShellEntry entry) {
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

// The lines, each ended by a line break.
std::string lines(const std::vector<std::string>& text) {
    std::string joined;
    for (const auto& line : text) {
        joined += line + "\n";
    }
    return joined;
}

std::string dolphin_service_menu(ShellEntry entry, const ShellCommand& command) {
    const bool with_file = entry == ShellEntry::file_versions;
    const std::string text = entry_text(entry);
    const std::string action = with_file ? "viewVersions" : "backupAndShutdown";
    const std::string exec = "Exec=" + desktop_exec(command, with_file);
    const std::string icon = "Icon=" + desktop_string_value(desktop_icon_of(command.executable));
    std::vector<std::string> menu = {
        "[Desktop Entry]", "Type=Application", "Name=" + text, exec, icon, "NoDisplay=true"};
    if (with_file) {
        menu.push_back("MimeType=application/octet-stream;");
    } else {
        menu.push_back("MimeType=inode/directory;");
        menu.push_back("X-KDE-Protocols=file");
    }
    menu.insert(menu.end(), {"Actions=" + action + ";", "X-KDE-Priority=TopLevel",
                             "X-KDE-RequiredNumberOfUrls=1", "", "[Desktop Action " + action + "]",
                             "Name=" + text, icon, exec});
    return lines(menu);
}

std::string nautilus_script(const ShellCommand& command) {
    std::string exec = "exec " + shell_word(command.executable.native());
    for (const auto& argument : command.arguments) {
        exec += " " + shell_word(argument);
    }
    return lines({
        "#!/bin/sh",
        "# " + std::string(kFileEntryText) + ": hands the first selected file to Kestrova.",
        "# Nautilus runs this script in the folder it shows, with the names of",
        "# the selected files as arguments.",
        "file=$1",
        "if [ -z \"$file\" ]; then",
        "    file=${NAUTILUS_SCRIPT_SELECTED_FILE_PATHS%%\n*}",
        "fi",
        "if [ -z \"$file\" ]; then",
        "    exit 0",
        "fi",
        "case $file in",
        "/*) ;;",
        "*) file=$PWD/$file ;;",
        "esac",
        exec + " \"$file\"",
    });
}

std::string nemo_action(ShellEntry entry, const ShellCommand& command) {
    std::vector<std::string> action = {
        "[Nemo Action]",
        "Name=" + std::string(entry_text(entry)),
        "Exec=" + nemo_exec(command, entry == ShellEntry::file_versions),
        "Icon-Name=" + desktop_string_value(desktop_icon_of(command.executable)),
    };
    switch (entry) {
        case ShellEntry::file_versions:
            action.insert(action.end(), {"Selection=s", "Extensions=nodirs;", "Quote=single"});
            break;
        case ShellEntry::desktop_shutdown:
            action.insert(action.end(),
                          {"Selection=none", "Extensions=any;", "Conditions=desktop;"});
            break;
        default:
            action.insert(action.end(), {"Selection=none", "Extensions=any;", "UriScheme=file"});
    }
    return lines(action);
}

std::string application_entry(const ShellCommand& command) {
    return lines({
        "[Desktop Entry]",
        "Type=Application",
        "Name=" + std::string(kShutdownEntryText),
        "Comment=" + std::string(kMenuShortcutDescription),
        "Exec=" + desktop_exec(command, false),
        "Path=" + desktop_string_value(command.executable.parent_path().native()),
        "Icon=" + desktop_string_value(desktop_icon_of(command.executable)),
        "Terminal=false",
        "Categories=Utility;Archiving;",
    });
}

}  // namespace

std::vector<fs::path> shell_entry_files(ShellEntry entry) {
    std::vector<fs::path> files;
    for (const auto& kind : entry_file_kinds(entry)) {
        files.push_back(data_folder() / kind.where);
    }
    return files;
}

std::vector<EntryFile> shell_entry_contents(ShellEntry entry, const ShellCommand& command) {
    std::vector<EntryFile> files;
    for (const auto& kind : entry_file_kinds(entry)) {
        EntryFile file{data_folder() / kind.where, {}, 0644};
        switch (kind.format) {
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
