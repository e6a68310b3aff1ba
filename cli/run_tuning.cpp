#include "cli/run_tuning.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string_view>

namespace kestrova::cli {

BackupRunOptions with_tuning_from_environment(BackupRunOptions options) {
    const char* text = std::getenv(kFlushWhileCopyingVariable);
    if (text == nullptr) {
        return options;
    }
    const std::string_view value(text);
    long long milliseconds = 0;
    const auto [next, error] =
        std::from_chars(value.data(), value.data() + value.size(), milliseconds);
    if (error == std::errc() && next == value.data() + value.size() && milliseconds > 0) {
        options.flush_while_copying_every = std::chrono::milliseconds(milliseconds);
    }
    return options;
}

}  // namespace kestrova::cli
