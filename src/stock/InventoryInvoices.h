#pragma once
// "Оформить накладные" of an inventory sheet: the counted balances become the books'.
//
// What is counted is the shelf at the time of applying, so each lot's difference is worked out
// then, from the lot's book balance now (every document up to this moment, sales made while the
// sheet was counted included) against what the sheet counted of it (all its rows together):
// less leaves on one outgoing invoice of the shortages, each row from its own lot at the lot's
// prices; more comes in on one incoming invoice of the surpluses, each row a new lot of the
// sheet row's goods, series, expiry, barcode and producer. A surplus is priced at the lot's
// purchase price when "Генерация излишков - использовать в качестве приходной цены цену
// закупки" is on (a new database has it on), else at its sale price, which is also the price of
// goods counted without a lot. A lot counted 0 is written off whole. Rows never counted
// (BALANCE_REAL Null) are written off as shortages or left as they are, as the user answers the
// one question about them (Uncounted). Marked goods: a shortage leaves with the codes the count
// did not find (in the order of the sheet's marks, codes already sold from the lot skipped); a
// surplus comes in with the codes scanned beyond the book.
//
// Both invoices and the links to the sheet (INVENTORIES_INVOICES) are one unit of work: they
// are stored together or not at all. The sheet's header row is locked first, so two
// workstations pressing at once make one pair: the second waits for the first and is then told
// who applied it. Then the sheet's lots are locked (ascending), so a sale saved meanwhile from
// one of them is either counted in the balances read or waits until the apply is stored. Only a closed sheet is applied (one still being counted is refused, its status
// named); a sheet with a link is refused with the invoices named. Before writing, the user is
// asked once, with what will be written off and taken in named (Confirm). The savers' date,
// balance and numbering rules hold; a refusal names the goods, series and quantities it
// concerns. A refusal is left in MSGResult (Run false) and shown as a warning unless NoDialog.
#include "DateTime.h"
#include "FbOneCall.h"
#include "Rational.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TDM;
class InInvoiceDocument;
class InInvoiceSaver;
class OutInvoiceDocument;
class OutInvoiceSaver;
namespace fb { class Transaction; }

class TInventoryInvoices
{
public:
    TInventoryInvoices(TDM *dm, qint64 sheet);
    ~TInventoryInvoices();

    // What becomes of rows never counted.
    enum class Uncounted { Ask, WriteOff, Keep };

    bool NoDialog = false;
    // Ask: one question when there are such rows (NoDialog: kept as they are).
    Uncounted UncountedRows = Uncounted::Ask;
    // The question naming what will be written off and taken in (never under NoDialog).
    bool Confirm = true;
    // How long the sheet held by another workstation's apply is waited for.
    int LockWaitMs = 30000;

    // ---- seams: the savers' calls, on the apply's transaction (tests refuse a save through
    // them), and a step after the first invoice is stored (tests plant a failure there).
    std::function<bool(OutInvoiceDocument &, fb::Transaction *)> SaveOut;
    std::function<bool(InInvoiceDocument &, fb::Transaction *)> SaveIn;
    std::function<void()> AfterFirstSave;
    // Called each time a row to lock is found held by another transaction, before the wait
    // (tests let the other workstation go on only once this one is really waiting).
    std::function<void()> LockBusy;

    // The refusal before anything is written (sheet missing, still counted, already applied,
    // nothing to apply, a reason not set), empty when the invoices may be made.
    QString Check();
    // Asks, makes, saves and links the invoices; false with the refusal in MSGResult (empty
    // when the user declined a question).
    bool Run();

    QString MSGResult;
    qint64 OutID = 0, InID = 0;   // the invoices Run saved (0: none of that kind)

    // One line of the apply: a lot (or goods counted without a lot) and its difference.
    struct Line
    {
        qint64 Lot = 0;          // the lot's incoming row; 0 for goods without a lot
        qint64 Row = 0;          // the sheet's (first) row of it
        QString Name, Seria;
        TRational Book, Counted; // the lot's book balance now, what was counted of it
        bool Shortage() const { return Counted < Book; }
    };
    // The lines of the sheet whose count differs from the books now, and the number of rows
    // never counted (read on tr, or on a transaction of its own when null).
    std::vector<Line> Lines(fb::Transaction *tr = nullptr, int *uncountedRows = nullptr);

    // The invoices already made from a sheet, as the refusal names them ("" when none), and who
    // applied it when ("NAME, dd.mm.yyyy hh:nn"; left empty when unknown).
    static QString AppliedInvoices(TDM *dm, qint64 sheet, QString *appliedBy = nullptr);
    // The question about the rows never counted, its words agreeing with the number: "1 строка не
    // пересчитана: списать её остаток …", "3 строки не пересчитаны: списать их остаток …".
    static QString UncountedQuestion(int uncounted);

private:
    TDM *FDM;
    qint64 FSheet;
    Uncounted FUncounted = Uncounted::Keep;
    // The two documents and their savers, kept until the steps after the commit are done.
    std::unique_ptr<OutInvoiceDocument> FOut;
    std::unique_ptr<InInvoiceDocument> FIn;
    std::unique_ptr<OutInvoiceSaver> FOutSaver;
    std::unique_ptr<InInvoiceSaver> FInSaver;
    // The lock statements, prepared once per apply.
    fb::StatementSet FLocks;
    qint64 reasonOf(const QString &setting) const;
    bool refuse(const QString &text);
    QString checkHeader(fb::Transaction *tr);
    QString checkLines(const std::vector<Line> &lines);
    bool ask(int uncounted);
    bool write(fb::Transaction *tr, const std::vector<Line> &lines);
    // Runs a "with lock" statement of one row (its ID the parameter), retried while another
    // transaction holds the row, up to LockWaitMs; false when given up.
    bool lock(fb::Transaction *tr, const QString &sql, qint64 id);
};

// "Наименование, серия S: n" lines of a refusal (at most ten, then how many more).
QString InventoryLinesText(const std::vector<TInventoryInvoices::Line> &lines);
