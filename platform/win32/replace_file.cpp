/*
 * Fills a new temporary file and moves it over the target as the last step, so a failure before
 * that leaves the old content in place. replace_file creates the file, passes it to write_all,
 * closes it and then calls rename_replacing. The helpers report their reason through the thread's
 * last error, which must be read before another system call changes it.
 */
#include "platform/win32/replace_file.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "platform/win32/long_path.h"
#include "platform/win32/random_name.h"

namespace kestrova::platform::win32 {
namespace {

// Advances by the count actually written, so a short write goes on where it stopped. Empty content
// succeeds without a write.
bool write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

bool rename_replacing(const std::wstring& from, const std::wstring& to) {
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            return true;
        }
        const DWORD code = ::GetLastError();
        // Fifty waits of 20 ms make the second; the 51st failure is final. Other errors end the
        // loop at once.
        if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || attempt >= 50) {
            ::SetLastError(code);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::optional<ReplaceFailure> replace_file(const std::filesystem::path& folder,
                                           const std::filesystem::path& target,
                                           std::wstring_view temporary_stem,
                                           std::string_view content) {
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary =
            extended_path(folder / (std::wstring(temporary_stem) + L"." + random_name_suffix(8)));
        // CREATE_NEW: a new file, never one that is there already.
        file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return ReplaceFailure{true, ::GetLastError()};
    }
    const bool written = write_all(file, content);
    DWORD code = written ? ERROR_SUCCESS : ::GetLastError();
    // The handle shares nothing, so the rename cannot succeed until it is closed. A close error
    // counts only when the write succeeded, which keeps the first cause.
    if (!::CloseHandle(file) && code == ERROR_SUCCESS) {
        code = ::GetLastError();
    }
    if (code == ERROR_SUCCESS && !rename_replacing(temporary, extended_path(target))) {
        code = ::GetLastError();
    }
    if (code != ERROR_SUCCESS) {
        ::DeleteFileW(temporary.c_str());
        return ReplaceFailure{false, code};
    }
    return std::nullopt;
}

}  // namespace kestrova::platform::win32
