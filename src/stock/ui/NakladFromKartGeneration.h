#pragma once
// Outgoing invoices built from the quantities chosen in the stock-card list, on the invoice
// models, so the whole run works without windows (the window gives the seams its windows).
//
// First variant: one sale invoice per processed storage straight to the customer; with a row
// limit above 0 an invoice is closed off when it reaches the limit and, when records remain, a
// new invoice of the same storage continues from the next record. A checked storage without
// chosen rows still gets its (empty) invoice. Second variant: the gathering storage comes
// first and gets the main sale invoice; every other checked storage gets a transfer to it,
// saved, whose incoming invoice at the gathering storage is made by the outgoing invoice's own
// generation of incoming invoices (TransferGeneration.h) and saved, and whose rows then go into
// the main sale, shown last. The row limit is not used there.
//
// A transfer whose save is refused by its checks stops that storage's pass: no incoming
// invoice, nothing of it in the main sale; likewise a refused incoming save puts nothing into
// the sale. A new invoice whose rows stay closed ends the run with "Не удалось открыть новую
// накладную" (the windows made so far stay). Every exit gives the open invoice back its
// handlers, controls and AutoShowSumma and frees the wait window. Sale invoices are never
// saved here. After a run the chosen numerators are 0 and "Накладная создана" is shown.
//
// Marks: with IncludeMarks a lot with marks carries its free marks (TDM.MarkStatus mrsReady);
// fewer free marks than chosen lower the quantity to their number with the warning
// "Товар <name> отгружен не в полном объеме, так как некоторые марки уже в расходе".
//
// It sits beside the windows because the outgoing invoice's library links the stock library
// (its lot checks); it uses no widget.
//
// The parameters live in "nakladfromcards.ini" of the local data folder, section
// "TGetNakladFromKartForm".
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class DataSet;
class InInvoiceDocument;
class MemDataSet;
class OutInvoiceDocument;
class TDM;
namespace docsave { class CheckReads; }

struct TNakladGenParams
{
    qint64 Org = 0, Consignee = 0;
    QString OrgName, ConsigneeName;   // names of organisations not in the book (ID 0)
    qint64 Reason = 0;                // "reason_0"
    qint64 PrimaryStorage = 0;        // "primarystorage"
    qint64 ReasonOut = 0;             // "reasonout"
    qint64 ReasonIn = 0;              // "reasonin"
    qint64 Supplier = 0;              // "supplier"
    double Percent = 0;               // "percent"
    bool CloseInvoices = true;        // "closeinvoices"
    bool IncludeMarks = false;        // "includemarks"
    bool Variant1 = true;             // "rbvar"
};

// The file and its section.
QString NakladGenParamsFile();
// Reads the kept parameters (organisation and consignee stay 0).
TNakladGenParams LoadNakladGenParams();
void SaveNakladGenParams(const TNakladGenParams &P);
// The dialog's own refusals for a chosen second variant, in order ("" when none).
QString CheckNakladGenParams(const TNakladGenParams &P);
// The storages of the run: the gathering storage first in the second variant, then the
// checked ones in list order (the gathering storage not again).
QList<qint64> NakladGenStorageOrder(const TNakladGenParams &P, const QList<qint64> &Checked);

class TNakladFromKartGeneration
{
public:
    // Table: the stock-card list, walked in its current order.
    TNakladFromKartGeneration(TDM *dm, MemDataSet &Table, const TNakladGenParams &P);
    ~TNakladFromKartGeneration();

    int RowLimit = 0;   // EditNakladRowsCount

    // ---- seams (defaults: documents owned by the run, saved by their savers)
    std::function<OutInvoiceDocument *()> CreateOut;
    std::function<InInvoiceDocument *()> CreateIn;
    std::function<bool(OutInvoiceDocument &)> SaveOut;    // the transfer's ActionSave
    std::function<bool(InInvoiceDocument &)> SaveIn;
    // A closed-off sale invoice shown with ParentPreq set.
    std::function<void(OutInvoiceDocument &)> ShowOut;
    // Intermediate documents closed after the run (CloseInvoices).
    std::function<void(OutInvoiceDocument &)> CloseOut;
    std::function<void(InInvoiceDocument &)> CloseIn;
    // The stock-card window's totals.
    std::function<void()> ShowSumma;

    // False when the run ended early (the error alert shown).
    bool Run(const QList<qint64> &Storages);

    // The sale invoices shown, in order; the transfers and incoming invoices made.
    QList<OutInvoiceDocument *> Sales, Transfers;
    QList<InInvoiceDocument *> Incomings;

private:
    TDM *FDM;
    MemDataSet &FTable;
    TNakladGenParams P;
    std::vector<std::unique_ptr<OutInvoiceDocument>> FOwnOut;
    std::vector<std::unique_ptr<InInvoiceDocument>> FOwnIn;
    // The run's reads of the chosen lots: one read transaction, the statement prepared once.
    std::unique_ptr<docsave::CheckReads> FReads;

    OutInvoiceDocument *newOut(qint64 storage, bool transfer);
    void hold(OutInvoiceDocument &d);
    void release(OutInvoiceDocument &d);
    void closeOff(OutInvoiceDocument &d);
    bool addRow(OutInvoiceDocument &d, DataSet &rec, double percent);
    void addMarks(OutInvoiceDocument &d, DataSet &rec);
    bool gather(OutInvoiceDocument &transfer, OutInvoiceDocument &main);
};
