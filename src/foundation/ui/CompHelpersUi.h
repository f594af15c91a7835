#pragma once
// The widget side of the tag helpers: finding a child control by its tag, an open window by
// an interface it implements, and the beep of a sound choice.
#include "CompHelpersU.h"

#include <QApplication>
#include <QWidget>

// The first child control below Sender (depth-first over child widgets in creation order)
// that owns a helper named pName, with that Value when CompareValue; null when none.
QWidget *FindControlWithHelper(QWidget *Sender, const QString &pName, bool CompareValue = false, qint64 pValue = 0);

// The form a widget belongs to: its window, or the form inside an MDI sub-window (a sub-window
// is no window of its own, so QWidget::window() names the main window for every MDI form).
// The widget itself when it is a window or such a form; null for null.
QWidget *OwnerFormOf(QWidget *w);

// The open windows in the order a hand-over looks for its target: the forms inside the main
// window's MDI area from the front of the stack to the back, then the top-level windows (the
// active one first). Hidden windows and windows whose close was accepted are left out.
QList<QWidget *> OpenFormsFrontToBack();

// Brings a form to the front: a form inside an MDI sub-window becomes the area's active
// sub-window (restored when minimised) and its main window comes forward too; a top-level
// form is shown, raised and activated. The ShowForm of the hand-over interfaces.
void ShowFormInFront(QWidget *Form);

// The first window of OpenFormsFrontToBack that implements I; null when none.
template <class I>
I *FindFormByInterface()
{
    for (QWidget *w : OpenFormsFrontToBack())
        if (I *i = dynamic_cast<I *>(w))
            return i;
    return nullptr;
}

// Sounds the beep of a sound choice (see SoundIndexToBeepType); the desktop has one beep
// only, so every choice sounds the same.
void BeepBySoundIndex(int soundIndex);
