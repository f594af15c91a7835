#pragma once
// Small builders shared by the offer and bill windows: named actions, lists, organisation fields
// bound to the organisations element with an element filter, and grids over a data source.
#include <QString>
#include <QStringList>
#include <functional>

class DataSource;
class MemDataSet;
class TDBThread;
class QAction;
class QComboBox;
class QToolBar;
class QWidget;
class TzvComboEdit;
class TzvDBGrid;

QAction *OfferAction(QWidget *owner, const char *name, const QString &caption, const QString &hint = QString());
// A text-only tool button for the action on the bar.
void OfferToolButton(QToolBar *bar, QAction *action);
QComboBox *OfferCombo(QWidget *parent, const char *name, const QStringList &items);
TzvComboEdit *OfferOrgEdit(QWidget *parent, const char *name, const QString &filterAction);
// A read-only grid with the columns "FIELD=Title" in order.
TzvDBGrid *OfferGrid(QWidget *parent, const char *name, DataSource *source, const QStringList &columns);

// Starts a window's list read in a background query (UIB) into dest under a wait window: the
// window is disabled and its grid detached meanwhile; done runs on the main thread at the end,
// after the window is enabled again. A failure to start is shown under errorHeader and gives
// nullptr.
TDBThread *OfferStartListLoad(QWidget *owner, MemDataSet *dest, DataSource *source, const QString &waitText,
                              const QString &errorHeader, const std::function<void(TDBThread &)> &setup,
                              const std::function<void(TDBThread *)> &done);
