#include "app/services/user_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace kestrova {
namespace {

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
};

// Runs `request` through the real message box, presses `key` on it once it is
// up, and reports what the box showed and what the call answered.
QMessageBox::StandardButton answer_real_box(const MessageRequest& request, int key, SeenBox& seen) {
    QTimer::singleShot(0, [&seen, key] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.default_button = box->defaultButton() != nullptr
                                  ? box->standardButton(box->defaultButton())
                                  : QMessageBox::NoButton;
        QTest::keyClick(box, static_cast<Qt::Key>(key));
    });
    QtUserDialogs dialogs;
    return dialogs.message(nullptr, request);
}

TEST(QtUserDialogs, MessageBoxShowsKindDefaultAndEscapeAsAsked) {
    MessageRequest request;
    request.kind = MessageKind::question;
    request.title = "Close Kestrova";
    request.text = "What would you like to do?";
    request.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    request.default_button = QMessageBox::Yes;
    request.escape_button = QMessageBox::Cancel;

    struct Case {
        int key;
        QMessageBox::StandardButton expected;
    };
    for (const Case& c :
         {Case{Qt::Key_Escape, QMessageBox::Cancel}, Case{Qt::Key_Return, QMessageBox::Yes}}) {
        SeenBox seen;
        EXPECT_EQ(answer_real_box(request, c.key, seen), c.expected);
        EXPECT_EQ(seen.title, "Close Kestrova");
        EXPECT_EQ(seen.text, "What would you like to do?");
        EXPECT_EQ(seen.icon, QMessageBox::Question);
        EXPECT_EQ(seen.default_button, QMessageBox::Yes);
    }
}

TEST(QtUserDialogs, QuestionWithNoAsDefaultAnswersNoOnReturn) {
    MessageRequest request;
    request.kind = MessageKind::question;
    request.title = "Quit Kestrova";
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.default_button = QMessageBox::No;
    request.escape_button = QMessageBox::No;
    SeenBox seen;
    EXPECT_EQ(answer_real_box(request, Qt::Key_Return, seen), QMessageBox::No);
    EXPECT_EQ(seen.default_button, QMessageBox::No);
}

}  // namespace
}  // namespace kestrova
