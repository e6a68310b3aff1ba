#pragma once

// With some fonts a style alone sizes a button so that its text touches
// its frame: each button below a widget must keep room on both sides of its
// text, enabled or not.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace kestrova::test {

inline constexpr int kButtonRoomBesideText = 2 * 8;

// A button's text as drawn: "&&" shows one "&", a single "&" marks the
// mnemonic and shows nothing.
inline QString shown_button_text(const QString& text) {
    QString shown;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == QLatin1Char('&') && ++at == text.size()) {
            break;
        }
        shown += text[at];
    }
    return shown;
}

inline void expect_room_beside_button_texts(const QWidget& root) {
    const QList<QPushButton*> buttons = root.findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.empty());
    for (const QPushButton* button : buttons) {
        const int text_width =
            button->fontMetrics().horizontalAdvance(shown_button_text(button->text()));
        EXPECT_GE(button->sizeHint().width() - text_width, kButtonRoomBesideText)
            << button->text().toStdString();
    }
}

}  // namespace kestrova::test
