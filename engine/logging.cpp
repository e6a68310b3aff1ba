#include "engine/logging.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <map>
#include <mutex>

#include "engine/progress_markers.h"

namespace kestrova::logging {
namespace {

// Level names as the log file spells them.
class LevelNameFlag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        const std::string_view name = level_name(msg.level);
        dest.append(name.data(), name.data() + name.size());
    }
    // The pattern formatter clones a registered flag for each place it appears in the pattern; the
    // flag holds no state, so a new object is an equal copy.
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelNameFlag>();
    }

private:
    static std::string_view level_name(spdlog::level::level_enum level) {
        switch (level) {
            case spdlog::level::trace:
            case spdlog::level::debug:
                return "DEBUG";
            case spdlog::level::info:
                return "INFO";
            case spdlog::level::warn:
                return "WARNING";
            case spdlog::level::err:
                return "ERROR";
            case spdlog::level::critical:
                return "CRITICAL";
            case spdlog::level::off:
            case spdlog::level::n_levels:
                break;
        }
        // With no default case above, the compiler can warn about an enumerator that the switch
        // does not handle.
        return "NOTSET";
    }
};

// The log file's sink, less the progress lines.
class WithoutProgressLines final : public spdlog::sinks::sink {
public:
    explicit WithoutProgressLines(std::shared_ptr<spdlog::sinks::sink> file)
        : file_(std::move(file)) {}

    void log(const spdlog::details::log_msg& msg) override {
        if (!progress::is_progress_line(std::string_view(msg.payload.data(), msg.payload.size()))) {
            file_->log(msg);
        }
    }
    void flush() override { file_->flush(); }
    void set_pattern(const std::string& pattern) override { file_->set_pattern(pattern); }
    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override {
        file_->set_formatter(std::move(formatter));
    }

private:
    std::shared_ptr<spdlog::sinks::sink> file_;
};

// The mutex guards the maps and the sink pointers. The transparent std::less<> lets both maps be
// searched with a string_view without building a string.
struct Registry {
    std::mutex mutex;
    // The file and standard error sinks, shared by every logger.
    std::shared_ptr<spdlog::sinks::dist_sink_mt> process_sinks =
        std::make_shared<spdlog::sinks::dist_sink_mt>();
    // Null while no log file is set; file_path has a meaning only together with it.
    std::shared_ptr<spdlog::sinks::sink> file_sink;
    std::filesystem::path file_path;
    std::shared_ptr<spdlog::sinks::sink> stderr_sink;
    // One fan-out per logger: the process sinks plus that logger's extras.
    std::map<std::string, std::shared_ptr<spdlog::sinks::dist_sink_mt>, std::less<>> fan_outs;
    std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
};

Registry& registry() {
    static Registry* instance = new Registry();  // never destroyed: loggers outlive statics
    return *instance;
}

// The caller must hold reg.mutex. It is not recursive, so this function cannot lock it again.
std::shared_ptr<spdlog::sinks::dist_sink_mt> fan_out_locked(Registry& reg, std::string_view name) {
    auto it = reg.fan_outs.find(name);
    if (it != reg.fan_outs.end()) {
        return it->second;
    }
    auto fan_out = std::make_shared<spdlog::sinks::dist_sink_mt>();
    // Adds the shared set itself, not the sinks it holds now, so a log file set later still
    // reaches this logger.
    fan_out->add_sink(reg.process_sinks);
    reg.fan_outs.emplace(std::string(name), fan_out);
    return fan_out;
}

}  // namespace

std::unique_ptr<spdlog::formatter> make_line_formatter() {
    // The pattern starts empty because set_pattern() compiles it at once: the flag must be
    // registered first, or %L would give spdlog's own one-letter level. An error on "database"
    // then ends in " - database - ERROR - text".
    auto formatter = std::make_unique<spdlog::pattern_formatter>(
        std::string(), spdlog::pattern_time_type::local, std::string("\n"));
    formatter->add_flag<LevelNameFlag>('L');
    formatter->set_pattern(std::string(kLinePattern));
    return formatter;
}

// The lock spans both the search and the insertion, so two threads asking for the same new name
// get the same logger. It is not entered in spdlog's global registry, so spdlog::get() does not
// find it.
std::shared_ptr<spdlog::logger> get(std::string_view name) {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.loggers.find(name);
    if (it != reg.loggers.end()) {
        return it->second;
    }
    auto logger = std::make_shared<spdlog::logger>(std::string(name), fan_out_locked(reg, name));
    logger->set_level(spdlog::level::info);
    // Every message that passes the level is flushed at once, so the last lines before a crash are
    // not left in a buffer.
    logger->flush_on(spdlog::level::info);
    reg.loggers.emplace(std::string(name), logger);
    return logger;
}

void log_to_file(const std::filesystem::path& file, LogFileLimits limits) {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    if (reg.file_sink && reg.file_path == file) {
        return;
    }
    if (reg.file_sink) {
        reg.process_sinks->remove_sink(reg.file_sink);
    }
    // spdlog counts the rotated files only.
    const std::size_t rotated_files = limits.files > 1 ? limits.files - 1 : 0;
    auto sink = std::make_shared<WithoutProgressLines>(
        std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file.string(), limits.max_bytes,
                                                               rotated_files));
    sink->set_formatter(make_line_formatter());
    reg.process_sinks->add_sink(sink);
    reg.file_sink = std::move(sink);
    reg.file_path = file;
}

// Both branches test the present state, so a repeated call changes nothing; a second sink would
// print each line twice.
void log_to_stderr(bool enabled) {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    if (enabled && !reg.stderr_sink) {
        auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        sink->set_formatter(make_line_formatter());
        reg.process_sinks->add_sink(sink);
        reg.stderr_sink = std::move(sink);
    } else if (!enabled && reg.stderr_sink) {
        reg.process_sinks->remove_sink(reg.stderr_sink);
        reg.stderr_sink.reset();
    }
}

std::filesystem::path application_log_file(const std::filesystem::path& state_folder) {
    return state_folder / "Kestrova" / "kestrova_gui.log";
}

std::filesystem::path setup_application_logging(const std::filesystem::path& state_folder,
                                                LogFileLimits limits) {
    const std::filesystem::path file = application_log_file(state_folder);
    std::filesystem::create_directories(file.parent_path());
    log_to_file(file, limits);
    log_to_stderr(true);
    return file;
}

// get() must have released the registry mutex before it is locked again below, or the call would
// deadlock. Attaching the same sink twice makes it receive each message twice.
void attach_sink(std::string_view logger_name, std::shared_ptr<spdlog::sinks::sink> sink) {
    get(logger_name);  // the logger and its fan-out exist from here on
    Registry& reg = registry();
    std::shared_ptr<spdlog::sinks::dist_sink_mt> fan_out;
    {
        std::lock_guard lock(reg.mutex);
        fan_out = fan_out_locked(reg, logger_name);
    }
    // Runs outside the registry lock; the fan-out's own lock protects its sink list.
    fan_out->add_sink(std::move(sink));
}

void detach_sink(std::string_view logger_name, const std::shared_ptr<spdlog::sinks::sink>& sink) {
    Registry& reg = registry();
    std::shared_ptr<spdlog::sinks::dist_sink_mt> fan_out;
    {
        std::lock_guard lock(reg.mutex);
        auto it = reg.fan_outs.find(logger_name);
        // Unlike attaching, detaching does not create a logger for an unknown name.
        if (it == reg.fan_outs.end()) {
            return;
        }
        fan_out = it->second;
    }
    fan_out->remove_sink(sink);
}

// Empties the shared set but keeps the object, because the fan-outs point to it: sinks added later
// reach them all again. Extra sinks of single loggers stay attached. Clearing file_sink lets
// log_to_file() open the same path anew.
void reset_process_sinks() {
    Registry& reg = registry();
    std::lock_guard lock(reg.mutex);
    reg.process_sinks->set_sinks({});
    reg.file_sink.reset();
    reg.stderr_sink.reset();
    reg.file_path.clear();
}

}  // namespace kestrova::logging
