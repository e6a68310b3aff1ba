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

const QString kFolderMark =
    QString::fromUtf8(kFolderTextPrefix.data(), static_cast<qsizetype>(kFolderTextPrefix.size()));
const QString kFileMark = QStringLiteral("📄 ");
const QString kFilePrefix =
    QString::fromUtf8(kFileTextPrefix.data(), static_cast<qsizetype>(kFileTextPrefix.size()));

QString file_text(const QString& name, bool is_deleted) {
    return is_deleted ? kFilePrefix + name + FileTreeItemTexts::tr(" [DELETED]")
                      : kFilePrefix + name;
}

}  // namespace

// The length is passed along, so a zero byte does not cut the name short. Invalid UTF-8 turns into
// replacement characters, so the original bytes cannot be recovered from the shown text.
QString display_text(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

CatalogueTreeItem::CatalogueTreeItem(const QString& text, int type, FileTreeIndex::Node node)
    : QTreeWidgetItem(type), node_(node) {
    setText(0, text);
}

FolderTreeItem::FolderTreeItem(const QString& name, const TreeItemLooks& looks,
                               FileTreeIndex::Node node)
    : CatalogueTreeItem(kFolderMark + name, kType, node) {
    setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    setForeground(0, looks.folder_colour);
    setFont(0, looks.folder_font);
}

FileTreeItem::FileTreeItem(const QString& name, FileNode node, const TreeItemLooks& looks,
                           FileTreeIndex::Node index_node)
    : CatalogueTreeItem(file_text(name, node.is_deleted), kType, index_node),
      node_(std::move(node)) {
    setFlags(flags() | Qt::ItemNeverHasChildren);
    if (node_.is_deleted) {
        setForeground(0, looks.deleted_colour);
    }
}

QVariant FileTreeItem::data(int column, int role) const {
    // The node is wrapped as a copy on request, so changing the returned value leaves the item
    // untouched.
    if (column == 0 && role == Qt::UserRole) {
        return QVariant::fromValue(node_);
    }
    return QTreeWidgetItem::data(column, role);
}

// The deleted suffix stays: "  📄 a.txt [DELETED]" gives "a.txt [DELETED]".
QString item_name(const QTreeWidgetItem* item) {
    QString text = item->text(0);
    return text.remove(kFolderMark).remove(kFileMark).trimmed();
}

CatalogueTreeItem* catalogue_item(QTreeWidgetItem* item) {
    // The cast below is valid only for these two types; other items, and null, give null.
    if (item == nullptr ||
        (item->type() != FolderTreeItem::kType && item->type() != FileTreeItem::kType)) {
        return nullptr;
    }
    return static_cast<CatalogueTreeItem*>(item);
}

// The pointer refers into the item and is valid only as long as the item lives.
const FileNode* file_node_of(const QTreeWidgetItem* item) {
    if (item == nullptr || item->type() != FileTreeItem::kType) {
        return nullptr;
    }
    return &static_cast<const FileTreeItem*>(item)->node();
}

QTreeWidgetItem* make_tree_item(const FileTreeIndex& index, FileTreeIndex::Node node,
                                const TreeItemLooks& looks) {
    const QString name = display_text(std::string(index.name(node)));
    if (FileTreeIndex::is_folder(node)) {
        return new FolderTreeItem(name, looks, node);
    }
    return new FileTreeItem(name, index.file_node(node), looks, node);
}

}  // namespace kestrova
