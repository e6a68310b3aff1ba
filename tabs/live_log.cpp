#include "tabs/live_log.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace kestrova {

QFont live_log_font() {
    const QString family = QStringLiteral("Consolas");
    if (QFontDatabase::hasFamily(family)) {
        return QFont(family);
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

LiveLog::LiveLog(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setFont(live_log_font());
    // A log is never undone; an undo stack would keep every line.
    setUndoRedoEnabled(false);
    append_timer_.setSingleShot(true);
    append_timer_.setInterval(kAppendIntervalMs);
    connect(&append_timer_, &QTimer::timeout, this, &LiveLog::flush);
}

void LiveLog::append_line(const QString& line) {
    pending_.append(line);
    pending_ends_in_progress_ = false;
    schedule_flush();
}

void LiveLog::append_progress_line(const QString& line) {
    if (!pending_.isEmpty() && pending_ends_in_progress_) {
        pending_.last() = line;
        return;
    }
    if (pending_.isEmpty()) {
        pending_replaces_shown_ = shown_ends_in_progress_;
    }
    pending_.append(line);
    pending_ends_in_progress_ = true;
    schedule_flush();
}

void LiveLog::schedule_flush() {
    // A flood is shown in chunks small enough not to hold the event loop.
    if (pending_.size() >= kLinesPerAppend) {
        flush();
    } else if (!append_timer_.isActive()) {
        append_timer_.start();
    }
}

void LiveLog::clear_log() {
    pending_.clear();
    pending_ends_in_progress_ = false;
    pending_replaces_shown_ = false;
    shown_ends_in_progress_ = false;
    append_timer_.stop();
    clear();
}

void LiveLog::flush() {
    append_timer_.stop();
    if (pending_.isEmpty()) {
        return;
    }
    if (pending_replaces_shown_) {
        replace_last_shown_line(pending_.takeFirst());
    }
    if (!pending_.isEmpty()) {
        appendPlainText(pending_.join(QLatin1Char('\n')));
    }
    shown_ends_in_progress_ = pending_ends_in_progress_;
    pending_.clear();
    pending_ends_in_progress_ = false;
    pending_replaces_shown_ = false;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LiveLog::replace_last_shown_line(const QString& line) {
    QTextCursor cursor(document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(line);
}

QString LiveLog::contents() {
    flush();
    return toPlainText();
}

}  // namespace kestrova
