#pragma once

// A stand-alone logger named like the engine's, keeping every line as
// "level|message" so a test can compare the exact sequence of messages.

#include <spdlog/logger.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrova::test {

struct LogCapture {
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink =
        std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(1000);
    spdlog::logger logger{"BackupEngine", sink};

    LogCapture() {
        logger.set_level(spdlog::level::trace);
        sink->set_pattern("%l|%v");
    }

    std::vector<std::string> lines() const {
        auto lines = sink->last_formatted();
        for (auto& line : lines) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                line.pop_back();
            }
        }
        return lines;
    }
};

}  // namespace kestrova::test
