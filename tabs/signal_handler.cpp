/*
 * Passes each log message on as a line of text, then tries to read it as a progress line and, if
 * that works, reports the percentage too.
 */
#include "tabs/signal_handler.h"

#include <string_view>

#include "tabs/progress_line.h"

namespace kestrova {

SignalHandler::SignalHandler(ProgressSignal progress, PercentSignal progress_percent)
    : progress_(std::move(progress)), progress_percent_(std::move(progress_percent)) {}

void SignalHandler::sink_it_(const spdlog::details::log_msg& record) {
    // The payload isn't guaranteed to be null-terminated, so its length travels with it.
    const std::string_view text(record.payload.data(), record.payload.size());
    progress_(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    if (!progress_percent_) {
        return;
    }
    if (const std::optional<ProgressUpdate> update = parse_progress_line(text)) {
        progress_percent_(update->percent, QString::fromStdString(update->status));
    }
}

}  // namespace kestrova
