// Measures the Recovery tab on a catalogue of many files: reading the
// catalogue's directory tree alone, loading the tab's tree (which reads it
// and builds the items), and single edits of the search box, each with the
// event-loop work it causes on a shown window. See bench/README.md.
//
//     recovery_tree_bench [FILES [FILES_PER_FOLDER]]   (default 100000, 50)

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/catalogue/database.h"
#include "tabs/recovery_tab.h"

namespace {

using kestrova::bench::median;
using kestrova::bench::milliseconds;
using kestrova::bench::settle;

constexpr int kFoldersPerPart = 20;
constexpr int kDeletedEvery = 97;
constexpr int kRepetitions = 5;

// `files` files, `per_folder` to a folder, twenty folders to a part, every
// 97th flagged deleted, recorded by one session of one source folder.
void make_catalogue(const std::filesystem::path& db_path, int files, int per_folder) {
    kestrova::BackupDatabase db(db_path);
    const std::int64_t session =
        db.create_backup_session("2025-03-01", "/backup/2025-03-01", "/home/user/Documents");
    std::vector<kestrova::FileEntry> entries;
    entries.reserve(static_cast<std::size_t>(files));
    for (int i = 0; i < files; ++i) {
        const int folder = i / per_folder;
        entries.push_back({"projects/part" + std::to_string(folder / kFoldersPerPart) + "/folder" +
                               std::to_string(folder) + "/file" + std::to_string(i) + ".txt",
                           "/backup/2025-03-01/home/user/Documents", 1000 + i,
                           "2025-03-01T12:00:00", std::nullopt});
    }
    db.batch_add_files(entries, session);
    for (int i = 0; i < files; i += kDeletedEvery) {
        db.mark_file_as_deleted(entries[static_cast<std::size_t>(i)].relative_path, session);
    }
    db.complete_backup_session(session, {});
    db.close();
}

}  // namespace

int main(int argc, char** argv) {
    const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int per_folder = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    const std::filesystem::path scratch = kestrova::bench::isolate();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kestrova");
    QCoreApplication::setApplicationName("Kestrova");

    // Qt's first widgets pay for loading the style and the fonts once; in
    // the program the Backup tab, built first, has paid it.
    const double warm_up = milliseconds([] { delete new kestrova::RecoveryTab(); });

    const std::filesystem::path db_path = scratch / kestrova::kCatalogueFileName;
    make_catalogue(db_path, files, per_folder);
    QSettings settings;
    settings.setValue("backup_directory", QString::fromStdString(scratch.string()));
    settings.sync();

    std::vector<double> tree_only;
    for (int i = 0; i < kRepetitions; ++i) {
        kestrova::BackupDatabase db(db_path);
        tree_only.push_back(milliseconds([&] { (void)db.get_directory_tree(true); }));
    }

    kestrova::RecoveryTab* tab = nullptr;
    const double first_load = milliseconds([&] { tab = new kestrova::RecoveryTab(); });
    tab->resize(1000, 700);
    tab->show();
    settle();
    std::vector<double> reloads;
    for (int i = 0; i < kRepetitions; ++i) {
        reloads.push_back(milliseconds([&] {
            tab->load_file_tree();
            settle();
        }));
    }

    std::printf("files: %d, %d to a folder\n", files, per_folder);
    std::printf("get_directory_tree alone:    %8.1f ms (median of %d)\n", median(tree_only),
                kRepetitions);
    std::printf("an empty tab, Qt's first:    %8.1f ms\n", warm_up);
    std::printf("first load (construction):   %8.1f ms, ratio %.2f\n", first_load,
                first_load / median(tree_only));
    std::printf("reload, shown, settled:      %8.1f ms (median of %d), ratio %.2f\n",
                median(reloads), kRepetitions, median(reloads) / median(tree_only));

    // Typing a name letter by letter, a text that matches every file, the
    // word "deleted", and clearing the box.
    const char* edits[] = {"f",       "fi",       "fil",           "file", "file4",
                           "file42",  "file4242", "file42424",     "",     "txt",
                           "deleted", "",         "nothing at all"};
    double slowest = 0;
    for (const char* text : edits) {
        const double took = milliseconds([&] {
            tab->search_input()->setText(QString::fromLatin1(text));
            settle();
        });
        slowest = std::max(slowest, took);
        std::printf("filter edit %-16s %8.1f ms\n", (std::string("\"") + text + "\"").c_str(),
                    took);
    }
    std::printf("slowest filter edit:         %8.1f ms\n", slowest);

    delete tab;
    std::filesystem::remove_all(scratch);
    return 0;
}
