// CreateProcessW reports a program that cannot be started in its own
// result, so a missing or unusable tool is known at once. The program
// inherits no handle of ours and nobody keeps one of it.

#include "platform/detached_program.h"
#include "platform/path_text.h"
#include "platform/win32/process_start.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform {

std::optional<std::string> start_detached(const std::filesystem::path& program,
                                          const std::vector<std::filesystem::path>& arguments) {
    const auto program_file = win32::find_program(program);
    if (!program_file) {
        return "cannot start " + path_to_utf8(program) + ": " + win32::last_error_text();
    }
    std::vector<std::wstring> words;
    words.reserve(arguments.size());
    for (const auto& argument : arguments) {
        words.push_back(argument.native());
    }
    std::wstring line = win32::command_line(program.native(), words);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // A process group of its own: a console's Ctrl+C on us does not reach
    // the program it starts.
    if (!::CreateProcessW(program_file->c_str(), line.data(), nullptr, nullptr, FALSE,
                          CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                          &startup, &info)) {
        return "cannot start " + path_to_utf8(program) + ": " + win32::last_error_text();
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    return std::nullopt;
}

}  // namespace kestrova::platform
