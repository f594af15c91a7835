/*
 * Shows the current input language in a small label by polling: a timer calls Refresh every 100
 * ms, which compares the two-letter code with the one last shown and touches the widget only on a
 * difference. The parent first passes through a check that throws when its window already holds
 * such a label.
 */
#include "zvKeyboardLayoutLabel.h"

#include "Exceptions.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QTimer>

QWidget *TzvKeyboardLayoutLabel::checkedOwner(QWidget *parent)
{
    if (parent) {
        QWidget *form = parent->window();
        // The search covers the whole window, not just the parent. It runs before QLabel receives
        // its parent, so the new label cannot find itself.
        if (form->findChild<TzvKeyboardLayoutLabel *>())
            throw Exception(QStringLiteral("Only one TKeyboardLayoutLabel component per Form/DataModule allowed!"));
    }
    return parent;
}

TzvKeyboardLayoutLabel::TzvKeyboardLayoutLabel(QWidget *parent) : QLabel(checkedOwner(parent))
{
    setObjectName(QStringLiteral("zvKeyboardLayoutLabel1"));
    setAlignment(Qt::AlignCenter);
    setFixedSize(26, 22);
    QFont f(QStringLiteral("Tahoma"), 10);
    setFont(f);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Highlight);
    setForegroundRole(QPalette::HighlightedText);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *timer = new QTimer(this);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, &TzvKeyboardLayoutLabel::Refresh);
    timer->start();
    Refresh();
}

void TzvKeyboardLayoutLabel::Refresh()
{
    const QLocale loc = QGuiApplication::inputMethod() ? QGuiApplication::inputMethod()->locale() : QLocale();
    // The C locale is English.
    const QLocale::Language lang = loc.language() == QLocale::C ? QLocale::English : loc.language();
    const QString code = QLocale::languageToCode(lang).left(2).toLower();
    if (code == FShown)
        return;
    FShown = code;
    setText(code);
    setToolTip(QLocale::languageToString(lang));
}
