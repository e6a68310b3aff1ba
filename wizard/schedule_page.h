#pragma once

// SchedulePage: starting with the system, the daily backup and its time,
// and the question when the window closes.

#include <QTime>
#include <QWizardPage>

#include "platform/desktop.h"

class QCheckBox;
class QTimeEdit;

namespace kestrova {

class SchedulePage : public QWizardPage {
    Q_OBJECT

public:
    // The start-up box speaks of `desktop`.
    explicit SchedulePage(platform::Desktop desktop, QWidget* parent = nullptr);

    // The time in the time editor.
    QTime get_schedule_time() const;

    QCheckBox* auto_start_check() const { return auto_start_check_; }
    QCheckBox* scheduled_check() const { return scheduled_check_; }
    QTimeEdit* time_edit() const { return time_edit_; }
    QCheckBox* backup_on_shutdown_check() const { return backup_on_shutdown_check_; }

private:
    QCheckBox* auto_start_check_ = nullptr;
    QCheckBox* scheduled_check_ = nullptr;
    QTimeEdit* time_edit_ = nullptr;
    QCheckBox* backup_on_shutdown_check_ = nullptr;
};

}  // namespace kestrova
