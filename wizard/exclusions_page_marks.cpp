// The folder page's selection: the marks the user's clicks leave, the boxes
// that show them, and the folders they come to.

#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

#include "app/services/path_text.h"
#include "app/settings/settings.h"
#include "wizard/exclusions_page.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

bool has_path(const QTreeWidgetItem* item) {
    return item->data(ExclusionsPage::kNameColumn, ExclusionsPage::kPathRole).isValid();
}

// A stored entry as the tree names its folder: no "." or ".." and no
// trailing separator.
fs::path folder_of_entry(const QString& entry) {
    fs::path folder = qstring_to_path(entry).lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    return folder;
}

// What a box shows below an item: whether anything there is backed up, and
// whether anything there is left out.
struct Below {
    bool included = false;
    bool excluded = false;
};

}  // namespace

bool ExclusionsPage::inherits_inclusion(const fs::path& folder) const {
    for (fs::path above = folder; above.has_relative_path();) {
        above = above.parent_path();
        if (const auto mark = marks_.find(above); mark != marks_.end()) {
            return mark->second == Mark::included;
        }
    }
    return false;
}

bool ExclusionsPage::is_included(const fs::path& folder) const {
    if (const auto mark = marks_.find(folder); mark != marks_.end()) {
        return mark->second == Mark::included;
    }
    return inherits_inclusion(folder);
}

void ExclusionsPage::clear_marks_below(const fs::path& folder) {
    std::erase_if(marks_, [&](const auto& entry) { return lies_below(entry.first, folder); });
}

void ExclusionsPage::on_item_changed(QTreeWidgetItem* item, int column) {
    if (column != kNameColumn || !has_path(item)) {
        return;
    }
    const Qt::CheckState state = item->checkState(kNameColumn);
    // The page sets partial marks itself, and a change of another role of
    // the column is no click.
    if (state == Qt::PartiallyChecked ||
        state == item->data(kNameColumn, kShownStateRole).toInt()) {
        return;
    }
    // A click decides for the folder and everything below it.
    const fs::path folder = native_path_of(item);
    clear_marks_below(folder);
    const bool included = state == Qt::Checked;
    if (included == inherits_inclusion(folder)) {
        marks_.erase(folder);
    } else {
        marks_[folder] = included ? Mark::included : Mark::excluded;
    }
    show_marks();
}

void ExclusionsPage::show_marks() {
    const QSignalBlocker blocker(tree_);
    // Returns what the item's branch holds, itself included.
    const auto show = [this](const auto& self, QTreeWidgetItem* item, bool inherited) -> Below {
        bool own = inherited;
        if (has_path(item)) {
            if (const auto mark = marks_.find(native_path_of(item)); mark != marks_.end()) {
                own = mark->second == Mark::included;
            }
        }
        Below below;
        for (int i = 0; i < item->childCount(); ++i) {
            const Below child = self(self, item->child(i), own);
            below.included = below.included || child.included;
            below.excluded = below.excluded || child.excluded;
        }
        const Qt::CheckState state = own ? (below.excluded ? Qt::PartiallyChecked : Qt::Checked)
                                         : (below.included ? Qt::PartiallyChecked : Qt::Unchecked);
        if (item->data(kNameColumn, kShownStateRole).toInt() != state ||
            item->checkState(kNameColumn) != state) {
            item->setCheckState(kNameColumn, state);
            item->setData(kNameColumn, kShownStateRole, static_cast<int>(state));
        }
        return {own || below.included, !own || below.excluded};
    };
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        show(show, tree_->topLevelItem(i), false);
    }
}

void ExclusionsPage::show_marked_folders() {
    for (const auto& [folder, mark] : marks_) {
        QTreeWidgetItem* item = item_for(folder);
        for (QTreeWidgetItem* above = item->parent(); above != nullptr; above = above->parent()) {
            above->setExpanded(true);
        }
    }
}

void ExclusionsPage::set_selection(const QStringList& included, const QStringList& excluded) {
    marks_.clear();
    for (const auto& [entries, mark] :
         {std::pair{&included, Mark::included}, std::pair{&excluded, Mark::excluded}}) {
        for (const QString& entry : *entries) {
            if (is_full_folder_path(entry)) {
                marks_[folder_of_entry(entry)] = mark;
            }
        }
    }
    show_marked_folders();
    show_marks();
    // Once the window is up and laid out, the first ticked folder is in view.
    const std::vector<QTreeWidgetItem*> ticked = marked_items(Mark::included);
    if (!ticked.empty()) {
        const QString first = ticked.front()->data(kNameColumn, kPathRole).toString();
        QTimer::singleShot(0, tree_, [this, first] {
            if (QTreeWidgetItem* item = find_item(first)) {
                tree_->scrollToItem(item, QAbstractItemView::PositionAtCenter);
            }
        });
    }
}

std::vector<QTreeWidgetItem*> ExclusionsPage::marked_items(Mark wanted) const {
    std::vector<QTreeWidgetItem*> result;
    std::vector<QTreeWidgetItem*> pending;
    for (int i = tree_->topLevelItemCount() - 1; i >= 0; --i) {
        pending.push_back(tree_->topLevelItem(i));
    }
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        if (has_path(item)) {
            const fs::path folder = native_path_of(item);
            const auto mark = marks_.find(folder);
            // An exclusion counts only below a folder that is backed up.
            if (mark != marks_.end() && mark->second == wanted &&
                (wanted == Mark::included || inherits_inclusion(folder))) {
                result.push_back(item);
            }
        }
        for (int i = item->childCount() - 1; i >= 0; --i) {
            pending.push_back(item->child(i));
        }
    }
    return result;
}

QStringList ExclusionsPage::get_checked_folders() const {
    QStringList folders;
    for (const QTreeWidgetItem* item : marked_items(Mark::included)) {
        folders.append(item->data(kNameColumn, kPathRole).toString());
    }
    return folders;
}

QStringList ExclusionsPage::get_excluded_folders() const {
    QStringList folders;
    for (const QTreeWidgetItem* item : marked_items(Mark::excluded)) {
        folders.append(item->data(kNameColumn, kPathRole).toString());
    }
    return folders;
}

void ExclusionsPage::select_all() {
    marks_.clear();
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        marks_[native_path_of(tree_->topLevelItem(i))] = Mark::included;
    }
    show_marks();
    update_size_calculation();
}

void ExclusionsPage::deselect_all() {
    marks_.clear();
    show_marks();
    update_size_calculation();
}

}  // namespace kestrova
