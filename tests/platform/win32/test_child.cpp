// The program that the Windows platform tests start. The first argument
// says what it does:
//
//   print ARGUMENT...       prints each argument as "[argument]" on a line
//   emit COUNT              prints COUNT bytes
//   read-input              prints how many bytes its standard input held
//   exit CODE               ends with CODE
//   wait [LINE...]          prints "pid PID" and each LINE, then waits for
//                           ever
//   record FILE ARGUMENT... writes the arguments to FILE, one a line, then
//                           lingers for a few seconds
//   hold-instance FOLDER    claims the instance mark of FOLDER, prints
//                           "ready STATE", then waits for ever
//   hold-instance-backing-up FOLDER
//                           the same, with a backup running in its record
//   replace-instance FOLDER GATE
//                           prints "started PID", waits until the file GATE
//                           exists, replaces the running instance, prints
//                           "replaced COUNT STATE", then waits for ever
//   hold-lock FILE          takes the file lock of FILE, prints
//                           "ready STATUS", then waits for ever
//
// Output is UTF-8. The arguments are read with CommandLineToArgvW, the
// rules that a child's command line is written for.

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_lock.h"
#include "platform/running_instance.h"
#include "platform/single_instance.h"
#include "platform/win32/long_path.h"
#include "platform/win32/windows_text.h"

namespace {

using kestrova::platform::win32::narrow;

void print(std::string_view text) {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (!text.empty()) {
        DWORD written = 0;
        if (!::WriteFile(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
            return;
        }
        text.remove_prefix(written);
    }
}

[[noreturn]] void wait_for_ever() {
    for (;;) {
        ::Sleep(INFINITE);
    }
}

const char* state_name(kestrova::platform::InstanceState state) {
    switch (state) {
        case kestrova::platform::InstanceState::first:
            return "first";
        case kestrova::platform::InstanceState::another_running:
            return "another_running";
        case kestrova::platform::InstanceState::unavailable:
            return "unavailable";
    }
    return "?";
}

const char* status_name(kestrova::platform::FileLock::Status status) {
    switch (status) {
        case kestrova::platform::FileLock::Status::acquired:
            return "acquired";
        case kestrova::platform::FileLock::Status::busy:
            return "busy";
        case kestrova::platform::FileLock::Status::failed:
            return "failed";
    }
    return "?";
}

int record(const std::vector<std::wstring>& arguments) {
    const std::filesystem::path file(arguments.at(0));
    std::string lines;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        lines += narrow(arguments[i]) + "\n";
    }
    // Written aside and renamed, so the test never reads half of it.
    const std::wstring part = kestrova::platform::win32::extended_path(file) + L".part";
    const HANDLE handle =
        ::CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    if (handle == INVALID_HANDLE_VALUE ||
        !::WriteFile(handle, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr)) {
        return 2;
    }
    ::CloseHandle(handle);
    if (!::MoveFileExW(part.c_str(), kestrova::platform::win32::extended_path(file).c_str(),
                       MOVEFILE_REPLACE_EXISTING)) {
        return 3;
    }
    // Still running when the test has its answer: the caller must not wait.
    ::Sleep(5000);
    return 0;
}

int run(const std::wstring& mode, const std::vector<std::wstring>& arguments) {
    if (mode == L"print") {
        for (const auto& argument : arguments) {
            print("[" + narrow(argument) + "]\n");
        }
        return 0;
    }
    if (mode == L"emit") {
        print(std::string(std::stoul(arguments.at(0)), 'x'));
        return 0;
    }
    if (mode == L"read-input") {
        char buffer[4096];
        DWORD got = 0;
        std::size_t total = 0;
        while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
               got > 0) {
            total += got;
        }
        print(std::to_string(total) + "\n");
        return 0;
    }
    if (mode == L"exit") {
        return std::stoi(arguments.at(0));
    }
    if (mode == L"wait") {
        print("pid " + std::to_string(::GetCurrentProcessId()) + "\n");
        for (const auto& line : arguments) {
            print(narrow(line) + "\n");
        }
        wait_for_ever();
    }
    if (mode == L"record") {
        return record(arguments);
    }
    if (mode == L"hold-instance" || mode == L"hold-instance-backing-up") {
        static auto claim = kestrova::platform::claim_single_instance(arguments.at(0));
        if (claim.lock && mode == L"hold-instance-backing-up") {
            claim.lock->record_backup_running(true);
        }
        print(std::string("ready ") + state_name(claim.state) + "\n");
        wait_for_ever();
    }
    if (mode == L"replace-instance") {
        print("started " + std::to_string(::GetCurrentProcessId()) + "\n");
        const std::wstring gate = kestrova::platform::win32::extended_path(arguments.at(1));
        while (::GetFileAttributesW(gate.c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        static kestrova::platform::InstanceClaim claim;
        const int replaced = kestrova::platform::replace_running_instance(arguments.at(0), claim);
        print("replaced " + std::to_string(replaced) + " " + state_name(claim.state) + "\n");
        wait_for_ever();
    }
    if (mode == L"hold-lock") {
        static kestrova::platform::FileLock lock;
        print(std::string("ready ") + status_name(lock.try_lock(arguments.at(0))) + "\n");
        wait_for_ever();
    }
    return 64;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (words == nullptr || count < 2) {
        return 64;
    }
    const std::vector<std::wstring> arguments(words + 2, words + count);
    const std::wstring mode = words[1];
    ::LocalFree(words);
    return run(mode, arguments);
}
