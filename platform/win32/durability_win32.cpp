#include <string>

#include "platform/durability.h"
#include "platform/win32/long_path.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform {

FlushResult flush_file_system(const std::filesystem::path& path) {
    // Flushing a whole volume needs administrator rights on Windows, so this
    // is best effort: it flushes the folder's own entries only. NTFS orders
    // its metadata journal itself; file data still relies on the cache.
    HANDLE handle = CreateFileW(win32::extended_path(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {false, win32::last_error_text()};
    }
    FlushResult result{true, {}};
    if (!FlushFileBuffers(handle)) {
        result = {false, win32::last_error_text()};
    }
    CloseHandle(handle);
    return result;
}

}  // namespace kestrova::platform
