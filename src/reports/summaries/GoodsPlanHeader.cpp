/*
 * Serves the sales and the purchase variant of a goods plan alike: the kind only picks table,
 * column and form names and the SQL texts, and the rest is shared. The header object carries the
 * edited values between SetID, which fills them from the stored row, and Save, which checks and
 * normalises them and writes them under its own unit of work. Copying rows needs the ID of a
 * stored header, so a new plan goes through Save first.
 */
#include "GoodsPlanHeader.h"

#include "DataSet.h"
#include "FbOneCall.h"
#include "Rational.h"
#include "WorkScope.h"
#include "zvShowHintUnit.h"
#include "zvVariants.h"
#include "zvWaitUnit1.h"

namespace {

const QString NoDate = QStringLiteral("Необходимо указать начальную дату");
const QString NoMonths = QStringLiteral("Необходимо указать положительное количество месяцев в периоде");
const QString NoOrg = QStringLiteral("Необходимо указать контрагента");

bool isOut(TGoodsPlanKind k) { return k == TGoodsPlanKind::Out; }

// Save passes its four values by position, so both texts must keep the order ID, start date,
// months, counterparty. The returned id is how Save learns the number of a new header.
QString saveSQL(TGoodsPlanKind k)
{
    return isOut(k) ? QStringLiteral("update or insert into goods_out_plan_headers(id,date_start,months_count,id_orgs) values "
                                     "(:id,:date_start,:months_count,:id_orgs) matching(id) returning (id)")
                    : QStringLiteral("update or insert into goods_in_plan_headers(id,date_start,months_count,id_orgs) values "
                                     "(:ID,:date_start,:months_count,:id_orgs) matching(id) returning (id)");
}

QString insertRowSQL(TGoodsPlanKind k)
{
    return isOut(k) ? QStringLiteral("insert into goods_out_plan_rows (id_goods_out_plan_headers,id_goods,quantity_all,"
                                     "quantity_all_dnmr,price) values (:id_goods_out_plan_headers,:id_goods,:quantity_all,"
                                     ":quantity_all_dnmr,:price)")
                    : QStringLiteral("insert into goods_in_plan_rows (id_goods_in_plan_headers,id_goods,quantity_all,"
                                     "quantity_all_dnmr,price) values (:id_goods_in_plan_headers,:id_goods,:quantity_all,"
                                     ":quantity_all_dnmr,:price)");
}

} // namespace

QString GoodsPlanHeadersTable(TGoodsPlanKind k)
{
    return isOut(k) ? QStringLiteral("goods_out_plan_headers") : QStringLiteral("goods_in_plan_headers");
}
QString GoodsPlanRowsTable(TGoodsPlanKind k)
{
    return isOut(k) ? QStringLiteral("goods_out_plan_rows") : QStringLiteral("goods_in_plan_rows");
}
QString GoodsPlanHeaderColumn(TGoodsPlanKind k)
{
    return isOut(k) ? QStringLiteral("id_goods_out_plan_headers") : QStringLiteral("id_goods_in_plan_headers");
}
QString GoodsPlanEditorClass(TGoodsPlanKind k)
{
    return isOut(k) ? QStringLiteral("TEditRefGoodsOutPlanForm") : QStringLiteral("TEditRefGoodsInPlanForm");
}
QString GoodsPlanEditorCaption(TGoodsPlanKind k)
{
    return isOut(k) ? QStringLiteral("План выручек поштучно") : QStringLiteral("План приходов поштучно");
}
QString GoodsPlanOrgFilter(TGoodsPlanKind k)
{
    return isOut(k) ? QStringLiteral("FilterIsOutOrgsOrStorage") : QStringLiteral("FilterIsInOrgsOrStorage");
}

// The clock is set before the body runs because MonthStart(0) calls it. Replacing Today later does
// not move DateStart until the next SetID.
GoodsPlanHeader::GoodsPlanHeader(fb::Database *db, TGoodsPlanKind Kind) : Today([] { return dt::Date(); }), FDb(db), FKind(Kind)
{
    DateStart = MonthStart(0);
}

DateTime GoodsPlanHeader::MonthStart(DateTime Date) const
{
    const DateTime d = Date == 0 ? Today() : Date;
    int y, m, day;
    dt::DecodeDate(d, y, m, day);
    return dt::EncodeDate(y, m, 1);
}

void GoodsPlanHeader::SetID(qint64 Value)
{
    FID = Value;
    DateStart = MonthStart(0);
    MonthsCount = 0;
    OrgID = 0;
    // ID 0 is a new header, so the cleared defaults are its starting values.
    if (Value == 0 || !FDb)
        return;
    const fb::VarArr row = [&] {
        fb::VarArr r;
        fb::RunOnDatabase(FDb, false, [&](fb::Transaction *tr) {
            r = fb::QueryValues(tr,
                                QStringLiteral("select date_start, months_count, id_orgs from ") + GoodsPlanHeadersTable(FKind)
                                    + QStringLiteral(" where id = :id"),
                                {Variant(Value)});
        });
        return r;
    }();
    // Fewer than three values means the query found no row.
    if (row.size() < 3)
        return;
    // A stored Null date gives 0, not the current month, so Save refuses the header until a date
    // is entered.
    DateStart = row[0].isNullOrEmpty() ? 0 : row[0].toDateTime();
    MonthsCount = row[1].isNullOrEmpty() ? 0 : row[1].toInt();
    OrgID = row[2].isNullOrEmpty() ? 0 : row[2].toInt64();
}

bool GoodsPlanHeader::Save()
{
    if (DateStart == 0) {
        CreateHintW(NoDate);
        return false;
    }
    // Moved before the remaining checks, so 17 May stays 1 May in the editor even when the months
    // or the counterparty are then refused.
    DateStart = MonthStart(DateStart);
    if (MonthsCount <= 0) {
        CreateHintW(NoMonths);
        return false;
    }
    if (OrgID == 0) {
        CreateHintW(NoOrg);
        return false;
    }
    fb::WorkScope scope(FDb, true);
    const qint64 id = fb::QueryValue(scope.transaction(), saveSQL(FKind),
                                     {AsVarNull_Int64(FID), AsVarNull_DT(DateStart), Variant(MonthsCount), AsVarNull_Int64(OrgID)})
                          .toInt64();
    // The commit comes before SetID, which reads the row back through a separate database call.
    scope.Commit();
    // The ids differ for a new header. For an existing one the fields already hold what was
    // written, so nothing is read again.
    if (id != FID)
        SetID(id);
    return true;
}

// Walks Rows from its first row to the end and leaves its cursor there. Rows with the same goods
// are not merged: each gives a plan row of its own.
int CopyRowsToGoodsPlan(fb::Database *db, TGoodsPlanKind Kind, qint64 HeaderID, DataSet *Rows, const QSet<qint64> &Selected,
                        TMyWait *Wait)
{
    fb::WorkScope scope(db, true);
    // Declared after the scope, so it is destroyed first, while the scope still exists.
    fb::StatementSet statements;
    const QString sql = insertRowSQL(Kind);
    Field *key = Rows->FieldByName(QStringLiteral("IDPRIMARY"));
    Field *goods = Rows->FieldByName(QStringLiteral("ID_GOODS"));
    Field *quantity = Rows->FieldByName(QStringLiteral("QUANTITY_DBL"));
    Field *price = Rows->FieldByName(QStringLiteral("PRICE"));
    int inserted = 0;
    Rows->First();
    while (!Rows->Eof()) {
        if (Selected.isEmpty() || Selected.contains(key->AsLargeInt())) {
            // A Null quantity is stored as 0, whereas a Null price stays Null.
            const TRational q = ParseFloatToRational(quantity->IsNull() ? 0.0 : quantity->AsFloat(), -6);
            statements.Value(scope.transaction(), sql,
                             {Variant(HeaderID), Variant(goods->AsLargeInt()), Variant(q.Numerator), RationalDenominatorToVar(q),
                              price->IsNull() ? Variant::null() : Variant(price->AsCurrency())});
            ++inserted;
        }
        if (Wait)
            Wait->IncProgress();
        Rows->Next();
    }
    scope.Commit();
    return inserted;
}
