#pragma once

// SignalHandler, the progress bridge: a log sink on the engine's logger for
// the length of one engine run. It forwards every message as a line for the
// live log and turns progress lines into updates of the file progress bar.
// Records are taken as their message text alone, without time, logger name
// or level.

#include <spdlog/sinks/base_sink.h>

#include <QString>
#include <functional>
#include <mutex>

namespace kestrova {

class SignalHandler final : public spdlog::sinks::base_sink<std::mutex> {
public:
    using ProgressSignal = std::function<void(const QString& line)>;
    using PercentSignal = std::function<void(int percent, const QString& status)>;

    // `progress_percent` may be empty: then only lines are forwarded.
    explicit SignalHandler(ProgressSignal progress, PercentSignal progress_percent = {});

protected:
    void sink_it_(const spdlog::details::log_msg& record) override;
    void flush_() override {}

private:
    ProgressSignal progress_;
    PercentSignal progress_percent_;
};

}  // namespace kestrova
