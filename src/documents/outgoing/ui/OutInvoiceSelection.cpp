// The marked rows of the outgoing invoice's grid and deleting them. Kept apart from the window's
// main file, whose data-module header names its own stNone.
#include "OutInvoiceUnit.h"

#include "SelectionRowsHelper.h"
#include "zvDBGridControl.h"

void TOutInvoiceForm::createSelection() { Selection = new TSelectionRowsHelper(FGrid, 20); }

void TOutInvoiceForm::SetRowSelected(qint64 IDPRIMARY, bool Value) { Selection->SetSelected(QString::number(IDPRIMARY), Value); }

int TOutInvoiceForm::SelectedCount() const { return Selection->SelectionCount(); }

void TOutInvoiceForm::ClearSelection() { Selection->Clear(); }

void TOutInvoiceForm::DelRecord()
{
    FDoc->SelectedRows.clear();
    for (const QString &key : Selection->GetSelectionIDArray())
        FDoc->SelectedRows.insert(key.toLongLong());
    FDoc->DelRecord();
    // The marks go with the rows they marked; a declined question keeps them.
    if (FDoc->SelectedRows.isEmpty())
        Selection->Clear();
}
