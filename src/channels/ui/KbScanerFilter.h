#pragma once
// The keyboard wedge's hook: an application event filter that hands every character typed into
// the focused control (or, without one, into the active window) to the current keyboard
// recogniser (TKbScaner) and swallows what the recogniser keeps. Characters the recogniser gives
// back are sent to the focused control as key presses, synchronously, then pending events run.
#include <QObject>

class TKbScanerFilter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    bool eventFilter(QObject *obj, QEvent *event) override;
};

// Installs the filter on the application and the recogniser's replay; once.
void InstallKbScanerFilter();
