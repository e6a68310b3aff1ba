/*
 * Fills a tab with one centred label; the tab must have no layout yet and owns both new objects.
 */
#include "tabs/placeholder_label.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace kestrova {

void add_placeholder_label(QWidget* tab, const QString& text) {
    auto* layout = new QVBoxLayout(tab);
    auto* label = new QLabel(text, tab);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

}  // namespace kestrova
