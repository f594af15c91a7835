#pragma once
// A return at the cash desk: sold rows taken back from the sales journal, the return cheque on
// the register (and the refund on the card terminal), and the return stored as an incoming
// invoice whose rows go back into the stock lots they were sold from, each row tied to the sale
// row it returns (in_invoices_rows_join).
//
// Rows: SetRowFromOutJournalGoods appends a sold row with the quantity to take back; every post
// refreshes the row from the sale row, its lot and its goods (RecalcRow): PRICE is the price
// sold at, PRICE_OUT the lot's list price, SUMMARY = PRICE x q and SUMMARY_OUT = PRICE_OUT x q
// as Currency (four decimals, nothing rounded to kopecks). Neither the sold quantity nor an
// earlier return of the same row is checked: a row handed over twice is taken back twice.
//
// Saving (Save, the window's "Сохранить"): the checks of the store (an open table, rows, a
// return reason for the payment kind) come first, so a cheque is never run for a return that
// cannot be stored; then the cheque (skipped while the register is autonomous); then one unit of
// work: header (doc_status 0), rows with their links, status 1 with the header totals; then the
// lots' stored balances. A cheque run whose store then fails is remembered with its register
// numbers: the next Save stores without a second cheque. Reserve journal lines (isout 0) are
// written as the local setting "RosnJournal" chooses (3 before the transaction, 2 after the
// header, 1 after each row); a failure there is shown and the save goes on.
#include "Currency.h"
#include "DateTime.h"
#include "MemDataSet.h"
#include "Rational.h"

#include <QString>
#include <functional>

// The register state as the cash windows say it: "С фискальным регистратором" or "Без
// фискального регистратора (касса автономна)"; after a save, savedWhat ("Чек", "Возврат")
// followed by " сохранен", and " без фискального регистратора" while the register is autonomous.
QString CashRegisterStateText(bool autonomous, const QString &savedWhat = QString());

class TCashReturn
{
public:
    TCashReturn();

    // Window state.
    qint64 CurrStorage = 0;
    Currency Summary, SummaryOut;
    QString CashSerialNumber, CashSession;
    int CashNumberDoc = 0;
    int FInvoiceSaving = 0;
    // Header controls: payment kind (0 cash, 1 cashless, 2 bank card, 3 certificates), the
    // counterparty (ID 0: none; its shown text) and the three free texts.
    int PayKind = 0;
    qint64 OrgID = 0;
    QString OrgText;
    QString EditOrgAdvInfo, EditAdvInfo, EditInfoPreq;
    bool CheckNotKassa = false, CheckNotCards = true;

    MemDataSet TableMain;

    // Now (clock of the stored date and time); replaceable in tests.
    std::function<DateTime()> Now;

    // A new empty return; the payment kind, the counterparty and the texts stay.
    void ActionNew();
    bool IsOpened() const { return TableMain.Active(); }
    // Appends a sold row; raises "Накладная возврата не открыта!" or "Не найдена строка расхода с ID = …".
    void SetRowFromOutJournalGoods(TRational Quantity, qint64 ID);
    // The current record's quantity numerator (its denominator kept), posted.
    void SetQuantity(qint64 Numerator);
    // Deletes the current record; false when there is none.
    bool DeleteRow();
    // Refreshes the record being posted from the sale row (run by every post).
    void RecalcRow();
    // Summary and SummaryOut over the rows; the total text as the window shows it.
    QString ShowSummary();
    // The reason of the return for the payment kind (database settings "common", <kind>osnovreturn).
    qint64 GetOsnovReturn() const;
    // The checks of the store: raises with the reason when the return cannot be stored.
    void CheckSave() const;
    // The return cheque (and the card refund); false when it did not complete.
    bool PrintReturnCash();
    // Stores the return in one unit of work; true when committed. Errors are shown.
    bool SaveInvoice();
    // "Сохранить": checks, cheque unless autonomous or already run, store, then a new return.
    bool Save();
    // True while a cheque has been run for rows not yet stored.
    bool ChequePending() const { return FChequePrinted; }
    // The ID of the last stored return (0 before any).
    qint64 LastSavedID() const { return FLastID; }

private:
    bool FChequePrinted = false;
    qint64 FLastID = 0;
    bool FRecalc = false;
    bool runCardScript(qint64 reason, const QString &reasonName);
    void journalLines(int mode, qint64 invoice, const QList<qint64> &rows);
};
