#pragma once
// Small helpers that several parts of the receipt window share (not for other units).
#include "FBUserProgram.h"

#include <QAction>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QToolButton>
#include <QWidget>

namespace cashform {

// The user holds the rights key.
inline bool Holds(const QString &key)
{
    TFBUserProgram *u = UserProgram();
    return u && u->CheckPolicy(key);
}

inline void SetPointSize(QWidget *w, int size)
{
    QFont f = w->font();
    f.setPointSize(std::max(1, size));
    w->setFont(f);
}

inline QColor TextColour(QWidget *w) { return w->palette().color(QPalette::WindowText); }

inline void SetTextColour(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
}

// A bar button named "Btn" + the action's name, never taking the focus. Without Text it is the
// action's own button; with a caption of its own it follows the action's state only.
inline QToolButton *BarButton(QWidget *parent, QAction *a, const QString &text = QString())
{
    auto *b = new QToolButton(parent);
    b->setFocusPolicy(Qt::NoFocus);
    b->setObjectName(QStringLiteral("Btn") + a->objectName());
    if (text.isEmpty()) {
        b->setDefaultAction(a);
        return b;
    }
    b->setText(text);
    b->setToolTip(a->toolTip());
    QObject::connect(b, &QToolButton::clicked, a, &QAction::trigger);
    QObject::connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    return b;
}

} // namespace cashform
