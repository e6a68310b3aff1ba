#pragma once

// Writing a small file whole: a new file under a temporary name in the same
// folder is written and then renamed over the name, so a reader never sees
// half of it, and a link planted under the name is replaced, never written
// through.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/win32/last_error.h"

namespace kestrova::platform::win32 {

struct ReplaceFailure {
    bool creating = false;  // the temporary file could not even be created
    DWORD code = 0;
};

// Writes `content` to `target` (a file in `folder`) through a temporary
// file whose name starts with `temporary_stem`. Nothing on success.
std::optional<ReplaceFailure> replace_file(const std::filesystem::path& folder,
                                           const std::filesystem::path& target,
                                           std::wstring_view temporary_stem,
                                           std::string_view content);

// Renames `from` to `to`, replacing `to`. Another program (a reader, a
// virus scanner) may hold `to` open for a moment without letting it be
// deleted; the rename is then tried again for up to a second.
bool rename_replacing(const std::wstring& from, const std::wstring& to);

}  // namespace kestrova::platform::win32
