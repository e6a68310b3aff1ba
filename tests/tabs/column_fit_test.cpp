// Columns that the contents decide beyond their minimum, with a font
// larger than the widths were chosen for (as a desktop's may be).

#include "tabs/column_fit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>

namespace kestrova {
namespace {

// A shown table of one row with `cells`, in a 16-point font.
std::unique_ptr<QTableWidget> table_of(const QStringList& cells, int width) {
    auto table = std::make_unique<QTableWidget>(1, static_cast<int>(cells.size()));
    QFont font = table->font();
    font.setPointSize(16);
    table->setFont(font);
    table->setWordWrap(false);
    for (int column = 0; column < cells.size(); ++column) {
        table->setHorizontalHeaderItem(column, new QTableWidgetItem(QString::number(column)));
        table->setItem(0, column, new QTableWidgetItem(cells[column]));
    }
    table->resize(width, 200);
    table->show();
    return table;
}

int text_width(const QTableWidget& table, int column) {
    return QFontMetrics(table.font()).horizontalAdvance(table.item(0, column)->text());
}

TEST(ColumnFit, NarrowColumnsAreWidenedToTheirTextAndWideOnesKeepTheirWidth) {
    const auto table = table_of({QStringLiteral("2025-03-07 02:05:09 PM"), QStringLiteral("7"),
                                 QStringLiteral("INTERRUPTED")},
                                900);
    table->setColumnWidth(0, 150);
    table->setColumnWidth(1, 70);
    table->setColumnWidth(2, 90);
    widen_columns_to_contents(*table);
    EXPECT_GT(table->columnWidth(0), text_width(*table, 0));
    EXPECT_EQ(table->columnWidth(1), 70) << "a width that fits stays";
    EXPECT_GT(table->columnWidth(2), text_width(*table, 2));
}

TEST(ColumnFit, EvenSharesWhileTheContentsFitAndTheContentsWhereTheyDoNot) {
    const auto table = table_of(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, 800);
    auto* columns = new EvenColumnsAtLeastContents(*table);
    const auto widths = [&] {
        std::vector<int> all;
        for (int column = 0; column < 4; ++column) {
            all.push_back(table->columnWidth(column));
        }
        return all;
    };
    const int viewport = table->viewport()->width();
    int sum = 0;
    for (const int width : widths()) {
        EXPECT_NEAR(width, viewport / 4, 3);
        sum += width;
    }
    EXPECT_EQ(sum, viewport);

    // A modification time longer than a quarter: it keeps its seconds, the
    // other three share what is left.
    table->item(0, 0)->setText(QStringLiteral("2025-03-07T14:05:09.123456"));
    columns->fit();
    const std::vector<int> fitted = widths();
    EXPECT_GT(fitted[0], text_width(*table, 0));
    EXPECT_GT(fitted[0], viewport / 4);
    EXPECT_NEAR(fitted[1], fitted[2], 1);
    EXPECT_NEAR(fitted[2], fitted[3], 2);
    EXPECT_EQ(fitted[0] + fitted[1] + fitted[2] + fitted[3], viewport);

    // A narrower table follows at once; the date keeps its width.
    table->resize(420, 200);
    QApplication::processEvents();
    EXPECT_EQ(table->columnWidth(0), fitted[0]);
    EXPECT_LT(table->columnWidth(1), fitted[1]);
}

}  // namespace
}  // namespace kestrova
