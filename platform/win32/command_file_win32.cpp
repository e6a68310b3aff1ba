// The command file on Windows. The request is the bytes the caller gives
// (UTF-8 here, as path_to_utf8() makes it), so any file name survives the
// hand-over, whatever the system's ANSI code page could hold.

#include <string>

#include "platform/command_file.h"
#include "platform/path_text.h"
#include "platform/win32/long_path.h"
#include "platform/win32/replace_file.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform {
namespace {

// A request is one path; anything much longer is not ours.
constexpr std::size_t kMaxCommandBytes = 1 << 20;

// FILETIME counts 100-nanosecond ticks.
constexpr std::int64_t kNanosecondsPerTick = 100;

std::string failure(const std::string& what, const std::filesystem::path& path, DWORD code) {
    return what + " " + path_to_utf8(path) + ": " + win32::error_text(code);
}

bool is_absent(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// Removes the moved-aside entry; also an (empty) folder that stood under
// the command file's name, so that it cannot block every later request.
void remove_taken(const std::wstring& taken) {
    if (!::DeleteFileW(taken.c_str())) {
        ::RemoveDirectoryW(taken.c_str());
    }
}

// Reads the command file at `at` (shown as `file` in errors) and parses it;
// fills `stamp` with the raw content and modification time when asked.
CommandTakeResult read_command(const std::wstring& at, const std::filesystem::path& file,
                               CommandStamp* stamp) {
    CommandTakeResult result;
    // The entry itself, never what a link points to; a folder opens too, so
    // that it can be told apart from a file.
    HANDLE handle = ::CreateFileW(
        at.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (is_absent(code)) {
            return result;
        }
        result.present = true;
        result.error = failure("cannot read the command file", file, code);
        return result;
    }
    result.present = true;
    BY_HANDLE_FILE_INFORMATION info{};
    std::string content;
    if (!::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        result.error = "the command file " + path_to_utf8(file) + " is not a regular file";
    } else {
        std::string buffer(65536, '\0');
        for (;;) {
            DWORD count = 0;
            if (!::ReadFile(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &count,
                            nullptr)) {
                result.error = failure("cannot read the command file", file, ::GetLastError());
                break;
            }
            if (count == 0) {
                break;
            }
            content.append(buffer.data(), count);
            if (content.size() > kMaxCommandBytes) {
                result.error = "the command file " + path_to_utf8(file) + " is too large";
                break;
            }
        }
    }
    ::CloseHandle(handle);
    if (result.error.empty()) {
        parse_command(content, result);
        if (stamp != nullptr) {
            const std::int64_t ticks =
                (static_cast<std::int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                info.ftLastWriteTime.dwLowDateTime;
            stamp->modified_ns = ticks * kNanosecondsPerTick;
            stamp->content = std::move(content);
        }
    }
    return result;
}

}  // namespace

CommandWriteResult write_view_versions_request(const std::filesystem::path& runtime_folder,
                                               std::string_view file_path) {
    std::string content(kViewVersionsCommand);
    content.append(file_path);
    return write_command(runtime_folder, content);
}

CommandWriteResult write_command(const std::filesystem::path& runtime_folder,
                                 std::string_view content) {
    const std::filesystem::path target = command_file_path(runtime_folder);
    const auto failed = win32::replace_file(runtime_folder, target, L".kestrova_command", content);
    if (!failed) {
        return {};
    }
    if (failed->creating) {
        return {failure("cannot create the command file in", runtime_folder, failed->code)};
    }
    return {failure("cannot write the command file", target, failed->code)};
}

CommandTakeResult take_command(const std::filesystem::path& runtime_folder) {
    const std::filesystem::path file = command_file_path(runtime_folder);
    const std::wstring file_path = win32::extended_path(file);
    // Moving the file aside first makes reading and deleting one step for
    // any writer: a request written meanwhile gets the name again and waits
    // for the next call instead of being deleted unread.
    const std::wstring taken = win32::extended_path(
        runtime_folder / (L".kestrova_command.taken." + std::to_wstring(::GetCurrentProcessId())));
    if (::MoveFileExW(file_path.c_str(), taken.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        CommandTakeResult result = read_command(taken, file, nullptr);
        remove_taken(taken);
        return result;
    }
    if (is_absent(::GetLastError())) {
        return {};
    }
    // It cannot be moved (another program holds it open without letting
    // it be deleted, or the folder is read-only), so it cannot be deleted
    // either: read it where it is and say so, so that the caller acts on it
    // only once.
    CommandStamp stamp;
    CommandTakeResult result = read_command(file_path, file, &stamp);
    if (result.present && result.ok()) {
        result.left_in_place = std::move(stamp);
    }
    return result;
}

}  // namespace kestrova::platform
