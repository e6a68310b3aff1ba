// The system drive is drive C:, and a location is on it when its text
// names that drive. Built only on Windows.

#include "platform/path_text.h"
#include "platform/system_drive.h"

namespace kestrova::platform {

std::filesystem::path system_drive_root() {
    return L"C:\\";
}

std::string folder_tree_root_label(const std::filesystem::path& root) {
    return path_to_utf8(root) + " (C: Drive)";
}

bool is_on_system_drive(const std::filesystem::path& location) {
    const std::wstring& text = location.native();
    return text.size() >= 2 && (text[0] == L'C' || text[0] == L'c') && text[1] == L':';
}

}  // namespace kestrova::platform
