#pragma once

// What the main window asks of the Backup tab: the scheduler, the tray,
// start-up and quitting all start or stop backups through this, so that
// tests can stand in for the tab.

#include <functional>
#include <memory>

namespace kestrova {

class BackupTab;

// What asking for a backup came to.
enum class BackupStart {
    started,
    // The backup directory no longer holds the known backup set (a drive
    // not connected, say): see app/services/backup_location.h.
    location_not_available,
    refused,  // for another reason, which the tab told the user itself
};

// How the tab tells that the backup location is not available: a box, or
// (for the scheduler, which showed its box once already) its log line only.
enum class UnavailableNotice { message_box, log_only };

class BackupControl {
public:
    virtual ~BackupControl() = default;

    // Starts a backup as the tab's own button does; the tab itself refuses
    // (with its own message) while one runs, the configuration is missing
    // or the backup location is not available.
    virtual BackupStart run_backup(UnavailableNotice notice) = 0;
    // Shut the computer down after the next backup, if it succeeds.
    virtual void set_shutdown_pending() = 0;
    virtual bool is_backup_running() const = 0;
    // Stops a running backup without asking (the application is quitting):
    // the run stops within about a second and ends as a cancelled run,
    // reporting its end as any run does.
    virtual void stop_backup() = 0;
    // The application closes after the running backup: when it ends,
    // whatever its outcome, stopped or not, `close` is called in place of
    // the tab's result box, which nobody may be there to answer.
    virtual void close_after_backup(std::function<void()> close) = 0;
};

// The real Backup tab, which must outlive the returned object.
std::shared_ptr<BackupControl> backup_tab_control(BackupTab& tab);

}  // namespace kestrova
