#pragma once

// A value field that the pointer merely passes over while the user scrolls
// a page must not change: the Settings page scrolls, and a wheel turned over
// its backup time or its retention days would change them unseen (and with
// Save, change when backups run or how long versions are kept). The guard
// sends such a wheel event on to the page; a field the user has clicked or
// tabbed into still takes the wheel.

#include <QObject>

namespace kestrova {

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs one guard on the application, for every spin box, time field
// and combo box of every window.
void install_wheel_guard(QObject& application);

}  // namespace kestrova
