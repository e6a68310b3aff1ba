#include "engine/copy/digest_pipeline.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>

#include "platform/path_text.h"

namespace kestrova {
namespace {

// Keeps the text of every record instead of writing it. Each worker owns
// one, so it needs no lock of its own.
class HoldingSink final : public spdlog::sinks::base_sink<spdlog::details::null_mutex> {
public:
    std::vector<HeldMessage> take() { return std::exchange(held_, {}); }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        // The payload is only a view that is valid during this call, so its text is copied.
        held_.push_back(
            {message.level, std::string(message.payload.data(), message.payload.size())});
    }
    void flush_() override {}

private:
    std::vector<HeldMessage> held_;
};

}  // namespace

DigestPipeline::DigestPipeline(DigestLimits limits, spdlog::level::level_enum level,
                               std::size_t threads)
    : limits_(limits), level_(level) {
    threads = std::max<std::size_t>(threads, 1);
    workers_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        workers_.emplace_back([this] { work(); });
    }
}

DigestPipeline::~DigestPipeline() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    queued_.notify_all();
    for (auto& worker : workers_) {
        worker.join();
    }
}

std::size_t DigestPipeline::submit(std::filesystem::path copy) {
    std::size_t ticket = 0;
    {
        std::lock_guard lock(mutex_);
        // A ticket is the index into outcomes_ and done_, which grow together and never shrink, so
        // the first three tickets are 0, 1 and 2.
        ticket = outcomes_.size();
        outcomes_.emplace_back();
        done_.push_back(false);
        jobs_.push_back({ticket, std::move(copy)});
    }
    queued_.notify_one();
    return ticket;
}

DigestOutcome DigestPipeline::take(std::size_t ticket) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return done_[ticket]; });
    return std::move(outcomes_[ticket]);
}

std::optional<DigestOutcome> DigestPipeline::peek(std::size_t ticket) {
    std::lock_guard lock(mutex_);
    if (!done_[ticket]) {
        return std::nullopt;
    }
    return outcomes_[ticket];
}

void DigestPipeline::widen_to(std::size_t threads) {
    while (workers_.size() < threads) {
        workers_.emplace_back([this] { work(); });
    }
}

void DigestPipeline::work() {
    auto sink = std::make_shared<HoldingSink>();
    spdlog::logger holder("BackupEngine", sink);
    holder.set_level(level_);

    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            queued_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (stopping_) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }

        DigestOutcome outcome;
        std::error_code size_error;
        const std::uintmax_t size = std::filesystem::file_size(job.copy, size_error);
        if (!size_error) {
            outcome.size = static_cast<std::int64_t>(size);
        }
        try {
            outcome.md5 = calculate_md5(job.copy, holder, limits_);
        } catch (const std::exception& error) {
            holder.warn("Cannot calculate MD5 for {}: {}", platform::path_to_utf8(job.copy),
                        error.what());
        }
        outcome.messages = sink->take();

        {
            std::lock_guard lock(mutex_);
            outcomes_[job.ticket] = std::move(outcome);
            done_[job.ticket] = true;
        }
        finished_.notify_all();
    }
}

}  // namespace kestrova
