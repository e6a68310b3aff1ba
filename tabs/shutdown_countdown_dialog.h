#pragma once

// "Shutting Down": the countdown between a successful backup and the
// shutdown. It counts down once per tick from 30 and, after the last tick,
// closes as accepted and announces that the time is up; the user can cancel
// it until then. A backup that completed with failed files says so below the
// heading.

#include <QDialog>
#include <QTimer>
#include <chrono>

class QLabel;
class QPushButton;

namespace kestrova {

class ShutdownCountdownDialog final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kSeconds = 30;

    // `tick` is one second in the product; tests shorten it. `failed_files`:
    // what the backup before could not back up.
    ShutdownCountdownDialog(std::chrono::milliseconds tick, QWidget* parent, int failed_files = 0);

    // Starts counting from 30.
    void start();
    int remaining() const { return remaining_; }
    QLabel* countdown_label() const { return countdown_label_; }
    // The failed files' note; none after a backup without them.
    QLabel* failed_files_label() const { return failed_files_label_; }
    QPushButton* cancel_button() const { return cancel_button_; }

    void done(int result) override;

Q_SIGNALS:
    // The countdown reached its end; the dialog is accepted by then.
    void countdown_elapsed();

private:
    void tick();

    QLabel* countdown_label_ = nullptr;
    QLabel* failed_files_label_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    QTimer timer_;
    int remaining_ = kSeconds;
};

// "Computer will shutdown in {n} seconds..."
QString countdown_text(int seconds);

// The note of a countdown after a backup with failed files.
QString countdown_failed_files_text(int failed_files);

}  // namespace kestrova
