#pragma once
// The rules of the stock-card window over its in-memory table (one record per lot, filled by
// NakladFromKartQuery.h): typing the quantity to take from a lot and the checks it must pass,
// typing a sale price or a mark-up (the lot's mark-ups and maximum prices follow), taking every
// balance at once, the per-storage totals of the chosen quantities, the balance refresh of the
// records on screen, the sort items and the incremental search.
//
// Quantities are exact fractions TH_QUANTITY / TH_QUANTITY_DNMR (Null for a whole number) with
// their text TH_QUANTITY_STRING; totals multiply the exact fraction by the price and round once
// to the currency's 4 decimals. Questions and alerts go through the user-interface port.
// Nothing here writes to the database.
#include "Currency.h"
#include "Rational.h"

#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class DataSet;
class MemDataSet;
struct TNakladFromKartRates;
namespace fb { class Database; }

// The chosen quantity, the balance and the incoming quantity of the current record.
TRational NakladChosen(const DataSet &ds);
TRational NakladBalance(const DataSet &ds);
TRational NakladIncoming(const DataSet &ds);
// Stores a chosen quantity with its normalised text (decimal display of powers of ten).
void SetNakladChosen(DataSet &ds, TRational q);

// The checks of a typed quantity, in their order: empty when accepted. Warning holds the
// refusal, Question the text to confirm ("Вы ходите списать в минуса?").
struct TNakladEntryCheck
{
    QString Warning;
    QString Question;
};
TNakladEntryCheck CheckNakladEntry(TRational Chosen, TRational Balance, TRational Incoming, bool CannotMinusOstat);

// How the entry dialog was left.
enum class TNakladEntryKey { Cancel, Ok, Down, Up };
// One dialog round: Text holds the value to show and, on return, the typed text.
using TNakladAsk = std::function<TNakladEntryKey(QString &Text)>;
// The quantity entry on the column (TH_QUANTITY_STRING, TH_QUANTITY or TH_QUANTITY_DNMR),
// starting with the typed text: a refused entry opens the dialog again with the value kept in
// the record; Cancel leaves that value. An accepted entry is posted (unless the record was
// already being edited) and the cursor moves down or up by the key. True when accepted.
bool NakladQuantityEntry(DataSet &ds, const QString &Column, const QString &Typed, const TNakladAsk &Ask, bool CannotMinusOstat);

// The mark-up columns' dialog choices.
struct TNakladRounding
{
    int Rounding = 0;
    bool Up = false;
    int Divisor = 0;    // TH_QUANTITY_DNMR while CheckDivnRound, else 0
};
// A typed sale price, or a mark-up on PERCENT (over the purchase price) or PERCENT_FIRST (by
// the price rules over the producer's price); the mark-ups and maxima are recomputed and the
// record posted (unless it was being edited).
void SetNakladPriceOut(DataSet &ds, Currency Price, const TNakladFromKartRates &R);
void SetNakladPercent(DataSet &ds, const QString &Column, double Value, const TNakladRounding &Round, const TNakladFromKartRates &R);

// "Выбрать все в накладную": after the question, every record gets the lesser of its balance
// and incoming quantity (0 when not above 0); the information alert closes it. False when the
// table is closed ("Таблица не открыта") or the question is refused.
bool NakladChooseAll(MemDataSet &Table);

// The chosen amounts of one storage at the current and at the loaded sale prices.
struct TSumREC
{
    Currency Summary;
    Currency SummaryOld;
};
QMap<qint64, TSumREC> NakladTotals(MemDataSet &Table);
// The label: "Скл:<id>: <sum>" per storage whose sums are not both 0, "/<old sum>" when the two
// differ, joined by ", ". Money formatted by Fmt.
QString NakladTotalsText(MemDataSet &Table, const std::function<QString(Currency)> &Fmt);

// Refreshes BALANCE, BALANCE_DNMR, BALANCE_STRING of the records at the given RecNo values
// from get_balances; the current record is kept.
void RefreshNakladBalances(DataSet &ds, const QList<int> &RecNos, fb::Database *db);

// The sort list items ("Код" …) and their index fields.
extern const char *const NakladOrderItems[9];
QString NakladOrderFields(int Item);
// Sorts by the item and goes to the first record; nothing while the table is closed.
void ApplyNakladOrder(MemDataSet &Table, int Item);

// The incremental search buffer of the window.
class TNakladSearch
{
public:
    QString Buffer;
    // The search column for the selected one (Name for quantity, price and non-text columns).
    static QString SearchColumn(const DataSet &ds, const QString &Selected);
    // A typed character: appended and the table located (true: swallowed), else the buffer cleared.
    bool Key(DataSet &ds, const QString &Selected, QChar c);
};
