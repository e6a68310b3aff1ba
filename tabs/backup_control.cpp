#include "tabs/backup_control.h"

#include "tabs/backup_tab.h"

namespace kestrova {
namespace {

class BackupTabControl final : public BackupControl {
public:
    explicit BackupTabControl(BackupTab& tab) : tab_(tab) {}

    BackupStart run_backup(UnavailableNotice notice) override { return tab_.start_backup(notice); }
    void set_shutdown_pending() override { tab_.shutdown_pending = true; }
    bool is_backup_running() const override { return tab_.is_backup_running(); }
    void stop_backup() override { tab_.stop_backup(); }
    void close_after_backup(std::function<void()> close) override {
        tab_.close_after_backup(std::move(close));
    }

private:
    BackupTab& tab_;
};

}  // namespace

std::shared_ptr<BackupControl> backup_tab_control(BackupTab& tab) {
    return std::make_shared<BackupTabControl>(tab);
}

}  // namespace kestrova
