/*
 * Ties objects to the current user by way of the SID in the process token. Everything rests on
 * token_user: current_user_sid turns its SID into text, the PrivateSecurity constructor builds a
 * security descriptor from that text, and the two checks at the end compare SIDs in binary form.
 * The SIDs are pointers into a buffer or descriptor held by the caller, so that memory must
 * outlive their last use.
 */
#include "platform/win32/user_security.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "platform/win32/windows_text.h"

namespace kestrova::platform::win32 {
namespace {

// The user of a process token, as a SID kept in `buffer`.
PSID token_user(HANDLE process, std::vector<unsigned char>& buffer) {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &token)) {
        return nullptr;
    }
    // A SID varies in length, so the first call only asks for the size. If that fails, size stays
    // 0 and the second call is skipped.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    buffer.resize(size);
    const BOOL read =
        size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    ::CloseHandle(token);
    if (!read) {
        return nullptr;
    }
    return reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
}

}  // namespace

std::wstring current_user_sid(std::string& error) {
    std::vector<unsigned char> buffer;
    const PSID sid = token_user(::GetCurrentProcess(), buffer);
    wchar_t* text = nullptr;
    if (sid == nullptr || !::ConvertSidToStringSidW(sid, &text)) {
        error = "cannot read the current user's identity: " + last_error_text();
        return {};
    }
    std::wstring result(text);
    ::LocalFree(text);
    return result;
}

PrivateSecurity::PrivateSecurity(Kind kind) {
    const std::wstring sid = current_user_sid(error_);
    if (sid.empty()) {
        return;
    }
    // Owner: the user. A protected access list (P) that inherits nothing
    // and grants the user alone every right (GA); a folder passes the entry
    // on to its files (OI) and subfolders (CI).
    const std::wstring inheritance = kind == Kind::folder ? L"OICI" : L"";
    // For a folder and the SID S-1-5-21-7 this gives "O:S-1-5-21-7D:P(A;OICI;GA;;;S-1-5-21-7)";
    // for a kernel object the OICI field is empty.
    const std::wstring text = L"O:" + sid + L"D:P(A;" + inheritance + L";GA;;;" + sid + L")";
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                                &descriptor_, nullptr)) {
        // Null is what ok() and the destructor test, so a failed conversion must leave it so.
        descriptor_ = nullptr;
        error_ = "cannot describe a private object: " + last_error_text();
        return;
    }
    attributes_.nLength = sizeof attributes_;
    // The attributes only borrow the descriptor, which the destructor frees. Keep this object
    // alive until the create call that uses them has returned.
    attributes_.lpSecurityDescriptor = descriptor_;
    attributes_.bInheritHandle = FALSE;
}

PrivateSecurity::~PrivateSecurity() {
    if (descriptor_ != nullptr) {
        ::LocalFree(descriptor_);
    }
}

bool owned_by_current_user(HANDLE handle, std::string& error) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD result = ::GetSecurityInfo(handle, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION,
                                           &owner, nullptr, nullptr, nullptr, &descriptor);
    // A failed read sets `error`, while a different owner leaves it untouched;
    // claim_single_instance words its message by that difference.
    if (result != ERROR_SUCCESS) {
        error = "cannot read the owner: " + error_text(result);
        return false;
    }
    std::vector<unsigned char> buffer;
    const PSID user = token_user(::GetCurrentProcess(), buffer);
    // `owner` points into `descriptor`, so the comparison has to come before the LocalFree.
    const bool ours = user != nullptr && owner != nullptr && ::EqualSid(owner, user);
    ::LocalFree(descriptor);
    return ours;
}

bool runs_as_current_user(HANDLE process) {
    std::vector<unsigned char> theirs_buffer;
    std::vector<unsigned char> ours_buffer;
    const PSID theirs = token_user(process, theirs_buffer);
    const PSID ours = token_user(::GetCurrentProcess(), ours_buffer);
    return theirs != nullptr && ours != nullptr && ::EqualSid(theirs, ours);
}

}  // namespace kestrova::platform::win32
