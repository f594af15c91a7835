#pragma once
// The header of a per-goods plan: a sales plan (GOODS_OUT_PLAN_HEADERS) or a purchase plan
// (GOODS_IN_PLAN_HEADERS) names a counterparty, the first day of its first month and the number
// of months. The editor dialogs of both twins keep their state here.
//
// - SetID loads a header: the fields are first cleared (first day of the current month, 0
//   months, no counterparty), then filled from the stored row when there is one; an ID no
//   longer stored leaves the cleared fields.
// - Save checks, in order, the start date ("Необходимо указать начальную дату"), moves it to the
//   first day of its month, the months ("Необходимо указать положительное количество месяцев в
//   периоде") and the counterparty ("Необходимо указать контрагента"); a failed check shows a
//   warning alert and returns false with the entered values kept. The header is then written by
//   one "update or insert … matching(id) returning (id)" with 0 passed as Null, under one unit of
//   work; a database error propagates and nothing is committed. After a save ID is the stored
//   header's and the fields are reloaded from it.
//
// CopyRowsToGoodsPlan puts the rows of a statement into a plan: every row (or only the rows whose
// IDPRIMARY is selected) becomes one plan row with the row's goods, PRICE and QUANTITY_DBL as a
// fraction exact to six decimals; all rows go in under one unit of work committed after the last
// one, so a failing insert leaves no row of the copy (the header stays) and propagates.
#include "DateTime.h"
#include "GoodsPlanKind.h"

#include <QSet>
#include <QString>
#include <functional>

class DataSet;
class TMyWait;
namespace fb { class Database; }

// The twins' names.
QString GoodsPlanHeadersTable(TGoodsPlanKind Kind);
QString GoodsPlanRowsTable(TGoodsPlanKind Kind);
QString GoodsPlanHeaderColumn(TGoodsPlanKind Kind);    // "id_goods_out_plan_headers"
QString GoodsPlanEditorClass(TGoodsPlanKind Kind);     // "TEditRefGoodsOutPlanForm"
QString GoodsPlanEditorCaption(TGoodsPlanKind Kind);   // "План выручек поштучно"
QString GoodsPlanOrgFilter(TGoodsPlanKind Kind);       // "FilterIsOutOrgsOrStorage"

class GoodsPlanHeader
{
public:
    GoodsPlanHeader(fb::Database *db, TGoodsPlanKind Kind);

    TGoodsPlanKind Kind() const { return FKind; }
    qint64 ID() const { return FID; }
    void SetID(qint64 Value);
    bool Save();
    // The first day of the month of Date, or of today's month when Date is 0.
    DateTime MonthStart(DateTime Date) const;

    DateTime DateStart = 0;
    int MonthsCount = 0;
    qint64 OrgID = 0;
    // Today (the program's clock unless replaced).
    std::function<DateTime()> Today;

private:
    fb::Database *FDb;
    TGoodsPlanKind FKind;
    qint64 FID = 0;
};

// The rows whose IDPRIMARY is in Selected (all rows when it is empty) into the plan HeaderID.
// Wait (optional) gets one step per row, selected or not. Returns the rows inserted.
int CopyRowsToGoodsPlan(fb::Database *db, TGoodsPlanKind Kind, qint64 HeaderID, DataSet *Rows, const QSet<qint64> &Selected,
                        TMyWait *Wait = nullptr);
