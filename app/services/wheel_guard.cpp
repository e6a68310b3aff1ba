#include "app/services/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace kestrova {

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel && event->type() != QEvent::Polish) {
        return false;
    }
    auto* field = qobject_cast<QWidget*>(watched);
    const bool value_field =
        qobject_cast<QAbstractSpinBox*>(watched) != nullptr || qobject_cast<QComboBox*>(watched);
    if (event->type() == QEvent::Polish) {
        // Qt gives a field of wheel focus the focus before it sees the
        // wheel; such a field takes the focus by click and tab only.
        if (value_field && field->focusPolicy() == Qt::WheelFocus) {
            field->setFocusPolicy(Qt::StrongFocus);
        }
        return false;
    }
    if (field == nullptr || !value_field || field->hasFocus()) {
        return false;
    }
    // The page the field lies on scrolls instead: the nearest scroll area
    // gets the event, as if the wheel had been turned over its empty part.
    for (QWidget* parent = field->parentWidget(); parent != nullptr;
         parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(parent)) {
            QCoreApplication::sendEvent(area->viewport(), event);
            event->accept();
            return true;
        }
    }
    event->ignore();  // handed on to the field's parents, if any takes it
    return true;
}

void install_wheel_guard(QObject& application) {
    const QString name = QStringLiteral("kestrova-wheel-guard");
    if (application.findChild<QObject*>(name, Qt::FindDirectChildrenOnly) != nullptr) {
        return;  // one is enough, however often the application starts a window
    }
    auto* guard = new WheelGuard(&application);
    guard->setObjectName(name);
    application.installEventFilter(guard);
}

}  // namespace kestrova
