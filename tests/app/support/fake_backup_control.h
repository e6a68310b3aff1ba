#pragma once

// Stands in for the Backup tab: records what the window asks of it, in
// order, and runs the test's own hook when a backup is started. A test that
// lets a backup start (`running` set in `on_run`) ends it with `finish`.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tabs/backup_control.h"

namespace kestrova::test {

class FakeBackupControl final : public BackupControl {
public:
    BackupStart run_backup(UnavailableNotice notice) override {
        calls.emplace_back("run_backup");
        notices.push_back(notice);
        if (on_run) {
            on_run();
        }
        return answer;
    }
    void set_shutdown_pending() override { calls.emplace_back("set_shutdown_pending"); }
    bool is_backup_running() const override { return running; }
    void stop_backup() override { calls.emplace_back("stop_backup"); }
    void close_after_backup(std::function<void()> close) override {
        calls.emplace_back("close_after_backup");
        close_application_ = std::move(close);
    }

    // The running backup ends, as the tab's end of a run does.
    void finish() {
        running = false;
        if (const std::function<void()> close = std::exchange(close_application_, nullptr)) {
            close();
        }
    }

    int runs() const {
        int count = 0;
        for (const std::string& call : calls) {
            count += call == "run_backup" ? 1 : 0;
        }
        return count;
    }

    bool running = false;
    // Called inside `run_backup`, to look at the window then, to fail or to
    // set the answer.
    std::function<void()> on_run;
    // What `run_backup` answers.
    BackupStart answer = BackupStart::started;
    std::vector<std::string> calls;
    // How each `run_backup` was asked to tell a location not available.
    std::vector<UnavailableNotice> notices;

private:
    std::function<void()> close_application_;
};

}  // namespace kestrova::test
