#pragma once

// Process-wide logging shared by every Kestrova component.
//
// Every named logger ("KestrovaGUI", "BackupEngine", "database", "root")
// writes into its own fan-out sink. That fan-out always holds the shared
// process sinks (log file, standard error) once they are configured, and can
// take extra sinks for one logger only, such as the progress bridge of a
// backup run. Attaching and detaching is safe while other threads log.
//
// The log file rotates by size and leaves out the progress lines of a run
// (engine/progress_markers.h), one per file, which would otherwise make up
// most of it; standard error and the attached sinks still get them.

#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kestrova::logging {

inline constexpr std::string_view kGuiLogger = "KestrovaGUI";
inline constexpr std::string_view kEngineLogger = "BackupEngine";
inline constexpr std::string_view kDatabaseLogger = "database";
inline constexpr std::string_view kRootLogger = "root";

// The line layout: "YYYY-MM-DD HH:MM:SS,mmm - {logger} - {LEVEL} - {message}".
inline constexpr std::string_view kLinePattern = "%Y-%m-%d %H:%M:%S,%e - %n - %L - %v";

// Returns the named logger, creating it on first use. Minimum level INFO.
std::shared_ptr<spdlog::logger> get(std::string_view name);

// A formatter producing exactly the product's line layout with the level
// names DEBUG, INFO, WARNING, ERROR and CRITICAL.
std::unique_ptr<spdlog::formatter> make_line_formatter();

// When the log file is rotated: once it would grow beyond `max_bytes`, it
// becomes "{stem}.1{extension}" (the earlier ".1" becomes ".2", and so on)
// and a new file starts; `files` counts the current file and the rotated
// ones kept, the oldest going first.
struct LogFileLimits {
    std::size_t max_bytes = 5 * 1024 * 1024;
    std::size_t files = 5;
};

// Adds the log file (opened for appending, created with missing parent
// folders) to the shared process sinks. Calling it again with the same path
// changes nothing; another path replaces the earlier file.
void log_to_file(const std::filesystem::path& file, LogFileLimits limits = {});

// Adds (or removes) the standard error stream to the shared process sinks.
void log_to_stderr(bool enabled);

// The application's log file below the user's state folder
// (platform/standard_folders.h): "Kestrova/kestrova_gui.log".
std::filesystem::path application_log_file(const std::filesystem::path& state_folder);

// The main window's set-up: creates the folder "Kestrova" under
// `state_folder`, logs to "kestrova_gui.log" in it and to standard error,
// and returns the log file's path. Throws std::filesystem::filesystem_error
// when the folder cannot be created.
std::filesystem::path setup_application_logging(const std::filesystem::path& state_folder,
                                                LogFileLimits limits = {});

// Attaches an extra sink to one named logger only, or detaches it again.
void attach_sink(std::string_view logger_name, std::shared_ptr<spdlog::sinks::sink> sink);
void detach_sink(std::string_view logger_name, const std::shared_ptr<spdlog::sinks::sink>& sink);

// Removes every process sink (file and standard error). For tests and for
// an orderly shutdown.
void reset_process_sinks();

}  // namespace kestrova::logging
