#include "tabs/file_tree_items.h"

#include <QCoreApplication>
#include <utility>
#include <vector>

namespace kestrova {
namespace {

// The context of this file's texts in the translations.
struct FileTreeItemTexts {
    Q_DECLARE_TR_FUNCTIONS(FileTreeItemTexts)
};

const QString kFolderMark = QStringLiteral("📁 ");
const QString kFileMark = QStringLiteral("📄 ");
const QString kFilePrefix = QStringLiteral("  ") + kFileMark;

QString file_text(const QString& name, bool is_deleted) {
    return is_deleted ? kFilePrefix + name + FileTreeItemTexts::tr(" [DELETED]")
                      : kFilePrefix + name;
}

// The items of one level of the tree, folders still empty, and what each
// folder is to hold.
struct Level {
    QList<QTreeWidgetItem*> items;
    std::vector<std::pair<QTreeWidgetItem*, DirectoryTree*>> folders;
};

Level make_level(DirectoryTree& entries, const TreeItemLooks& looks) {
    Level level;
    level.items.reserve(static_cast<qsizetype>(entries.size()));
    for (auto& [name, entry] : entries) {
        if (entry.file && entry.file->is_file) {
            level.items.append(new FileTreeItem(display_text(name), std::move(*entry.file), looks));
            continue;
        }
        auto* folder = new FolderTreeItem(display_text(name), looks);
        level.items.append(folder);
        level.folders.emplace_back(folder, &entry.children);
    }
    return level;
}

// Top down: a folder gets its children while they are still empty, because
// adding an item to a parent walks the item's whole subtree.
void fill_folders(const std::vector<std::pair<QTreeWidgetItem*, DirectoryTree*>>& folders,
                  const TreeItemLooks& looks) {
    for (const auto& [folder, entries] : folders) {
        const Level inner = make_level(*entries, looks);
        folder->addChildren(inner.items);
        fill_folders(inner.folders, looks);
    }
}

}  // namespace

QString display_text(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

CatalogueTreeItem::CatalogueTreeItem(const QString& text, int type)
    : QTreeWidgetItem(type), search_text_(text.toLower()) {
    setText(0, text);
}

FolderTreeItem::FolderTreeItem(const QString& name, const TreeItemLooks& looks)
    : CatalogueTreeItem(kFolderMark + name, kType) {
    setForeground(0, looks.folder_colour);
    setFont(0, looks.folder_font);
}

FileTreeItem::FileTreeItem(const QString& name, FileNode node, const TreeItemLooks& looks)
    : CatalogueTreeItem(file_text(name, node.is_deleted), kType), node_(std::move(node)) {
    setFlags(flags() | Qt::ItemNeverHasChildren);
    if (node_.is_deleted) {
        setForeground(0, looks.deleted_colour);
    }
}

QVariant FileTreeItem::data(int column, int role) const {
    if (column == 0 && role == Qt::UserRole) {
        return QVariant::fromValue(node_);
    }
    return QTreeWidgetItem::data(column, role);
}

QString item_name(const QTreeWidgetItem* item) {
    QString text = item->text(0);
    return text.remove(kFolderMark).remove(kFileMark).trimmed();
}

CatalogueTreeItem* catalogue_item(QTreeWidgetItem* item) {
    if (item == nullptr ||
        (item->type() != FolderTreeItem::kType && item->type() != FileTreeItem::kType)) {
        return nullptr;
    }
    return static_cast<CatalogueTreeItem*>(item);
}

const FileNode* file_node_of(const QTreeWidgetItem* item) {
    if (item == nullptr || item->type() != FileTreeItem::kType) {
        return nullptr;
    }
    return &static_cast<const FileTreeItem*>(item)->node();
}

QTreeWidgetItem* find_file_item(QTreeWidgetItem* root, std::int64_t id,
                                const std::string& source_directory) {
    std::vector<QTreeWidgetItem*> pending{root};
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        const FileNode* node = file_node_of(item);
        if (node != nullptr && node->id == id && node->source_directory == source_directory) {
            return item;
        }
        for (int i = 0; i < item->childCount(); ++i) {
            pending.push_back(item->child(i));
        }
    }
    return nullptr;
}

QList<QTreeWidgetItem*> make_tree_items(DirectoryTree& level, const TreeItemLooks& looks) {
    Level top = make_level(level, looks);
    fill_folders(top.folders, looks);
    return top.items;
}

}  // namespace kestrova
