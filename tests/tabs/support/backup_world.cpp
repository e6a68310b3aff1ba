#include "tests/tabs/support/backup_world.h"

#include <cerrno>
#include <cstring>

#include "app/services/path_text.h"
#include "engine/catalogue/database.h"
#include "tests/support/test_environment.h"

namespace kestrova::test {

BackupRunOptions gated_run_options(const std::shared_ptr<CopyGate>& gate,
                                   std::uint64_t gated_size) {
    BackupRunOptions options;
    options.copy_stall_timeout_seconds = 600;
    options.copy_primitive = [gate, gated_size](const CopyStreams& streams, std::string* digest) {
        if (streams.source_size == gated_size) {
            gate->wait();
        }
        return copy_bytes(streams, digest);
    };
    return options;
}

BackupRunOptions failing_run_options() {
    BackupRunOptions options;
    options.copy_primitive = [](const CopyStreams& streams, std::string* digest) {
        if (streams.source_size == kFailingFileSize) {
            return std::string(std::strerror(EIO));
        }
        return copy_bytes(streams, digest);
    };
    return options;
}

void add_failing_file(const QString& folder) {
    write_file(qstring_to_path(folder) / "fails.bin", std::string(kFailingFileSize, 'f'));
}

std::filesystem::path BackupWorld::catalogue() const {
    return catalogue_path(backup);
}

BackupWorld make_backup_world(int folder_count) {
    BackupWorld world;
    world.root = make_scratch_dir("backup-world");
    world.backup = world.root / "backup";
    std::filesystem::create_directories(world.backup);
    for (int i = 1; i <= folder_count; ++i) {
        const std::filesystem::path folder = world.root / ("folder" + std::to_string(i));
        // Names of their own: the catalogue knows a file by its path below
        // its folder, whichever folder it came from.
        write_file(folder / ("a" + std::to_string(i) + ".txt"), "alpha");
        write_file(folder / ("sub" + std::to_string(i)) / "b.txt", "beta");
        world.folders.append(path_to_qstring(folder));
    }
    return world;
}

void configure_settings(const QString& source, const QString& backup, const QStringList& folders) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Kestrova", "Kestrova");
    store.clear();
    store.setValue("setup_complete", true);
    store.setValue("source_directory", source);
    store.setValue("backup_directory", backup);
    store.setValue("included_folders", folders.join(','));
    store.sync();
}

BackupTabServices holding_at(BackupTabServices services, const std::shared_ptr<CopyGate>& gate) {
    services.run_options = gated_run_options(gate, kHeldFileSize);
    return services;
}

void add_held_file(const QString& folder) {
    write_file(qstring_to_path(folder) / "held.bin", std::string(kHeldFileSize, 'h'));
}

}  // namespace kestrova::test
