// Comparison folders on Windows: a private access list stands for the
// POSIX 0700, and removal deletes a junction or link itself, never what it
// points to.

#include <string>

#include "platform/path_text.h"
#include "platform/standard_folders.h"
#include "platform/temporary_folders.h"
#include "platform/win32/long_path.h"
#include "platform/win32/random_name.h"
#include "platform/win32/user_security.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform {
namespace {

// Removes `path` (extended form) and, for a real folder, everything in it.
// Answers the first error met, or ERROR_SUCCESS.
DWORD remove_entry(const std::wstring& path, DWORD attributes) {
    // A link or junction goes as the entry it is; what it points to stays.
    const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A reparse point skips this block because listing it would show the target's entries, and the
    // recursion would then delete those.
    if (folder && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        WIN32_FIND_DATAW data{};
        HANDLE search = ::FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) {
            return ::GetLastError();
        }
        DWORD first_error = ERROR_SUCCESS;
        do {
            const std::wstring_view name(data.cFileName);
            // Following ".." would climb into the parent and start deleting there, and "." would
            // recurse into the same folder again and again.
            if (name == L"." || name == L"..") {
                continue;
            }
            const DWORD error = remove_entry(path + L"\\" + data.cFileName, data.dwFileAttributes);
            // A failure does not stop the walk, so as much as possible gets deleted. With children
            // a, b and c where b fails with code 5, c is still removed and 5 is the answer.
            if (first_error == ERROR_SUCCESS) {
                first_error = error;
            }
        } while (::FindNextFileW(search, &data));
        ::FindClose(search);
        // The folder still holds something, so removing it would fail too, and its "not empty"
        // code would hide the real cause.
        if (first_error != ERROR_SUCCESS) {
            return first_error;
        }
    }
    // Windows refuses to delete a read-only file, so the flag is cleared first. If clearing it
    // fails, the deletion below reports the error.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ::SetFileAttributesW(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    const BOOL removed = folder ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str());
    return removed ? ERROR_SUCCESS : ::GetLastError();
}

}  // namespace

TemporaryFolderResult make_temporary_folder(std::string_view prefix) {
    const std::filesystem::path base = temp_folder();
    win32::PrivateSecurity security(win32::PrivateSecurity::Kind::folder);
    if (!security.ok()) {
        return {{}, security.error()};
    }
    const std::wstring wide_prefix = win32::widen(prefix);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = wide_prefix;
        name += win32::random_name_suffix(6);
        std::filesystem::path folder = base / name;
        if (::CreateDirectoryW(win32::extended_path(folder).c_str(), security.attributes())) {
            return {std::move(folder), {}};
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    return {{},
            "cannot create a folder in " + path_to_utf8(base) + ": " + win32::last_error_text()};
}

std::optional<std::string> remove_folder_tree(const std::filesystem::path& folder) {
    const std::wstring path = win32::extended_path(folder);
    // These are the attributes of a link itself, not of its target, so a link passed in here is
    // also removed as a link.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // A folder that is already gone counts as removed, so a repeated call succeeds.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            return std::nullopt;
        }
        return win32::error_text(error);
    }
    const DWORD error = remove_entry(path, attributes);
    if (error != ERROR_SUCCESS) {
        return win32::error_text(error);
    }
    return std::nullopt;
}

LeftFoldersRemoval remove_left_temporary_folders(std::string_view prefix) {
    // The temporary folder lies in the user's profile: every folder there
    // is the user's.
    LeftFoldersRemoval removal;
    const std::filesystem::path base = temp_folder();
    WIN32_FIND_DATAW data{};
    HANDLE search =
        ::FindFirstFileExW(win32::extended_path(base / (win32::widen(prefix) + L"*")).c_str(),
                           FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return removal;
    }
    do {
        const DWORD attributes = data.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            continue;
        }
        const std::filesystem::path folder = base / data.cFileName;
        if (const auto failure = remove_folder_tree(folder)) {
            removal.errors.push_back(path_to_utf8(folder) + ": " + *failure);
        } else {
            ++removal.removed;
        }
    } while (::FindNextFileW(search, &data));
    ::FindClose(search);
    return removal;
}

}  // namespace kestrova::platform
