#pragma once
// Opening a tool bar's "››" menu from a window test as a person does: a press of the left
// button on "››" (a real click, so a grey or menu-less button opens nothing), then, while the
// menu is open, the texts of its items and a step of the test (a picture of the window with
// the menu); the menu is closed after.
#include "ToolbarOverflow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

namespace vex::test {

// The items' texts of the open menu ("-" for a separator); empty when no menu opened.
inline QStringList OpenOverflowMenu(QToolBar *bar, const std::function<void(QMenu *)> &whileOpen = {})
{
    QStringList texts;
    QToolButton *ext = ToolbarOverflowButton(bar);
    if (!ext || !ext->isVisible() || !ext->isEnabled())
        return texts;
    bool seen = false, done = false;
    auto *poll = new QTimer;
    poll->setInterval(10);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu && waited.elapsed() < 3000)
            return;
        poll->stop();
        poll->deleteLater();
        done = true;
        if (!menu)
            return;
        seen = true;
        for (QAction *a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        if (whileOpen)
            whileOpen(menu);
        menu->close();
    });
    poll->start();
    QTest::mousePress(ext, Qt::LeftButton); // an instant menu opens on the press and runs its own loop
    QTest::mouseRelease(ext, Qt::LeftButton);
    while (!done)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return texts;
}

} // namespace vex::test
