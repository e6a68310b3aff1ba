#include "tests/tabs/support/recovery_world.h"

#include <chrono>

#include "engine/catalogue/database.h"
#include "engine/run/backup_engine.h"
#include "tests/support/test_environment.h"

namespace kestrova::test {

std::filesystem::path RecoveryWorld::catalogue() const {
    return backup / kCatalogueFileName;
}

std::filesystem::path RecoveryWorld::folder(const std::string& name) const {
    const std::filesystem::path path = root / name;
    std::filesystem::create_directories(path);
    return path;
}

bool RecoveryWorld::back_up(const std::filesystem::path& source, const std::string& date) const {
    BackupEngine engine(catalogue(), source, backup);
    BackupRunOptions options;
    options.copy_stall_timeout_seconds = 30.0;
    engine.set_run_options(options);
    const bool succeeded = engine.run_backup(date);
    engine.close();
    return succeeded;
}

RecoveryWorld make_recovery_world() {
    RecoveryWorld world;
    // The catalogue records source folders with their links resolved; so
    // does the world, so that a test can name where a file appears.
    world.root = std::filesystem::canonical(make_scratch_dir("recovery-world"));
    world.backup = world.root / "backup";
    std::filesystem::create_directories(world.backup);
    return world;
}

void write_file_at(const std::filesystem::path& file, const std::string& content,
                   std::time_t modified) {
    write_file(file, content);
    std::filesystem::last_write_time(
        file, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(modified)));
}

std::time_t modified_seconds(const std::filesystem::path& file) {
    const auto system_time =
        std::chrono::file_clock::to_sys(std::filesystem::last_write_time(file));
    return std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(system_time));
}

}  // namespace kestrova::test
