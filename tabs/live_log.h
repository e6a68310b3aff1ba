#pragma once

// The Backup tab's live log: a read-only, monospaced text area that takes
// one line per engine message. A 100,000-file run sends several hundred
// thousand lines, so lines are gathered and appended together once per
// short interval instead of one by one.
//
// Nearly all of those lines are progress lines ("PROGRESS:12/340:3"), one
// per file. They show as one line that updates: a progress line takes the
// place of the progress line before it when no other line came between.
// Every other line stays for the whole run (the start, the scan's summary,
// the warnings, the cancel), however long the run is.

#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

namespace kestrova {

class LiveLog final : public QPlainTextEdit {
    Q_OBJECT

public:
    // How long a line may wait to be shown, and how many lines are shown
    // together at most (up to about 20 ms of work once the log is long).
    static constexpr int kAppendIntervalMs = 50;
    static constexpr int kLinesPerAppend = 500;

    explicit LiveLog(QWidget* parent = nullptr);

    // Adds a line (it may hold line feeds) at the end and scrolls there.
    void append_line(const QString& line);
    // Adds a progress line (one line): it replaces the last line when that
    // is a progress line too.
    void append_progress_line(const QString& line);
    // Empties the log, lines still waiting included.
    void clear_log();
    // Shows the waiting lines now.
    void flush();
    // Everything shown or waiting to be.
    QString contents();

private:
    void schedule_flush();
    void replace_last_shown_line(const QString& line);

    QStringList pending_;
    // The last waiting line is a progress line.
    bool pending_ends_in_progress_ = false;
    // The first waiting line takes the place of the last shown one.
    bool pending_replaces_shown_ = false;
    // The last shown line is a progress line.
    bool shown_ends_in_progress_ = false;
    QTimer append_timer_;
};

// Consolas where installed, else the system's fixed-width font.
QFont live_log_font();

}  // namespace kestrova
