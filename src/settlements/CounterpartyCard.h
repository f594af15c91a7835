#pragma once
// The counterparty card: the statement of mutual settlements with one organisation.
//
// TCounterpartyCard builds the one server block that returns the card's rows: the opening row
// (TYPE_DOC 0), every payment, contract, invoice, return and service of the period ordered by
// date, time, side and ID, and the totals row (TYPE_DOC 1), with the running balance, the open
// part of every document and its overdue part. The counterparty and the dates are always
// parameters; a date condition is written into the text only when its date is given. Which
// invoices count, a return's open part and the deviation of the panel follow the rule the
// balances list shares (CounterpartyMoneyRules.h).
//
// TCardSummary is the panel under the grid, computed from the rows; TCardActions maps a row to
// what the card's buttons do with it (which editor, which refusal, which sums).
#include "Currency.h"
#include "DateTime.h"
#include "Variant.h"

#include <QString>
#include <functional>
#include <vector>

class MemDataSet;
namespace fb {
class Database;
class Transaction;
} // namespace fb

// Row kinds of the card.
namespace cardkind {
constexpr int Opening = 0;
constexpr int Totals = 1;
constexpr int OutPayment = 100; // + the payment's type_doc
constexpr int InPayment = 200;  // + the payment's type_doc
constexpr int OutContract = 300;
constexpr int InContract = 400;
constexpr int OutInvoice = 500;
constexpr int OutReturn = 550;
constexpr int InInvoice = 600;
constexpr int InReturn = 650;
constexpr int Service = 700;

inline bool IsPayment(int k) { return k >= 100 && k < 300; }
inline bool IsOurPayment(int k) { return k >= 100 && k < 200; }
inline bool IsTheirPayment(int k) { return k >= 200 && k < 300; }
// Documents that carry an open part (paid through bindings).
inline bool IsPaidDocument(int k)
{
    return k == OutContract || k == InContract || k == OutInvoice || k == InInvoice || k == Service;
}
inline bool IsDocument(int k) { return IsPaidDocument(k) || k == OutReturn || k == InReturn; }
} // namespace cardkind

class TCounterpartyCard
{
public:
    qint64 IdOrg = 0;
    DateTime MinDate = 0; // 0: no start date
    DateTime MaxDate = 0; // 0: no end date

    // The block for the dates set now.
    QString SQL() const;
    // Its parameters in the order of the text: ID_ORG, MIN_DATE, MAX_DATE (Null when not given).
    std::vector<Variant> Params() const;
    // Runs the block in the given transaction (started and committed here when inactive) and
    // puts the rows into dest.
    void Open(fb::Transaction *tr, MemDataSet *dest) const;
    // The same in a read transaction of its own on db.
    void Open(fb::Database *db, MemDataSet *dest) const;
};

// The summary panel. Each "+/-" is its debit minus its credit.
struct TCardSummary
{
    Currency DebetBalance1, KreditBalance1;     // "Начальное сальдо:"
    Currency DebetSummary, KreditSummary;       // "Оборот:"
    Currency DebetInvoices, KreditInvoices;     // "- накладные:"
    Currency DebetPayments, KreditPayments;     // "- выплаты:"
    Currency DebetContracts, KreditContracts;   // "- договоры:"
    Currency DebetServiceJobs;                  // "- услуги:"
    Currency DebetBalance2, KreditBalance2;     // "Конечное сальдо:"
    Currency DebetDeadline, KreditDeadline;     // "Просрочено:"
    Currency DebetBadSummaryJoin, KreditBadSummaryJoin; // "Отклонение:"

    Currency Balance1() const { return DebetBalance1 - KreditBalance1; }
    Currency Summary() const { return DebetSummary - KreditSummary; }
    Currency Balance2() const { return DebetBalance2 - KreditBalance2; }

    // From the card's rows; the data set's position is kept.
    static TCardSummary FromRows(MemDataSet &rows);
};

// What the card's buttons do with a row, without widgets. The editors and confirmations are
// handed in, so a window and a test share the same decisions.
class TCardActions
{
public:
    // A payment editor: (kind 0 plain / 1 invoice / 2 contract / 3 service participant,
    // counterparty, payment ID, document ID, preset sum) → the saved payment's ID or 0.
    using PaymentEditor = std::function<qint64(int, qint64, qint64, qint64, Currency)>;
    // A contract editor: (counterparty, contract ID) → the saved contract's ID or 0.
    using ContractEditor = std::function<qint64(qint64, qint64)>;
    // Opens a document window by its class name with the document's ID.
    using FormOpener = std::function<void(const QString &, qint64)>;

    PaymentEditor EditInPayment;
    PaymentEditor EditOutPayment;
    ContractEditor EditContractOut;
    ContractEditor EditContractIn;
    FormOpener OpenForm;

    qint64 IdOrg = 0;

    struct Row
    {
        bool Present = false; // the list is open and on a row
        int TypeDoc = 0;
        qint64 ID = 0;
        Currency DebetSummary, KreditSummary, DocBalance;
    };
    static Row FromCurrent(MemDataSet &rows);

    // "Документ": opens the row's document; true when an editor saved something (the card
    // reloads). Refusals are shown as warnings.
    bool DoDocument(const Row &r);
    // "Опл.док.": pays the row's document with its open part; true when a payment was saved.
    bool PayDocument(const Row &r);
    // "Удалить": the row's payment (and with it its bindings) after the question "Удалить
    // запись?", in a transaction of its own; true when deleted.
    bool DeletePayment(const Row &r, bool listOpen);

    // Enabled states of CheckButtons before the rights.
    struct Buttons
    {
        bool Del = false, PayInvoice = false, DoNakl = false, Add = false, Do = false, Print = false;
        bool SeeOplatNaklads = false, SeeOplatForNakl = false;
    };
    static Buttons CheckButtons(bool listOpen, const Row &r);

    // The sums DoSeeNaklad hands to the two link windows: the paid documents of a payment and
    // the payments of a document.
    static Currency SeeOplatNakladSum(const Row &r);
    static Currency SeeOplatForNaklSum(const Row &r);
};
