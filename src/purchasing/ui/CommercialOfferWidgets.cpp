/*
 * Builds the named widgets shared by the offer windows and handles the row marks of their local
 * tables. A window makes actions first, then puts them on bars as buttons, and lays its bands out
 * on a control bar that remembers the next free cell in its own properties. OfferStartListLoad
 * hands a table to a background query and gives it back to the grid when the query ends. The mark
 * functions work on one field of the table, so the grid, the filter and the walks over the rows
 * see the same state.
 */
#include "CommercialOfferWidgets.h"

#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "Field.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"
#include "zvShowHintUnit.h"
#include "GridColumnHelpers.h"
#include "RefFormRegistry.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

// The owner is both the parent and a holder of the action, so a shortcut set on it works in that
// window without a button. The object name matters later: OfferToolButton builds the button's name
// from it.
QAction *OfferAction(QWidget *owner, const char *name, const QString &caption, const QString &hint)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint.isEmpty() ? caption : hint);
    owner->addAction(a);
    return a;
}

void OfferToolButton(QToolBar *bar, QAction *action)
{
    auto *b = new QToolButton(bar);
    b->setDefaultAction(action);
    // An action named "ActionSave" gives a button named "BtnActionSave", so the action must have
    // its name before it comes here.
    b->setObjectName(QStringLiteral("Btn") + action->objectName());
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(b);
}

QComboBox *OfferCombo(QWidget *parent, const char *name, const QStringList &items)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    return c;
}

TzvComboEdit *OfferOrgEdit(QWidget *parent, const char *name, const QString &filterAction)
{
    auto *e = new TzvComboEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    BindComboEditToElement(e, RefElementClass<tp2RefElementOrgs>(), filterAction, {});
    return e;
}

TzvDBGrid *OfferGrid(QWidget *parent, const char *name, DataSource *source, const QStringList &columns)
{
    auto *g = new TzvDBGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->SetReadOnly(true);
    g->SetDataSource(source);
    for (int i = 0; i < columns.size(); ++i) {
        // "NAME=Title" gives field NAME and heading Title. Without "=" parts.value(1) is an empty
        // string, whereas parts[1] would be out of range. A heading cannot itself hold "=", as
        // only the second part is used.
        const QStringList parts = columns[i].split(QLatin1Char('='));
        AddGridColumn(g, parts[0], parts.value(1), 100, i);
    }
    return g;
}

TDBThread *OfferStartListLoad(QWidget *owner, MemDataSet *dest, DataSource *source, const QString &waitText,
                              const QString &errorHeader, const std::function<void(TDBThread &)> &setup,
                              const std::function<void(TDBThread *)> &done)
{
    // The grid lets go of the table before it is closed and refilled, so it does not read rows
    // that the background query is still changing.
    source->SetDataSet(nullptr);
    dest->Close();
    auto *thread = new TDBThread(true, enUIB);
    auto *wait = new TMyWaitOpening(waitText, owner, owner, true, true);
    try {
        setup(*thread);
        thread->SetReturnData(dest);
        thread->SetWaitForm(wait);
        thread->FreeWaitForm = true;
        // Runs after this function has returned, hence the captures by value, including the copy
        // of done. The table is attached again before done is called, so done may move the cursor
        // or sort with the grid already connected.
        thread->OnTerminate = [owner, source, dest, done](TDBThread *t) {
            owner->setEnabled(true);
            source->SetDataSet(dest);
            done(t);
        };
        owner->setEnabled(false);
        thread->start();
        return thread;
    } catch (const Exception &e) {
        // OnTerminate will not come for a query that did not start, so what it would have restored
        // is restored here: the window is enabled and the grid gets its table back.
        delete thread;
        delete wait;
        owner->setEnabled(true);
        source->SetDataSet(dest);
        CreateHintE(e.message(), errorHeader);
        return nullptr;
    }
}

QToolBar *OfferBand(QWidget *controlBar, const char *name, const QString &caption, int perRow)
{
    auto *grid = qobject_cast<QGridLayout *>(controlBar->layout());
    if (!grid) {
        grid = new QGridLayout(controlBar);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(2);
    }
    auto *band = new QToolBar(caption, controlBar);
    band->setObjectName(QString::fromLatin1(name));
    // The next free cell: a band that fills its row (perRow of its kind) closes the row.
    int row = controlBar->property("vexBandRow").toInt(), col = controlBar->property("vexBandCol").toInt();
    // Needed when bands of different kinds meet. Two bands with perRow 4 leave row 0, column 2; a
    // button bar with perRow 1 then finds 2 >= 1 and moves to row 1, column 0.
    if (col >= perRow) {
        ++row;
        col = 0;
    }
    // A band alone on its row (the button bar) takes the whole row.
    if (perRow == 1)
        grid->addWidget(band, row, col++, 1, -1);
    else
        grid->addWidget(band, row, col++);
    // With perRow 4 the fourth band makes col 4, so the stored cell becomes column 0 of the next
    // row. On a new control bar the properties are unset and read as 0, which is the first cell.
    if (col >= perRow) {
        ++row;
        col = 0;
    }
    controlBar->setProperty("vexBandRow", row);
    controlBar->setProperty("vexBandCol", col);
    return band;
}

void OfferBandControls(QToolBar *band, const QString &label, std::initializer_list<QWidget *> controls)
{
    if (!label.isEmpty())
        band->addWidget(new QLabel(label, band));
    for (QWidget *w : controls) {
        w->setParent(band);
        band->addWidget(w);
    }
    // Measured after the controls are on the band. A tool bar narrower than its contents moves the
    // rest into an extension pop-up, and this minimum prevents that.
    band->setMinimumWidth(band->sizeHint().width());
}

QMenu *OfferBandMenu(QWidget *controlBar, QWidget *buttonBar)
{
    auto *menu = new QMenu(controlBar);
    menu->setObjectName(QStringLiteral("PopupMenuBands"));
    // The list is rebuilt at each opening, so bands added, disabled or hidden since the last time
    // are shown as they are now.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [controlBar, buttonBar, menu] {
        menu->clear();
        for (QObject *o : controlBar->children()) {
            auto *band = qobject_cast<QToolBar *>(o);
            if (!band || band == buttonBar || !band->isEnabled())
                continue;
            QAction *item = menu->addAction(band->windowTitle());
            item->setCheckable(true);
            // isHidden tells whether the band itself was hidden; isVisible would also be false
            // while a parent is not shown.
            item->setChecked(!band->isHidden());
            QObject::connect(item, &QAction::triggered, band, [band](bool on) { band->setVisible(on); });
        }
    });
    controlBar->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(controlBar, &QWidget::customContextMenuRequested, menu,
                     [controlBar, menu](const QPoint &at) { menu->popup(controlBar->mapToGlobal(at)); });
    return menu;
}

namespace {
const QString kMarkField = QStringLiteral("SELECTED");

// Marks may be written into a read-only table: they belong to the viewer.
class MarksWritable
{
public:
    // The read-only state is taken in the initialiser list, before the body lifts it. The
    // destructor puts it back on leaving the scope, also when a write throws.
    explicit MarksWritable(DataSet &ds) : FDS(ds), FReadOnly(!ds.CanModify()) { ds.SetReadOnly(false); }
    ~MarksWritable() { FDS.SetReadOnly(FReadOnly); }

private:
    DataSet &FDS;
    bool FReadOnly;
};

void setMark(DataSet &ds, bool on)
{
    ds.Edit();
    ds.FieldByName(kMarkField)->SetAsInteger(on ? 1 : 0);
    ds.Post();
}
} // namespace

// An inactive or empty table, a missing field and a null value count as not marked, so inverting a
// null mark writes 1.
bool OfferRowMarked(const DataSet &ds)
{
    const Field *f = ds.Active() && !ds.IsEmpty() ? ds.FindField(kMarkField) : nullptr;
    return f && !f->IsNull() && f->AsInteger() == 1;
}

void OfferMarkRows(DataSet &ds, TOfferMarks how, const QString &keyField)
{
    if (!ds.Active())
        return;
    // Remembered before the walk moves the cursor; an empty table has no key and ends at First.
    const Variant key = ds.IsEmpty() ? Variant() : ds.FieldByName(keyField)->Value();
    const bool filtered = ds.Filtered();
    MarksWritable writable(ds);
    ds.DisableControls();
    try {
        // Under the "marked only" filter a row could drop out of view as soon as its mark is
        // cleared, which would upset the walk, and hidden rows would be missed.
        ds.SetFiltered(false);
        for (ds.First(); !ds.Eof(); ds.Next())
            setMark(ds, how == omInvert ? !OfferRowMarked(ds) : how == omAll);
        ds.SetFiltered(filtered);
        // The old row may be filtered out by now. With A marked, B not and the filter on,
        // inverting from A leaves only B in view, so Locate fails and the cursor goes to the first
        // row.
        if (key.isEmpty() || !ds.Locate(keyField, key))
            ds.First();
    } catch (...) {
        // DisableControls has to be paired on this path too, or the grid would stay frozen after
        // an error.
        ds.EnableControls();
        throw;
    }
    ds.EnableControls();
}

void OfferToggleMark(DataSet &ds)
{
    if (!ds.Active() || ds.IsEmpty())
        return;
    MarksWritable writable(ds);
    setMark(ds, !OfferRowMarked(ds));
}

void OfferFilterMarked(DataSet &ds, bool on)
{
    if (!ds.Active())
        return;
    // Turning the filter off also drops its condition. OfferMarkRows lifts only the switch, so the
    // condition set here outlasts its walk.
    ds.SetFilter(on ? std::vector<FilterCondition>{{kMarkField, Variant(1)}} : std::vector<FilterCondition>{});
    ds.SetFiltered(on);
}

void OfferSortRows(DataSet &ds, const QString &fields)
{
    if (!ds.Active())
        return;
    // "NAME;PRICE" on a table without PRICE sorts by NAME alone, so one field list can serve
    // tables with different columns.
    QStringList present;
    for (const QString &f : fields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (ds.FindField(f))
            present << f;
    ds.SetIndexFieldNames(present.join(QLatin1Char(';')));
}
