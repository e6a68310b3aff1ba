#pragma once

// The Settings tab. A plain placeholder until the settings tab is built.

#include <QWidget>

namespace kestrova {

class SettingsTab : public QWidget {
    Q_OBJECT

public:
    explicit SettingsTab(QWidget* parent = nullptr);
};

}  // namespace kestrova
