// A file manager's "view all versions" request: the file is found in the
// catalogue, and its versions are shown with the newest selected.
//
// A file inside a source folder (configured, or known to the catalogue) is
// looked up by its exact path below that folder. Only a path outside every
// source folder is searched by its end: the search tries the file name
// first and takes a single catalogue entry whose path ends with it at once;
// a longer end of the path is tried only while several entries match.

#include <QLabel>
#include <QTreeWidget>
#include <algorithm>
#include <exception>

#include "app/settings/path_text.h"
#include "engine/catalogue/database.h"
#include "engine/logging.h"
#include "platform/file_system.h"
#include "tabs/recovery_tab.h"

namespace kestrova {
namespace {

// After this many passes without any match the search gives up.
constexpr std::size_t kPassesBeforeGivingUp = 5;
constexpr std::size_t kMatchesLogged = 3;

// The components of the absolute, link-resolved form of `file`, without
// its root; the root alone when there is nothing else.
std::vector<std::string> searchable_components(const std::filesystem::path& resolved) {
    std::vector<std::string> components;
    for (const std::filesystem::path& part : resolved.relative_path()) {
        components.push_back(platform::path_to_utf8(part));
    }
    if (components.empty()) {
        components.push_back(platform::path_to_utf8(resolved));
    }
    return components;
}

// The last `count` components joined with the system's separator.
std::string path_suffix(const std::vector<std::string>& components, std::size_t count) {
    std::string suffix;
    for (std::size_t i = components.size() - count; i < components.size(); ++i) {
        if (!suffix.empty()) {
            suffix += static_cast<char>(std::filesystem::path::preferred_separator);
        }
        suffix += components[i];
    }
    return suffix;
}

}  // namespace

void RecoveryTab::open_file_from_context_menu(const std::filesystem::path& file) {
    const auto logger = logging::get(logging::kRootLogger);
    try {
        if (!db_) {
            load_file_tree();
            if (catalogue_busy_) {
                show_message(MessageKind::warning, tr("Catalogue Busy"),
                             catalogue_notice_label_->text());
                return;
            }
            if (!db_) {
                show_message(MessageKind::warning, tr("Configuration Error"),
                             tr("Database not loaded. Please configure backup "
                                "directory in Settings."));
                return;
            }
        }
        if (tree_items_->index() == nullptr && !is_reading_tree()) {
            load_file_tree();
        }

        const std::filesystem::path resolved =
            std::filesystem::weakly_canonical(std::filesystem::absolute(file));
        // A file inside a source folder is that folder's file or none: the
        // end of its path would find another folder's file of the same name.
        std::optional<FileMatch> match;
        std::optional<std::string> source = source_folder_of(resolved);
        if (source) {
            const std::string relative = platform::path_to_utf8(
                resolved.lexically_relative(platform::path_from_utf8(*source)));
            logger->info("Looking up {} in the source folder {}", relative, *source);
            const auto holders = db_->get_source_directories_of(relative);
            if (std::find(holders.begin(), holders.end(), *source) != holders.end()) {
                match = FileMatch{db_->get_file_by_path(relative)->id, relative};
            }
        } else {
            match = find_by_path_suffix(searchable_components(resolved));
            if (match) {
                source = source_holding(*match, resolved);
                if (!source) {
                    const auto holders = db_->get_source_directories_of(match->relative_path);
                    if (!holders.empty()) {
                        source = holders.front();
                    }
                }
            }
        }
        if (!match) {
            show_message(MessageKind::warning, tr("File Not in Backup"),
                         tr("This file has not been backed up yet:\n\nFile: %1\n\n"
                            "Searched for: %2\n\n"
                            "Make sure this file has been included in a backup.")
                             .arg(path_to_qstring(file), path_to_qstring(resolved.filename())));
            return;
        }

        current_file_id_ = match->id;
        // The request names a file, deleted or not: no deleted marker. The
        // label names the file found by its whole path, so that a file found
        // by the end of its path shows which one it is.
        show_selected_file(match->relative_path, false,
                           source ? std::optional(platform::path_from_utf8(*source) /
                                                  platform::path_from_utf8(match->relative_path))
                                  : std::nullopt);
        logger->info("Loading versions for matched file ID: {}", match->id);
        load_file_versions(match->id, source, true);
        logger->info("Attempting to select file in tree: {}", match->relative_path);
        when_tree_read([this, id = match->id, source, relative_path = match->relative_path] {
            if (source) {
                reselect_file_node(id, *source);
            } else {
                select_file_in_tree(relative_path);
            }
        });
    } catch (const std::exception& failure) {
        report_error("Error opening file from context menu",
                     tr("Failed to open file version history:"), failure);
    }
}

std::optional<std::string> RecoveryTab::source_folder_of(const std::filesystem::path& file) {
    std::vector<std::string> folders = db_->get_source_directories();
    for (const QString& folder : settings_.included_folders()) {
        folders.push_back(
            platform::path_to_utf8(platform::resolved_absolute(qstring_to_path(folder))));
    }
    std::optional<std::string> innermost;
    for (const std::string& folder : folders) {
        const std::filesystem::path relative =
            file.lexically_relative(platform::path_from_utf8(folder));
        const bool inside = !relative.empty() && relative != "." &&
                            *relative.begin() != std::filesystem::path("..");
        if (inside && (!innermost || folder.size() > innermost->size())) {
            innermost = folder;
        }
    }
    return innermost;
}

std::optional<std::string> RecoveryTab::source_holding(const FileMatch& match,
                                                       const std::filesystem::path& file) {
    const std::vector<std::string> sources = db_->get_source_directories_of(match.relative_path);
    for (const std::string& source : sources) {
        if (platform::path_from_utf8(source) / platform::path_from_utf8(match.relative_path) ==
            file) {
            return source;
        }
    }
    if (sources.size() == 1) {
        return sources.front();
    }
    return std::nullopt;
}

std::optional<FileMatch> RecoveryTab::find_by_path_suffix(
    const std::vector<std::string>& components) {
    const auto logger = logging::get(logging::kRootLogger);
    const std::size_t count = components.size();
    for (std::size_t i = 1; i <= count; ++i) {
        const std::string pattern = path_suffix(components, i);
        logger->info("Searching with pattern: LIKE '%{}' OR = '{}'", pattern, pattern);
        const std::vector<FileMatch> matches = db_->find_files_by_path_suffix(pattern);
        logger->info("Search pattern '{}': found {} matches", pattern, matches.size());
        for (std::size_t shown = 0; shown < std::min(matches.size(), kMatchesLogged); ++shown) {
            logger->info("  Match: {}", matches[shown].relative_path);
        }
        if (matches.size() == 1) {
            logger->info("Unique match found: {} (ID: {})", matches.front().relative_path,
                         matches.front().id);
            return matches.front();
        }
        if (matches.size() > 1 && i == count) {
            logger->warn("Multiple matches found, using first: {}", matches.front().relative_path);
            return matches.front();
        }
        if (matches.empty() && i > kPassesBeforeGivingUp) {
            logger->warn("No matches found after {} iterations", i);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace kestrova
