#include "platform/resource_folder.h"

#include <system_error>

#include "platform/path_text.h"

namespace kestrova::platform {

ResourceFolder resource_folder_of(const std::filesystem::path& executable_folder) {
    std::filesystem::path folder = executable_folder;
    if (folder.has_parent_path() && !folder.has_filename()) {
        folder = folder.parent_path();  // "/usr/bin/" names /usr/bin
    }
    const std::filesystem::path installed = folder.parent_path() / "share" / "kestrova";
    std::error_code error;
    if (std::filesystem::is_regular_file(installed / kIconImageFileName, error)) {
        return {installed, true};
    }
    return {executable_folder, false};
}

std::string desktop_icon_of(const std::filesystem::path& executable) {
    const ResourceFolder resources = resource_folder_of(executable.parent_path());
    if (resources.installed) {
        return std::string(kApplicationIconName);
    }
    return path_to_utf8(resources.folder / kIconImageFileName);
}

}  // namespace kestrova::platform
