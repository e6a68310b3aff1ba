#include "platform/temporary_folders.h"

namespace kestrova::platform {

std::optional<std::string> remove_folder_tree(const std::filesystem::path& folder) {
    // remove_all deletes a link itself, never what it points to.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error) {
        return error.message();
    }
    return std::nullopt;
}

}  // namespace kestrova::platform
