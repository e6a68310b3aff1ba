// The Recovery tab's comparison of a stored version with the current file:
// the version is extracted into a private comparison folder and both files
// go to the first comparison tool that starts, or to the default
// applications. The folders stay until the application quits, so that a
// tool keeps its files for as long as it runs.

#include <QStringList>
#include <QTreeWidget>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "app/settings/path_text.h"
#include "engine/logging.h"
#include "engine/run/backup_engine.h"
#include "platform/file_system.h"
#include "tabs/file_tree_items.h"
#include "tabs/recovery_tab.h"

namespace kestrova {
namespace {

// The engine's extraction of one version of a file whose id is known, with
// a catalogue connection of its own that is closed before it returns.
bool extract_version(const std::filesystem::path& db_path, const std::filesystem::path& source,
                     const std::filesystem::path& backup_root, std::int64_t file_id,
                     std::int64_t version_id, const std::filesystem::path& target,
                     const std::string& relative_path) {
    BackupEngine engine(db_path, source, backup_root);
    const bool extracted = engine.restore_file_by_id(file_id, version_id, target, relative_path);
    engine.close();
    return extracted;
}

// The error_code overload returns false on a failed query instead of throwing, so a path that
// cannot be examined, for example for lack of rights, counts as absent here.
bool file_exists(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

// Bytes as decimal digits, for the log only. On failure file_size returns an unusable maximum
// value, so the error is looked at first; any failure, not just a missing file, gives the same
// text.
std::string size_text(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? std::string("NOT FOUND") : std::to_string(size);
}

// The names of the tools looked for, each once, in the table's order:
// "A", "A or B", "A, B, or C".
QString tool_names(const std::vector<platform::ComparisonTool>& tools) {
    QStringList names;
    for (const platform::ComparisonTool& tool : tools) {
        const QString name = QString::fromStdString(tool.name);
        if (!names.contains(name)) {
            names.push_back(name);
        }
    }
    if (names.size() <= 1) {
        return names.join(QString());
    }
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) +
           (names.size() > 1 ? RecoveryTab::tr(", or ") : RecoveryTab::tr(" or ")) + last;
}

}  // namespace

void RecoveryTab::compare_with_current() {
    const std::optional<std::int64_t> version_id = selected_version_id();
    const FileNode* current_node = file_node_of(file_tree_->currentItem());
    if (!version_id || current_node == nullptr) {
        return;
    }
    const FileNode node = *current_node;
    if (node.source_directory.empty() || settings_.backup_directory().isEmpty()) {
        show_message(MessageKind::critical, tr("Error"),
                     tr("Source or backup directory not configured."));
        return;
    }
    const auto logger = logging::get(logging::kRootLogger);
    const std::filesystem::path source = platform::path_from_utf8(node.source_directory);
    const std::filesystem::path relative = platform::path_from_utf8(node.relative_path);
    try {
        const std::filesystem::path current_file = source / relative;
        if (!file_exists(current_file)) {
            show_message(MessageKind::warning, tr("File Not Found"),
                         tr("Current file does not exist:\n%1\n\n"
                            "Cannot compare with a file that has been deleted.")
                             .arg(path_to_qstring(current_file)));
            return;
        }

        const platform::TemporaryFolderResult folder = services_.make_comparison_folder();
        if (!folder.ok()) {
            throw std::runtime_error(folder.error);
        }
        comparison_folders_.push_back(folder.folder);
        const std::filesystem::path backup_copy = folder.folder / relative;
        const QString backup_date = selected_backup_date();
        logger->info("Comparing file: {} (version: {})", node.relative_path,
                     backup_date.toStdString());

        if (!extract_version(catalogue_file(), source, backup_directory(), node.id, *version_id,
                             folder.folder, node.relative_path)) {
            show_message(MessageKind::critical, tr("Error"),
                         tr("Failed to extract backup version for comparison.\n\n"
                            "File: %1\nBackup date: %2\n"
                            "Check the log file for details.")
                             .arg(display_text(node.relative_path), backup_date));
            return;
        }
        if (!file_exists(backup_copy)) {
            show_message(MessageKind::critical, tr("Error"),
                         tr("Backup file was not restored to temporary location.\n\n"
                            "Expected: %1\n"
                            "This may indicate a problem with the backup.")
                             .arg(path_to_qstring(backup_copy)));
            return;
        }
        logger->info("Restored backup file to: {}", platform::path_to_utf8(backup_copy));
        logger->info("Backup file size: {}", size_text(backup_copy));
        logger->info("Looking for diff tools...");

        const std::vector<platform::ComparisonTool> tools =
            services_.comparison_tools ? *services_.comparison_tools
                                       : platform::default_comparison_tools();
        if (!launch_comparison_tool(tools, backup_copy, current_file)) {
            offer_default_applications(tools, backup_copy, current_file);
        }
    } catch (const std::exception& failure) {
        report_error("Error comparing files", tr("Failed to compare files:"), failure);
    }
}

bool RecoveryTab::launch_comparison_tool(const std::vector<platform::ComparisonTool>& tools,
                                         const std::filesystem::path& backup_copy,
                                         const std::filesystem::path& current_file) {
    const auto logger = logging::get(logging::kRootLogger);
    for (const platform::ComparisonTool& tool : tools) {
        const std::string program = platform::path_to_utf8(tool.program);
        logger->info("Checking for {} at: {}", tool.name, program);
        if (!file_exists(tool.program)) {
            logger->info("Not found: {}", program);
            continue;
        }
        logger->info("Found {}! Launching comparison...", tool.name);
        logger->info("Command: {}, {}, {}", program, platform::path_to_utf8(backup_copy),
                     platform::path_to_utf8(current_file));
        // The backup copy first, the current file second.
        const std::optional<std::string> failure =
            services_.start_program(tool.program, {backup_copy, current_file});
        const QString name = QString::fromStdString(tool.name);
        if (!failure) {
            logger->info("Successfully launched {}", tool.name);
            show_message(MessageKind::information, tr("Comparison Opened"),
                         tr("Files opened in %1:\n\nBackup version: %2\n"
                            "Current version: %3\n\n"
                            "Temporary files will be cleaned up when you close "
                            "Kestrova.")
                             .arg(name, path_to_qstring(backup_copy.filename()),
                                  path_to_qstring(current_file.filename())));
            return true;
        }
        logger->error("Error launching {}: {}", tool.name, *failure);
        show_message(MessageKind::warning, tr("Launch Error"),
                     tr("Found %1 but failed to launch it:\n%2\n\nTrying other tools...")
                         .arg(name, QString::fromStdString(*failure)));
    }
    return false;
}

void RecoveryTab::offer_default_applications(const std::vector<platform::ComparisonTool>& tools,
                                             const std::filesystem::path& backup_copy,
                                             const std::filesystem::path& current_file) {
    const QMessageBox::StandardButton answer = show_message(
        MessageKind::question, tr("No Diff Tool Found"),
        tr("No comparison tool found (%1).\n\n"
           "Would you like to open both files in their default application for "
           "manual comparison?\n\nBackup version: %2\nCurrent version: %3")
            .arg(tool_names(tools), path_to_qstring(backup_copy), path_to_qstring(current_file)),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    for (const std::filesystem::path& file : {backup_copy, current_file}) {
        if (const std::optional<std::string> failure = services_.open_file(file)) {
            logging::get(logging::kRootLogger)
                ->warn("Could not open {}: {}", platform::path_to_utf8(file), *failure);
        }
    }
}

void RecoveryTab::remove_comparison_folders() {
    std::vector<std::filesystem::path> left;
    for (const std::filesystem::path& folder : comparison_folders_) {
        // A folder whose file a tool still holds open may resist; the quit
        // goes on without it.
        if (const std::optional<std::string> failure = platform::remove_folder_tree(folder)) {
            logging::get(logging::kRootLogger)
                ->warn("Could not remove the comparison folder {}: {}",
                       platform::path_to_utf8(folder), *failure);
            left.push_back(folder);
        }
    }
    comparison_folders_ = std::move(left);
}

}  // namespace kestrova
