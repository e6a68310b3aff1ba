// Measures the main window on a large catalogue, in a process of its own
// per round (see bench/README.md, "The window and the Recovery tab"):
//
//     gui_window_bench make DIR [FILES [FILES_PER_FOLDER]]   (default 1000000, 100)
//     gui_window_bench DIR
//
// `make` fills DIR/kestrova_catalogue.db through the catalogue's API. A
// round builds the window, shows it, and then switches to the Recovery tab
// (its first load), away and back five times (each switch reads the tree
// again), and edits the search box. It prints wall times and the resident
// memory after each step, and the peak.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "bench/bench_support.h"
#include "bench/gui_catalogue.h"
#include "tabs/recovery_tab.h"

namespace {

using kestrova::bench::median;
using kestrova::bench::milliseconds;
using kestrova::bench::settle;
using kestrova::bench::settle_until;

constexpr int kReloads = 5;

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM").
double status_mib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
        }
    }
    return 0;
}

kestrova::WindowServices inert_services() {
    kestrova::WindowServices services;
    services.dialogs = std::make_shared<kestrova::bench::NoDialogs>();
    // The system's scheduler is never asked or written.
    services.system_schedule.write = [](int, int, bool) { return std::optional<std::string>(); };
    services.system_schedule.remove = [] { return std::optional<std::string>(); };
    services.system_schedule.exists = [] { return false; };
    services.exit_application = [](int) {};
    return services;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "make") {
        const int files = argc > 3 ? std::atoi(argv[3]) : 1000000;
        const int per_folder = argc > 4 ? std::max(1, std::atoi(argv[4])) : 100;
        std::filesystem::create_directories(argv[2]);
        const double took = milliseconds([&] {
            kestrova::bench::make_catalogue(
                std::filesystem::path(argv[2]) / kestrova::kCatalogueFileName, files, per_folder);
        });
        std::printf("catalogue of %d files, %d to a folder, made in %.1f s\n", files, per_folder,
                    took / 1000);
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: gui_window_bench make DIR [FILES [PER_FOLDER]] | DIR\n");
        return 2;
    }
    const std::filesystem::path backup = std::filesystem::absolute(argv[1]);
    const std::filesystem::path scratch = kestrova::bench::isolate();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kestrova");
    QCoreApplication::setApplicationName("Kestrova");
    {
        QSettings settings;
        settings.setValue("setup_complete", true);
        settings.setValue("source_directory", QString::fromUtf8(kestrova::bench::kBenchSource));
        settings.setValue("backup_directory", QString::fromStdString(backup.string()));
        settings.sync();
    }
    std::printf("before the window:           %8.1f MiB resident\n", status_mib("VmRSS"));

    kestrova::KestrovaGUI* window = nullptr;
    const double visible = milliseconds([&] {
        window = new kestrova::KestrovaGUI(inert_services());
        window->show();
        settle();
    });
    const double visible_mib = status_mib("VmRSS");
    const double visible_peak_mib = status_mib("VmHWM");
    std::printf("window visible:              %8.1f ms, %8.1f MiB resident, peak %.1f MiB\n",
                visible, visible_mib, visible_peak_mib);

    // The longest the event loop was held while the tab loaded: the gap
    // between ticks of a 5 ms timer.
    QElapsedTimer since_tick;
    double longest_stall = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest_stall =
            std::max(longest_stall, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
        since_tick.restart();
    });
    since_tick.start();
    ticker.start();

    QTabWidget* tabs = window->tab_widget();
    // The tab reads the tree on a thread of its own; a load ends when the
    // tree shows.
    const auto tree_shown = [window] { return !window->recovery_tab()->is_reading_tree(); };
    const double first_load = milliseconds([&] {
        tabs->setCurrentIndex(1);
        settle_until(tree_shown);
    });
    std::printf("Recovery tab, first load:    %8.1f ms, %8.1f MiB resident\n", first_load,
                status_mib("VmRSS"));
    std::vector<double> reloads;
    for (int i = 0; i < kReloads; ++i) {
        tabs->setCurrentIndex(0);
        settle();
        reloads.push_back(milliseconds([&] {
            tabs->setCurrentIndex(1);
            settle_until(tree_shown);
        }));
        std::printf("reload %d:                    %8.1f ms, %8.1f MiB resident\n", i + 1,
                    reloads.back(), status_mib("VmRSS"));
    }

    ticker.stop();
    std::printf("longest stall while loading: %8.1f ms\n", longest_stall);

    const char* edits[] = {"f",       "fi",       "fil",           "file", "file4",
                           "file42",  "file4242", "file42424",     "",     "txt",
                           "deleted", "",         "nothing at all"};
    double slowest = 0;
    QLineEdit* search = window->recovery_tab()->search_input();
    for (const char* text : edits) {
        const double took = milliseconds([&] {
            search->setText(QString::fromLatin1(text));
            settle();
        });
        slowest = std::max(slowest, took);
        std::printf("filter edit %-16s %8.1f ms\n", (std::string("\"") + text + "\"").c_str(),
                    took);
    }
    std::printf(
        "RESULT visible_ms=%.1f visible_peak_mib=%.1f first_load_ms=%.1f reload_ms=%.1f "
        "load_stall_ms=%.1f slowest_filter_ms=%.1f peak_mib=%.1f\n",
        visible, visible_peak_mib, first_load, median(reloads), longest_stall, slowest,
        status_mib("VmHWM"));
    delete window;
    std::filesystem::remove_all(scratch);
    return 0;
}
