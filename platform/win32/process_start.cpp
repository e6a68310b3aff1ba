/*
 * Turns a program name into the file to run, and joins a program and its arguments into one
 * command line. find_program hands a name with a folder or drive straight to existing_program, and
 * tries a bare name in the folders from path_folders until one holds it. command_line takes no
 * part in that search: it uses the program text as given and touches no file. Nothing is cached,
 * so a bare name reads PATH afresh.
 */
#include "platform/win32/process_start.h"

#include <string_view>

#include "platform/standard_folders.h"
#include "platform/win32/long_path.h"
#include "platform/windows_arguments.h"

namespace kestrova::platform::win32 {
namespace {

bool is_file(const std::filesystem::path& candidate) {
    const DWORD attributes = ::GetFileAttributesW(extended_path(candidate).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// `candidate` itself, or with ".exe" when it has no extension.
std::optional<std::filesystem::path> existing_program(const std::filesystem::path& candidate) {
    // A dot in the name counts as an extension: "tool.v2" is tried only as it stands, "robocopy"
    // only as "robocopy.exe".
    if (candidate.has_extension()) {
        if (is_file(candidate)) {
            return candidate;
        }
        return std::nullopt;
    }
    std::filesystem::path with_extension = candidate;
    with_extension += L".exe";
    if (is_file(with_extension)) {
        return with_extension;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> path_folders() {
    std::vector<std::filesystem::path> folders;
    const std::wstring value = environment_path("PATH").value_or(L"").native();
    std::size_t start = 0;
    // For "A;B" start runs 0, 2, 4 and the loop ends, as 4 is past the size of 3.
    while (start <= value.size()) {
        std::size_t end = value.find(L';', start);
        if (end == std::wstring::npos) {
            end = value.size();
        }
        std::wstring_view folder(value.data() + start, end - start);
        // An entry may be quoted, as "C:\Program Files\Tool".
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') {
            folder = folder.substr(1, folder.size() - 2);
        }
        // An empty entry joined with the program would be a relative name, looked up in the
        // current folder.
        if (!folder.empty()) {
            folders.emplace_back(folder);
        }
        start = end + 1;
    }
    return folders;
}

}  // namespace

std::optional<std::filesystem::path> find_program(const std::filesystem::path& program) {
    std::optional<std::filesystem::path> found;
    if (program.has_parent_path() || program.has_root_name()) {
        found = existing_program(program);
    } else if (!program.empty()) {
        for (const auto& folder : path_folders()) {
            if ((found = existing_program(folder / program))) {
                break;
            }
        }
    }
    if (!found) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
    }
    return found;
}

std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    std::wstring line;
    // The program's own name is read back up to the next quote, without
    // escapes; a file name never holds a quote.
    if (program.find_first_of(L" \t") != std::wstring::npos || program.empty()) {
        line = L"\"" + program + L"\"";
    } else {
        line = program;
    }
    for (const auto& argument : arguments) {
        line += L' ';
        append_windows_argument<wchar_t>(line, argument);
    }
    return line;
}

}  // namespace kestrova::platform::win32
