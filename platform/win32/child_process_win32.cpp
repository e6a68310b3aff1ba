// Child processes on Windows: CreateProcessW without a console window.
// Built only on Windows.

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/child_process.h"

namespace kestrova::platform {
namespace {

std::wstring widen(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

std::string last_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr,
                                             0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), size,
                            nullptr, nullptr);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
    }
    LocalFree(buffer);
    return text;
}

// Quotes one argument by the rules CommandLineToArgvW reads back.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    for (auto it = argument.begin();; ++it) {
        std::size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += *it;
    }
    line += L'"';
}

class Win32ChildProcess final : public ChildProcess {
public:
    Win32ChildProcess(HANDLE process, HANDLE output) : process_(process) {
        if (output != nullptr) {
            drain_ = std::thread([this, output] { drain(output); });
        }
    }

    ~Win32ChildProcess() override {
        kill();
        if (drain_.joinable()) {
            drain_.join();
        }
        CloseHandle(process_);
    }

    bool running() override { return WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) override {
        if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        if (!GetExitCodeProcess(process_, &code)) {
            return std::nullopt;
        }
        return static_cast<int>(code);
    }

    void kill() override {
        if (running()) {
            TerminateProcess(process_, 1);
            WaitForSingleObject(process_, 2000);
        }
    }

    std::string captured_output() override {
        std::lock_guard lock(mutex_);
        return output_;
    }

private:
    void drain(HANDLE pipe) {
        char buffer[16384];
        DWORD got = 0;
        // Ends when the child (and everything holding the pipe) has gone.
        while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            std::lock_guard lock(mutex_);
            output_.append(buffer, got);
        }
        CloseHandle(pipe);
    }

    HANDLE process_;
    std::thread drain_;
    std::mutex mutex_;
    std::string output_;
};

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  ChildOutput output, std::string& error) {
    error.clear();
    std::wstring command_line;
    append_quoted(command_line, widen(program));
    for (const auto& argument : arguments) {
        command_line += L' ';
        append_quoted(command_line, widen(argument));
    }

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE null_device =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inheritable, OPEN_EXISTING, 0, nullptr);
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (output == ChildOutput::capture) {
        if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
            error = last_error_text(GetLastError());
            CloseHandle(null_device);
            return nullptr;
        }
        SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_device;
    startup.hStdOutput = write_end != nullptr ? write_end : null_device;
    startup.hStdError = null_device;

    PROCESS_INFORMATION info{};
    // The application name is left out so the program is looked up on PATH.
    const BOOL started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    const DWORD start_error = GetLastError();
    CloseHandle(null_device);
    if (write_end != nullptr) {
        CloseHandle(write_end);
    }
    if (!started) {
        error = last_error_text(start_error);
        if (read_end != nullptr) {
            CloseHandle(read_end);
        }
        return nullptr;
    }
    CloseHandle(info.hThread);
    return std::make_unique<Win32ChildProcess>(info.hProcess, read_end);
}

}  // namespace kestrova::platform
