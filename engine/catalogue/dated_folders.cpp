#include "engine/catalogue/dated_folders.h"

#include <system_error>

#include "platform/path_text.h"

namespace kestrova {

bool is_dated_folder_name(std::string_view name) {
    if (name.size() != 10 || name[4] != '-' || name[7] != '-') {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (i != 4 && i != 7 && (name[i] < '0' || name[i] > '9')) {
            return false;
        }
    }
    return true;
}

bool holds_dated_folders(const std::filesystem::path& root) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(root, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code type_error;
        if (is_dated_folder_name(platform::path_to_utf8(entry->path().filename())) &&
            entry->is_directory(type_error)) {
            return true;
        }
    }
    return false;
}

}  // namespace kestrova
