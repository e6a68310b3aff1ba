// Measures the Recovery tab on a catalogue of many files: reading the
// tree's compact index alone, loading the tab's tree (which reads it
// and builds the items, the read on its thread), and single edits of the search box, each with the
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
#include "bench/gui_catalogue.h"
#include "engine/catalogue/database.h"
#include "tabs/file_tree_index.h"
#include "tabs/recovery_tab.h"

namespace {

using kestrova::bench::median;
using kestrova::bench::milliseconds;
using kestrova::bench::settle;
using kestrova::bench::settle_until;

constexpr int kRepetitions = 5;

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
    kestrova::bench::make_catalogue(db_path, files, per_folder);
    QSettings settings;
    settings.setValue("backup_directory", QString::fromStdString(scratch.string()));
    settings.sync();

    std::vector<double> tree_only;
    for (int i = 0; i < kRepetitions; ++i) {
        kestrova::BackupDatabase db(db_path);
        tree_only.push_back(milliseconds([&] { (void)kestrova::read_file_tree_index(db); }));
    }

    kestrova::RecoveryTab* tab = nullptr;
    const double first_load = milliseconds([&] {
        tab = new kestrova::RecoveryTab();
        settle_until([&] { return !tab->is_reading_tree(); });
    });
    tab->resize(1000, 700);
    tab->show();
    settle();
    std::vector<double> reloads;
    for (int i = 0; i < kRepetitions; ++i) {
        reloads.push_back(milliseconds([&] {
            tab->load_file_tree();
            settle_until([&] { return !tab->is_reading_tree(); });
        }));
    }

    std::printf("files: %d, %d to a folder\n", files, per_folder);
    std::printf("the tree's index alone:     %8.1f ms (median of %d)\n", median(tree_only),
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
