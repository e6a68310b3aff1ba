// LockFileEx on the whole file. Windows ties the lock to the open handle,
// so two FileLock objects conflict even inside one process, and the system
// drops it when the handle closes or the holder ends.

#include "platform/file_lock.h"
#include "platform/win32/long_path.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform {
namespace {

HANDLE as_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

FileLock::Status FileLock::try_lock(const std::filesystem::path& file) {
    unlock();
    error_.clear();
    // Every kind of sharing: the lock, not the open, is what excludes. Not
    // inheritable, so a child process never keeps the lock alive. A backup
    // root reached through a junction is common, so links are followed.
    HANDLE handle = ::CreateFileW(win32::extended_path(file).c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error_ = win32::last_error_text();
        return Status::failed;
    }
    OVERLAPPED whole_file{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                      MAXDWORD, &whole_file)) {
        const DWORD code = ::GetLastError();
        ::CloseHandle(handle);
        if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
            return Status::busy;
        }
        error_ = win32::error_text(code);
        return Status::failed;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return Status::acquired;
}

void FileLock::unlock() {
    if (handle_ != kNoHandle) {
        // Closing the handle releases its lock.
        ::CloseHandle(as_handle(handle_));
        handle_ = kNoHandle;
    }
}

}  // namespace kestrova::platform
