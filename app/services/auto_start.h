#pragma once

// The three operations on the auto-start entry and the warnings that report
// their failures. The first-run wizard writes the entry at Finish; the
// Settings tab writes or removes it on every save. Each caller has already
// stored the user's choice (`auto_start`) and goes on whatever happens.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace kestrova {

class UserDialogs;

// The entry as the platform keeps it; tests stand in for it.
struct AutoStartEntry {
    // Writes the entry for the running executable, replacing one that
    // exists: nothing on success, else the system's description.
    std::function<std::optional<std::string>()> write;
    // Removes the entry; a missing one is no failure.
    std::function<std::optional<std::string>()> remove;
};

// The platform's entry for the running executable.
AutoStartEntry system_auto_start_entry();

// The wizard's Finish: on failure the warning "Auto-Start Warning".
void setup_auto_start(QWidget* parent, UserDialogs& dialogs, const AutoStartEntry& entry);
// The Settings tab's save with the box checked: on failure "Auto-Start Error".
void enable_auto_start(QWidget* parent, UserDialogs& dialogs, const AutoStartEntry& entry);
// The Settings tab's save with the box cleared: a missing entry is no
// failure; any other failure shows "Auto-Start Error".
void disable_auto_start(QWidget* parent, UserDialogs& dialogs, const AutoStartEntry& entry);

}  // namespace kestrova
