// The free space from GetDiskFreeSpaceExW: the bytes free to the calling
// user, which a disk quota lowers. Built only on Windows.

#include "platform/free_space.h"
#include "platform/win32/last_error.h"
#include "platform/win32/long_path.h"

namespace kestrova::platform {

std::optional<std::uint64_t> free_bytes(const std::filesystem::path& folder,
                                        std::error_code& error) {
    error.clear();
    // A share's root is only taken with its closing backslash.
    std::wstring name = win32::extended_path(folder);
    if (!name.empty() && name.back() != L'\\') {
        name.push_back(L'\\');
    }
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(name.c_str(), &available, nullptr, nullptr)) {
        error = last_error();
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(available.QuadPart);
}

}  // namespace kestrova::platform
