/*
 * Supplies the building blocks from which the turnover windows assemble their filter pages and
 * colour their grids. A picker and its tree are linked in both directions through callbacks that
 * look up the tree's helper each time.
 */
#include "TurnoverWindowParts.h"

#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "MemDataSet.h"
#include "RefElement.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "p2RefElementOrgsUnit.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The bytes run blue, green, red, so 0x800000 is half-strength blue.
const TColor TransferColor = 0x800000; // navy
const TColor ReturnColor = 0x000080;   // maroon

} // namespace

QWidget *TurnoverPage(QTabWidget *pager, const QString &caption)
{
    auto *p = new QWidget(pager);
    new QVBoxLayout(p);
    pager->addTab(p, caption);
    return p;
}

CheckTreeView *TurnoverTree(QWidget *page, const char *name)
{
    auto *t = new CheckTreeView(page);
    t->setObjectName(QString::fromLatin1(name));
    page->layout()->addWidget(t);
    return t;
}

void BindTurnoverPicker(TzvComboEdit *edit, CheckTreeView *list, const QString &filter)
{
    BindComboEditToElement(edit, RefElementClass<tp2RefElementOrgs>(), filter, [edit, list](QObject *) {
        // The helper is looked up without being created; before the tree has one, a choice in the
        // picker changes nothing there.
        if (GetHelper(list, false))
            qobject_cast<TzvRefElement *>(GetRefElementBase(edit, true))->SynchronizeTo(list);
    });
    QObject::connect(list->TreeModel(), &TCheckTreeModel::checkChanged, edit, [edit, list] {
        if (TTreeViewHelper *h = GetHelper(list, false))
            h->SynchronizeTo(edit);
    });
}

qint64 TurnoverPickedID(TzvComboEdit *edit)
{
    auto *e = qobject_cast<TzvRefElement *>(GetRefElementBase(edit, true));
    bool ok = false;
    // An empty or non-numeric ID fails to parse and becomes 0, which callers take as no element
    // chosen.
    const qint64 id = e->ID().trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

void TurnoverColumnColour(Field *field, CellFont &font)
{
    if (!field)
        return;
    const QString name = field->FieldName().toUpper();
    // The underscores on both sides matter: IN_TR_SUMMARY_OUT matches, while NAME_COUNTRY does
    // not.
    if (name.contains(QLatin1String("_TR_")))
        font.Color = TransferColor;
    else if (name.contains(QLatin1String("_RET_")))
        font.Color = ReturnColor;
}

void ColourTurnoverTotals(TzvDBGrid *grid, MemDataSet *totals)
{
    grid->OnGetCellParams = [totals](QObject *, Field *, CellFont &font, TColor &, bool hl) {
        // A closed or empty dataset has no DATA_TYPE to read, and highlighted cells keep their own
        // colour.
        if (hl || !totals->Active() || totals->IsEmpty())
            return;
        const QString kind = totals->FieldByName(QStringLiteral("DATA_TYPE"))->AsString();
        if (kind == QLatin1String("IN_TR") || kind == QLatin1String("OUT_TR"))
            font.Color = TransferColor;
        else if (kind == QLatin1String("IN_RET") || kind == QLatin1String("OUT_RET"))
            font.Color = ReturnColor;
    };
}
