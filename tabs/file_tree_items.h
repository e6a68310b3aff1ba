#pragma once

// The items of the Recovery tab's folder tree: one folder item per path
// component and one file item per file node, each standing for its entry of
// the tree's compact index (tabs/file_tree_index.h). The emoji in the texts
// are the only icons.

#include <QBrush>
#include <QFont>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTreeWidgetItem>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/catalogue/database_records.h"
#include "tabs/file_tree_index.h"

Q_DECLARE_METATYPE(kestrova::FileNode)

namespace kestrova {

// A catalogue path or path component as shown: its bytes read as UTF-8, a
// byte that is not UTF-8 shown as the replacement character. Operations
// never read a path back from such a text.
QString display_text(const std::string& bytes);

// The texts around a name in an item's text, as UTF-8: "📁 {name}" for a
// folder, "  📄 {name}" for a file, " [DELETED]" after a deleted file's.
inline constexpr std::string_view kFolderTextPrefix = "📁 ";
inline constexpr std::string_view kFileTextPrefix = "  📄 ";
inline constexpr std::string_view kDeletedTextSuffix = " [DELETED]";

class CatalogueTreeItem : public QTreeWidgetItem {
public:
    // The entry of the tree's index that the item shows.
    FileTreeIndex::Node node() const { return node_; }

protected:
    CatalogueTreeItem(const QString& text, int type, FileTreeIndex::Node node);

private:
    FileTreeIndex::Node node_;
};

// The colours and the font of the items, made once per build and shared by
// every item (brushes and fonts are implicitly shared).
struct TreeItemLooks {
    QBrush folder_colour{Qt::darkBlue};
    QFont folder_font;
    QBrush deleted_colour{Qt::red};

    TreeItemLooks() { folder_font.setBold(true); }
};

// "📁 {name}", dark blue and bold. Its children are made when it is first
// opened or searched (tabs/lazy_file_tree.h); until then it shows that it
// has some.
class FolderTreeItem final : public CatalogueTreeItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;
    FolderTreeItem(const QString& name, const TreeItemLooks& looks,
                   FileTreeIndex::Node node = FileTreeIndex::kRoot);

    bool is_filled() const { return filled_; }
    void set_filled() { filled_ = true; }

private:
    bool filled_ = false;
};

// "  📄 {name}", with " [DELETED]" in red for a deleted file. Carries its
// file node, whose paths are the catalogue's bytes; the node is also the
// item's user-role data.
class FileTreeItem final : public CatalogueTreeItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 2;
    FileTreeItem(const QString& name, FileNode node, const TreeItemLooks& looks,
                 FileTreeIndex::Node index_node = 0);

    const FileNode& node() const { return node_; }
    QVariant data(int column, int role) const override;

private:
    FileNode node_;
};

// The item's column-0 text with every "📁 " and every "📄 " removed and the
// surrounding white space stripped: the name a path component is compared
// with.
QString item_name(const QTreeWidgetItem* item);

// `item` as one of the tab's items; nothing for any other item.
CatalogueTreeItem* catalogue_item(QTreeWidgetItem* item);

// The file node that `item` carries; nothing for a folder or no item.
const FileNode* file_node_of(const QTreeWidgetItem* item);

// The item of the index's entry `node`, with the looks of its kind.
QTreeWidgetItem* make_tree_item(const FileTreeIndex& index, FileTreeIndex::Node node,
                                const TreeItemLooks& looks);

}  // namespace kestrova
