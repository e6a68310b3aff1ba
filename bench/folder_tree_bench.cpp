// Measures the first-run wizard's folder page: building the tree of the
// system root, opening a folder of many subfolders, checking and unchecking
// it, and the size estimate's walk with the GUI thread's longest stall
// meanwhile. Peers measured in the same run: find(1) listing the same
// levels, du(1) summing the same folder. See bench/README.md.
//
//     folder_tree_bench [SUBFOLDERS [ESTIMATED_FOLDER]]   (default 10000, /usr)

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "wizard/exclusions_page.h"
#include "wizard/folder_listing.h"

namespace {

using kestrova::bench::median;
using kestrova::bench::milliseconds;
using kestrova::bench::settle;

constexpr int kRepetitions = 5;
constexpr int kHeartbeatMs = 5;

// Wall time of a command, output thrown away.
double command_milliseconds(const QString& program, const QStringList& arguments) {
    // The time includes starting the process, and nothing is spent on reading its output, which
    // goes to the null device.
    return milliseconds([&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, arguments);
        // -1 lifts QProcess's default limit of 30 seconds, which would cut a long walk short and
        // record too small a time.
        process.waitForFinished(-1);
    });
}

// `count` subfolders below `folder`, every other one holding a subfolder
// of its own, so that opening it probes them all and half get a placeholder.
void make_wide_folder(const std::filesystem::path& folder, int count) {
    for (int i = 0; i < count; ++i) {
        const std::filesystem::path child = folder / ("folder" + std::to_string(i));
        // Even numbers get the inner folder, so 5 subfolders give three of them (0, 2 and 4). The
        // probe check in main counts on this as (count + 1) / 2. create_directories makes the
        // missing parents too.
        std::filesystem::create_directories(i % 2 == 0 ? child / "inner" : child);
    }
}

// Scans the direct children by the text of their first column and answers null when none matches.
// `item` must not be null, and its children must already be in the tree.
QTreeWidgetItem* child_named(QTreeWidgetItem* item, const QString& name) {
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == name) {
            return item->child(i);
        }
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    const int subfolders = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const std::filesystem::path estimated = argc > 2 ? argv[2] : "/usr";
    const std::filesystem::path scratch = kestrova::bench::isolate();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kestrova");
    QCoreApplication::setApplicationName("Kestrova");

    // The system root, as a new user sees it.
    kestrova::ExclusionsPage system_page;
    system_page.resize(800, 600);
    system_page.show();
    settle();
    std::vector<double> builds;
    for (int i = 0; i < kRepetitions; ++i) {
        builds.push_back(milliseconds([&] {
            system_page.build_folder_tree();
            settle();
        }));
    }
    int items = 0;
    for (QTreeWidgetItemIterator it(system_page.folder_tree()); *it != nullptr; ++it) {
        ++items;
    }
    std::vector<double> find_levels;
    for (int i = 0; i < kRepetitions; ++i) {
        find_levels.push_back(
            command_milliseconds("find", {"/", "-mindepth", "1", "-maxdepth", "3", "-type", "d"}));
    }
    std::printf("tree of /: %d items\n", items);
    std::printf("build, shown, settled:         %8.1f ms (median of %d)\n", median(builds),
                kRepetitions);
    std::printf("find / -maxdepth 3 -type d:    %8.1f ms, ratio %.2f\n", median(find_levels),
                median(builds) / median(find_levels));

    // A folder of many subfolders, opened as a user would.
    const std::filesystem::path drive = scratch / "drive";
    make_wide_folder(drive / "top" / "wide", subfolders);
    kestrova::FolderPageServices services;
    services.root = drive;
    kestrova::ExclusionsPage page(services);
    page.resize(800, 600);
    page.show();
    std::vector<double> expansions;
    std::vector<double> checks;
    std::vector<double> unchecks;
    for (int i = 0; i < kRepetitions; ++i) {
        // A new entry of the page: the selection of the round before goes.
        page.initializePage();
        settle();
        QTreeWidgetItem* wide = child_named(child_named(page.root_item(), "top"), "wide");
        expansions.push_back(milliseconds([&] {
            wide->setExpanded(true);
            settle();
        }));
        checks.push_back(milliseconds([&] {
            wide->setCheckState(0, Qt::Checked);
            settle();
        }));
        QTreeWidgetItem* one = wide->child(subfolders / 2);
        unchecks.push_back(milliseconds([&] {
            one->setCheckState(0, Qt::Unchecked);
            settle();
        }));
    }
    // The file-system part alone: the listing and a probe of each child.
    std::vector<double> listings;
    for (int i = 0; i < kRepetitions; ++i) {
        listings.push_back(milliseconds([&] {
            int with_children = 0;
            for (const auto& folder : kestrova::list_visible_subfolders(drive / "top" / "wide")) {
                with_children += kestrova::has_visible_subfolder(folder.path) ? 1 : 0;
            }
            if (with_children != (subfolders + 1) / 2) {
                std::printf("unexpected probe result %d\n", with_children);
            }
        }));
    }
    std::vector<double> find_wide;
    for (int i = 0; i < kRepetitions; ++i) {
        find_wide.push_back(
            command_milliseconds("find", {QString::fromStdString((drive / "top" / "wide").native()),
                                          "-mindepth", "1", "-maxdepth", "2", "-type", "d"}));
    }
    std::printf("folder of %d subfolders:\n", subfolders);
    std::printf("open it, shown, settled:       %8.1f ms (median of %d)\n", median(expansions),
                kRepetitions);
    std::printf("listing and probes alone:      %8.1f ms\n", median(listings));
    std::printf("find -maxdepth 2 -type d:      %8.1f ms, ratio %.2f\n", median(find_wide),
                median(expansions) / median(find_wide));
    std::printf("check it (all children):       %8.1f ms\n", median(checks));
    std::printf("uncheck one child:             %8.1f ms\n", median(unchecks));

    // The estimate of one folder, with the GUI thread's longest stall.
    kestrova::FolderPageServices estimate_services;
    estimate_services.root = estimated;
    kestrova::ExclusionsPage estimate_page(estimate_services);
    estimate_page.show();
    estimate_page.build_folder_tree();
    estimate_page.root_item()->setCheckState(0, Qt::Checked);
    settle();
    std::vector<double> estimates;
    double longest_gap = 0;
    for (int i = 0; i < kRepetitions; ++i) {
        QSignalSpy finished(&estimate_page, &kestrova::ExclusionsPage::size_calculation_finished);
        QElapsedTimer since_tick;
        QTimer heartbeat;
        heartbeat.setInterval(kHeartbeatMs);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            longest_gap =
                std::max(longest_gap, static_cast<double>(since_tick.nsecsElapsed()) / 1e6);
            since_tick.restart();
        });
        estimates.push_back(milliseconds([&] {
            since_tick.start();
            heartbeat.start();
            estimate_page.update_size_calculation();
            finished.wait(600000);
            heartbeat.stop();
        }));
    }
    std::vector<double> du_times;
    for (int i = 0; i < kRepetitions; ++i) {
        du_times.push_back(
            command_milliseconds("du", {"-s", "-b", QString::fromStdString(estimated.native())}));
    }
    std::printf("estimate of %s:\n", estimated.c_str());
    std::printf("worker walk:                   %8.1f ms (median of %d)\n", median(estimates),
                kRepetitions);
    std::printf("du -s -b:                      %8.1f ms, ratio %.2f\n", median(du_times),
                median(estimates) / median(du_times));
    std::printf("longest GUI stall meanwhile:   %8.1f ms (timer of %d ms)\n", longest_gap,
                kHeartbeatMs);

    std::filesystem::remove_all(scratch);
    return 0;
}
