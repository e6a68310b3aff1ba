#include "tabs/task_progress_text.h"

#include <QCoreApplication>

#include "engine/catalogue/format_bytes.h"

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct TaskProgressTexts {
    Q_DECLARE_TR_FUNCTIONS(TaskProgressTexts)
};

// The time left shows only from half a second up: below that it would say
// "about 1 s left" to the end.
constexpr double kLeastShownSeconds = 0.5;

}  // namespace

QString task_progress_text(const TaskProgress& progress, const QString& verb,
                           double seconds_elapsed) {
    QString text =
        TaskProgressTexts::tr("%1 of %2 files, %3 of %4 %5")
            .arg(progress.files_done)
            .arg(progress.files_total)
            .arg(QString::fromStdString(format_bytes(static_cast<double>(progress.bytes_done))),
                 QString::fromStdString(format_bytes(static_cast<double>(progress.bytes_total))),
                 verb);
    const auto seconds_left = seconds_remaining(progress, seconds_elapsed);
    if (seconds_left && *seconds_left >= kLeastShownSeconds) {
        text += QStringLiteral(", ") + QString::fromStdString(remaining_text(*seconds_left));
    }
    return text;
}

int bytes_per_mille(const TaskProgress& progress) {
    constexpr int kWhole = 1000;
    if (progress.bytes_total == 0 || progress.bytes_done >= progress.bytes_total) {
        return kWhole;
    }
    return static_cast<int>(static_cast<double>(progress.bytes_done) /
                            static_cast<double>(progress.bytes_total) * kWhole);
}

}  // namespace kestrova
