#pragma once
// Storing a receipt as outgoing documents: the header with the cash-desk columns, the rows in
// the receipt's order, their marking codes and gift links, and the coupons issued or used.
// All documents of one receipt are written in one transaction and committed once, so a failure
// leaves none of them; the balances of each document are recomputed after the commit. The
// cash desk's saves share one kept attachment of their own (lent to one save at a time, given
// up after an engine failure), not the data module's. The input is a plain value built on the main thread, so the
// save may run on any thread.
#include "Currency.h"
#include "DateTime.h"
#include "Variant.h"

#include <QList>
#include <QString>

class THttpJsonRequest;
class WaitLink;
struct TReserveJournalLine;

struct TCashDocRow
{
    qint64 Id = 0;            // the stock lot
    qint64 IdGoods = 0;
    qint64 Quantity = 0;
    int QuantityDnmr = 1;
    Currency Price;
    Variant Nds;
    Variant CashSection;
    qint64 IdInPreqRows = 0;
    QString Comments;
    QString MarksBarcodes, MarksSgtin;
    qint64 IdPrimary = 0, IdPrimaryGift = 0, IdGoodsGifts = 0;
    // For the reserve journal.
    QString Name, Seria;
    qint64 IdCards = 0;
    double DiscountPercent = 0;
};

struct TCashDocInput
{
    qint64 DocReason = 0;
    qint64 Storage = 0;
    qint64 IdOrgTo = 0;
    QString NameOrgTo;
    double MarginPercent = 0, MarginWithSummary = 0, Summary = 0;
    int PayType = 0, ClientType = 0;
    QString EgaisSign, EgaisURL, EgaisChequeData;
    QString AddInfo, InfoPreq, EMail;
    QString CashSerialNumber, CashSession;
    int CashNumberDoc = 0;
    // The user the documents are recorded for (the save's session user); 0: the current user.
    qint64 IdDbUser = 0;
    QList<TCashDocRow> Rows;
    qint64 DscCpTIdGenerated = 0;
    QString DscCpGuidGenerated;
    qint64 DscCpIdUsed = 0;
    QString ReceptSeria, ReceptNumber;
    DateTime ReceptDate = 0;
    // The workstation's reserve-journal mode (modes 1 and 2 are written here).
    int JournalMode = 0;
    // The lots are locked before anything is written, a lot held by another save (or by a
    // receipt being moved to another day) waited for up to LotLockWaitMs (then the save fails);
    // where balances are a hard limit (CannotMinusOstat) they are recounted under the lock.
    bool CannotMinusOstat = false;
    int LotLockWaitMs = 10000;
    // The alcohol register is used (egaisrtl): the cheque's signature is stored with the receipt.
    bool EgaisRTL = false;
    // CenaCheckAfterSaveDoc: a lot the receipt empties sets the goods list's current price of
    // its goods (storage and all storages) anew from the goods' lots still in stock.
    bool RecountGoodsPrices = false;
};

struct TCashDocResult
{
    qint64 NewID = 0;
    QList<qint64> RowIDs;     // in the order of the input's rows
    bool PartialBalance = false;
};

// Raises the refusal of a malformed document before anything is written: no reason
// (CheckCashDocReason), no storage, a row without goods, a quantity not above zero or a denominator below zero (0 reads as 1), a price
// below zero. While saving, a row's lot must exist and be a lot of the row's goods.
void CheckCashDocInput(const TCashDocInput &Input);
// The first of those checks alone, for the callers that refuse a receipt without a reason
// before printing or journaling it: NoCashReasonText when the document has none.
void CheckCashDocReason(const TCashDocInput &Input);
// The refusal of a row whose quantity a receipt cannot hold.
QString BadCashQuantityText();
// Saves the documents; raises "Сохранение чека розницы: " + the failure, nothing stored then.
// link: the wait of the caller, told the attachment's ID.
QList<TCashDocResult> SaveCashDocs(const QList<TCashDocInput> &Inputs, WaitLink *link = nullptr);
TCashDocResult SaveCashDoc(const TCashDocInput &Input, WaitLink *link = nullptr);
// Writes the fiscal register's numbers into stored receipt documents (printed after they
// were saved); raises the engine's error.
void StoreCashRegisterNumbers(const QList<qint64> &Docs, const QString &SerialNumber, const QString &Session, int NumberDoc);
// The reserve-journal line of a row of the document (invoice and row IDs 0 before they exist).
TReserveJournalLine CashDocJournalLine(const TCashDocInput &Input, const TCashDocRow &Row, qint64 Invoice, qint64 RowID);

// The path "/SAVECASHDOC" of this workstation's HTTP JSON service: a receipt of a remote cash
// desk (its rows as the packet "DataSet" in Base64, the header keys) saved for the user who
// logged in on the call; a request naming another user in "ID_DB_USER" is refused. Answers
// "ID_INVOICE", and "PARTIALBALANCE" = "True" when the balances were updated only in part.
QString SaveCashDocService(THttpJsonRequest &Request);
