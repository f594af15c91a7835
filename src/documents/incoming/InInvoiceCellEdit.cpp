/*
 * Carries a newly chosen producer into the current row of an incoming invoice and then redoes what
 * depends on it: the barcode of a new row, the registered price and the refreshed record.
 */
#include "InInvoiceCellEdit.h"

#include "DM.h"
#include "RefLookups.h"
#include "DataSet.h"
#include "DataSetLoading.h"
#include "Field.h"
#include "InInvoiceDocument.h"
#include "MyDBIniFile.h"

namespace celledit {

namespace {

Field *F(DataSet &row, const char *name) { return row.FieldByName(QLatin1String(name)); }

} // namespace

void LookupRegisteredPrice(InInvoiceDocument &doc) { doc.LookupRegisteredPrice(); }

void ApplyProducerChoice(InInvoiceDocument &doc, qint64 id)
{
    DataSet &row = doc.TaThis;
    // The row has to be in edit or insert state before its fields are written.
    if (row.State() != dsEdit && row.State() != dsInsert)
        row.Edit();
    doc.SetRecordProducer(id);
    if (id != 0 && F(row, "ID")->AsLargeInt() == 0) {
        const QString barcode = F(row, "BarCode")->AsString();
        const qint64 lot = F(row, "ID_CARDS")->AsLargeInt();
        // An empty barcode never counts as internal, so it too is replaced.
        const bool internal = !barcode.isEmpty() && barcode == doc.DM()->RefLookups().Barcodes.GetBarcode(lot, idtCards);
        if (!internal && doc.DM()->Ini()->GenBarcodeWithBPList()) {
            const QString bp = doc.DM()->RefLookups().Barcodes.GetBarcodeFromBPList(F(row, "ID_GOODS")->AsLargeInt(), id);
            F(row, "BarCode")->SetValue(bp.isEmpty() ? Variant::null() : Variant(bp));
        }
    }
    LookupRegisteredPrice(doc);
    RefreshCurrentRecord(&row);
}

} // namespace celledit
