// The marked rows of the outgoing invoice's grid and deleting them. The selection's
// TSelectionType::stNone and the data module's TSTIDTypes::stNone are scoped enumerators and
// may meet in one unit; the selection keeps a file of its own as the window's row part.
#include "OutInvoiceUnit.h"

#include "SelectionRowsHelper.h"
#include "zvDBGridControl.h"

void TOutInvoiceForm::createSelection() { Selection = new TSelectionRowsHelper(FGrid, 20); }

void TOutInvoiceForm::SetRowSelected(qint64 IDPRIMARY, bool Value) { Selection->SetSelected(QString::number(IDPRIMARY), Value); }

int TOutInvoiceForm::SelectedCount() const { return Selection->SelectionCount(); }

void TOutInvoiceForm::ClearSelection() { Selection->Clear(); }

void TOutInvoiceForm::syncSelection()
{
    FDoc->SelectedRows.clear();
    for (const QString &key : Selection->GetSelectionIDArray())
        FDoc->SelectedRows.insert(key.toLongLong());
}

void TOutInvoiceForm::DelRecord()
{
    syncSelection();
    FDoc->DelRecord();
    // The marks go with the rows they marked; a declined question keeps them.
    if (FDoc->SelectedRows.isEmpty())
        Selection->Clear();
}
