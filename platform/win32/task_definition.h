#pragma once

// The Task Scheduler's definition of the daily backup (platform/
// scheduled_task.h), as schtasks.exe /Create /XML takes it. Built only on
// Windows.

#include <string>

#include "platform/scheduled_task.h"

namespace kestrova::platform::win32 {

// The name the task is registered under, in the scheduler's root folder.
inline constexpr const char* kScheduledTaskName = "Kestrova Scheduled Backup";

// The task's XML: a daily trigger from `start_date` ("YYYY-MM-DD", the day
// it is written) at the task's time, the program and its arguments, and
// "start when available" for a task that catches up. A program path or
// argument is escaped for XML; an argument that holds a blank or a quote
// is quoted the way a program's command line is read.
std::wstring task_definition(const ScheduledTask& task, const std::string& start_date);

}  // namespace kestrova::platform::win32
