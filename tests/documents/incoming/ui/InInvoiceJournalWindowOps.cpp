/*
 * Drives the journal windows for tests through free functions that take a plain QWidget pointer,
 * so callers need no form headers. The functions keep no state: they cast the pointer back to its
 * form and work on its controls, actions and result dataset. A test registers the unit, makes a
 * window with New or NewOut and calls Open before asking about rows. Calls about the current row
 * depend on the dataset's position, which Locate, LocateNumber, First, Next and Numbers move.
 */
#include "InInvoiceJournalWindowOps.h"

#include "DateEdit.h"
#include "InInvoicesListUnit.h"
#include "MemDataSet.h"
#include "RegisterInInvoicesListUnit.h"
#include "OutInvoicesListUnit.h"
#include "RegisterOutInvoicesListUnit.h"
#include "zvDBGridControl.h"
#include "zvWaitUnit1.h"

#include <QScrollBar>
#include "TreeViewHelperRef.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

namespace journal {
namespace {
// Gives null for a widget that is not a journal form, and the callers use the result unchecked, so
// f must be a journal window.
TInvoicesListForm *J(QWidget *f) { return qobject_cast<TInvoicesListForm *>(f); }
} // namespace

void Register() { RegisterInInvoicesListUnit(); }
void RegisterOut() { RegisterOutInvoicesListUnit(); }
QWidget *NewOut()
{
    auto *f = new TOutInvoicesListForm;
    f->show();
    return f;
}
QAction *Action(QWidget *f, const char *Name) { return f->findChild<QAction *>(QString::fromLatin1(Name)); }
QPair<bool, QPair<int, int>> CellLook(QWidget *f, const char *FieldName)
{
    // Font and background start at defaults, and the grid's handler overwrites what it wants to
    // change. It is asked about the current record, so the row has to be located first.
    CellFont font;
    TColor background = clWindow;
    J(f)->Grid->OnGetCellParams(J(f)->Grid, J(f)->ResultDataSet()->FieldByName(QString::fromLatin1(FieldName)), font, background,
                                false);
    return {font.Font.italic(), {int(font.Color), int(background)}};
}
bool LocateNumber(QWidget *f, int Number) { return J(f)->ResultDataSet()->Locate(QStringLiteral("NUMBER_DOC"), Variant(Number)); }
QStringList FieldNames(QWidget *f)
{
    QStringList l;
    // Names are put in upper case so that a comparison does not depend on how the query spells
    // them.
    for (int i = 0; i < J(f)->ResultDataSet()->FieldCount(); ++i)
        l << J(f)->ResultDataSet()->Fields(i)->FieldName().toUpper();
    return l;
}
// Only for the outgoing journal: the cast gives null for an incoming window.
void SetUR(QWidget *f, int Item) { qobject_cast<TOutInvoicesListForm *>(f)->EditUR->setCurrentIndex(Item); }
void ResizeToShow(QWidget *f)
{
    // The size goes to the widget that holds the form; a form without a parent is left as it is.
    if (auto *sub = qobject_cast<QWidget *>(f->parentWidget()))
        sub->resize(1180, 660);
}
QWidget *New()
{
    auto *f = new TInInvoicesListForm;
    f->show();
    return f;
}
void Open(QWidget *f, bool WaitFor) { J(f)->Open(WaitFor); }
bool IsShown(QWidget *f) { return J(f)->IsShown(); }
bool IsRunning(QWidget *f) { return J(f)->IsRunning(); }
bool FiltersEnabled(QWidget *f) { return J(f)->EditMinDate->isEnabled(); }
QString CurrentPage(QWidget *f) { return J(f)->PageControl->currentWidget()->objectName(); }
DateTime MinDate(QWidget *f) { return J(f)->EditMinDate->Date(); }
DateTime MaxDate(QWidget *f) { return J(f)->EditMaxDate->Date(); }
void SetDates(QWidget *f, DateTime Min, DateTime Max)
{
    J(f)->EditMinDate->SetDate(Min);
    J(f)->EditMaxDate->SetDate(Max);
}
void SetMinTimeInterval(QWidget *f, const QString &Text)
{
    J(f)->CheckMinTimeInterval->setChecked(true);
    // The mask is removed first, because a masked QLineEdit fits new text into the mask and drops
    // characters that do not match.
    J(f)->EditMinTimeInterval->setInputMask(QString());
    J(f)->EditMinTimeInterval->setText(Text);
}
QList<int> Numbers(QWidget *f)
{
    QList<int> l;
    // Before a result is shown the list is empty and the dataset is not touched.
    if (!J(f)->IsShown())
        return l;
    MemDataSet *ds = J(f)->ResultDataSet();
    for (ds->First(); !ds->Eof(); ds->Next())
        l << ds->FieldByName(QStringLiteral("NUMBER_DOC"))->AsInteger();
    // The walk ends past the last row, so the dataset is put back on the first; a row located
    // earlier is no longer current.
    ds->First();
    return l;
}
bool Locate(QWidget *f, qint64 ID) { return J(f)->ResultDataSet()->Locate(QStringLiteral("ID"), Variant(ID)); }
QPair<int, int> RowColours(QWidget *f)
{
    CellFont font;
    TColor background = clWindow;
    // As the grid asks when it paints the cell.
    J(f)->Grid->OnGetCellParams(J(f)->Grid, J(f)->ResultDataSet()->FieldByName(QStringLiteral("NUMBER_DOC")), font,
                                background, false);
    return {int(font.Color), int(background)};
}
void First(QWidget *f) { J(f)->ResultDataSet()->First(); }
void Next(QWidget *f) { J(f)->ResultDataSet()->Next(); }
void OpenCurrent(QWidget *f) { J(f)->NChange->trigger(); }
// Only for the incoming journal, as SetUR is for the outgoing one.
void SetDblClickFunc(QWidget *f, int Item) { qobject_cast<TInInvoicesListForm *>(f)->EditDBLClickFunc->setCurrentIndex(Item); }
void DblClick(QWidget *f) { J(f)->GridDblClick(); }
void SetAutoRecount(QWidget *f, bool Down) { J(f)->BtnAutoPeresOstat->setChecked(Down); }
void Recount(QWidget *f) { J(f)->BitBtnRefresh->trigger(); }
void SelectCurrent(QWidget *f) { J(f)->NSelectClick(); }
bool IsSelected(QWidget *f, qint64 ID) { return J(f)->Selection->IsSelected(QString::number(ID)); }
void SelectReturnReasons(QWidget *f) { J(f)->DocReasonsHelper()->SelectReturnReasons(); }
void ScrollRight(QWidget *f)
{
    QScrollBar *b = J(f)->Grid->horizontalScrollBar();
    b->setValue(b->maximum());
}
void SetSelFilter(QWidget *f, bool On)
{
    // trigger() flips the check mark, so it is called only when the state differs; asking twice
    // for the same state changes nothing. setChecked would not emit triggered.
    if (J(f)->NSelFilter->isChecked() != On)
        J(f)->NSelFilter->trigger();
}
bool Stop(QWidget *f)
{
    // The wait window is looked up among the form's children, so without one there is nothing to
    // stop and the result is false.
    auto *wait = f->findChild<TMyWait *>();
    if (!wait)
        return false;
    wait->SetStopped(true);
    return true;
}
QString Label(QWidget *f, const char *Name) { return f->findChild<QLabel *>(QString::fromLatin1(Name))->text(); }

} // namespace journal
