#include "tabs/engine_run.h"

#include "engine/logging.h"
#include "engine/run/backup_engine.h"

namespace kestrova {
namespace {

class BridgeAttachment {
public:
    explicit BridgeAttachment(std::shared_ptr<spdlog::sinks::sink> bridge)
        : bridge_(std::move(bridge)) {
        if (bridge_) {
            logging::attach_sink(logging::kEngineLogger, bridge_);
        }
    }
    ~BridgeAttachment() {
        if (bridge_) {
            logging::detach_sink(logging::kEngineLogger, bridge_);
        }
    }
    // A copy would detach the same sink a second time, so the guard cannot be copied.
    BridgeAttachment(const BridgeAttachment&) = delete;
    BridgeAttachment& operator=(const BridgeAttachment&) = delete;

private:
    std::shared_ptr<spdlog::sinks::sink> bridge_;
};

}  // namespace

EngineRunEnd run_engine_once(const EngineRun& run) {
    BackupEngine engine(run.db_path, run.source, run.backup_root, run.excluded_folders,
                        run.patterns, run.max_file_size_mb, run.file_progress);
    engine.set_run_options(run.options);
    const BridgeAttachment attached(run.bridge);
    engine.run_backup();
    engine.close();
    return {engine.last_run_result(), engine.failed_files().size()};
}

}  // namespace kestrova
