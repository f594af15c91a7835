#pragma once
// Pieces the incoming and outgoing invoice models share, each the same rule in both documents:
// the rows of a statement kept prepared on the document's read transaction, the deleted marks
// remembered for the save, a stored row's columns copied into the rows dataset, a stored mark
// appended to the marks dataset, the marking filters that make a goods marked, the acceptance
// types of the marks as the label under the grid shows them, and the summer payment term.
#include "Currency.h"
#include "DateTime.h"
#include "Field.h"
#include "Rational.h"
#include "Variant.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class DataSet;
class MemDataSet;
class TDM;
class TSummary;
struct DataRow;
struct RowStore;
class TMyDBIniFile;
namespace fb { class Statement; class Database; }
namespace uib { class TUIBPreparedQ; }

namespace doctools {

// One field of a document's rows dataset.
struct RowField
{
    const char *Name;
    DataType Type;
    int Size;
    bool Calculated;
};

// The rows dataset's fields: the document's own (money fields shown as currency, each with the
// caption the rows grids give it, RowCaption), then one text field per goods-group category
// (goods_groups_<ID>).
void CreateRowFields(DataSet &rows, const RowField *fields, size_t count, const QList<qint64> &categories);
// An invoice row field and the caption the rows grids title it with.
struct RowCaptionItem
{
    const char *Field;
    const char *Caption;   // UTF-8
};
// The row fields both invoice grids show, with their captions, in the grids' column order; a
// grid adds its own columns among them.
std::span<const RowCaptionItem> RowCaptions();
// The caption of an invoice row field ("Серия" for SERIA); empty for a field without one.
QString RowCaption(const QString &FieldName);
// The deleted rows, the marks (indexed by IDPRIMARY) and the deleted marks created anew, empty.
void RecreateSideDataSets(MemDataSet &deletedRows, MemDataSet &marks, MemDataSet &deletedMarks);

// Every row of a select on db (a read transaction of its own), each by upper-case column name.
std::vector<QHash<QString, Variant>> NamedRows(fb::Database *db, const QString &sql, const std::vector<Variant> &params);

// Every row of the statement (prepared once and kept open on its transaction).
std::vector<std::vector<Variant>> PreparedRows(uib::TUIBPreparedQ &prepared, const QString &sql,
                                               const std::vector<Variant> &params);
// The first column of its first row, Null without one.
Variant PreparedValue(uib::TUIBPreparedQ &prepared, const QString &sql, const std::vector<Variant> &params);

// The rows dataset's fields by name, looked up once (cleared when the fields are made anew).
class FieldCache
{
public:
    Field *Get(const DataSet &rows, const QString &name);
    // The same for a Latin-1 name: a name passed again from the same characters with the same
    // text is answered without making a string of it.
    Field *Get(const DataSet &rows, const char *name);
    void clear()
    {
        FFields.clear();
        FRecent.fill({});
        FRecentLatin1.fill({});
    }

private:
    QHash<QString, Field *> FFields;
    // The answers last given, by where the name's characters lie. A name passed again from the
    // same characters (a literal, mostly) is answered without hashing it. The entry holds a copy of
    // the name, so those characters stay as they were while it is kept: a string that shares them
    // can change only by taking a copy of its own, elsewhere.
    struct Recent
    {
        QString Name;
        Field *F = nullptr;
    };
    std::array<Recent, 64> FRecent{};
    // The same by the address of a Latin-1 name, with a copy of its text compared on every use.
    struct RecentLatin1
    {
        const char *Chars = nullptr;
        QByteArray Name;
        Field *F = nullptr;
    };
    std::array<RecentLatin1, 256> FRecentLatin1{};
};
// The deleted marks' dataset (ID) and the marks' BeforeDelete that puts a stored mark's ID in it.
void DefineDeletedMarks(MemDataSet &marks, MemDataSet &deleted);
// The current statement row's columns into the fields of the same name of the dataset's current
// record; unknown, calculated and auto-increment fields are skipped, empty values become Null.
void CopyRowToFields(fb::Statement &q, DataSet &ds);
// The same with the fields of the statement's columns looked up once: columns is empty before
// the first row of a statement and is filled then (a null entry: a column that is skipped).
void CopyRowToFields(fb::Statement &q, DataSet &ds, std::vector<Field *> &columns);
// One stored mark (ID, row ID, BARCODE, BOXNUMBER, SGTIN, SENT_TYPE as read) appended to the
// marks dataset under the row's IDPRIMARY.
void AppendMark(DataSet &marks, qint64 idPrimary, const std::vector<Variant> &mark);
// The value of a document's CalcFieldsDisabled while only a row's prices and limits are wanted
// (the pricing runs read MAXPRICE_OUT and MAXPRICE_OUT_REG): the balances' statement is skipped
// and the balance fields stay empty.
constexpr int kCalcPricesOnly = -1;
// The statement of a row's balances: the goods overall (BALANCE), the goods in the storage
// (BALANCE1) and the lot (BALANCE2), each with its _DNMR; parameters :id_goods, :id_storage, :id.
const QString &RowBalancesSQL();
struct RowBalances
{
    TRational Goods, Storage, Lot;
};
// The three balances of the row of an executed RowBalancesSQL statement (empty values: 0, a
// denominator below 1: 1).
RowBalances ReadRowBalances(fb::Statement &q);
// A row's balances read once per change of the row, not once per field: while a row is changed
// (the calculation called in edit or insert, and the calculation of its post that follows) a
// read for the same goods, storage and lot gives the last one again; a row only shown is read
// afresh every time, as before.
class RowBalancesMemo
{
public:
    RowBalances Get(const DataSet &ds, qint64 goods, qint64 storage, qint64 id, const std::function<RowBalances()> &read);
    void Clear() { FValid = false; }

private:
    bool FValid = false;
    qint64 FGoods = 0, FStorage = 0, FId = 0;
    RowBalances FValue;
};
// Three quantities as the balance columns show them: "a / b / c".
QString BalancesText(TRational a, TRational b, TRational c);
// A goods falls in one of the workstation's marking filters (alcohol, beer, tobacco, milk,
// water, medicines, and the three groups that count only without their own marking flag).
bool GoodsInMarkingFilters(TDM &dm, TMyDBIniFile &ini, qint64 goods);
// The same test with the filters' settings read once, for a pass over many rows.
class MarkingFilters
{
public:
    explicit MarkingFilters(TMyDBIniFile &ini);
    bool Has(TDM &dm, qint64 goods) const;
    // The filters that are set, one bit each.
    quint64 Key() const;

private:
    bool FEgais, FBeer, FTobacco, FMilk, FWater, FMed, FBad, FMizd, FAsept;
};
// The sums a document's totals add up row by row besides the VAT buckets.
struct RowSums
{
    TRational Places{0, 1}, Quantity{0, 1}, Check{0, 1}, Marked{0, 1};
    Currency Div;
    qint64 Marks = 0, MarkedRows = 0, Rows = 0;
};
// The totals of a rows dataset as a walk in store order left them, kept for the next walk:
// while the rows summed are unchanged, the next walk goes on after them instead of starting at
// the first row, so totals shown after every appended row cost the new row only and a document
// filled row by row is summed once, not once per row. Any change of the stored rows (an edit, a
// deletion, a reload) or of the key (the settings the sums depend on) starts the walk at the
// first row again; only a posted insert that leaves the rows summed as they were is followed
// (BeforePost and AfterPost, from the document's handlers of the rows dataset).
class TotalsMemo
{
public:
    TotalsMemo();
    ~TotalsMemo();
    // How many leading stored rows of ds the kept sums cover, with the sums put into summary and
    // sums; 0 (nothing put) when the walk must start at the first row.
    int Resume(const DataSet &ds, quint64 key, TSummary &summary, RowSums &sums) const;
    // The sums of the first rows stored rows of ds.
    void Keep(const DataSet &ds, int rows, quint64 key, const TSummary &summary, const RowSums &sums);
    void BeforePost(const DataSet &ds);
    void AfterPost(const DataSet &ds);
    // The number of stored rows of ds (0 when it has none).
    static int StoredCount(const DataSet &ds);

private:
    std::weak_ptr<RowStore> FStore;
    std::weak_ptr<DataRow> FLast;
    quint64 FVersion = 0, FKey = 0;
    int FRows = 0;
    std::unique_ptr<TSummary> FSummary;
    RowSums FSums;
    // What BeforePost saw: an insert, the version and the number of rows then.
    bool FPostInsert = false;
    quint64 FPostVersion = 0;
    size_t FPostRows = 0;
    bool prefixIntact(const RowStore &store) const;
};
// The acceptance types of the marks (SENT_TYPE 0 direct, 1 reverse, Null not given) joined by
// ",", or "-" without marks; walks the marks dataset.
QString MarksSentTypesText(DataSet &marks);
// Whether the day falls in the summer payment term by the database's season settings (from the
// summer's first day up to the winter's); no winter start: always, no summer start: never.
bool IsSummerTerm(TMyDBIniFile &ini, DateTime day);

} // namespace doctools
