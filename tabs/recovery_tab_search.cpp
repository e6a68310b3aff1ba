// Finding files in the Recovery tab's tree: the filter of the search box
// and the walk that selects a file by its relative path.

#include <QLineEdit>
#include <QTreeWidget>
#include <filesystem>
#include <utility>
#include <vector>

#include "engine/logging.h"
#include "tabs/file_tree_index.h"
#include "tabs/file_tree_items.h"
#include "tabs/recovery_tab.h"

namespace kestrova {
namespace {

// Where the catalogue's relative paths split into components.
const QChar kPathSeparator(static_cast<char16_t>(std::filesystem::path::preferred_separator));

}  // namespace

void RecoveryTab::filter_files(const QString& text) {
    // Typed while the tree is read: it applies to the tree once it is back.
    if (is_reading_tree()) {
        when_tree_read([this] { tree_items_->set_filter(search_input_->text()); });
        return;
    }
    tree_items_->set_filter(text);
}

void RecoveryTab::select_file_in_tree(const std::string& relative_path) {
    QStringList components = display_text(relative_path).split(kPathSeparator);
    for (QString& component : components) {
        component = component.trimmed();
    }
    const auto node = find_by_components(components);
    QTreeWidgetItem* item = node ? tree_items_->reveal(*node) : nullptr;
    if (item == nullptr) {
        logging::get(logging::kRootLogger)
            ->warn("Failed to find and select file in tree: {}", relative_path);
        return;
    }
    item->setExpanded(true);
    file_tree_->setCurrentItem(item);
    file_tree_->scrollToItem(item);
}

std::optional<FileTreeIndex::Node> RecoveryTab::find_by_components(
    const QStringList& components) const {
    const FileTreeIndex* index = tree_items_->index();
    if (index == nullptr || components.isEmpty()) {
        return std::nullopt;
    }
    // An entry's name as its item shows it: a deleted file's text is not
    // its name.
    const auto shown_name = [index](FileTreeIndex::Node node) {
        QString name = display_text(std::string(index->name(node)));
        if (!FileTreeIndex::is_folder(node) && index->is_deleted(node)) {
            name += QStringLiteral(" [DELETED]");
        }
        return name.trimmed();
    };
    // Depth first below one entry that matched the first component.
    std::vector<std::pair<FileTreeIndex::Node, qsizetype>> pending;
    for (const FileTreeIndex::Node start : index->pre_order()) {
        pending.assign(1, {start, 0});
        while (!pending.empty()) {
            const auto [node, depth] = pending.back();
            pending.pop_back();
            if (shown_name(node) != components[depth]) {
                continue;
            }
            if (depth == components.size() - 1) {
                return node;
            }
            const auto inner = index->children(node);
            for (auto child = inner.rbegin(); child != inner.rend(); ++child) {
                pending.emplace_back(*child, depth + 1);
            }
        }
    }
    return std::nullopt;
}

}  // namespace kestrova
