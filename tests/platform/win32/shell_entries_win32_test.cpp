// The registry entries below a key of the test's own that takes
// HKEY_CLASSES_ROOT's place (KESTROVA_TEST_CLASSES_ROOT), and the shell link
// in an APPDATA folder of the test's own. The real classes root is never
// touched.

#include <gtest/gtest.h>
#include <windows.h>
// objbase.h and shlobj.h need windows.h first.
#include <objbase.h>
#include <shlobj.h>

#include <optional>
#include <random>
#include <string>

#include "platform/shell_entries.h"
#include "platform/win32/windows_text.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_environment.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

// The space in "Program Files" matters: without quotes in the registered command, the path would
// be split there.
const fs::path kExecutable = LR"(C:\Program Files\Kestrova\Kestrova.exe)";

// Every entry but file_versions gets the shutdown option, the menu shortcut included.
ShellCommand command_for(ShellEntry entry, const fs::path& executable) {
    return {executable,
            {entry == ShellEntry::file_versions ? "--view-versions" : "--backup-and-shutdown"}};
}

// A string value as the registry holds it, or nothing when the key or value
// is missing or not REG_SZ.
std::optional<std::wstring> string_value(const std::wstring& key, const wchar_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    // The first call has no buffer and only fetches the type and the size in bytes. RRF_RT_ANY
    // lets each type through, so that a value of another type, such as REG_EXPAND_SZ, is turned
    // down by the check here.
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &type, nullptr, &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return std::nullopt;
    }
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value.data(),
                       &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The size counts bytes and includes the terminating null. "Bottom" takes 14 bytes, so 7
    // characters, and the loop below removes the null to leave 6. Without that, comparisons with
    // plain literals would fail.
    value.resize(size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') {
        value.pop_back();
    }
    return value;
}

bool key_exists(const std::wstring& key) {
    HKEY handle = nullptr;
    // Any failure to open counts as missing, not only an absent key.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
        return false;
    }
    ::RegCloseKey(handle);
    return true;
}

void create_key(const std::wstring& key) {
    HKEY handle = nullptr;
    // RegCreateKeyExW also makes the missing parents and opens a key that already exists. An
    // ASSERT that fails here leaves this helper only, not the test that called it.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                &handle, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(handle);
}

// Gives each test an empty classes root under HKEY_CURRENT_USER and points the code under test to
// it through the environment. Tests must build their registry paths with key(), or they would look
// outside that root.
class ShellEntriesWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps runs at the same time, and leftovers of an aborted run, out of
        // each other's keys.
        root_ = L"Software\\KestrovaTests\\Classes" + std::to_wstring(std::random_device{}());
        classes_root_ =
            std::make_unique<test::ScopedEnvironment>(kTestClassesRootVariable, fs::path(root_));
    }

    void TearDown() override {
        // The override ends first, then the whole tree goes, including keys that a test left
        // behind on purpose.
        classes_root_.reset();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, root_.c_str());
    }

    // `path` below the test's classes root.
    std::wstring key(const std::wstring& path) const { return root_ + L"\\" + path; }

    std::wstring root_;
    // Held by pointer so that the override can begin in SetUp, once root_ is known, and end in
    // TearDown before the keys are deleted.
    std::unique_ptr<test::ScopedEnvironment> classes_root_;
};

TEST_F(ShellEntriesWin32Test, TheKeysHoldTheTextIconPositionAndCommand) {
    for (const ShellEntry entry :
         {ShellEntry::file_versions, ShellEntry::desktop_shutdown, ShellEntry::folder_shutdown}) {
        ASSERT_EQ(install_shell_entry(entry, command_for(entry, kExecutable)), std::nullopt);
    }
    const std::wstring exe = kExecutable.native();

    const std::wstring file = key(L"*\\shell\\Kestrova");
    // A null name reads the key's default value, which holds the menu text.
    EXPECT_EQ(string_value(file, nullptr), L"View All Versions (Kestrova)");
    EXPECT_EQ(string_value(file, L"Icon"), exe);
    EXPECT_EQ(string_value(file, L"Position"), std::nullopt);
    // The shell puts the chosen file in place of %1. The quotes around it keep a path with spaces
    // together as one argument.
    EXPECT_EQ(string_value(file + L"\\command", nullptr),
              L"\"" + exe + L"\" --view-versions \"%1\"");

    // Spelled as Windows spells them: "Shell" under DesktopBackground.
    for (const std::wstring& shutdown : {key(L"DesktopBackground\\Shell\\KestrovaShutdown"),
                                         key(L"Directory\\Background\\shell\\KestrovaShutdown")}) {
        SCOPED_TRACE(win32::narrow(shutdown));
        EXPECT_EQ(string_value(shutdown, nullptr), L"Kestrova and Shutdown");
        // These entries name the icon by file and index, unlike the file entry above. Their
        // command has no %1, as no file is chosen.
        EXPECT_EQ(string_value(shutdown, L"Icon"), exe + L",0");
        EXPECT_EQ(string_value(shutdown, L"Position"), L"Bottom");
        EXPECT_EQ(string_value(shutdown + L"\\command", nullptr),
                  L"\"" + exe + L"\" --backup-and-shutdown");
    }
}

TEST_F(ShellEntriesWin32Test, InstallUninstallAndTestEachRegistryEntry) {
    for (const ShellEntry entry :
         {ShellEntry::file_versions, ShellEntry::desktop_shutdown, ShellEntry::folder_shutdown}) {
        SCOPED_TRACE(static_cast<int>(entry));
        EXPECT_FALSE(shell_entry_installed(entry));
        const auto never_installed = remove_shell_entry(entry);
        // Removing an entry that is not there is a success with `removed` false. Callers can thus
        // tell "nothing to do" from a failure.
        EXPECT_TRUE(never_installed.ok()) << never_installed.error;
        EXPECT_FALSE(never_installed.removed);

        // Twice, the second time for a moved program: one entry, repaired.
        ASSERT_EQ(install_shell_entry(entry, command_for(entry, LR"(C:\Old\Kestrova.exe)")),
                  std::nullopt);
        ASSERT_EQ(install_shell_entry(entry, command_for(entry, kExecutable)), std::nullopt);
        EXPECT_TRUE(shell_entry_installed(entry));

        const auto removed = remove_shell_entry(entry);
        EXPECT_TRUE(removed.ok()) << removed.error;
        EXPECT_TRUE(removed.removed);
        EXPECT_FALSE(shell_entry_installed(entry));
    }
    EXPECT_EQ(string_value(key(L"*\\shell\\Kestrova\\command"), nullptr), std::nullopt);
    // The entry's own key must be gone, not just its command, because an empty key would still
    // count as installed.
    EXPECT_FALSE(key_exists(key(L"*\\shell\\Kestrova")));
}

TEST_F(ShellEntriesWin32Test, AKeyWithoutItsCommandCountsAsInstalled) {
    // As a failure between the key and its command would leave it.
    create_key(key(L"*\\shell\\Kestrova"));
    // The key alone decides whether an entry counts as installed. A half-written entry therefore
    // stays visible and can be removed.
    EXPECT_TRUE(shell_entry_installed(ShellEntry::file_versions));
    const auto removed = remove_shell_entry(ShellEntry::file_versions);
    EXPECT_TRUE(removed.ok()) << removed.error;
    EXPECT_TRUE(removed.removed);
    EXPECT_FALSE(shell_entry_installed(ShellEntry::file_versions));
}

TEST_F(ShellEntriesWin32Test, AKeyWithAnotherSubkeyCannotBeRemoved) {
    ASSERT_EQ(install_shell_entry(ShellEntry::folder_shutdown,
                                  command_for(ShellEntry::folder_shutdown, kExecutable)),
              std::nullopt);
    const std::wstring entry = key(L"Directory\\Background\\shell\\KestrovaShutdown");
    // The registry refuses to delete a key that has subkeys, so this one makes the last step of
    // the removal fail after the command key is gone.
    create_key(entry + L"\\extra");

    const auto removal = remove_shell_entry(ShellEntry::folder_shutdown);
    EXPECT_FALSE(removal.ok());
    EXPECT_FALSE(removal.error.empty());
    // What went before the failure stays gone; the entry is still there.
    EXPECT_FALSE(key_exists(entry + L"\\command"));
    EXPECT_TRUE(shell_entry_installed(ShellEntry::folder_shutdown));
}

// The shell link read back through the shell's own interface.
struct LinkProperties {
    std::wstring target, arguments, working_directory, icon, description;
    // Starts at -1 so that an index of 0 in the result can only have come from the link.
    int icon_index = -1;
};

// Returns nothing when the link object cannot be made or the file cannot be loaded. A single
// property that cannot be read keeps its initial value instead, and the caller's comparison then
// shows which one.
std::optional<LinkProperties> read_link(const fs::path& file) {
    std::optional<LinkProperties> properties;
    // The result is kept because only a successful call may be balanced by CoUninitialize.
    // S_FALSE, for COM already initialised on this thread, is a success and needs balancing too.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IShellLinkW, reinterpret_cast<void**>(&link)))) {
        IPersistFile* persist = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
            if (SUCCEEDED(persist->Load(file.c_str(), STGM_READ))) {
                LinkProperties read;
                std::wstring buffer(32768, L'\0');
                const int size = static_cast<int>(buffer.size());
                // Copies up to the first null. The buffer is reused for each property, so the rest
                // of a longer earlier string may still stand behind it.
                const auto text = [&] { return std::wstring(buffer.c_str()); };
                // SLGP_RAWPATH asks for the path as the link stores it, with any environment
                // variables left unexpanded.
                if (SUCCEEDED(link->GetPath(buffer.data(), size, nullptr, SLGP_RAWPATH))) {
                    read.target = text();
                }
                if (SUCCEEDED(link->GetArguments(buffer.data(), size))) {
                    read.arguments = text();
                }
                if (SUCCEEDED(link->GetWorkingDirectory(buffer.data(), size))) {
                    read.working_directory = text();
                }
                if (SUCCEEDED(link->GetIconLocation(buffer.data(), size, &read.icon_index))) {
                    read.icon = text();
                }
                if (SUCCEEDED(link->GetDescription(buffer.data(), size))) {
                    read.description = text();
                }
                properties = read;
            }
            persist->Release();
        }
        // Both interfaces are released before CoUninitialize, as no COM object may be used after
        // it.
        link->Release();
    }
    if (SUCCEEDED(com)) {
        ::CoUninitialize();
    }
    return properties;
}

TEST_F(ShellEntriesWin32Test, TheStartMenuShortcutIsAShellLinkInTheUsersStartMenu) {
    const fs::path appdata = test::make_scratch_dir("appdata");
    // The shortcut's place is derived from APPDATA, so this keeps the test out of the user's real
    // Start menu.
    const test::ScopedEnvironment set_appdata("APPDATA", appdata);
    const fs::path link =
        appdata / L"Microsoft\\Windows\\Start Menu\\Programs\\Kestrova and Shutdown.lnk";

    EXPECT_FALSE(shell_entry_installed(ShellEntry::menu_shortcut));
    const auto never_installed = remove_shell_entry(ShellEntry::menu_shortcut);
    EXPECT_TRUE(never_installed.ok()) << never_installed.error;
    EXPECT_FALSE(never_installed.removed);

    const fs::path executable = appdata / L"Programs\\Kestrova \u00e9\\Kestrova.exe";
    test::write_file(executable, "MZ");
    ASSERT_EQ(install_shell_entry(ShellEntry::menu_shortcut,
                                  command_for(ShellEntry::menu_shortcut, executable)),
              std::nullopt);
    // The second install finds the link already there and must succeed over it.
    ASSERT_EQ(install_shell_entry(ShellEntry::menu_shortcut,
                                  command_for(ShellEntry::menu_shortcut, executable)),
              std::nullopt);
    EXPECT_TRUE(fs::is_regular_file(link));
    EXPECT_TRUE(shell_entry_installed(ShellEntry::menu_shortcut));

    const auto properties = read_link(link);
    ASSERT_TRUE(properties.has_value());
    EXPECT_EQ(properties->target, executable.native());
    EXPECT_EQ(properties->arguments, L"--backup-and-shutdown");
    EXPECT_EQ(properties->working_directory, executable.parent_path().native());
    // A shell link stores the icon's file and index separately, so the path has no ",0" as in the
    // registry entries.
    EXPECT_EQ(properties->icon, executable.native());
    EXPECT_EQ(properties->icon_index, 0);
    EXPECT_EQ(properties->description, L"Run backup and shutdown computer");

    const auto removed = remove_shell_entry(ShellEntry::menu_shortcut);
    EXPECT_TRUE(removed.ok()) << removed.error;
    EXPECT_TRUE(removed.removed);
    EXPECT_FALSE(fs::exists(link));
    EXPECT_FALSE(shell_entry_installed(ShellEntry::menu_shortcut));
}

// The shortcut has no place without APPDATA, so both install and remove must fail and name the
// variable. For remove this differs from the missing link above, which counts as success.
// shell_entry_installed has no way to report an error and answers false.
TEST_F(ShellEntriesWin32Test, WithoutAppDataThereIsNoStartMenuShortcut) {
    const test::ScopedEnvironment unset("APPDATA", std::nullopt);
    const auto written = install_shell_entry(ShellEntry::menu_shortcut,
                                             command_for(ShellEntry::menu_shortcut, kExecutable));
    ASSERT_TRUE(written.has_value());
    EXPECT_NE(written->find("APPDATA"), std::string::npos) << *written;
    EXPECT_FALSE(shell_entry_installed(ShellEntry::menu_shortcut));
    const auto removal = remove_shell_entry(ShellEntry::menu_shortcut);
    EXPECT_FALSE(removal.ok());
    EXPECT_NE(removal.error.find("APPDATA"), std::string::npos) << removal.error;
}

}  // namespace
}  // namespace kestrova::platform
