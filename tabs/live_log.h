#pragma once

// The Backup tab's live log: a read-only, monospaced text area that takes
// one line per engine message. A 100,000-file run sends several hundred
// thousand lines, so lines are gathered and appended together once per
// short interval instead of one by one, and only the newest lines are kept
// (the log file keeps them all).

#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

namespace kestrova {

class LiveLog final : public QPlainTextEdit {
    Q_OBJECT

public:
    // Lines kept in view; older ones are dropped from the top.
    static constexpr int kMaximumLines = 20000;
    // How long a line may wait to be shown, and how many lines are shown
    // together at most (up to about 20 ms of work once the log is full).
    static constexpr int kAppendIntervalMs = 50;
    static constexpr int kLinesPerAppend = 500;

    explicit LiveLog(QWidget* parent = nullptr);

    // Adds a line (it may hold line feeds) at the end and scrolls there.
    void append_line(const QString& line);
    // Empties the log, lines still waiting included.
    void clear_log();
    // Shows the waiting lines now.
    void flush();
    // Everything shown or waiting to be.
    QString contents();

private:
    QStringList pending_;
    QTimer append_timer_;
};

// Consolas where installed, else the system's fixed-width font.
QFont live_log_font();

}  // namespace kestrova
