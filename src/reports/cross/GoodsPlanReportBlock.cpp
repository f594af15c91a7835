#include "GoodsPlanReportBlock.h"

#include "DBThread.h"
#include "TreeViewHelper.h"

#include <cmath>

namespace {

const QString NoStart = QStringLiteral("Не указана начальная дата");
const QString StartAfterToday = QStringLiteral("Дата начала больше текущей даты");

// A date as SQL text, written by the program.
QString sqlDate(DateTime d)
{
    int y, m, day;
    dt::DecodeDate(d, y, m, day);
    return QStringLiteral("'%1-%2-%3'").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
}

DateTime firstOfMonth(DateTime d)
{
    int y, m, day;
    dt::DecodeDate(d, y, m, day);
    return dt::EncodeDate(y, m, 1);
}

// "and  " + the tree's condition when some but not all nodes are checked.
QString treeLine(TDBThread &T, TTreeViewHelper *h, const QString &field)
{
    if (!h || h->CheckedCount() <= 0 || h->CheckedAll())
        return QString();
    const QString sql = h->GenCheckedSQL(field, &T.IDArr());
    return sql.isEmpty() ? QString() : QStringLiteral("and  ") + sql;
}

} // namespace

TGoodsPlanPeriod GoodsPlanPeriod(DateTime DateStart, int Months, DateTime Today,
                                 const std::function<DateTime(DateTime)> &CorrectMinDate)
{
    TGoodsPlanPeriod r;
    DateTime d = DateStart == 0 ? Today : DateStart;
    if (CorrectMinDate)
        d = CorrectMinDate(d);
    if (d == 0) {
        r.Warning = NoStart;
        return r;
    }
    r.Start = firstOfMonth(d);
    if (r.Start > Today) {
        r.Warning = StartAfterToday;
        return r;
    }
    r.Months = Months;
    if (r.Months <= 0)
        r.Months = int(std::trunc((Today - r.Start) / 30.4375));
    if (r.Months <= 0)
        r.Months = 1;
    return r;
}

DateTime GoodsPlanMonthStart(DateTime S, int n) { return dt::IncMonth(S, n - 1); }
DateTime GoodsPlanMonthEnd(DateTime S, int n) { return dt::IncMonth(S, n) - 1; }

QString GoodsPlanJoin(int FilterQNT)
{
    switch (FilterQNT) {
    case 1: return QStringLiteral("right");
    case 2: return QStringLiteral("left");
    default: return QStringLiteral("full");
    }
}

void BuildGoodsPlanReportSQL(const TGoodsPlanReportParams &P, TDBThread &T)
{
    const bool out = P.Kind == TGoodsPlanKind::Out;
    const QString factTables = out ? QStringLiteral("from out_invoices i join out_invoices_rows ir on ir.id_out_invoices = i.id")
                                   : QStringLiteral("from in_invoices i join in_invoices_rows ir on ir.id_in_invoices = i.id");
    const QString planTables = out ? QStringLiteral("from goods_out_plan_headers i join goods_out_plan_rows ir on "
                                                    "ir.id_goods_out_plan_headers = i.id")
                                   : QStringLiteral("from goods_in_plan_headers i join goods_in_plan_rows ir on "
                                                    "ir.id_goods_in_plan_headers = i.id");
    const QString orgs = treeLine(T, P.Orgs, QStringLiteral("i.id_orgs"));
    const QString reasons = treeLine(T, P.DocReasons, QStringLiteral("i.id_doc_reasons"));
    auto filters = [&](bool withReasons) {
        if (!orgs.isEmpty())
            T.AddSQL(orgs);
        if (withReasons && !reasons.isEmpty())
            T.AddSQL(reasons);
    };
    const QString start = sqlDate(P.Start), end = sqlDate(GoodsPlanMonthEnd(P.Start, P.Months));

    // ---- the output columns
    T.AddSQL(QStringLiteral("execute block"));
    T.AddSQL(QStringLiteral("returns (ID TID,NAME TNAME,MNN TNAME_NULL,CODE TNN, UNITS type of column goods.units"));
    T.AddSQL(QStringLiteral(",PRICE TMONEY_NULL,PRICE_PLAN TMONEY_NULL"));
    T.AddSQL(QStringLiteral(",QUANTITY TDBL,QUANTITY_PLAN TDBL,QUANTITY_DIFF TDBL"));
    for (int n = 1; n <= P.Months; ++n) {
        T.AddSQL(QStringLiteral(",QUANTITY_%1 TDBL").arg(n));
        T.AddSQL(QStringLiteral(",QUANTITY_PLAN_%1 TDBL").arg(n));
        T.AddSQL(QStringLiteral(",QUANTITY_DIFF_%1 TDBL").arg(n));
    }
    T.AddSQL(QStringLiteral(") as"));
    T.AddSQL(QStringLiteral("begin"));
    T.AddSQL(QStringLiteral("for"));
    T.AddSQL(QStringLiteral("with A as ("));
    // ---- the fact of the period
    T.AddSQL(QStringLiteral("select ir.id_goods"));
    T.AddSQL(QStringLiteral(",sum(cast(ir.quantity as TDBL)/coalesce(ir.quantity_dnmr,1)) as QUANTITY"));
    T.AddSQL(QStringLiteral(",sum(cast(ir.quantity as TDBL)/coalesce(ir.quantity_dnmr,1)*ir.price) as SUMMARY"));
    T.AddSQL(factTables);
    T.AddSQL(QStringLiteral("where 1=1"));
    T.AddSQL(QStringLiteral("and i.date_doc>=") + start);
    T.AddSQL(QStringLiteral("and i.date_doc<=") + end);
    filters(true);
    T.AddSQL(QStringLiteral("group by 1"));
    T.AddSQL(QStringLiteral("),"));
    // ---- the plan of the period
    T.AddSQL(QStringLiteral("B as ("));
    T.AddSQL(QStringLiteral("select ir.id_goods"));
    T.AddSQL(QStringLiteral(",sum(cast(ir.quantity_all as TDBL)/coalesce(ir.quantity_all_dnmr,1)) as QUANTITY"));
    T.AddSQL(QStringLiteral(",avg(PRICE) as PRICE"));
    T.AddSQL(planTables);
    T.AddSQL(QStringLiteral("where 1=1"));
    T.AddSQL(QStringLiteral("and i.date_start>=") + start);
    T.AddSQL(QStringLiteral("and i.date_start<=") + end);
    filters(false);
    T.AddSQL(QStringLiteral("group by 1"));
    T.AddSQL(QStringLiteral(")"));
    // ---- fact and plan joined by the quantity filter
    T.AddSQL(QStringLiteral("select A1.ID_GOODS,A1.QUANTITY,A1.QUANTITY_PLAN,A1.PRICE,A1.PRICE_PLAN"));
    T.AddSQL(QStringLiteral(",goods.NAME,goods.mnn,goods.code,goods.units"));
    T.AddSQL(QStringLiteral("from ("));
    T.AddSQL(QStringLiteral("select coalesce(A.ID_GOODS,B.ID_GOODS) as ID_GOODS"));
    T.AddSQL(QStringLiteral(",A.SUMMARY / nullif(A.QUANTITY,0) as PRICE,B.PRICE as PRICE_PLAN"));
    T.AddSQL(QStringLiteral(",A.QUANTITY,B.QUANTITY as QUANTITY_PLAN"));
    T.AddSQL(QStringLiteral("from A"));
    T.AddSQL(GoodsPlanJoin(P.FilterQNT));
    T.AddSQL(QStringLiteral("join B on a.id_goods = b.id_goods"));
    T.AddSQL(QStringLiteral(") A1"));
    T.AddSQL(QStringLiteral("left join goods on goods.id = A1.id_goods"));
    T.AddSQL(QStringLiteral("order by goods.name"));
    T.AddSQL(QStringLiteral("into :ID,:QUANTITY,:QUANTITY_PLAN,:PRICE,:PRICE_PLAN,:NAME,:MNN,:CODE,:UNITS"));
    T.AddSQL(QStringLiteral("do begin"));
    T.AddSQL(QStringLiteral("quantity_diff = coalesce(QUANTITY,0) - coalesce(QUANTITY_PLAN,0);"));
    // ---- per month
    for (int n = 1; n <= P.Months; ++n) {
        const QString ms = sqlDate(GoodsPlanMonthStart(P.Start, n)), me = sqlDate(GoodsPlanMonthEnd(P.Start, n));
        T.AddSQL(QStringLiteral("select sum(cast(ir.quantity as TDBL)/coalesce(ir.quantity_dnmr,1))"));
        T.AddSQL(factTables);
        T.AddSQL(QStringLiteral("where ir.id_goods = :ID"));
        T.AddSQL(QStringLiteral("and i.date_doc>=") + ms);
        T.AddSQL(QStringLiteral("and i.date_doc<=") + me);
        filters(true);
        T.AddSQL(QStringLiteral("into :QUANTITY_%1;").arg(n));
        T.AddSQL(QStringLiteral("select sum(cast(ir.quantity_all as TDBL)/coalesce(ir.quantity_all_dnmr,1)) as QUANTITY"));
        T.AddSQL(planTables);
        T.AddSQL(QStringLiteral("where ir.id_goods = :ID"));
        T.AddSQL(QStringLiteral("and i.date_start>=") + ms);
        T.AddSQL(QStringLiteral("and i.date_start<=") + me);
        filters(false);
        T.AddSQL(QStringLiteral("into :QUANTITY_PLAN_%1;").arg(n));
        T.AddSQL(QStringLiteral("quantity_diff_%1 = coalesce(QUANTITY_%1,0) - coalesce(QUANTITY_PLAN_%1,0);").arg(n));
    }
    T.AddSQL(QStringLiteral("suspend;"));
    T.AddSQL(QStringLiteral("end"));
    T.AddSQL(QStringLiteral("end"));
}
