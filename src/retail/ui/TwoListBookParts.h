#pragma once
// Parts of the retail books that show two lists side by side (the notification book and the
// related-goods book): the window frame, their read-only grids, and which grid the add, edit
// and delete actions work on (the last of the two that had the focus).
#include "RefListColumns.h"

#include <QList>
#include <QString>

class DataSource;
class QAction;
class QObject;
class QToolBar;
class QVBoxLayout;
class QWidget;
class TzvDBGrid;

// An MDI child freed when closed, its bounds kept by the form saver, with a tool bar "ToolBar"
// at the top of Root (the window's layout).
QToolBar *AddTwoListBookFrame(QWidget *Form, const char *Name, const QString &Caption, QVBoxLayout **Root);
// A read-only grid over DS; focus events of the grid and its parts reach Watcher's event filter;
// its pop-up menu holds Menu.
TzvDBGrid *AddTwoListBookGrid(QWidget *Parent, const char *Name, DataSource *DS, const TRefListColumns &Columns,
                              QObject *Watcher, const QList<QAction *> &Menu);
// For a focus event on o: true when o lies in Second, false when in First, else Current.
bool FocusOnSecondGrid(const QObject *o, const QWidget *First, const QWidget *Second, bool Current);
