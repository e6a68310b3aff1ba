#pragma once

// The catalogue the GUI benchmarks read, filled through the catalogue's own
// API (no source files, no backup run): `files` files of 1 to 4 KB,
// `per_folder` to a folder, twenty folders to a part, every 97th flagged
// deleted, recorded by one session of one source folder. One million files
// at 100 to a folder is the shape of a large home folder: 10,000 folders.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/catalogue/database.h"

namespace kestrova::bench {

inline constexpr int kFoldersPerPart = 20;
inline constexpr int kDeletedEvery = 97;
inline constexpr const char* kBenchSource = "/home/user/Documents";

inline std::string bench_file_path(int file, int per_folder) {
    const int folder = file / per_folder;
    return "projects/part" + std::to_string(folder / kFoldersPerPart) + "/folder" +
           std::to_string(folder) + "/file" + std::to_string(file) + ".txt";
}

inline void make_catalogue(const std::filesystem::path& db_path, int files, int per_folder) {
    BackupDatabase db(db_path);
    const std::int64_t session =
        db.create_backup_session("2025-03-01", "/backup/2025-03-01", kBenchSource);
    // In slices, so that the entries of a million files are never all held.
    constexpr int kSlice = 50000;
    for (int first = 0; first < files; first += kSlice) {
        std::vector<FileEntry> entries;
        for (int i = first; i < std::min(files, first + kSlice); ++i) {
            entries.push_back({bench_file_path(i, per_folder),
                               std::string("/backup/2025-03-01") + kBenchSource,
                               1024 + (i * 37) % 3072, "2025-03-01T12:00:00", std::nullopt});
        }
        db.batch_add_files(entries, session);
    }
    for (int i = 0; i < files; i += kDeletedEvery) {
        db.mark_file_as_deleted(bench_file_path(i, per_folder), session);
    }
    db.complete_backup_session(session, {});
    db.close();
}

}  // namespace kestrova::bench
