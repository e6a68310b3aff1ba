#include "tabs/column_fit.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <vector>

namespace kestrova {

int content_width(const QTableView& table, int column) {
    // Public in the item view, protected in the table view; the table's
    // own answer either way.
    const QAbstractItemView& view = table;
    return std::max(view.sizeHintForColumn(column),
                    table.horizontalHeader()->sectionSizeHint(column));
}

void widen_columns_to_contents(QTableView& table) {
    for (int column = 0; column < table.horizontalHeader()->count(); ++column) {
        const int needed = content_width(table, column);
        if (table.columnWidth(column) < needed) {
            table.setColumnWidth(column, needed);
        }
    }
}

EvenColumnsAtLeastContents::EvenColumnsAtLeastContents(QTableView& table)
    : QObject(&table), table_(table), viewport_(table.viewport()) {
    table_.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_.horizontalHeader()->setStretchLastSection(false);
    viewport_->installEventFilter(this);
    fit();
}

void EvenColumnsAtLeastContents::fit() {
    const int count = table_.horizontalHeader()->count();
    if (fitting_ || count == 0) {
        return;
    }
    fitting_ = true;
    std::vector<int> needed(static_cast<std::size_t>(count));
    for (int column = 0; column < count; ++column) {
        needed[static_cast<std::size_t>(column)] = content_width(table_, column);
    }
    // Columns that need more than an even share take what they need, which
    // leaves the others less: repeated until no further column needs more.
    std::vector<bool> at_content(needed.size(), false);
    int available = table_.viewport()->width();
    int sharing = count;
    for (bool changed = true; changed && sharing > 0;) {
        changed = false;
        const int share = available / sharing;
        for (std::size_t column = 0; column < needed.size(); ++column) {
            if (!at_content[column] && needed[column] > share) {
                at_content[column] = true;
                available -= needed[column];
                --sharing;
                changed = true;
            }
        }
    }
    const int share = sharing > 0 ? std::max(0, available) / sharing : 0;
    int remainder = sharing > 0 ? std::max(0, available) - share * sharing : 0;
    for (int column = count - 1; column >= 0; --column) {
        const auto index = static_cast<std::size_t>(column);
        int width = at_content[index] ? needed[index] : share;
        if (!at_content[index]) {
            // The last sharing column takes what the division left.
            width += remainder;
            remainder = 0;
        }
        table_.setColumnWidth(column, width);
    }
    fitting_ = false;
}

bool EvenColumnsAtLeastContents::eventFilter(QObject* watched, QEvent* event) {
    // Only the pointer is compared: the viewport's events also come while
    // the table is being destroyed, when it must not be asked anything.
    if (watched == viewport_ && event->type() == QEvent::Resize) {
        fit();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrova
