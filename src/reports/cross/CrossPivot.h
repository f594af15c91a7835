#pragma once
// The pivot mechanism of the cross reports over documents: the filter block of the query, the
// value the cells sum (by direction, price item and goods filter) with the rows it needs, the
// period columns and the reason columns with their totals data set, the per-record step that
// fills the row total and the totals row, the interval names, the fill of missing intervals
// and the chart description. Everything works over plain values so that each cross report
// calls it with its own.
//
// Safety: typed texts and dates reach SQL only as parameters; storage and reason IDs are
// written from 64-bit integers; tree lists come from the trees' own callbacks (which register
// their IDs for TEMP_IDS); day, month, quarter and year literals are formatted here; goods-set
// codes and names arrive as a condition with named parameters.
#include "DateTime.h"
#include "IDArray.h"
#include "Variant.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "DBThread.h"

class DataSet;
class MemDataSet;

enum class TCrossDirection { In, Out };

// A filter tree: the checked-ID condition over Field, its IDs registered in IDArr. The caller
// passes an empty function when the tree does not filter (nothing checked, or every node where
// the rule says so).
using TCrossTreeFilter = std::function<QString(const QString &Field, TIDArray &IDArr)>;

struct TCrossFilter
{
    DateTime MinDate = 0, MaxDate = 0;
    bool HasStorageEdit = false;     // a report with a storage edit
    qint64 StorageID = 0;            // the edit's element (0: none)
    QString StorageText;             // the edit's text
    TCrossTreeFilter Storages;       // on "i.id_storage"
    TCrossTreeFilter ParentOrgs;     // on "id_parent_org"
    TCrossTreeFilter DocReasons;     // on ReasonsField
    QString ReasonsField = QStringLiteral("i.id_doc_reasons");
    bool DateConditions = true;      // false: no document-date lines (the dates only choose columns)
    TCrossTreeFilter Users;          // on "i.id_db_users"
    TCrossTreeFilter GoodsGroups;    // on "goods.id" (the callback adds the code column)
    QString GoodsSetCondition;       // the goods set's condition, computed once per run
    QList<QPair<QString, Variant>> GoodsSetParams;

    // A checked goods group or a goods-set condition.
    bool GoodsFilter() const { return bool(GoodsGroups) || !GoodsSetCondition.trimmed().isEmpty(); }
};

// Writes the lines after "where 1=1" and the parameters p_min_date, p_max_date (always) and
// p_nm_st (typed storage text) into the thread.
void AddCrossFilterBlock(TDBThread &Thread, const TCrossFilter &F);

// v in decimal, padded on the left with "0" to Width digits.
QString CrossPadded(int v, int Width);

// ---- values
// The value the cells sum for a report with a price choice (Item 0 purchase cost, 1 sale
// cost, 2 accounting prices).
QString CrossValueExpression(TCrossDirection Dir, int Item, bool GoodsFilter);
// Whether that value needs the document rows (and goods) joined.
bool CrossNeedsRows(TCrossDirection Dir, int Item, bool GoodsFilter);
// The join lines of the rows, goods and lots of the direction.
QStringList CrossRowsJoin(TCrossDirection Dir);
// The value of the dates-and-reasons report (no price choice).
QString CrossDatesReasonsValue(bool GoodsFilter);

// ---- generated columns
struct TCrossColumn
{
    QString Key;     // "SUMMARY" + Key is the field
    QString Caption;
    QString SQL;     // the select line
    QString Prefix = QStringLiteral("SUMMARY");
    QString FieldName() const { return Prefix + Key; }
};

// The period columns of detail 0 day, 1 month, 2 quarter, 3 year from the period holding S to
// the one holding E (none when S is after E), "%FIELDS%" replaced by Value: "," + Aggregate +
// "(case when <period> then <value> end) as " + Prefix + key.
std::vector<TCrossColumn> CrossPeriodColumns(int Detail, DateTime S, DateTime E, const QString &Value,
                                             const QString &Aggregate = QStringLiteral("sum"),
                                             const QString &Prefix = QStringLiteral("SUMMARY"));
// Runs the period generation and totals creation step; any failure becomes "Слишком много
// полей, уменьшите диапазон", a line break and the cause.
void CrossGuardFields(const std::function<void()> &Step);

struct TCrossReason
{
    qint64 ID = 0;
    QString Name;
};
// The reason columns: ",sum(case when coalesce(dr.id,0) = <id> then <value> else 0 end) as SUMMARY<id>".
std::vector<TCrossColumn> CrossReasonColumns(const std::vector<TCrossReason> &Reasons, const QString &Value);

// The totals data set: SUMMARYALL first, then the generated fields, all currency; empty, no
// change log.
void CreateCrossSummary(MemDataSet *Summary, const std::vector<TCrossColumn> &Columns);

// ---- per-record step (in the query thread)
// Reason reports: ID := RowsBefore + 1; SUMMARYALL := the sum of the listed SUMMARY<id>.
void CrossRowTotalReasons(DataSet *Row, const TInt64DynArray &ReasonIDs, int RowsBefore);
// Period reports: SUMMARYALL := the sum of every other "SUMMARY" column.
void CrossRowTotalPeriods(DataSet *Row);
// Puts the one-row totals data set into edit mode (the first call appends its record).
void CrossEditSummary(MemDataSet *Summary);
// Adds each column the row shares with the totals row into it (a null counts as 0).
void CrossAddToSummary(DataSet *Row, MemDataSet *Summary);

// A cross report's query thread: the one-row totals data set ("CDSSUMMARY") handed over as a
// pointer, and the report's per-record step, which the window's hook runs in the thread.
class TCrossDBThread : public TDBThread
{
public:
    explicit TCrossDBThread(bool CreateSuspended = true, TDBEngineType pEngineType = enUIB) : TDBThread(CreateSuspended, pEngineType)
    {
        DirectRows = true;
        OnPostRecord = [this](TDBThread *, DataSet *Row) { PostRecordStep(Row); };
    }
    MemDataSet *CDSSummary = nullptr;
    std::function<void(DataSet *Row)> RowStep;
    // Runs RowStep (nothing when unset).
    void PostRecordStep(DataSet *Row)
    {
        if (RowStep)
            RowStep(Row);
    }
};

// ---- detail of the dates-and-reasons report (0 hour … 4 year)
QString CrossDetailKeySQL(int Detail);
QString CrossDetailGroupBy(int Detail);
QString CrossDetailIndexFields(int Detail);
// The interval name of the key values.
QString CrossIntervalName(int Detail, const Variant &Key1, const Variant &Key2 = Variant::null());
// Writes NAME of the current row from its key columns.
void CrossSetNameField(DataSet *Row, int Detail);
// Appends every interval of S … E missing from Cds (null sums and ID), names them and sorts
// Cds by the detail's index.
void CrossFillMissing(MemDataSet *Cds, int Detail, DateTime S, DateTime E);

// ---- chart description
struct TCrossChartSeries
{
    QString Title, LabelsField, XField, YField;
};
struct TCrossChart
{
    QString Title;
    int Elevation = 338;
    bool Orthogonal = true;
    std::vector<TCrossChartSeries> Series;
};
// "ИТОГО" over SUMMARYALL, then one series per reason titled with the first 25 characters of
// its name, trimmed.
TCrossChart CrossDatesReasonsChart(const QString &Caption, const std::vector<TCrossReason> &Reasons);
