#pragma once
// A keyboard-wedge scanner in a window test: the code's characters as key presses into the
// widget that has the focus, one right after the other as a scanner types them, then Enter;
// the events the scan started are let run afterwards. The program's key filter (the scanner's
// keyboard recogniser, KbScanerFilter.h) must be installed to catch them, as the program does.
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace scannertyping {

inline Qt::Key KeyOf(QChar c)
{
    if (c == QLatin1Char('\r'))
        return Qt::Key_Return;
    if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
        return Qt::Key(c.toUpper().unicode());
    return Qt::Key_unknown;
}

// The focused widget, or the given one when nothing has the focus.
inline QWidget *Target(QWidget *fallback)
{
    QWidget *w = QApplication::focusWidget();
    return w ? w : fallback;
}

inline void Press(QWidget *fallback, Qt::Key key, const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(Target(fallback), &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(Target(fallback), &release);
}

// The code and Enter, with no event processed in between.
inline void Scan(QWidget *fallback, const QString &code)
{
    for (const QChar c : code)
        Press(fallback, KeyOf(c), QString(c));
    Press(fallback, Qt::Key_Return, QStringLiteral("\r"));
    QApplication::processEvents();
}

} // namespace scannertyping
