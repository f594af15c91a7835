#pragma once
// Filling an open receipt from an incoming invoice of the same storage: the invoice is found by a
// text (its number, the supplier's number, the order information or one of its additional
// fields, exactly or as a part) over the last DayCount days (1: today only), its rows are read
// with their balances and marks, and all of them go into the receipt: a marked row as one
// receipt row of quantity 1 per marking code, an unmarked one as one row of its quantity.
//
// The searched text is always a parameter (:PAR_VAL, trimmed, upper case). A code already in
// the receipt is not put in a second time ("Данная марка уже присутствует в чеке"), so loading an
// invoice twice adds its unmarked rows again but none of its codes. The receipt's own checks of
// SetRecord and SetQuantity apply to every row; an error there stops the transfer, keeps the
// rows posted so far, restores the receipt's totals and is raised to the caller.
#include "DateTime.h"
#include "Variant.h"

#include <QList>
#include <QPair>

#include <QString>
#include <QStringList>

class MemDataSet;
class TCashMarks;
class TCashReceipt;
class TCashReceiptHead;
class TCashReceiptRows;
namespace fb {
class Transaction;
}

struct TLoadInInvoiceSearch
{
    qint64 Storage = 0;
    QString Text;
    int DayCount = 7;
    bool SearchID_DOC = false;         // supplier's number (number_doc_orgs)
    bool SearchNumber_doc = false;     // internal number
    bool SearchADV_FROM = false;       // info_org
    bool SearchADV_TO = false;         // info_storage
    bool SearchADV_DOC_REASON = true;  // info_reason
    bool SearchInfoPreq = true;        // info_preq
    int TextType = 1;                  // 0 exact, 1 partial
};

// The warning that stops the search ("" when it may run).
QString CheckLoadInInvoiceSearch(const TLoadInInvoiceSearch &Search);
// The invoice list statement (lines) for the search; parameters :id_storage, :dt, :PAR_VAL.
QStringList LoadInInvoiceSearchLines(const TLoadInInvoiceSearch &Search);
// The search's parameters by name (dt = Today less DayCount - 1 days).
QList<QPair<QString, Variant>> LoadInInvoiceSearchParams(const TLoadInInvoiceSearch &Search, DateTime Today);
// Runs the search on tr into Result.
void OpenLoadInInvoiceSearch(fb::Transaction *tr, const TLoadInInvoiceSearch &Search, DateTime Today, MemDataSet *Result);
// The rows of an invoice with balances and marks, on tr.
void OpenLoadInInvoiceRows(fb::Transaction *tr, qint64 InvoiceID, MemDataSet *Rows);
// Whether the current invoice of a list can be transferred (balance above 0).
bool LoadInInvoiceCanTransfer(MemDataSet &List);
// A mark's code as the receipt takes it: SGTIN-only marks become "01" + 14 + "21" + the rest.
void LoadInInvoiceMarkCodes(QString &Barcode, QString &Sgtin);

// Transfers the current invoice of List (rows in Rows) into the receipt; returns the number of
// invoice rows counted. Texts go first (order information, additional text), rows only while a
// receipt is open (the desk's receipt, its rows, marking codes and header). Shows the closing
// alert ("Перенесено в чек позиций: N" or the warning).
struct TCashTransferTarget
{
    TCashReceipt &Receipt;
    TCashReceiptRows &Rows;
    TCashMarks &Marks;
    TCashReceiptHead &Head;
};
int TransferInInvoiceToCash(TCashTransferTarget Desk, const TLoadInInvoiceSearch &Boxes, MemDataSet &List, MemDataSet &Rows);
