#pragma once
// The pieces both invoice journals build their statement from: the filter conditions (dates,
// times, users, trees through TEMP_IDS, typed names as parameters, additional fields), the
// per-rate sum families, and the walk that adds result rows into a TSummary. The incoming and
// the outgoing journal differ in their tables, joins and columns; what they share is written
// once here.
//
// Every typed name and cash-desk text reaches SQL as a parameter; element, user, tree and
// additional-field IDs are written from 64-bit integers. A user without the right to see other
// users' documents gets the condition on his own ID whatever the filter holds.
#include "DateTime.h"
#include "IDArray.h"

#include <QString>
#include <QStringList>
#include <vector>

class DataSet;
class Field;
class TDBThread;
class TSummary;
struct JournalFilter;
struct JournalTree;
struct JournalRef;

// Which journal a statement or a totals walk is for.
enum class TInvoiceKind { Incoming, Outgoing };

class TInvoicesListSQL
{
public:
    // Parses the checked time edits first: a bad one raises EConvertError with the edit's
    // prefix before anything is written into the thread.
    TInvoicesListSQL(const JournalFilter &F, TDBThread &T, TInvoiceKind Kind);

    // The row quantity as a double.
    static const QString &Q();
    // The rates of the filter as a comma list, and the bucket names (rates, then "X").
    QString Rates() const;
    QStringList Buckets() const;
    // The header's columns, "ID" and the given names left out, each as ",i.NAME".
    QString HeaderColumns(const QStringList &Skip) const;
    // ",coalesce(a.SUMMARY_NDS{r}_OUT,0)-coalesce(a.SUMMARY_NDS{r}_SUP,0) as SUMMARY_NDS{r}_DIFF" per bucket.
    void RateDiffColumns();
    // ",(select fvalue …) as AdvInfo<ID>" for every field whose first list has an item chosen.
    void AdvValueColumns();
    // One per-rate family column: "sum(<VAT expression>) as <name>".
    struct Family
    {
        const char *Name; // with %1 for the rate or X
        int Mode;         // TSummaryType
        const char *Price, *Rate;
    };
    // The grouped rows in two steps: the rows summed per invoice and rate first, each family's
    // VAT expression once per row, then those sums per invoice, where each family is split by
    // rate; the figures are the one-step statement's to the last digit (every row's sum is
    // still cast to money before it is added). The columns are written in the order given;
    // OpenGroups writes "from (select r.id <per invoice> from (select i.id <per rate>",
    // the caller the tables and conditions, CloseGroups the grouping and ") a".
    // A plain sum (Expr over the row), summed again per invoice.
    void GroupSum(const QString &Expr, const QString &Name);
    // A column computed once per invoice from r.id.
    void GroupColumn(const QString &SQL);
    // Every family for every rate of the filter, then for X.
    void GroupRateColumns(const std::vector<Family> &Families);
    void OpenGroups();
    void CloseGroups();
    // "sum(" of the VAT expression with the journal's bucket column, no rate restriction.
    QString VAT(int Mode, const QString &Price, const QString &Rate, const QString &In = QString(),
                const QString &NotIn = QString()) const;
    // The conditions both journals share, in one order (see the .cpp).
    void CommonConditions();
    // An element's ID, else its typed name (a parameter), else the tree.
    void Ref(const JournalRef &R, const QString &ByID, const QString &ByName, const QString &Param,
             const JournalTree *Tree = nullptr, const QString &TreeField = QString());
    void Tree(const JournalTree &Tree, const QString &Field);

    const JournalFilter &F;
    TDBThread &T;
    const TInvoiceKind Kind;

private:
    QString table() const;
    QStringList FPerInvoice, FPerRate, FRateKeys;
    DateTime FMinTI = 0, FMaxTI = 0, FMinT = 0, FMaxT = 0;
};

// Adds journal rows into a TSummary by the per-rate columns: per row one Add for every rate of
// the list and one for the rates outside it (2147483647), the money rounded to 1/10000. The
// incoming journal fills the sale (Out) from the lots' sale sums and In from its own prices;
// the outgoing one fills Out from the invoice's own prices and Out1 from the lots' sale prices.
class InvoicesListTotals
{
public:
    InvoicesListTotals(DataSet *ds, const std::vector<int> &NDSArr, TInvoiceKind Kind = TInvoiceKind::Incoming);
    // Adds the current row; returns whether it starts a new document (its ID differs from the
    // previous row's, the first compared against 0).
    bool Add(TSummary &S);

private:
    struct Bucket
    {
        int Rate;
        Field *Own, *NDSOwn, *Out, *NDSOut, *Sup, *NDSSup;
    };
    std::vector<Bucket> FBuckets;
    TInvoiceKind FKind;
    Field *FID = nullptr;
    qint64 FLastID = 0;
};
