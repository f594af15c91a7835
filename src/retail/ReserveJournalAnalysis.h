#pragma once
// One day of the reserve journal read back and, on request, compared with the receipts stored in
// the database: the journal's lines with the stored quantity and price of their row, then the
// day's stored rows of the storage that have no line, and the totals of both sides.
#include "Currency.h"
#include "DateTime.h"
#include "Rational.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace fb {
class Database;
}

struct TReserveAnalysisRow
{
    QString RegDt;
    std::optional<qint64> IdStorage, IdInvoice;
    std::optional<int> NumDoc;
    std::optional<double> DiscountPercInv;
    std::optional<qint64> Id;
    QString Code;
    std::optional<qint64> Amount;
    std::optional<int> AmountDnmr;
    std::optional<Currency> Price;
    // The stored row of the comparison.
    std::optional<qint64> Amount1;
    std::optional<int> Amount1Dnmr;
    std::optional<Currency> Price1;
    QString Name;
    std::optional<double> DiscountPerc;
    std::optional<qint64> Card;
    QString Seria;
    std::optional<qint64> IdInoutRows;
    QString InvoiceType; // "+" a sale, "-" a return
    QString Mark;

    // The quantity as a fraction text (empty without a numerator).
    QString AmountString() const;
    QString Amount1String() const;
    // The journal's and the database's price or quantity differ (comparison on).
    bool Differs() const;
};

struct TReserveAnalysisOptions
{
    bool Compare = false;
    qint64 Storage = 0;     // the workstation's current storage
    qint64 UserID = 0;      // 0: every user
    bool CashReasonsOnly = false;
};

// The journal folder and its days ("yyyy_mm_dd"), newest first.
QString ReserveJournalFolder();
QStringList ReserveJournalDays();
// The date of a day name; 0 when the name is no date.
DateTime ReserveJournalDayDate(const QString &Day);

class TReserveJournalAnalysis
{
public:
    std::vector<TReserveAnalysisRow> Rows;
    Currency InJournal, InBase, Difference;
    bool Compared = false;
    // Asked now and then during the comparison; true stops it (EAbort).
    std::function<bool()> Stopped;

    // Reads the day's file (a name from ReserveJournalDays) and compares it when asked. A missing
    // file shows the warning "Не могу найти файл " + path and gives false. Day names are files
    // of the journal folder only.
    bool Load(const QString &Day, const TReserveAnalysisOptions &Options, fb::Database *Db);
    // The lines of one file (without comparison); raises when it cannot be read.
    void ReadFile(const QString &Path);
    // The comparison over the rows read.
    void Compare(DateTime Date, const TReserveAnalysisOptions &Options, fb::Database *Db);
    void ComputeTotals();
};

// The statements of the comparison (also run bare by the benchmark).
extern const char *const ReserveStoredRowSQL;
extern const char *const ReserveStoredRowUserSQL;
extern const char *const ReserveDayRowsSQL;
