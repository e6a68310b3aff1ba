#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/win32/last_error.h"
#include "platform/win32/long_path.h"

namespace kestrova::platform {
namespace {

// FILETIME counts 100-nanosecond ticks since 1601-01-01 UTC.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01, where Unix time starts.
constexpr std::int64_t kEpochDifferenceSeconds = 11'644'473'600;

// For example, 116,444,736,010,000,005 ticks give 11,644,473,601 s and 5 ticks left over, stored
// as 1 s and 500 ns. A time half a second before 1970 becomes -1 s and 500,000,000 ns: the
// nanoseconds stay positive.
void set_modified(FileStatus& status, const FILETIME& time) {
    const std::int64_t ticks =
        (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    std::int64_t seconds = ticks / kTicksPerSecond;
    std::int64_t remainder = ticks % kTicksPerSecond;
    status.modified_seconds = seconds - kEpochDifferenceSeconds;
    status.modified_nanoseconds = static_cast<std::int32_t>(remainder * 100);
}

EntryType type_of_attributes(DWORD attributes) {
    // Tested first because a junction also carries the directory attribute and would otherwise
    // pass for a real folder. Every kind of reparse point counts as a link here.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return EntryType::symlink;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        return EntryType::directory;
    }
    if (attributes & FILE_ATTRIBUTE_DEVICE) {
        return EntryType::other;
    }
    return EntryType::regular;
}

}  // namespace

std::vector<ListedEntry> list_directory_with_status(const std::filesystem::path& folder,
                                                    std::error_code& error) {
    error.clear();
    std::vector<ListedEntry> entries;
    const std::wstring pattern = win32::extended_path(folder) + L"\\*";
    WIN32_FIND_DATAW data{};
    HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        error = last_error();
        return entries;
    }
    do {
        const std::wstring_view name(data.cFileName);
        if (name == L"." || name == L"..") {
            continue;
        }
        const std::filesystem::path name_path(name);
        ListedEntry& listed = entries.emplace_back();
        listed.name = path_to_utf8(name_path);
        listed.type = type_of_attributes(data.dwFileAttributes);
        if (listed.type == EntryType::regular) {
            // The listing already carries what the scan needs of a plain
            // file; only links need a look at their target. NTFS may report
            // a file that another program is writing just now with its
            // earlier size and time; the next run then sees it as modified.
            FileStatus status;
            status.type = EntryType::regular;
            status.size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            set_modified(status, data.ftLastWriteTime);
            listed.status = status;
        } else if (listed.type == EntryType::symlink) {
            listed.status = file_status(folder / name_path, listed.status_error);
        }
    } while (::FindNextFileW(search, &data));
    const DWORD end = ::GetLastError();
    ::FindClose(search);
    if (end != ERROR_NO_MORE_FILES) {
        error = {static_cast<int>(end), std::system_category()};
        entries.clear();
    }
    return entries;
}

void visit_subfolders(const std::filesystem::path& folder,
                      const std::function<bool(std::string_view name)>& visit,
                      std::error_code& error) {
    error.clear();
    const std::wstring pattern = (folder / L"*").native();
    WIN32_FIND_DATAW data{};
    HANDLE search =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchLimitToDirectories,
                           nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        error = last_error();
        return;
    }
    bool more = true;
    do {
        const std::wstring_view name(data.cFileName);
        // Junctions and links to folders carry the directory attribute too.
        if (name != L"." && name != L".." && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            more = visit(path_to_utf8(std::filesystem::path(name)));
        }
    } while (more && ::FindNextFileW(search, &data));
    const DWORD end = more ? ::GetLastError() : ERROR_NO_MORE_FILES;
    ::FindClose(search);
    if (end != ERROR_NO_MORE_FILES) {
        error = {static_cast<int>(end), std::system_category()};
    }
}

// The result describes the target, so its type is never symlink. The backup-semantics flag is what
// allows a folder to be opened at all.
std::optional<FileStatus> file_status(const std::filesystem::path& file, std::error_code& error) {
    error.clear();
    // Opening the file follows links and junctions to their target; no access
    // right is needed to read the attributes.
    HANDLE handle = ::CreateFileW(win32::extended_path(file).c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = last_error();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = ::GetFileInformationByHandle(handle, &info);
    if (!ok) {
        error = last_error();
    }
    // Has to be asked while the handle is open; it tells a disk file from a device or pipe.
    const DWORD kind = ok ? ::GetFileType(handle) : FILE_TYPE_UNKNOWN;
    ::CloseHandle(handle);
    if (!ok) {
        return std::nullopt;
    }
    FileStatus status;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        status.type = EntryType::directory;
    } else if (kind != FILE_TYPE_DISK) {
        status.type = EntryType::other;
    } else {
        status.type = EntryType::regular;
    }
    status.size = (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    set_modified(status, info.ftLastWriteTime);
    return status;
}

// Looks at the entry itself, not at what it points to. False may also mean failure, so check
// `error`.
bool is_reparse_point(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    const DWORD attributes = ::GetFileAttributesW(win32::extended_path(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = last_error();
        return false;
    }
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string_view reparse_point_kind() {
    return "junction/reparse point";
}

bool is_pseudo_file_system(const std::filesystem::path&, std::error_code& error) {
    error.clear();
    return false;
}

}  // namespace kestrova::platform
