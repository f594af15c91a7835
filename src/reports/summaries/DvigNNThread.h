#pragma once
// The goods movement query: every incoming and outgoing row of one goods item with the same
// columns in both parts, narrowed by period, storage, user, lot, series and barcode, and the
// background job that then adds the running balances.
//
// Filters reach SQL only as parameters (the outgoing part's names end in 1); the lot text is
// digits only (TDvigNNForm's edit refuses anything else), a pattern wraps the text in "%".
// The job, after the rows are read (each step announced as the wait window's text, Stop checked
// on every row):
//   full movement (FullDvig): rows linked to shown rows (the incoming row an issue took its
//     goods from, the outgoing rows a receipt came back from) are appended one by one with
//     other_card 1, transitively, and carry no balances;
//   opening (MinDate set, the day before) and closing balances by GET_BALANCES2 with the same
//     filters; shipped receipts and issues of the shown rows;
//   the card's balance ("Остаток по карточке"): the balance now of the row's card, summed
//     over every receipt row of that card (a transfer's receipt keeps the card of its source),
//     the same on every row of the card;
//   running balances per storage and overall: a group starts from the balance the day before
//     MinDate (overall over all storages even with a storage filter) or 0 without MinDate, and
//     every shipped row adds (receipt) or takes (issue) its quantity; an unshipped row leaves
//     the balance as it was.
// The result is left on its first row.
#include "DBThread.h"
#include "Rational.h"

#include <QHash>
#include <optional>
#include <vector>

struct TDvigNNColumns
{
    // The select heads (columns and joins, no condition) of the two parts.
    static QString SQLIn();
    static QString SQLOut();
};

class TDvigNNThread : public TDBThread
{
public:
    TDvigNNThread(bool CreateSuspended = true, TDBEngineType pEngineType = enFibPlus);

    DateTime MinDate = 0, MaxDate = 0;
    QString Card;
    bool Cardlike = false;
    QString Seria;
    bool SeriaLike = false;
    QString Barcode;
    bool BarcodeLike = false;
    qint64 ID_Storage = 0, id_db_user = 0, id_goods = 0;
    QString SQLIn, SQLOut;
    bool FullDvig = false;

    TRational ReturnQuantityIn, ReturnQuantityOut, ReturnBalance1, ReturnBalance2;
    // The quantities of the shown rows without a shipping date, which the totals leave out.
    TRational ReturnUnshippedIn, ReturnUnshippedOut;

    // Writes the union with the conditions of the fields above into the thread's SQL and
    // parameters (SQLIn and SQLOut are set from TDvigNNColumns when empty).
    void BuildQuery();

protected:
    void Execute() override;

private:
    void fullMovement(MemDataSet &ds);
    TRational balances2(qint64 storage, const Variant &date);
    // The balance now of a card over all its receipt rows (of the receipt row alone when the
    // row has no card).
    QHash<QPair<qint64, qint64>, TRational> cardBalances(const QList<QPair<qint64, qint64>> &keys);
    // False when stopped.
    bool runningBalances(MemDataSet &ds, const QString &index, const QString &keyField,
                         std::vector<std::optional<TRational>> &out, const std::function<TRational(MemDataSet &)> &start);
    QString conditions(const QString &suffix);
};

// The text of a fraction as the movement shows it ("0" for zero, decimals for 10, 100 …).
QString DvigNNBalanceText(TRational Value);

// The figures under the movement's table.
struct TDvigNNTotals
{
    TRational Opening, Closing, In, Out, UnshippedIn, UnshippedOut;
};
// Empty while the opening balance plus receipts less issues gives the closing balance; else
// the words that say why the figures do not add up (unshipped rows left out of "Приход:" and
// "Расход:", or rows outside the filters that the balances count).
QString DvigNNFooterNote(const TDvigNNTotals &Totals);

// The Russian titles of the movement's columns by field name (upper case); IDPRIMARY included.
const QHash<QString, QString> &DvigNNColumnTitles();

// The columns the movement shows until the user chooses others (upper case, in the query's
// order): date, document, reason, counterparty, storage, +/-, quantities, prices, lot and
// running balances. The others (codes, users, stations, versions, "Сведения о...",
// numerators and denominators, marking codes ...) wait in the column editor.
const QStringList &DvigNNShownColumns();
// The text columns that hold figures (quantities and balances), aligned to the right.
const QStringList &DvigNNFigureColumns();
