/*
 * Sets the wait cursor on construction and undoes it on destruction, for one object or the whole
 * application; FScreen and FSet record which way was taken.
 */
#include "zvCursorUnit.h"

#include <QGuiApplication>
#include <QObject>

TWaitCursor::TWaitCursor(QObject *aowner) : Owner(aowner)
{
    if (aowner) {
        // A control's cursor is its "cursor" property.
        OldCursor = aowner->property("cursor");
        FSet = aowner->setProperty("cursor", QVariant::fromValue(QCursor(Qt::WaitCursor))) || true;
        return;
    }
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        FScreen = true;
    }
}

TWaitCursor::~TWaitCursor()
{
    if (FScreen) {
        if (QGuiApplication::instance())
            QGuiApplication::restoreOverrideCursor();
        return;
    }
    // The QPointer is null if the target was destroyed in the meantime.
    if (Owner && FSet)
        Owner->setProperty("cursor", OldCursor);
}
