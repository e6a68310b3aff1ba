// On Windows the runtime folder is the user's temporary folder, where the
// command file has always lived. Windows keeps it in the user's profile,
// which only the user may enter.

#include "platform/path_text.h"
#include "platform/runtime_folder.h"
#include "platform/standard_folders.h"
#include "platform/win32/long_path.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform {

std::filesystem::path runtime_folder_path() {
    if (auto base = environment_path(kTestRuntimeBaseVariable)) {
        return *base;
    }
    return temp_folder();
}

RuntimePlaces runtime_places() {
    return {runtime_folder_path(), {}, home_folder()};
}

FolderResult runtime_folder_among(const RuntimePlaces& places) {
    const std::filesystem::path& folder = places.shared_base;
    const std::wstring path = win32::extended_path(folder);
    if (!::CreateDirectoryW(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return {{},
                "cannot create the runtime folder " + path_to_utf8(folder) + ": " +
                    win32::last_error_text()};
    }
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return {{},
                "cannot inspect the runtime folder " + path_to_utf8(folder) + ": " +
                    win32::last_error_text()};
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return {{}, "the runtime folder " + path_to_utf8(folder) + " is not a folder"};
    }
    return {folder, {}};
}

FolderResult runtime_folder() {
    return runtime_folder_among(runtime_places());
}

}  // namespace kestrova::platform
