#pragma once
// The invoice windows' EGAIS commands, without widgets, through the exchange's hooks
// (EgaisHooks.h): the items exist only while the exchange is installed.
//
// The outgoing invoice, saved, goes by its reason: a return (invoice type 2) as a return
// waybill to the supplier, a reason with a write-off type (not a transfer) as a write-off act
// whose rows carry the alcohol code and BREGID of the import row each lot came from, anything
// else as a waybill to the client. An invoice with EGAIS documents already asks first (the
// third answer shows what EGAIS answered). The incoming invoice's act fixing barcodes (3.8) is
// not offered by the exchange: the command says so and sends nothing.
#include "DateTime.h"
#include "InvoiceGridRules.h"

#include <QString>
#include <functional>

class DataSet;
class MemDataSet;
class TDM;

struct TInvoiceEgaisDoc
{
    qint64 ID = 0;               // 0: never saved
    bool Changed = false;        // unsaved changes
    bool Opened = false;
    qint64 IDDocReason = 0;
    QString ReasonText, InfoReason, NumberDoc;
    DateTime DateDoc = 0;
    DataSet *Rows = nullptr;
};

// The write-off act's rows from the invoice's rows (id, QUANTITY as a number, CODE, BREGID,
// SUMMARY); the lines of rows without an alcohol code or BREGID, one per row.
QStringList BuildEgaisWriteOffRows(TDM *DM, DataSet &InvoiceRows, MemDataSet &Act);

// "Отправить данные в ЕГАИС": true when a document was sent.
bool SendInvoiceToEgais(TDM *DM, TInvoiceProfile Profile, const TInvoiceEgaisDoc &Doc);
// "Чек в ЕГАИС" of the outgoing invoice: the parameters window of its EGAIS documents.
void ShowInvoiceEgaisParams(const TInvoiceEgaisDoc &Doc);
