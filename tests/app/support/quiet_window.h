#pragma once

// What the tests of a whole main window share: a settings store that holds
// a finished setup and nothing else, and the window's services kept away
// from the desktop (scripted dialogs, a fake tray, a fake clock, no exit,
// a resource folder without images).

#include <QSettings>
#include <memory>

#include "app/main_window.h"
#include "tests/app/services/support/fake_clock.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/app/support/fake_tray_icon.h"
#include "tests/support/test_environment.h"

namespace kestrova::test {

inline void store_only_a_finished_setup() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
    store.clear();
    store.setValue("setup_complete", true);
    store.sync();
}

inline WindowServices quiet_window_services(FakeTrayFactory& trays) {
    WindowServices services;
    services.dialogs = std::make_shared<ScriptedDialogs>();
    services.make_tray = trays.factory();
    services.clock = std::make_shared<FakeClock>();
    services.exit_application = [](int) {};
    services.resource_folder = make_scratch_dir("resources");
    return services;
}

}  // namespace kestrova::test
