#pragma once
// Small builders shared by the offer and bill windows: named actions, lists, organisation fields
// bound to the organisations element with an element filter, and grids over a data source.
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class DataSet;
class DataSource;
class MemDataSet;
class TDBThread;
class QAction;
class QComboBox;
class QMenu;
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

// A band of a control bar: a tool bar whose caption (window title) names it, laid out in the
// bar's grid (perRow bands to a row).
QToolBar *OfferBand(QWidget *controlBar, const char *name, const QString &caption, int perRow = 4);
// Puts the label (when not empty) and the controls on the band, which keeps room for all of them.
void OfferBandControls(QToolBar *band, const QString &label, std::initializer_list<QWidget *> controls);
// The control bar's pop-up menu "PopupMenuBands": when it opens it lists every enabled band
// except the button bar as a check item showing whether the band is visible; clicking an item
// shows or hides that band.
QMenu *OfferBandMenu(QWidget *controlBar, QWidget *buttonBar);

// Marks of a local table kept in its SELECTED field (0/1). They are the viewer's, not the
// document's: a read-only table takes them too. Every walk covers all rows (a filter is lifted
// meanwhile) and returns to the row with the same value of keyField.
enum TOfferMarks { omNone = 0, omAll = 1, omInvert = -1 };
void OfferMarkRows(DataSet &ds, TOfferMarks how, const QString &keyField);
void OfferToggleMark(DataSet &ds);
// "Фильтровать таблицу": only the marked rows while on.
void OfferFilterMarked(DataSet &ds, bool on);
bool OfferRowMarked(const DataSet &ds);
// An order by the ";"-separated fields that the table has (empty: the natural order).
void OfferSortRows(DataSet &ds, const QString &fields);
