// One instance per user and runtime folder on Windows: a named mutex in the
// global namespace, so that every logon session of the user meets it. Its
// name carries the user's identity and the runtime folder, as the lock file
// in that folder does on POSIX: a launch that finds the mark can hand its
// request to the holder through the command file beside it. The mutex is
// created owned by the user and open to nobody else; a mark of that name
// that another user made first is reported, never trusted.

#include <cstdint>

#include "platform/file_system.h"
#include "platform/runtime_folder.h"
#include "platform/single_instance.h"
#include "platform/win32/long_path.h"
#include "platform/win32/replace_file.h"
#include "platform/win32/user_security.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform {
namespace {

InstanceClaim unavailable(std::string error) {
    return {InstanceState::unavailable, nullptr, std::move(error)};
}

// The folder as one text whatever its spelling: absolute, long names rather
// than 8.3 short ones, upper case, no trailing separator.
std::wstring folder_identity(const std::filesystem::path& folder) {
    std::wstring text = win32::extended_path(folder);
    const DWORD size = ::GetLongPathNameW(text.c_str(), nullptr, 0);
    if (size > 0) {
        std::wstring long_form(size, L'\0');
        const DWORD length = ::GetLongPathNameW(text.c_str(), long_form.data(), size);
        if (length > 0 && length < size) {
            long_form.resize(length);
            text = std::move(long_form);
        }
    }
    while (!text.empty() && text.back() == L'\\') {
        text.pop_back();
    }
    if (!text.empty()) {
        ::CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    }
    return text;
}

// FNV-1a over the UTF-16 units: a mutex name may hold no backslash and at
// most MAX_PATH characters, so the folder is named by its hash.
std::uint64_t hash(std::wstring_view text) {
    std::uint64_t value = 0xcbf29ce484222325ULL;
    for (const wchar_t unit : text) {
        value ^= static_cast<std::uint16_t>(unit);
        value *= 0x100000001b3ULL;
    }
    return value;
}

std::wstring mark_name(const std::filesystem::path& runtime_folder, const std::wstring& user) {
    std::uint64_t value = hash(folder_identity(runtime_folder));
    std::wstring folder(16, L'0');
    for (auto digit = folder.rbegin(); digit != folder.rend(); ++digit, value >>= 4) {
        *digit = L"0123456789abcdef"[value & 0xf];
    }
    return win32::widen(kInstanceMutexName) + L"_" + user + L"_" + folder;
}

// Records this process's id in the lock file, so that a plain second launch
// can find the instance it replaces.
std::optional<win32::ReplaceFailure> record_holder(const std::filesystem::path& runtime_folder) {
    const std::string text = std::to_string(::GetCurrentProcessId()) + "\n";
    return win32::replace_file(runtime_folder, runtime_file(runtime_folder, kInstanceLockFileName),
                               L".kestrova_instance", text);
}

}  // namespace

InstanceLock::~InstanceLock() {
    if (native_handle_ != 0) {
        ::CloseHandle(reinterpret_cast<HANDLE>(native_handle_));
    }
}

InstanceClaim claim_single_instance(const std::filesystem::path& runtime_folder) {
    std::string error;
    const std::wstring user = win32::current_user_sid(error);
    if (user.empty()) {
        return unavailable(error);
    }
    win32::PrivateSecurity security(win32::PrivateSecurity::Kind::kernel_object);
    if (!security.ok()) {
        return unavailable(security.error());
    }
    const std::wstring name = mark_name(runtime_folder, user);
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
    auto lock = std::make_unique<InstanceLock>(reinterpret_cast<std::intptr_t>(mutex));
    if (const auto failure = record_holder(runtime_folder)) {
        // Without the record no later launch could replace this one.
        return unavailable("cannot record the instance in " + path_text(runtime_folder) + ": " +
                           win32::error_text(failure->code));
    }
    return {InstanceState::first, std::move(lock), {}};
}

}  // namespace kestrova::platform
