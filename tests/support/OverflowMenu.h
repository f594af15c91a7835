#pragma once
// Opening a tool bar's "››" menu from a window test as a person does: a press of the left
// button on "››" (a real click, so a grey or menu-less button opens nothing), then, while the
// menu is open, the texts of its items and a step of the test (a picture of the window with
// the menu); the menu is closed after.
#include "ToolbarOverflow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPainter>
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

namespace vex::test {

// A picture of the window with a menu open over it (the menu is a window of its own, which a
// picture of the window alone leaves out), as large as both together.
inline QImage WindowWithMenu(QWidget *window, QMenu *menu)
{
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    const QRect menuRect(menu->mapToGlobal(QPoint(0, 0)) - origin, menu->size());
    const QRect all = QRect(QPoint(0, 0), window->size()).united(menuRect);
    QImage canvas(all.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    p.drawPixmap(-all.topLeft(), window->grab());
    p.drawPixmap(menuRect.topLeft() - all.topLeft(), menu->grab());
    p.end();
    return canvas;
}

// Whether the command of the caption (its text up to "..." and the "&" marks) is in view on the
// bar or offered by its open "››" menu; a picture of the window with the menu open (or of the
// window alone when the command is in view) is saved under the name when one is given.
inline bool CommandReachable(QToolBar *bar, const QString &caption, const QString &pictureFile = QString())
{
    const auto same = [&caption](QString text) {
        text.remove(QLatin1Char('&'));
        while (text.endsWith(QLatin1Char('.')) && !caption.endsWith(QLatin1Char('.')))
            text.chop(1);
        return text == caption;
    };
    QWidget *window = bar->window();
    for (QAction *a : bar->actions()) {
        QWidget *w = bar->widgetForAction(a);
        if (!w || !w->isVisible())
            continue;
        QString text;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        if (!text.isEmpty() && same(text)) {
            if (!pictureFile.isEmpty())
                window->grab().save(pictureFile);
            return true;
        }
    }
    bool offered = false;
    OpenOverflowMenu(bar, [&](QMenu *menu) {
        for (QAction *a : menu->actions())
            offered = offered || same(a->text());
        if (!pictureFile.isEmpty())
            WindowWithMenu(window, menu).save(pictureFile);
    });
    return offered;
}

} // namespace vex::test
