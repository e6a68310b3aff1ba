#include "app/services/system_schedule.h"

#include "platform/auto_start.h"
#include "platform/scheduled_task.h"

namespace kestrova {

SystemSchedule system_schedule() {
    SystemSchedule schedule;
    schedule.write = [](int hour, int minute, bool catch_up) {
        const platform::ScheduledTask task{
            platform::command_line_tool_beside(platform::running_executable()),
            {"run"},
            hour,
            minute,
            catch_up};
        return platform::write_scheduled_task(task, platform::system_scheduler_tool());
    };
    schedule.remove = [] {
        return platform::remove_scheduled_task(platform::system_scheduler_tool());
    };
    schedule.exists = [] {
        return platform::scheduled_task_exists(platform::system_scheduler_tool());
    };
    return schedule;
}

}  // namespace kestrova
