// The build names both files (KESTROVA_APPLICATION_FILE_NAME and
// KESTROVA_TOOL_FILE_NAME: "kestrova" and "kestrova-context-menu" here,
// "Kestrova.exe" and "kestrova-context-menu.exe" on Windows); they are
// built into, and installed in, one folder.

#include "platform/auto_start.h"
#include "shell/context_menu_installer.h"

namespace kestrova {

std::filesystem::path application_executable() {
    const std::filesystem::path running = platform::running_executable();
    if (running.filename() == std::filesystem::path(KESTROVA_TOOL_FILE_NAME)) {
        return running.parent_path() / KESTROVA_APPLICATION_FILE_NAME;
    }
    return running;
}

}  // namespace kestrova
