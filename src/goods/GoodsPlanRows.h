#pragma once
// The per-goods plan books: the list of plan headers of one kind (purchase or sales plans) and
// the rows of one plan, edited in place.
//
// List: every header with DATE_END (DATE_START + MONTHS_COUNT months - 1 day; a Null month
// count counts as 0), NAME_ORG and CNT (its rows), by start date (newest first) then
// counterparty (order 0) or counterparty then start date (order 1).
//
// Rows of a plan: each row with NAME, MNN, QUANTITY_ALL_STRING and QUANTITY_PM — the total
// divided by the plan's month count as an exact fraction, rounded to one decimal in the
// program's default rounding mode; 0 when the count is not above 0 (a Null denominator counts
// as 1). Sort 0 by name, goods, ID; sort 1 by goods, name, ID.
// - AddGoods: rows not open → error alert "План … не открыт!"; goods already in the plan →
//   that row becomes current and the error alert "Данный код : <ID> уже присутствует в этом
//   плане …"; both with the header "Ошибка добавления товара из справочника" and 0 returned.
//   Otherwise one row is inserted with the price of the goods register row without storage
//   (Null when there is none), the rows re-read at it and its ID returned.
// - DeleteRow: "Таблица не открыта", "Таблица пуста!" (warnings), a row ID 0 "ID = 0,
//   удаление невозможно" (error); otherwise the row is deleted and dropped from the list.
// - SetPrice rounds to two decimals in the default mode; SetTotal takes a fraction's text;
//   SetMonthly takes a fraction's text P per month and stores T = the whole number nearest to
//   M × P (to P when M is 0), a half going to the even neighbour, showing P. The row shown is
//   changed only after its update was committed; database errors propagate.
// Every value reaches SQL as a parameter; table and column names come from the kind alone.
#include "Currency.h"
#include "GoodsPlanKind.h"
#include "MemDataSet.h"
#include "Rational.h"

#include <QString>

namespace fb {
class Database;
}

// What differs between the two kinds.
struct TGoodsPlanTexts
{
    QString HeadersTable, RowsTable, HeaderColumn;
    QString ListClass, ListCaption, DetailClass, DetailCaption, HeaderDialogClass;
    QString RightsKey, ScriptsSection, ListWaitText, DetailWaitText;
    QString NotOpenText;     // "План закупок не открыт!"
    QString InPlanText;      // "Данный код : %1 уже присутствует в этом плане закупок"
    QString OpenErrorHeader; // "Ошибка при открытии формы планов закупок поштучно"
};
const TGoodsPlanTexts &GoodsPlanTexts(TGoodsPlanKind Kind);

// The plan list's select for the sort index.
QString GoodsPlanListSQL(TGoodsPlanKind Kind, int Order);
void OpenGoodsPlanList(fb::Database *db, TGoodsPlanKind Kind, MemDataSet &List, int Order, qint64 ShowID);
// Deletes a plan with its rows.
void DeleteGoodsPlan(fb::Database *db, TGoodsPlanKind Kind, qint64 ID);

// The monthly value of a total over Months months.
double GoodsPlanPerMonth(TRational Total, int Months);
// The total of a monthly value P over Months months.
qint64 GoodsPlanTotalOfMonthly(double PerMonth, int Months);

class TGoodsPlanRows
{
public:
    TGoodsPlanRows(fb::Database *db, TGoodsPlanKind Kind) : FDb(db), FKind(Kind) {}

    TGoodsPlanKind Kind() const { return FKind; }
    qint64 PlanID = 0;
    int Order = 0;
    MemDataSet Rows;

    // The plan's month count (Null or no header: 0).
    int MonthsCount() const;
    // The counterparty's name of the plan (empty when none).
    QString OrgName() const;
    // Reads the rows and goes to RowID, else the current row, else the first.
    void Open(qint64 RowID);
    void Sort();
    bool IsOpened() const { return Rows.Active(); }

    qint64 AddGoods(qint64 GoodsID);
    void DeleteRow();
    void SetPrice(double Price);
    void SetTotal(const QString &Text);
    void SetMonthly(const QString &Text);

private:
    fb::Database *FDb;
    TGoodsPlanKind FKind;
    void setQuantity(TRational Total, double PerMonth);
};

// One run of a plan script (the "Скрипты" menu): the script named by the menu item's hint (the
// settings value before " // ", a name the script host finds), run with "VarID", "VarIDDetail",
// "Dataset", "DatasetRows" (nil when null) and "NeedReOpen" (False). A compile error shows the
// host's text, a failure its message, each as an error alert. Returns the script's
// "NeedReOpen" (false after a failure).
struct TGoodsPlanScriptRun
{
    qint64 VarID = 0;
    qint64 VarIDDetail = 0;
    DataSet *Dataset = nullptr;
    DataSet *DatasetRows = nullptr;
};
bool RunGoodsPlanScript(const QString &Hint, const QString &Caption, const TGoodsPlanScriptRun &Run);
