#pragma once

// One backup engine run for the worker, with a log sink attached to the
// engine's logger for exactly the length of the run. Kept free of Qt: the
// engine's headers use names that Qt defines as macros.

#include <spdlog/sinks/sink.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/run/backup_run_options.h"
#include "engine/run/run_outcomes.h"

namespace kestrova {

struct EngineRun {
    std::filesystem::path db_path;
    std::filesystem::path source;
    std::filesystem::path backup_root;
    // Folders below the source that the walk leaves out.
    std::vector<std::filesystem::path> excluded_folders;
    std::vector<std::string> patterns;
    std::optional<std::int64_t> max_file_size_mb;
    // (relative path text, percent) of the file being copied.
    std::function<void(const std::string&, int)> file_progress;
    BackupRunOptions options;
    // Attached just before the run and detached right after it, also when
    // the run throws.
    std::shared_ptr<spdlog::sinks::sink> bridge;
};

// How one engine run ended.
struct EngineRunEnd {
    RunResult result = RunResult::not_started;
    // The files and folders the run could not back up: the session's
    // Failed count.
    std::size_t failed_files = 0;
};

// Constructs the engine (leaving out the excluded folders), runs it and
// closes it, and answers how the run ended (completed, with failed files or
// not, when the engine reported success). A catalogue that cannot be
// opened, or any failure the run raises, reaches the caller as an
// exception.
EngineRunEnd run_engine_once(const EngineRun& run);

}  // namespace kestrova
