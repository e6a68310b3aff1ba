// The instance to replace is the one whose process id the holder recorded
// beside its mark, and only while it runs our executable as the current
// user. A handle on the process pins it: the checks and the termination
// concern the same process even if its id is reused meanwhile.

#include <array>
#include <string>

#include "platform/instance_record.h"
#include "platform/running_instance.h"
#include "platform/runtime_folder.h"
#include "platform/win32/long_path.h"
#include "platform/win32/process_start.h"
#include "platform/win32/user_security.h"

namespace kestrova::platform {
namespace {

// The holder's record, if the lock file can be read and holds one. The
// holder replaces the file whole (win32/replace_file.h): a read that fails
// for a moment is "not yet", and the caller tries again.
std::optional<InstanceRecord> recorded_holder(const std::filesystem::path& runtime_folder) {
    const std::wstring file =
        win32::extended_path(runtime_file(runtime_folder, kInstanceLockFileName));
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::array<char, 32> buffer{};
    DWORD count = 0;
    const BOOL read = ::ReadFile(handle, buffer.data(), buffer.size() - 1, &count, nullptr);
    ::CloseHandle(handle);
    if (!read || count == 0) {
        return std::nullopt;
    }
    const auto record = parse_instance_record(std::string_view(buffer.data(), count));
    if (!record || record->pid > MAXDWORD) {
        return std::nullopt;
    }
    return record;
}

// True when the record names `pid` and says that it runs a backup.
bool backing_up(const std::filesystem::path& runtime_folder, DWORD pid) {
    const auto record = recorded_holder(runtime_folder);
    return record && record->pid == pid && record->backup_running;
}

// The file name of the image a process runs; nothing when it cannot be read.
std::optional<std::wstring> image_file_name(HANDLE process) {
    std::wstring buffer(32768, L'\0');
    DWORD size = static_cast<DWORD>(buffer.size());
    if (process == nullptr) {
        size = ::GetModuleFileNameW(nullptr, buffer.data(), size);
        if (size == 0 || size >= buffer.size()) {
            return std::nullopt;
        }
    } else if (!::QueryFullProcessImageNameW(process, 0, buffer.data(), &size)) {
        return std::nullopt;
    }
    buffer.resize(size);
    return std::filesystem::path(buffer).filename().native();
}

// The same file name as ours, letter case aside: Windows file names ignore
// it, and a program may be started under any spelling of its name.
bool runs_our_executable(HANDLE process) {
    const auto ours = image_file_name(nullptr);
    const auto theirs = image_file_name(process);
    return ours && theirs &&
           ::CompareStringOrdinal(ours->c_str(), static_cast<int>(ours->size()), theirs->c_str(),
                                  static_cast<int>(theirs->size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

TerminateOutcome end_running_instance(const std::filesystem::path& runtime_folder,
                                      std::chrono::milliseconds wait_for_exit) {
    const std::optional<InstanceRecord> record = recorded_holder(runtime_folder);
    const auto pid = record ? static_cast<DWORD>(record->pid) : 0;
    if (!record || pid == ::GetCurrentProcessId()) {
        return {};
    }
    if (record->backup_running) {
        return {0, true};
    }
    HANDLE process = ::OpenProcess(
        PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        return {};  // gone, or not ours to end
    }
    const auto wait = static_cast<DWORD>(std::min<std::chrono::milliseconds::rep>(
        std::max<std::chrono::milliseconds::rep>(wait_for_exit.count(), 0), INFINITE - 1));
    TerminateOutcome outcome;
    if (::WaitForSingleObject(process, 0) == WAIT_TIMEOUT && runs_our_executable(process) &&
        win32::runs_as_current_user(process)) {
        // Counted only once it has ended: its mark is free then.
        if (backing_up(runtime_folder, pid)) {
            outcome.backup_running = true;
        } else if (::TerminateProcess(process, win32::kKilledExitCode) &&
                   ::WaitForSingleObject(process, wait) == WAIT_OBJECT_0) {
            outcome.terminated = 1;
        }
    }
    ::CloseHandle(process);
    return outcome;
}

}  // namespace kestrova::platform
