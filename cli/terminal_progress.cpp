#include "cli/terminal_progress.h"

#include <spdlog/sinks/base_sink.h>

#include "engine/catalogue/format_bytes.h"
#include "engine/logging.h"

namespace kestrova::cli {

namespace {

constexpr std::string_view kLoggers[] = {logging::kEngineLogger, logging::kDatabaseLogger,
                                         logging::kRootLogger};

// A logger's lines, in the product's layout, written above the progress.
class AboveProgressSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    explicit AboveProgressSink(TerminalProgress& progress) : progress_(progress) {
        set_formatter_(logging::make_line_formatter());
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        spdlog::memory_buf_t text;
        formatter_->format(message, text);
        progress_.write_above(std::string_view(text.data(), text.size()));
    }
    void flush_() override {}
    void set_formatter_(std::unique_ptr<spdlog::formatter> formatter) override {
        formatter_ = std::move(formatter);
    }

private:
    TerminalProgress& progress_;
};

}  // namespace

std::string progress_line(std::string_view activity, const TaskProgress& progress,
                          std::optional<double> seconds_left) {
    std::string line = std::string(activity) + ": " + std::to_string(progress.files_done) + "/" +
                       std::to_string(progress.files_total) + " files, " +
                       format_bytes(static_cast<double>(progress.bytes_done)) + " of " +
                       format_bytes(static_cast<double>(progress.bytes_total));
    if (seconds_left && *seconds_left >= 0.5) {
        line += ", " + remaining_text(*seconds_left);
    }
    return line;
}

TerminalProgress::TerminalProgress(std::ostream& err, std::string activity, bool enabled)
    : err_(err),
      activity_(std::move(activity)),
      enabled_(enabled),
      started_(std::chrono::steady_clock::now()) {
    if (!enabled_) {
        return;
    }
    logging::log_to_stderr(false);
    for (const std::string_view logger : kLoggers) {
        log_sinks_.push_back(std::make_shared<AboveProgressSink>(*this));
        logging::attach_sink(logger, log_sinks_.back());
    }
}

TerminalProgress::~TerminalProgress() {
    if (!enabled_) {
        return;
    }
    for (std::size_t i = 0; i < log_sinks_.size(); ++i) {
        logging::detach_sink(kLoggers[i], log_sinks_[i]);
    }
    clear();
    logging::log_to_stderr(true);
}

void TerminalProgress::show(const TaskProgress& progress) {
    if (!enabled_) {
        return;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    std::string line = progress_line(activity_, progress, seconds_remaining(progress, elapsed));
    std::lock_guard lock(mutex_);
    erase_line();
    line_ = std::move(line);
    err_ << line_ << std::flush;
}

void TerminalProgress::clear() {
    if (!enabled_) {
        return;
    }
    std::lock_guard lock(mutex_);
    erase_line();
    line_.clear();
    err_ << std::flush;
}

void TerminalProgress::write_above(std::string_view text) {
    std::lock_guard lock(mutex_);
    erase_line();
    err_ << text << line_ << std::flush;
}

void TerminalProgress::erase_line() {
    if (!line_.empty()) {
        err_ << '\r' << std::string(line_.size(), ' ') << '\r';
    }
}

}  // namespace kestrova::cli
