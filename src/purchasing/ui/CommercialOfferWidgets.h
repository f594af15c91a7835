#pragma once
// Small builders shared by the offer and bill windows: named actions, lists, organisation fields
// bound to the organisations element with an element filter, and grids over a data source.
#include <QString>
#include <QStringList>

class DataSource;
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
