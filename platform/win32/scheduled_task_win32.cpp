// The daily backup as a Task Scheduler task of the current user, through
// schtasks.exe from the system folder: /Create from a task definition
// written to a private temporary folder, /Delete and /Query by name. The
// task runs only while the user is logged on, as the user, without
// elevation. Built only on Windows.

#include <cstdio>
#include <fstream>

#include "platform/path_text.h"
#include "platform/scheduled_task.h"
#include "platform/temporary_folders.h"
#include "platform/win32/task_definition.h"
#include "platform/win32/windows_text.h"

namespace kestrova::platform {
namespace {

namespace fs = std::filesystem;

std::string schtasks() {
    wchar_t folder[MAX_PATH + 1] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) {
        return "schtasks.exe";
    }
    return path_to_utf8(fs::path(folder) / L"schtasks.exe");
}

std::string today() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

// UTF-16 with its byte-order mark, as the definition's header says.
bool write_definition(const fs::path& file, const std::wstring& definition) {
    std::ofstream out(file, std::ios::binary);
    const char mark[] = {'\xff', '\xfe'};
    out.write(mark, sizeof mark);
    out.write(reinterpret_cast<const char*>(definition.data()),
              static_cast<std::streamsize>(definition.size() * sizeof(wchar_t)));
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

std::optional<std::string> write_scheduled_task(const ScheduledTask& task,
                                                const SchedulerTool& tool) {
    std::error_code error;
    if (!fs::is_regular_file(task.program, error)) {
        return "The program to start is missing: " + path_to_utf8(task.program);
    }
    const TemporaryFolderResult folder = make_temporary_folder("kestrova_task_");
    if (!folder.ok()) {
        return folder.error;
    }
    const fs::path file = folder.folder / L"task.xml";
    std::optional<std::string> failure;
    if (write_definition(file, win32::task_definition(task, today()))) {
        failure = tool_failure("schtasks /Create",
                               tool(schtasks(), {"/Create", "/TN", win32::kScheduledTaskName,
                                                 "/XML", path_to_utf8(file), "/F"}));
    } else {
        failure = "Cannot write the task's definition: " + path_to_utf8(file);
    }
    remove_folder_tree(folder.folder);
    return failure;
}

std::optional<std::string> remove_scheduled_task(const SchedulerTool& tool) {
    if (!scheduled_task_exists(tool)) {
        return std::nullopt;
    }
    return tool_failure("schtasks /Delete",
                        tool(schtasks(), {"/Delete", "/TN", win32::kScheduledTaskName, "/F"}));
}

bool scheduled_task_exists(const SchedulerTool& tool) {
    const CaptureResult result = tool(schtasks(), {"/Query", "/TN", win32::kScheduledTaskName});
    return result.status == CaptureResult::Status::exited && result.exit_code == 0;
}

}  // namespace kestrova::platform
