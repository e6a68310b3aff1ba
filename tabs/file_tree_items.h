#pragma once

// The items of the Recovery tab's folder tree: one folder item per path
// component and one file item per file node of the catalogue's directory
// tree. The emoji in the texts are the only icons. Each item keeps its
// lower-cased text for the filter and whether the filter hid it, so a filter
// pass touches the view only where something changes.

#include <QBrush>
#include <QFont>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QTreeWidgetItem>
#include <cstdint>
#include <string>

#include "engine/catalogue/database_records.h"

Q_DECLARE_METATYPE(kestrova::FileNode)

namespace kestrova {

// A catalogue path or path component as shown: its bytes read as UTF-8, a
// byte that is not UTF-8 shown as the replacement character. Operations
// never read a path back from such a text.
QString display_text(const std::string& bytes);

class CatalogueTreeItem : public QTreeWidgetItem {
public:
    // The column-0 text in lower case.
    const QString& search_text() const { return search_text_; }
    // Whether the filter hid the item: the view is told only of a change.
    bool is_filtered_out() const { return filtered_out_; }
    void set_filtered_out(bool hidden) { filtered_out_ = hidden; }

protected:
    CatalogueTreeItem(const QString& text, int type);

private:
    QString search_text_;
    bool filtered_out_ = false;
};

// The colours and the font of the items, made once per build and shared by
// every item (brushes and fonts are implicitly shared).
struct TreeItemLooks {
    QBrush folder_colour{Qt::darkBlue};
    QFont folder_font;
    QBrush deleted_colour{Qt::red};

    TreeItemLooks() { folder_font.setBold(true); }
};

// "📁 {name}", dark blue and bold.
class FolderTreeItem final : public CatalogueTreeItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;
    FolderTreeItem(const QString& name, const TreeItemLooks& looks);
};

// "  📄 {name}", with " [DELETED]" in red for a deleted file. Carries its
// file node, whose paths are the catalogue's bytes; the node is also the
// item's user-role data.
class FileTreeItem final : public CatalogueTreeItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 2;
    FileTreeItem(const QString& name, FileNode node, const TreeItemLooks& looks);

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

// The file item below `root` that carries the file node with this id and
// source folder; nothing when there is none.
QTreeWidgetItem* find_file_item(QTreeWidgetItem* root, std::int64_t id,
                                const std::string& source_directory);

// Items for the entries of `level` in the map's order (byte order, that is
// code-point order: upper case before lower case, folders and files mixed),
// each folder with its own entries below it. The file nodes are moved into
// their items. The items belong to no tree yet, so building them costs no
// notification of a view.
QList<QTreeWidgetItem*> make_tree_items(DirectoryTree& level, const TreeItemLooks& looks);

}  // namespace kestrova
