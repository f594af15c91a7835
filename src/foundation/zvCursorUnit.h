#pragma once
// The hourglass for the life of one operation. Without a target it is screen-wide (nests
// with other screen-wide wait cursors); with a target control it sets that control's cursor.
#include <QCursor>
#include <QPointer>
#include <QVariant>

class QObject;

class TWaitCursor
{
public:
    explicit TWaitCursor(QObject *aowner = nullptr);
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;

private:
    QPointer<QObject> Owner;
    bool FScreen = false;
    bool FSet = false;
    QVariant OldCursor;
};
