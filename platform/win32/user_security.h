#pragma once

// The current user's identity, and objects (folders, the instance mutex)
// that the current user alone may open.

#include <memory>
#include <string>

#include "platform/win32/last_error.h"

namespace kestrova::platform::win32 {

// The current user's security identifier in its text form ("S-1-5-21-...");
// empty, with `error` set, when the process token cannot be read.
std::wstring current_user_sid(std::string& error);

// Security attributes that make a new object owned by the current user and
// open to the current user alone. Handles created with them are not
// inherited by child processes.
class PrivateSecurity {
public:
    enum class Kind {
        kernel_object,  // a mutex
        folder,         // a folder, whose files and subfolders inherit it
    };

    // Empty (`ok()` false, `error()` says why) when the user's identity
    // cannot be read.
    explicit PrivateSecurity(Kind kind);
    ~PrivateSecurity();
    PrivateSecurity(const PrivateSecurity&) = delete;
    PrivateSecurity& operator=(const PrivateSecurity&) = delete;

    bool ok() const { return descriptor_ != nullptr; }
    const std::string& error() const { return error_; }
    SECURITY_ATTRIBUTES* attributes() { return ok() ? &attributes_ : nullptr; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
    std::string error_;
};

// True when the kernel object behind `handle` is owned by the current user.
bool owned_by_current_user(HANDLE handle, std::string& error);

// True when the process behind `process` runs as the current user. The
// handle needs PROCESS_QUERY_LIMITED_INFORMATION access.
bool runs_as_current_user(HANDLE process);

}  // namespace kestrova::platform::win32
