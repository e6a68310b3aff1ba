#pragma once

// The name of the instance mark, a mutex in the global namespace so that
// every logon session of the user meets it. The name carries the user's
// identity and the runtime folder, as the lock file in that folder does on
// POSIX: one mark per user, and a launch that finds the mark can hand its
// request to the holder through the command file beside it.

#include <filesystem>
#include <string>

namespace kestrova::platform::win32 {

// "Global\Kestrova_SingleInstance_Mutex_<user's SID>_<folder>", the folder
// given by a hash of its absolute, long, upper-case form, so that every
// spelling of one folder names one mark. Empty, with `error` set, when the
// user's identity cannot be read.
std::wstring instance_mark_name(const std::filesystem::path& runtime_folder, std::string& error);

}  // namespace kestrova::platform::win32
