#include "tabs/time_remaining.h"

#include <QCoreApplication>
#include <cmath>
#include <optional>

#include "engine/catalogue/format_bytes.h"
#include "engine/run/task_progress.h"

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct TimeRemainingTexts {
    Q_DECLARE_TR_FUNCTIONS(TimeRemainingTexts)
};

QString bytes_text(std::uint64_t bytes) {
    return QString::fromStdString(format_bytes(static_cast<double>(bytes)));
}

// `value` rounded to the nearest multiple of `step`.
long long rounded_to(double value, double step) {
    return std::llround(value / step) * static_cast<long long>(step);
}

}  // namespace

QString time_left_text(double seconds) {
    if (seconds < 10.0) {
        return TimeRemainingTexts::tr("a few seconds left");
    }
    const long long tens = rounded_to(seconds, 10.0);
    if (tens < 60) {
        return TimeRemainingTexts::tr("about %1 s left").arg(tens);
    }
    const long long minutes = std::llround(seconds / 60.0);
    if (minutes < 60) {
        return TimeRemainingTexts::tr("about %1 min left").arg(minutes);
    }
    const long long in_fives = rounded_to(seconds / 60.0, 5.0);
    const long long hours = in_fives / 60;
    const long long rest = in_fives % 60;
    if (rest == 0) {
        return TimeRemainingTexts::tr("about %1 h left").arg(hours);
    }
    return TimeRemainingTexts::tr("about %1 h %2 min left").arg(hours).arg(rest);
}

QString bytes_left_text(std::uint64_t copied, std::uint64_t total,
                        std::chrono::milliseconds elapsed) {
    const QString counts =
        TimeRemainingTexts::tr("%1 of %2").arg(bytes_text(copied), bytes_text(total));
    if (copied >= total) {
        return counts;
    }
    TaskProgress progress;
    progress.bytes_done = copied;
    progress.bytes_total = total;
    const std::optional<double> seconds =
        seconds_remaining(progress, std::chrono::duration<double>(elapsed).count());
    if (!seconds) {
        return counts + TimeRemainingTexts::tr(", estimating the time left...");
    }
    return counts + QStringLiteral(", ") + time_left_text(*seconds);
}

}  // namespace kestrova
