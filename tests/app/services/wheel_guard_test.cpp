// A wheel turned over a value field of a scrolling page scrolls the page and
// leaves the value alone, unless the user put the field in focus first.

#include "app/services/wheel_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <vector>

namespace kestrova {
namespace {

void turn_wheel_down(QWidget* widget) {
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

TEST(WheelGuardTest, AWheelOverAnUnfocusedFieldScrollsThePageInstead) {
    install_wheel_guard(*QApplication::instance());
    install_wheel_guard(*QApplication::instance());  // a second start adds no second guard
    EXPECT_EQ(QApplication::instance()
                  ->findChildren<QObject*>(QStringLiteral("kestrova-wheel-guard"))
                  .size(),
              1);

    QScrollArea page;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* time = new QTimeEdit(QTime(2, 0));
    auto* days = new QSpinBox;
    days->setRange(1, 3650);
    days->setValue(30);
    auto* choice = new QComboBox;
    choice->addItems({QStringLiteral("one"), QStringLiteral("two")});
    auto* focus_keeper = new QSpinBox;
    for (QWidget* field : std::vector<QWidget*>{focus_keeper, time, days, choice}) {
        layout->addWidget(field);
    }
    layout->addSpacing(3000);
    page.setWidget(content);
    page.resize(300, 200);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    focus_keeper->setFocus();

    struct Case {
        const char* name;
        QWidget* field;
        std::function<bool()> unchanged;
    };
    const std::vector<Case> cases = {
        {"time", time, [&] { return time->time() == QTime(2, 0); }},
        {"days", days, [&] { return days->value() == 30; }},
        {"choice", choice, [&] { return choice->currentIndex() == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.verticalScrollBar()->setValue(0);
        turn_wheel_down(c.field);
        EXPECT_TRUE(c.unchanged());
        EXPECT_GT(page.verticalScrollBar()->value(), 0) << "the page scrolls";
    }

    days->setFocus();
    turn_wheel_down(days);
    EXPECT_EQ(days->value(), 29) << "a field in focus takes the wheel";
}

}  // namespace
}  // namespace kestrova
