#include "platform/win32/task_definition.h"

#include <cwchar>

#include "platform/win32/windows_text.h"
#include "platform/windows_arguments.h"

namespace kestrova::platform::win32 {
namespace {

std::wstring xml_text(std::wstring_view text) {
    std::wstring escaped;
    for (const wchar_t c : text) {
        switch (c) {
            case L'&':
                escaped += L"&amp;";
                break;
            case L'<':
                escaped += L"&lt;";
                break;
            case L'>':
                escaped += L"&gt;";
                break;
            case L'"':
                escaped += L"&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::wstring two_digits(int value) {
    wchar_t text[8];
    std::swprintf(text, sizeof text / sizeof text[0], L"%02d", value);
    return text;
}

}  // namespace

std::wstring task_definition(const ScheduledTask& task, const std::string& start_date) {
    std::wstring arguments;
    for (const std::string& argument : task.arguments) {
        if (!arguments.empty()) {
            arguments += L' ';
        }
        const std::wstring wide = widen(argument);
        append_windows_argument(arguments, std::wstring_view(wide));
    }
    const std::wstring start =
        widen(start_date) + L"T" + two_digits(task.hour) + L":" + two_digits(task.minute) + L":00";
    return L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
           L"<Task version=\"1.2\" "
           L"xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\r\n"
           L"  <RegistrationInfo>\r\n"
           L"    <Description>Kestrova's daily backup, also while Kestrova is not "
           L"running</Description>\r\n"
           L"  </RegistrationInfo>\r\n"
           L"  <Triggers>\r\n"
           L"    <CalendarTrigger>\r\n"
           L"      <StartBoundary>" +
           start +
           L"</StartBoundary>\r\n"
           L"      <ScheduleByDay>\r\n"
           L"        <DaysInterval>1</DaysInterval>\r\n"
           L"      </ScheduleByDay>\r\n"
           L"    </CalendarTrigger>\r\n"
           L"  </Triggers>\r\n"
           L"  <Settings>\r\n"
           L"    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\r\n"
           L"    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\r\n"
           L"    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\r\n"
           L"    <StartWhenAvailable>" +
           std::wstring(task.catch_up ? L"true" : L"false") +
           L"</StartWhenAvailable>\r\n"
           // A backup of many gigabytes may take hours: no time limit.
           L"    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\r\n"
           L"  </Settings>\r\n"
           L"  <Actions Context=\"Author\">\r\n"
           L"    <Exec>\r\n"
           L"      <Command>" +
           xml_text(task.program.native()) +
           L"</Command>\r\n"
           L"      <Arguments>" +
           xml_text(arguments) +
           L"</Arguments>\r\n"
           L"    </Exec>\r\n"
           L"  </Actions>\r\n"
           L"</Task>\r\n";
}

}  // namespace kestrova::platform::win32
