#pragma once

// Stands in for the Backup tab: records what the window asks of it, in
// order, and runs the test's own hook when a backup is started.

#include <functional>
#include <string>
#include <vector>

#include "app/backup_control.h"

namespace kestrova::test {

class FakeBackupControl final : public BackupControl {
public:
    void run_backup() override {
        calls.emplace_back("run_backup");
        if (on_run) {
            on_run();
        }
    }
    void set_shutdown_pending() override { calls.emplace_back("set_shutdown_pending"); }
    bool is_backup_running() const override { return running; }
    void cancel_for_quit() override { calls.emplace_back("cancel_for_quit"); }

    int runs() const {
        int count = 0;
        for (const std::string& call : calls) {
            count += call == "run_backup" ? 1 : 0;
        }
        return count;
    }

    bool running = false;
    // Called inside `run_backup`, to look at the window then or to fail.
    std::function<void()> on_run;
    std::vector<std::string> calls;
};

}  // namespace kestrova::test
