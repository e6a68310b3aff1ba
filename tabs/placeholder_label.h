#pragma once

// A short centred note for a tab that is not built yet.

#include <QString>

class QWidget;

namespace kestrova {

void add_placeholder_label(QWidget* tab, const QString& text);

}  // namespace kestrova
