#pragma once
// Whether a window a person opens fits the screen it opens on: the window within the screen's
// available area, and each of its visible controls inside the window and not squeezed below the
// least size its contents need. The window tests run on the screen the platform gives; ctest
// runs some of them again on screens of 1280×800 and 1600×1000 (offscreen screens from the
// files in tests/support/screens).
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QString>
#include <QTabBar>
#include <QStringList>
#include <QWidget>

namespace vex::test {

// The screen's available area, as "W×H".
inline QString ScreenText(const QWidget *w)
{
    const QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    const QRect a = s ? s->availableGeometry() : QRect();
    return QString::number(a.width()) + QChar(0x00D7) + QString::number(a.height());
}

// What does not fit, one line each; empty when the window fits.
inline QStringList OutsideTheScreen(QWidget *window)
{
    QStringList faults;
    const QScreen *s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = s ? s->availableGeometry() : QRect();
    const QRect frame = window->frameGeometry();
    if (!area.contains(frame))
        faults << QStringLiteral("window %1,%2 %3x%4 outside %5,%6 %7x%8")
                      .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                      .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    const QRect inside = window->rect();
    for (QWidget *c : window->findChildren<QWidget *>()) {
        // Qt's own parts (the line of a spin box or a drop-down box, a tab bar's scroll buttons)
        // follow their control.
        if (!c->isVisibleTo(window) || c->isWindow() || c->objectName().startsWith(QLatin1String("qt_"))
            || qobject_cast<QTabBar *>(c->parentWidget()) || qobject_cast<QComboBox *>(c->parentWidget()))
            continue;
        // Controls inside a scrolled area scroll into view: only the area itself counts.
        bool scrolled = false;
        for (QWidget *p = c->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea *>(p)) {
                scrolled = true;
                break;
            }
        if (scrolled)
            continue;
        const QString name = c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className()) : c->objectName();
        const QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
        if (!inside.contains(r))
            faults << QStringLiteral("%1 %2,%3 %4x%5 past the window's %6x%7")
                          .arg(name).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                          .arg(inside.width()).arg(inside.height());
        const QSize least = c->minimumSizeHint();
        // A few pixels of height less than the style would like cut no text.
        if (c->layout() == nullptr && least.isValid()
            && (c->width() + 1 < least.width() || c->height() + 4 < least.height())
            && c->sizePolicy().horizontalPolicy() != QSizePolicy::Ignored)
            faults << QStringLiteral("%1 %2x%3 below its least %4x%5")
                          .arg(name).arg(c->width()).arg(c->height()).arg(least.width()).arg(least.height());
    }
    return faults;
}

// A main window with its frame of child windows shown as the program shows its own: maximised,
// with a menu bar, a tool bar and a status bar around the frame.
inline void ShowAsTheProgramsFrame(QMainWindow *main)
{
    main->menuBar()->addMenu(QStringLiteral("Операции"));
    main->addToolBar(QStringLiteral("Кнопки"))->addAction(QStringLiteral("Справочник товаров"));
    main->statusBar()->showMessage(QStringLiteral("admin"));
    main->showMaximized();
}

// A new main window with its frame of child windows (QMdiArea), shown as ShowAsTheProgramsFrame
// does; the caller sets it as the main form and deletes it.
inline QMainWindow *NewMaximisedFrame()
{
    auto *main = new QMainWindow;
    auto *area = new QMdiArea(main);
    area->setObjectName(QStringLiteral("MDIClient"));
    main->setCentralWidget(area);
    ShowAsTheProgramsFrame(main);
    return main;
}

// What of a child window of the frame does not fit: the window past the frame's visible area,
// and what OutsideTheScreen finds of its controls (inside the window, not squeezed).
inline QStringList OutsideTheFrame(QMdiSubWindow *sub)
{
    QStringList faults;
    const QRect area(QPoint(0, 0), sub->mdiArea()->viewport()->size());
    const QRect r = sub->geometry();
    if (!area.contains(r))
        faults << QStringLiteral("window %1,%2 %3x%4 outside the frame's %5x%6")
                      .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).arg(area.width()).arg(area.height());
    for (const QString &f : OutsideTheScreen(sub))
        if (!f.startsWith(QLatin1String("window ")))
            faults << f;
    return faults;
}

// The columns (by index) of a grid not wholly in sight without scrolling it sideways, one line
// each with the column's title.
inline QStringList ColumnsOutOfSight(QTableView *grid, const QList<int> &columns)
{
    QStringList faults;
    for (int c : columns) {
        const int left = grid->columnViewportPosition(c), right = left + grid->columnWidth(c);
        if (grid->isColumnHidden(c) || left < 0 || right > grid->viewport()->width())
            faults << QStringLiteral("column %1 \"%2\" at %3..%4 past the view's %5")
                          .arg(c).arg(grid->model()->headerData(c, Qt::Horizontal).toString())
                          .arg(left).arg(right).arg(grid->viewport()->width());
    }
    return faults;
}

} // namespace vex::test
