#pragma once

// The Recovery tab's test fixture: a catalogue made by real backup runs of
// two source folders, the tab's services replaced by recording doubles, and
// the lines the tab logs.
//
// The catalogue (see `make_catalogue`):
//   docs (source), backed up on 2025-01-01, 2025-02-01 and 2025-03-01:
//     report.docx        three versions: 10, 1536 and 3072 bytes
//     Sub/file.txt, Sub/Copy (2).txt, A/inner.txt, a, b.txt, shared.txt,
//     a<b>&c.txt, caf\xE9.txt (not UTF-8)
//     gone.txt           in the first run only, so flagged deleted
//   data (source), backed up on 2025-03-01:
//     Other/file.txt, axb.txt, shared.txt (the size and time of docs'
//     shared.txt, other bytes: one file row, a file of each source folder)
// Every file but report.docx was last modified in January.

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/settings/path_text.h"
#include "engine/logging.h"
#include "platform/detached_program.h"
#include "platform/temporary_folders.h"
#include "tabs/file_tree_items.h"
#include "tabs/recovery_tab.h"
#include "tests/app/services/support/scripted_dialogs.h"
#include "tests/support/test_environment.h"
#include "tests/tabs/support/backup_world.h"
#include "tests/tabs/support/recovery_world.h"

// Texts in test failures as text, not as bytes.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kestrova::test {

// Modification times of the versions of report.docx and of every other
// file (whole seconds, so that the catalogue's texts are predictable).
inline constexpr std::time_t kJanuary = 1735732800;   // 2025-01-01 12:00 UTC
inline constexpr std::time_t kFebruary = 1738411200;  // 2025-02-01 12:00 UTC
inline constexpr std::time_t kMarch = 1740830400;     // 2025-03-01 12:00 UTC

inline const std::string kNotUtf8Name = "caf\xE9.txt";

class RecoveryTabTest : public ::testing::Test {
protected:
    void SetUp() override {
        world_ = make_recovery_world();
        docs_ = world_.folder("docs");
        data_ = world_.folder("data");
        log_->set_pattern("%l|%v");
        logging::attach_sink(logging::kRootLogger, log_);
    }

    void TearDown() override { logging::detach_sink(logging::kRootLogger, log_); }

    // Backs up docs three times and data once, as described above.
    void make_catalogue() {
        for (const char* name : {"Sub/file.txt", "Sub/Copy (2).txt", "A/inner.txt", "a", "b.txt",
                                 "shared.txt", "a<b>&c.txt", "gone.txt"}) {
            write_file_at(docs_ / name, std::string("docs ") + name, kJanuary);
        }
        write_file_at(docs_ / kNotUtf8Name, "not UTF-8", kJanuary);
        write_file_at(docs_ / "report.docx", std::string(10, 'a'), kJanuary);
        ASSERT_TRUE(world_.back_up(docs_, "2025-01-01"));

        std::filesystem::remove(docs_ / "gone.txt");
        write_file_at(docs_ / "report.docx", std::string(1536, 'b'), kFebruary);
        ASSERT_TRUE(world_.back_up(docs_, "2025-02-01"));
        write_file_at(docs_ / "report.docx", std::string(3072, 'c'), kMarch);
        ASSERT_TRUE(world_.back_up(docs_, "2025-03-01"));

        for (const char* name : {"Other/file.txt", "axb.txt"}) {
            write_file_at(data_ / name, std::string("from data ") + name, kJanuary);
        }
        // The size and time of docs' shared.txt, other bytes: another file.
        write_file_at(data_ / "shared.txt", "data shared.txt", kJanuary);
        ASSERT_TRUE(world_.back_up(data_, "2025-03-01"));
    }

    // Points the settings at the world's backup root and docs.
    void configure() const {
        configure_settings(path_to_qstring(docs_), path_to_qstring(world_.backup));
    }

    RecoveryTabServices services() {
        RecoveryTabServices result;
        result.dialogs = dialogs_;
        if (!system_comparison_tools_) {
            result.comparison_tools = tools_;
        }
        result.start_program = [this](const std::filesystem::path& program,
                                      const std::vector<std::filesystem::path>& arguments) {
            started_.push_back(program);
            return platform::start_detached(program, arguments);
        };
        result.open_file = [this](const std::filesystem::path& file) -> std::optional<std::string> {
            opened_.push_back(file);
            return std::nullopt;
        };
        result.make_comparison_folder = [this] {
            ++comparison_folders_made_;
            return platform::make_temporary_folder("kestrova_compare_");
        };
        result.refreshed_look_time = std::chrono::milliseconds(10);
        result.read_tree_in_background = false;
        return result;
    }

    std::unique_ptr<RecoveryTab> make_tab() {
        return std::make_unique<RecoveryTab>(nullptr, services());
    }

    // The item at `file`'s absolute path: the anchor, then each folder and
    // the file, matched by name; nothing when the path is not in the tree.
    // The folders on the way get their items, closed ones stay closed.
    static QTreeWidgetItem* item_at(RecoveryTab& tab, const std::filesystem::path& file) {
        QTreeWidgetItem* item = tab.file_tree()->invisibleRootItem();
        std::vector<std::string> names{file.root_path().string()};
        for (const auto& part : file.relative_path()) {
            names.push_back(part.string());
        }
        for (const std::string& name : names) {
            tab.fill_folder(item);
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; i < item->childCount() && next == nullptr; ++i) {
                if (item_name(item->child(i)) == display_text(name) ||
                    item_name(item->child(i)) == display_text(name) + " [DELETED]") {
                    next = item->child(i);
                }
            }
            if (next == nullptr) {
                return nullptr;
            }
            item = next;
        }
        return item;
    }

    // A mouse click on an item: it becomes current and is reported clicked.
    static void click(RecoveryTab& tab, QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        tab.file_tree()->setCurrentItem(item);
        emit tab.file_tree()->itemClicked(item, 0);
    }

    // Clicks `file` in the tree and selects the row of its versions table.
    void choose_version(RecoveryTab& tab, const std::filesystem::path& file, int row = 0) {
        click(tab, item_at(tab, file));
        tab.versions_table()->selectRow(row);
    }

    // The tab's log lines as "level|message", oldest first.
    std::vector<std::string> log_lines() const {
        std::vector<std::string> lines = log_->last_formatted();
        for (std::string& line : lines) {
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
                line.pop_back();
            }
        }
        return lines;
    }

    bool logged(const std::string& line) const {
        const auto lines = log_lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // The message boxes asked so far, in order.
    std::vector<MessageRequest> messages() const {
        std::vector<MessageRequest> result;
        for (const DialogRequest& request : dialogs_->requests()) {
            if (request.type == DialogRequestType::message) {
                result.push_back(request.message);
            }
        }
        return result;
    }

    RecoveryWorld world_;
    std::filesystem::path docs_;
    std::filesystem::path data_;
    std::shared_ptr<ScriptedDialogs> dialogs_ = std::make_shared<ScriptedDialogs>();
    // No test ever looks for the system's comparison tools.
    std::vector<platform::ComparisonTool> tools_;
    // The system's tools in place of `tools_` (a test's PATH finds them).
    bool system_comparison_tools_ = false;
    std::vector<std::filesystem::path> started_;
    std::vector<std::filesystem::path> opened_;
    int comparison_folders_made_ = 0;
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> log_ =
        std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(2000);
};

}  // namespace kestrova::test
