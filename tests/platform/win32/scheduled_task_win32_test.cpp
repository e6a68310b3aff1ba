// The daily backup as a Task Scheduler task: the definition, the command
// lines given to schtasks.exe, and under Wine or Windows the task that the
// scheduler really registers, read back through its own interface.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <taskschd.h>

#include <string>
#include <vector>

#include "platform/path_text.h"
#include "platform/scheduled_task.h"
#include "platform/win32/task_definition.h"
#include "tests/platform/win32/windows_test_support.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

fs::path fake_tool_program() {
    const fs::path program =
        test::make_scratch_dir("scheduled-task") / L"Kestrova & Co" / L"kestrova-cli.exe";
    test::write_file(program, "MZ");
    return program;
}

TEST(TaskDefinition, NamesTheProgramTheTimeAndWhetherMissedDaysFollow) {
    const ScheduledTask task{
        L"C:\\Program Files\\Kestrova & Co\\kestrova-cli.exe", {"run", "two words"}, 7, 5, true};
    const std::string xml = win32::narrow(win32::task_definition(task, "2027-01-03"));
    EXPECT_THAT(xml, HasSubstr("<StartBoundary>2027-01-03T07:05:00</StartBoundary>"));
    EXPECT_THAT(xml, HasSubstr("<DaysInterval>1</DaysInterval>"));
    EXPECT_THAT(xml, HasSubstr("<StartWhenAvailable>true</StartWhenAvailable>"));
    EXPECT_THAT(xml, HasSubstr("<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>"));
    EXPECT_THAT(xml, HasSubstr("<Command>C:\\Program Files\\Kestrova &amp; Co\\kestrova-cli.exe"
                               "</Command>"));
    EXPECT_THAT(xml, HasSubstr("<Arguments>run &quot;two words&quot;</Arguments>"));

    const ScheduledTask no_catch_up{task.program, {"run"}, 23, 59, false};
    EXPECT_THAT(win32::narrow(win32::task_definition(no_catch_up, "2027-01-03")),
                HasSubstr("<StartWhenAvailable>false</StartWhenAvailable>"));
}

// What schtasks.exe is given, with a stand-in that answers as asked.
struct FakeSchtasks {
    int query_exit_code = 1;  // 1: no such task
    std::vector<std::vector<std::string>> calls;
    std::string definition;  // the file given to /Create, read at the call

    SchedulerTool tool() {
        return [this](const std::string& program, const std::vector<std::string>& arguments) {
            EXPECT_EQ(path_from_utf8(program).filename(), L"schtasks.exe");
            EXPECT_TRUE(path_from_utf8(program).is_absolute()) << program;
            calls.push_back(arguments);
            CaptureResult result;
            result.status = CaptureResult::Status::exited;
            result.exit_code = 0;
            if (arguments.at(0) == "/Query") {
                result.exit_code = query_exit_code;
            }
            if (arguments.at(0) == "/Create") {
                definition = test::read_file(path_from_utf8(arguments.at(4)));
            }
            return result;
        };
    }
};

TEST(ScheduledTaskWin32, SchtasksCreatesFromADefinitionFileAndDeletesByName) {
    const fs::path program = fake_tool_program();
    FakeSchtasks schtasks;
    ASSERT_EQ(write_scheduled_task({program, {"run"}, 2, 30, false}, schtasks.tool()),
              std::nullopt);
    ASSERT_EQ(schtasks.calls.size(), 1u);
    const std::vector<std::string>& create = schtasks.calls[0];
    ASSERT_EQ(create.size(), 6u);
    EXPECT_EQ(create[0], "/Create");
    EXPECT_EQ(create[1], "/TN");
    EXPECT_EQ(create[2], "Kestrova Scheduled Backup");
    EXPECT_EQ(create[3], "/XML");
    EXPECT_EQ(create[5], "/F");
    // UTF-16 with its mark, and gone once the task is registered.
    ASSERT_GE(schtasks.definition.size(), 2u);
    EXPECT_EQ(schtasks.definition.substr(0, 2), "\xff\xfe");
    EXPECT_FALSE(fs::exists(path_from_utf8(create[4])));

    // Removing asks first; no task, nothing to delete.
    schtasks.calls.clear();
    EXPECT_EQ(remove_scheduled_task(schtasks.tool()), std::nullopt);
    ASSERT_EQ(schtasks.calls.size(), 1u);
    EXPECT_EQ(schtasks.calls[0],
              (std::vector<std::string>{"/Query", "/TN", "Kestrova Scheduled Backup"}));

    schtasks.query_exit_code = 0;
    schtasks.calls.clear();
    EXPECT_EQ(remove_scheduled_task(schtasks.tool()), std::nullopt);
    ASSERT_EQ(schtasks.calls.size(), 2u);
    EXPECT_EQ(schtasks.calls[1],
              (std::vector<std::string>{"/Delete", "/TN", "Kestrova Scheduled Backup", "/F"}));

    EXPECT_THAT(write_scheduled_task({program.parent_path() / L"gone.exe", {"run"}, 2, 30, false},
                                     schtasks.tool())
                    .value_or(""),
                HasSubstr("gone.exe"));
}

// The task as the scheduler holds it, read through its COM interface: its
// definition's XML, or nothing when there is no such task.
std::optional<std::wstring> registered_task_xml() {
    const HRESULT started = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::optional<std::wstring> xml;
    ITaskService* service = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_ITaskService, reinterpret_cast<void**>(&service)))) {
        VARIANT empty;
        ::VariantInit(&empty);
        ITaskFolder* root = nullptr;
        BSTR root_name = ::SysAllocString(L"\\");
        if (SUCCEEDED(service->Connect(empty, empty, empty, empty)) &&
            SUCCEEDED(service->GetFolder(root_name, &root))) {
            IRegisteredTask* task = nullptr;
            BSTR name = ::SysAllocString(L"Kestrova Scheduled Backup");
            if (SUCCEEDED(root->GetTask(name, &task))) {
                BSTR text = nullptr;
                if (SUCCEEDED(task->get_Xml(&text)) && text != nullptr) {
                    xml = std::wstring(text, ::SysStringLen(text));
                    ::SysFreeString(text);
                }
                task->Release();
            }
            ::SysFreeString(name);
            root->Release();
        }
        ::SysFreeString(root_name);
        service->Release();
    }
    if (SUCCEEDED(started)) {
        ::CoUninitialize();
    }
    return xml;
}

TEST(ScheduledTaskWin32, TheSchedulerRegistersTheTaskAndForgetsItAgain) {
    const fs::path program = fake_tool_program();
    const SchedulerTool tool = system_scheduler_tool();
    ASSERT_EQ(write_scheduled_task({program, {"run"}, 4, 15, true}, tool), std::nullopt);
    const std::optional<std::wstring> xml = registered_task_xml();
    ASSERT_TRUE(xml.has_value()) << "no task registered";
    const std::string text = win32::narrow(*xml);
    EXPECT_THAT(text, HasSubstr("<Description>Kestrova's daily backup, also while Kestrova is "
                                "not running</Description>"));
    EXPECT_THAT(text, HasSubstr("<StartWhenAvailable>true</StartWhenAvailable>"));
    EXPECT_TRUE(scheduled_task_exists(tool));

    ASSERT_EQ(remove_scheduled_task(tool), std::nullopt);
    EXPECT_FALSE(registered_task_xml().has_value());
    if (test::running_under_wine()) {
        GTEST_SKIP() << test::wine_difference(
            "schtasks /Query is not implemented and ends with 0 for any task, so a removed task "
            "still counts as there");
    }
    EXPECT_FALSE(scheduled_task_exists(tool));
    EXPECT_EQ(remove_scheduled_task(tool), std::nullopt);
}

TEST(ScheduledTaskWin32, TheRegisteredTaskStartsTheToolDailyAtItsTime) {
    if (test::running_under_wine()) {
        GTEST_SKIP() << test::wine_difference(
            "its task scheduler keeps neither the triggers nor the actions of a task it "
            "registers");
    }
    const fs::path program = fake_tool_program();
    const SchedulerTool tool = system_scheduler_tool();
    ASSERT_EQ(write_scheduled_task({program, {"run"}, 4, 15, false}, tool), std::nullopt);
    const std::optional<std::wstring> xml = registered_task_xml();
    EXPECT_EQ(remove_scheduled_task(tool), std::nullopt);
    ASSERT_TRUE(xml.has_value()) << "no task registered";
    const std::string text = win32::narrow(*xml);
    EXPECT_THAT(text, HasSubstr(path_to_utf8(program.filename())));
    EXPECT_THAT(text, HasSubstr("T04:15:00"));
    EXPECT_THAT(text, HasSubstr("<DaysInterval>1</DaysInterval>"));
    EXPECT_THAT(text, HasSubstr("<Arguments>run</Arguments>"));
}

TEST(ScheduledTaskTool, TheCommandLineToolLiesBesideTheProgram) {
    EXPECT_EQ(command_line_tool_beside(L"C:\\Program Files\\Kestrova\\Kestrova.exe"),
              fs::path(L"C:\\Program Files\\Kestrova\\kestrova-cli.exe"));
}

}  // namespace
}  // namespace kestrova::platform
