#pragma once

// What the Windows platform tests share: telling Wine from Windows, the
// helper program beside the tests (win32/test_child.cpp) started as a
// child, and folders with long, non-ASCII names.

#include <gtest/gtest.h>
#include <windows.h>
// winioctl.h needs windows.h first.
#include <winioctl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/path_text.h"
#include "platform/win32/long_path.h"
#include "platform/win32/windows_text.h"
#include "tests/support/eventually.h"
#include "tests/support/test_environment.h"

namespace kestrova::test {

// Waits until the helper's "record" mode has put `expected` in `record`:
// the file cannot be opened for a moment while it is renamed into place,
// which counts as "not yet". Success, or what the file held last.
inline ::testing::AssertionResult record_comes_to_hold(const std::filesystem::path& record,
                                                       const std::string& expected) {
    std::optional<std::string> recorded;
    const bool held = eventually(
        [&] {
            recorded = read_file_if_readable(record);
            return recorded == expected;
        },
        std::chrono::seconds(30));
    if (held) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the record holds " << recorded.value_or("(not readable)");
}

// Wine's version when the tests run under Wine, whose ntdll exports
// wine_get_version; nothing on Windows.
inline std::optional<std::string> wine_version() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    const FARPROC address = ntdll ? ::GetProcAddress(ntdll, "wine_get_version") : nullptr;
    if (address == nullptr) {
        return std::nullopt;
    }
    using Version = const char* (*)();
    return std::string(reinterpret_cast<Version>(reinterpret_cast<void (*)()>(address))());
}

inline bool running_under_wine() {
    return wine_version().has_value();
}

// The reason given when a case is skipped because Wine differs from
// Windows in `difference`.
inline std::string wine_difference(const std::string& difference) {
    return "Wine " + wine_version().value_or("?") + " differs from Windows: " + difference;
}

// The file of this test program.
inline std::filesystem::path this_program() {
    std::wstring buffer(32768, L'\0');
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length);
    return buffer;
}

// The helper program, built beside the tests.
inline std::filesystem::path helper_program() {
    return this_program().parent_path() / L"platform_test_child.exe";
}

// A copy of the helper program in `folder` under `name`: a program with
// this test program's file name, or with another.
inline std::filesystem::path copy_helper_as(const std::filesystem::path& folder,
                                            const std::filesystem::path& name) {
    const std::filesystem::path copy = folder / name;
    EXPECT_TRUE(::CopyFileW(helper_program().c_str(), copy.c_str(), FALSE))
        << platform::win32::last_error_text();
    return copy;
}

// The extended-length form of `path`, for the tests' own file access in
// folders whose names are longer than MAX_PATH.
inline std::filesystem::path extended(const std::filesystem::path& path) {
    return platform::win32::extended_path(path);
}

// A folder below `base` whose path is longer than MAX_PATH, each level
// named beyond ASCII.
inline std::filesystem::path make_long_folder(const std::filesystem::path& base) {
    std::filesystem::path folder = base;
    while (folder.native().size() <= MAX_PATH + 20) {
        folder /= L"Verzeichnis \u00e9\u00e8 \u2603 \u65e5\u672c\u8a9e";
        std::filesystem::create_directory(extended(folder));
    }
    return folder;
}

// Makes `link` a junction to the folder `target`, as mklink /J does; no
// privilege is needed. Answers why not when none can be made.
inline std::string make_junction(const std::filesystem::path& link,
                                 const std::filesystem::path& target) {
    if (!::CreateDirectoryW(link.c_str(), nullptr)) {
        return "cannot create " + link.string() + ": " + platform::win32::last_error_text();
    }
    const HANDLE handle =
        ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return "cannot open " + link.string() + ": " + platform::win32::last_error_text();
    }
    // The mount-point reparse buffer: the target as the system names it,
    // then as it is shown, each followed by a terminating zero.
    const std::wstring substitute = L"\\??\\" + std::filesystem::absolute(target).native();
    const std::wstring print = std::filesystem::absolute(target).native();
    const auto substitute_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
    const auto print_bytes = static_cast<WORD>(print.size() * sizeof(wchar_t));
    std::vector<WORD> buffer(8 + (substitute.size() + print.size() + 2), 0);
    auto* header = reinterpret_cast<DWORD*>(buffer.data());
    header[0] = IO_REPARSE_TAG_MOUNT_POINT;
    buffer[2] = static_cast<WORD>(8 + substitute_bytes + 2 + print_bytes + 2);  // data length
    buffer[4] = 0;                                                              // substitute offset
    buffer[5] = substitute_bytes;
    buffer[6] = static_cast<WORD>(substitute_bytes + 2);  // print offset
    buffer[7] = print_bytes;
    std::copy(substitute.begin(), substitute.end(), buffer.begin() + 8);
    std::copy(print.begin(), print.end(), buffer.begin() + 8 + substitute.size() + 1);
    DWORD returned = 0;
    const BOOL made =
        ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                          static_cast<DWORD>(8 + buffer[2]), nullptr, 0, &returned, nullptr);
    const DWORD code = ::GetLastError();
    ::CloseHandle(handle);
    if (!made) {
        ::RemoveDirectoryW(link.c_str());
        if (running_under_wine()) {
            return wine_difference("it cannot make a junction (FSCTL_SET_REPARSE_POINT: " +
                                   platform::win32::error_text(code) + ")");
        }
        return "cannot make a junction: " + platform::win32::error_text(code);
    }
    return {};
}

// A helper program started by the test, killed when it goes. Its output
// is read as it comes.
class Helper {
public:
    Helper(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
        std::string error;
        child_ = platform::ChildProcess::start(platform::path_to_utf8(program), arguments,
                                               platform::ChildOutput::capture, error);
        EXPECT_NE(child_, nullptr) << error;
    }

    bool started() const { return child_ != nullptr; }
    platform::ChildProcess& process() { return *child_; }

    // The first line of output that starts with `prefix`, once it has come.
    std::string wait_for_line(const std::string& prefix) {
        std::string found;
        eventually([&] {
            const std::string output = child_->captured_output();
            for (std::size_t start = 0; start < output.size();) {
                const std::size_t end = output.find('\n', start);
                if (end == std::string::npos) {
                    break;
                }
                const std::string line = output.substr(start, end - start);
                if (line.starts_with(prefix)) {
                    found = line;
                    return true;
                }
                start = end + 1;
            }
            return false;
        });
        return found;
    }

private:
    std::unique_ptr<platform::ChildProcess> child_;
};

}  // namespace kestrova::test
