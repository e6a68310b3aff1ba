#include "tabs/live_log.h"

#include <QFontDatabase>
#include <QScrollBar>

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
    setMaximumBlockCount(kMaximumLines);
    // A log is never undone; an undo stack would keep every line.
    setUndoRedoEnabled(false);
    append_timer_.setSingleShot(true);
    append_timer_.setInterval(kAppendIntervalMs);
    connect(&append_timer_, &QTimer::timeout, this, &LiveLog::flush);
}

void LiveLog::append_line(const QString& line) {
    pending_.append(line);
    // A flood is shown in chunks small enough not to hold the event loop.
    if (pending_.size() >= kLinesPerAppend) {
        flush();
    } else if (!append_timer_.isActive()) {
        append_timer_.start();
    }
}

void LiveLog::clear_log() {
    pending_.clear();
    append_timer_.stop();
    clear();
}

void LiveLog::flush() {
    append_timer_.stop();
    if (pending_.isEmpty()) {
        return;
    }
    appendPlainText(pending_.join(QLatin1Char('\n')));
    pending_.clear();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

QString LiveLog::contents() {
    flush();
    return toPlainText();
}

}  // namespace kestrova
