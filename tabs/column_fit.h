#pragma once

// Column widths that the contents decide beyond a minimum: no table of the
// tabs cuts or wraps a date, a status or a header with the fonts of the
// desktop it runs on, which may be wider than the ones its widths were
// chosen for.

#include <QObject>

class QTableView;

namespace kestrova {

// The width that shows the header's text and every cell of `column` whole.
int content_width(const QTableView& table, int column);

// Widens each column of `table` that is narrower than its contents; no
// column gets narrower.
void widen_columns_to_contents(QTableView& table);

// Shares the table's width evenly among its columns, as a stretched header
// does, except that a column whose contents need more gets their width and
// the others share the rest (a horizontal scroll bar shows when even that
// is not enough). Made with the table as its parent, it follows the
// table's resizes from then on; whoever fills the table calls `fit` after
// (the model's own signals also come while the table is being destroyed).
// The user does not resize the columns.
class EvenColumnsAtLeastContents final : public QObject {
public:
    explicit EvenColumnsAtLeastContents(QTableView& table);

    // Sets the widths now.
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView& table_;
    QObject* viewport_;
    bool fitting_ = false;
};

}  // namespace kestrova
