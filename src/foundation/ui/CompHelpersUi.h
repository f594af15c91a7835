#pragma once
// The widget side of the tag helpers: finding a child control by its tag, an open window by
// an interface it implements, and the beep of a sound choice.
#include "CompHelpersU.h"

#include <QApplication>
#include <QWidget>

// The first child control below Sender (depth-first over child widgets in creation order)
// that owns a helper named pName, with that Value when CompareValue; null when none.
QWidget *FindControlWithHelper(QWidget *Sender, const QString &pName, bool CompareValue = false, qint64 pValue = 0);

// The first visible top-level window (the active one first) that implements I; null when none.
template <class I>
I *FindFormByInterface()
{
    QList<QWidget *> forms = QApplication::topLevelWidgets();
    if (QWidget *active = QApplication::activeWindow())
        forms.prepend(active);
    for (QWidget *w : forms)
        if (w->isVisible())
            if (I *i = dynamic_cast<I *>(w))
                return i;
    return nullptr;
}

// Sounds the beep of a sound choice (see SoundIndexToBeepType); the desktop has one beep
// only, so every choice sounds the same.
void BeepBySoundIndex(int soundIndex);
