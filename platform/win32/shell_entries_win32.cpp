// The file and background entries are keys below HKEY_CLASSES_ROOT, all
// values REG_SZ; the application-menu entry is a shell link in the user's
// Start-menu folder. Built only on Windows.
//
// The link is written through the shell's own COM object (IShellLinkW, saved
// through IPersistFile): the "WScript.Shell" scripting object's
// CreateShortcut writes the same shell link through it, without a script
// host in between.

#include "platform/elevation.h"
#include "platform/shell_entries.h"
#include "platform/standard_folders.h"
#include "platform/win32/long_path.h"
#include "platform/win32/windows_text.h"
// objbase.h and shlobj.h need windows.h first.
#include <objbase.h>
#include <shlobj.h>

namespace kestrova::platform {
namespace {

constexpr const char* kNoAppData = "the environment variable APPDATA is not set";

// The key that stands for HKEY_CLASSES_ROOT: the real one, or in a test the
// key below HKEY_CURRENT_USER that the test names.
struct ClassesRoot {
    HKEY key;
    std::wstring prefix;  // before every path below it
};

ClassesRoot classes_root() {
    if (auto test_root = environment_value(kTestClassesRootVariable)) {
        return {HKEY_CURRENT_USER, win32::widen(*test_root) + L"\\"};
    }
    return {HKEY_CLASSES_ROOT, L""};
}

// The entry's key below the classes root. The capital S of "Shell" under
// DesktopBackground is how Windows spells it there.
std::wstring entry_key(ShellEntry entry) {
    switch (entry) {
        case ShellEntry::file_versions:
            return L"*\\shell\\Kestrova";
        case ShellEntry::desktop_shutdown:
            return L"DesktopBackground\\Shell\\KestrovaShutdown";
        default:
            return L"Directory\\Background\\shell\\KestrovaShutdown";
    }
}

std::string describe(LSTATUS status) {
    return win32::error_text(static_cast<DWORD>(status));
}

std::string describe_result(HRESULT result) {
    return win32::error_text(static_cast<DWORD>(result));
}

using StringValues = std::vector<std::pair<const wchar_t*, std::wstring>>;

// Creates or opens `path` below the classes root, sets its string values in
// order and closes it; nothing on success.
std::optional<std::string> write_key(const std::wstring& path, const StringValues& values) {
    const ClassesRoot root = classes_root();
    HKEY key = nullptr;
    LSTATUS status = ::RegCreateKeyExW(root.key, (root.prefix + path).c_str(), 0, nullptr,
                                       REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return describe(status);
    }
    for (const auto& [name, value] : values) {
        status =
            ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS) {
            break;
        }
    }
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        return describe(status);
    }
    return std::nullopt;
}

// The command line: the executable in quotes, the arguments as the command
// line's readers need them, and for the file entry "%1" (the file's path,
// which Explorer puts in) in quotes.
std::wstring command_line(const ShellCommand& command, bool with_file) {
    std::wstring line = L"\"" + command.executable.native() + L"\"";
    const std::string arguments = elevated_parameters(command.arguments);
    if (!arguments.empty()) {
        line += L" " + win32::widen(arguments);
    }
    return with_file ? line + L" \"%1\"" : line;
}

std::optional<std::string> install_key(ShellEntry entry, const ShellCommand& command) {
    const std::wstring key = entry_key(entry);
    const std::wstring executable = command.executable.native();
    StringValues values;
    if (entry == ShellEntry::file_versions) {
        values = {{nullptr, win32::widen(kFileEntryText)}, {L"Icon", executable}};
    } else {
        values = {{nullptr, win32::widen(kShutdownEntryText)},
                  {L"Icon", executable + L",0"},
                  {L"Position", L"Bottom"}};
    }
    if (auto error = write_key(key, values)) {
        return error;
    }
    return write_key(key + L"\\command",
                     {{nullptr, command_line(command, entry == ShellEntry::file_versions)}});
}

ShellEntryRemoval remove_key(ShellEntry entry) {
    const ClassesRoot root = classes_root();
    const std::wstring key = root.prefix + entry_key(entry);
    ShellEntryRemoval removal;
    // A key that holds subkeys cannot be deleted: "command" goes first.
    for (const std::wstring& path : {key + L"\\command", key}) {
        const LSTATUS status = ::RegDeleteKeyW(root.key, path.c_str());
        if (status == ERROR_SUCCESS) {
            removal.removed = true;
        } else if (status != ERROR_FILE_NOT_FOUND && status != ERROR_PATH_NOT_FOUND) {
            removal.error = describe(status);
            break;
        }
    }
    return removal;
}

bool key_installed(ShellEntry entry) {
    const ClassesRoot root = classes_root();
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root.key, (root.prefix + entry_key(entry)).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(key);
    return true;
}

// %APPDATA%\Microsoft\Windows\Start Menu\Programs\Kestrova and Shutdown.lnk
std::optional<std::filesystem::path> shortcut_file() {
    const auto appdata = environment_path("APPDATA");
    if (!appdata) {
        return std::nullopt;
    }
    return *appdata / L"Microsoft" / L"Windows" / L"Start Menu" / L"Programs" /
           (win32::widen(kShutdownEntryText) + L".lnk");
}

// COM on this thread while it lives. A thread that already has COM in
// another mode (Qt's GUI thread, for one) keeps it and can use it as it is.
class ComScope {
public:
    ComScope() : result_(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(result_)) {
            ::CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

std::optional<std::string> write_shortcut(const ShellCommand& command) {
    const auto file = shortcut_file();
    if (!file) {
        return std::string(kNoAppData);
    }
    std::error_code error;
    std::filesystem::create_directories(file->parent_path(), error);
    if (error) {
        return win32::error_text(static_cast<DWORD>(error.value())) + ": " +
               win32::narrow(file->parent_path().native());
    }
    const ComScope com;
    if (!com.usable()) {
        return describe_result(com.result());
    }
    IShellLinkW* link = nullptr;
    HRESULT result = ::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IShellLinkW, reinterpret_cast<void**>(&link));
    if (FAILED(result)) {
        return describe_result(result);
    }
    const std::filesystem::path& executable = command.executable;
    const std::wstring arguments = win32::widen(elevated_parameters(command.arguments));
    const std::wstring description = win32::widen(kMenuShortcutDescription);
    result = link->SetPath(executable.c_str());
    if (SUCCEEDED(result)) {
        result = link->SetArguments(arguments.c_str());
    }
    if (SUCCEEDED(result)) {
        result = link->SetWorkingDirectory(executable.parent_path().c_str());
    }
    if (SUCCEEDED(result)) {
        result = link->SetIconLocation(executable.c_str(), 0);
    }
    if (SUCCEEDED(result)) {
        result = link->SetDescription(description.c_str());
    }
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(result)) {
        result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
    }
    if (SUCCEEDED(result)) {
        // Saving writes the file, replacing an older one of that name.
        result = persist->Save(file->c_str(), TRUE);
        persist->Release();
    }
    link->Release();
    if (FAILED(result)) {
        return describe_result(result);
    }
    return std::nullopt;
}

ShellEntryRemoval remove_shortcut() {
    const auto file = shortcut_file();
    if (!file) {
        return {false, kNoAppData};
    }
    if (::DeleteFileW(win32::extended_path(*file).c_str())) {
        return {true, {}};
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
        return {false, {}};
    }
    return {false, win32::error_text(error)};
}

bool shortcut_installed() {
    const auto file = shortcut_file();
    if (!file) {
        return false;
    }
    const DWORD attributes = ::GetFileAttributesW(win32::extended_path(*file).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::optional<std::string> install_shell_entry(ShellEntry entry, const ShellCommand& command) {
    return entry == ShellEntry::menu_shortcut ? write_shortcut(command)
                                              : install_key(entry, command);
}

ShellEntryRemoval remove_shell_entry(ShellEntry entry) {
    return entry == ShellEntry::menu_shortcut ? remove_shortcut() : remove_key(entry);
}

bool shell_entry_installed(ShellEntry entry) {
    return entry == ShellEntry::menu_shortcut ? shortcut_installed() : key_installed(entry);
}

std::string menu_shortcut_hint() {
    return "Please make sure that the Windows shell's shortcut component (the Shell Link "
           "object of shell32.dll) is installed and registered.";
}

}  // namespace kestrova::platform
