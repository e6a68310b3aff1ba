// One instance per user and runtime folder on Windows: a named mutex
// (win32/instance_mark.h). It is created owned by the user and open to
// nobody else; a mark of that name that another user made first is
// reported, never trusted.

#include "platform/instance_record.h"
#include "platform/path_text.h"
#include "platform/runtime_folder.h"
#include "platform/single_instance.h"
#include "platform/win32/instance_mark.h"
#include "platform/win32/replace_file.h"
#include "platform/win32/user_security.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform {
namespace {

InstanceClaim unavailable(std::string error) {
    return {InstanceState::unavailable, nullptr, std::move(error)};
}

// Records this process's id (and whether it runs a backup) in the lock
// file, so that a plain second launch can find the instance it replaces. A
// new file is renamed over the record: a reader, which shares every access,
// sees the old record or the new one whole, or (for a moment) none, which
// it takes as "not yet".
std::optional<win32::ReplaceFailure> record_holder(const std::filesystem::path& runtime_folder,
                                                   bool backup_running) {
    const std::string text = instance_record_text(::GetCurrentProcessId(), backup_running);
    return win32::replace_file(runtime_folder, runtime_file(runtime_folder, kInstanceLockFileName),
                               L".kestrova_instance", text);
}

}  // namespace

InstanceLock::~InstanceLock() {
    if (native_handle_ != 0) {
        ::CloseHandle(reinterpret_cast<HANDLE>(native_handle_));
    }
}

std::optional<std::string> InstanceLock::record_backup_running(bool running) {
    if (const auto failure = record_holder(runtime_folder_, running)) {
        return "cannot record the running backup in " + path_to_utf8(runtime_folder_) + ": " +
               win32::error_text(failure->code);
    }
    return std::nullopt;
}

InstanceClaim claim_single_instance(const std::filesystem::path& runtime_folder) {
    std::string error;
    const std::wstring name = win32::instance_mark_name(runtime_folder, error);
    if (name.empty()) {
        return unavailable(error);
    }
    win32::PrivateSecurity security(win32::PrivateSecurity::Kind::kernel_object);
    if (!security.ok()) {
        return unavailable(security.error());
    }
    // Not inheritable: a child program (a comparison tool, the mirror tool)
    // must not keep the mark after this instance ends.
    const HANDLE mutex = ::CreateMutexW(security.attributes(), FALSE, name.c_str());
    const DWORD code = ::GetLastError();
    if (mutex == nullptr) {
        if (code == ERROR_ACCESS_DENIED) {
            return unavailable("the instance mark " + win32::narrow(name) +
                               " belongs to another user");
        }
        return unavailable("cannot create the instance mark " + win32::narrow(name) + ": " +
                           win32::error_text(code));
    }
    if (code == ERROR_ALREADY_EXISTS) {
        const bool ours = win32::owned_by_current_user(mutex, error);
        ::CloseHandle(mutex);
        if (!ours) {
            return unavailable(
                error.empty()
                    ? "the instance mark " + win32::narrow(name) + " belongs to another user"
                    : "cannot check the instance mark " + win32::narrow(name) + ": " + error);
        }
        return {InstanceState::another_running, nullptr, {}};
    }
    auto lock =
        std::make_unique<InstanceLock>(reinterpret_cast<std::intptr_t>(mutex), runtime_folder);
    if (const auto failure = record_holder(runtime_folder, false)) {
        // Without the record no later launch could replace this one.
        return unavailable("cannot record the instance in " + path_to_utf8(runtime_folder) + ": " +
                           win32::error_text(failure->code));
    }
    return {InstanceState::first, std::move(lock), {}};
}

}  // namespace kestrova::platform
