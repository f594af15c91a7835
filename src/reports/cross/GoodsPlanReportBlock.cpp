/*
 * Works out the period of a plan-against-fact report and writes the statement that compares
 * invoiced with planned quantities by goods and month. GoodsPlanPeriod comes first: it returns
 * either a warning or a start and month count, and that pair is what BuildGoodsPlanReportSQL
 * expects in its parameters. The builder appends to the thread's text without clearing it, so the
 * text has to be empty beforehand. The month count also sets the number of output columns, so each
 * loop over months must cover the same range.
 */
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
    // Zero padding gives a fixed form, 5 March 2024 becoming '2024-03-05'; the quotes are part of
    // the result.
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
    // No tree, nothing checked and everything checked all mean no restriction.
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
    // Zero stands for an empty date. It is tested again after the correction, which may itself
    // return zero.
    DateTime d = DateStart == 0 ? Today : DateStart;
    if (CorrectMinDate)
        d = CorrectMinDate(d);
    if (d == 0) {
        r.Warning = NoStart;
        return r;
    }
    r.Start = firstOfMonth(d);
    // The first of the month is compared, not the entered day: on 10 March a start of 25 March
    // becomes 1 March and is accepted. After a refusal Months stays 0.
    if (r.Start > Today) {
        r.Warning = StartAfterToday;
        return r;
    }
    r.Months = Months;
    // From 1 January to 20 March 2024 is 79 days, and 79 / 30.4375 = 2.6 is cut to 2, so the
    // unfinished month is left out. Less than one average month gives 0, which is raised to 1
    // below.
    if (r.Months <= 0)
        r.Months = int(std::trunc((Today - r.Start) / 30.4375));
    if (r.Months <= 0)
        r.Months = 1;
    return r;
}

DateTime GoodsPlanMonthStart(DateTime S, int n) { return dt::IncMonth(S, n - 1); }
// One day before the next month starts, which settles month lengths and leap years: S = 1 January
// 2024 and n = 2 give 1 March minus a day, 29 February.
DateTime GoodsPlanMonthEnd(DateTime S, int n) { return dt::IncMonth(S, n) - 1; }

void BuildGoodsPlanReportSQL(const TGoodsPlanReportParams &P, TDBThread &T)
{
    const bool out = P.Kind == TGoodsPlanKind::Out;
    // Fact and plan tables share the aliases i and ir, so the filters and the goods column are the
    // same text for both.
    const QString factTables = out ? QStringLiteral("from out_invoices i join out_invoices_rows ir on ir.id_out_invoices = i.id")
                                   : QStringLiteral("from in_invoices i join in_invoices_rows ir on ir.id_in_invoices = i.id");
    const QString planTables = out ? QStringLiteral("from goods_out_plan_headers i join goods_out_plan_rows ir on "
                                                    "ir.id_goods_out_plan_headers = i.id")
                                   : QStringLiteral("from goods_in_plan_headers i join goods_in_plan_rows ir on "
                                                    "ir.id_goods_in_plan_headers = i.id");
    // Each tree is turned into text once, and the text is reused for both halves of the union.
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
    // The fact rows and the plan rows of the period read once each, side by side in one set
    // (FACT 1 for a fact row, 0 for a plan row), and summed by goods in one grouped pass: the
    // period's sums and each month's (the rows dated in that month, empty where the goods item has
    // none there). A fact line and a plan line join on the goods; rows without a goods item never
    // join, so their fact and their plan stay lines of their own, without months.
    const QString factQ = QStringLiteral("cast(ir.quantity as TDBL)/coalesce(ir.quantity_dnmr,1)");
    const QString planQ = QStringLiteral("cast(ir.quantity_all as TDBL)/coalesce(ir.quantity_all_dnmr,1)");
    // Both halves must yield the same columns in the same order for the union. Each fills the
    // other's columns with typed nulls, which the sums ignore.
    auto side = [&](bool fact) {
        const QString q = fact ? factQ : planQ, date = fact ? QStringLiteral("i.date_doc") : QStringLiteral("i.date_start");
        const QString none = QStringLiteral("cast(null as TDBL)");
        T.AddSQL(QStringLiteral("select ir.id_goods as ID_GOODS,%1 as FACT").arg(fact ? 1 : 0));
        T.AddSQL(fact ? QStringLiteral(",%1 as Q,%1*ir.price as S,%2 as QP,cast(null as TMONEY_NULL) as PP").arg(q, none)
                      : QStringLiteral(",%1 as Q,%1 as S,%2 as QP,ir.price as PP").arg(none, q));
        for (int n = 1; n <= P.Months; ++n) {
            const QString ms = sqlDate(GoodsPlanMonthStart(P.Start, n)), me = sqlDate(GoodsPlanMonthEnd(P.Start, n));
            // A row outside the month gives null and not 0, so a month without rows sums to empty.
            const QString inMonth = QStringLiteral("iif(%1>=%2 and %1<=%3,%4,null)").arg(date, ms, me, q);
            T.AddSQL(fact ? QStringLiteral(",%1 as Q_%2,%3 as QP_%2").arg(inMonth).arg(n).arg(none)
                          : QStringLiteral(",%1 as Q_%2,%3 as QP_%2").arg(none).arg(n).arg(inMonth));
        }
        T.AddSQL(fact ? factTables : planTables);
        T.AddSQL(QStringLiteral("where 1=1"));
        T.AddSQL(QStringLiteral("and %1>=").arg(date) + start);
        T.AddSQL(QStringLiteral("and %1<=").arg(date) + end);
        filters(fact);
    };
    T.AddSQL(QStringLiteral("with U as ("));
    side(true);
    // A plain union would merge equal rows: two invoice lines of 5 pieces at the same price would
    // count as 5 instead of 10.
    T.AddSQL(QStringLiteral("union all"));
    side(false);
    T.AddSQL(QStringLiteral("),"));
    // ---- fact and plan by goods; the quantity filter keeps the planned goods (1) or the moved ones (2)
    T.AddSQL(QStringLiteral("A1 as ("));
    T.AddSQL(QStringLiteral("select ID_GOODS"));
    // The fact price is weighted by quantity: 10 at 5 and 30 at 7 give 260 / 40 = 6.5. A zero
    // quantity gives an empty price instead of a division error. The plan price is a plain
    // average.
    T.AddSQL(QStringLiteral(",sum(S) / nullif(sum(Q),0) as PRICE,avg(PP) as PRICE_PLAN"));
    T.AddSQL(QStringLiteral(",sum(Q) as QUANTITY,sum(QP) as QUANTITY_PLAN"));
    QString months, monthsInto;
    for (int n = 1; n <= P.Months; ++n) {
        T.AddSQL(QStringLiteral(",iif(ID_GOODS is null,null,sum(Q_%1)) as QUANTITY_%1,iif(ID_GOODS is null,null,sum(QP_%1)) as QUANTITY_PLAN_%1").arg(n));
        months += QStringLiteral(",A1.QUANTITY_%1,A1.QUANTITY_PLAN_%1").arg(n);
        monthsInto += QStringLiteral(",:QUANTITY_%1,:QUANTITY_PLAN_%1").arg(n);
    }
    T.AddSQL(QStringLiteral("from U"));
    // With a goods ID the second key is null on both sides, so fact and plan fall into one group.
    // Without one it is FACT, which keeps the two apart.
    T.AddSQL(QStringLiteral("group by ID_GOODS,iif(ID_GOODS is null,FACT,null)"));
    // A minimum of 0 means the group holds a plan row, a maximum of 1 that it holds a fact row.
    if (P.FilterQNT == 1)
        T.AddSQL(QStringLiteral("having min(FACT)=0"));
    else if (P.FilterQNT == 2)
        T.AddSQL(QStringLiteral("having max(FACT)=1"));
    T.AddSQL(QStringLiteral(")"));
    T.AddSQL(QStringLiteral("select A1.ID_GOODS,A1.QUANTITY,A1.QUANTITY_PLAN,A1.PRICE,A1.PRICE_PLAN"));
    T.AddSQL(QStringLiteral(",goods.NAME,goods.mnn,goods.code,goods.units") + months);
    T.AddSQL(QStringLiteral("from A1"));
    T.AddSQL(QStringLiteral("left join goods on goods.id = A1.id_goods"));
    T.AddSQL(QStringLiteral("order by goods.name"));
    // Values are assigned by position, so this list must follow the select list above; the month
    // parts match because one loop builds both.
    T.AddSQL(QStringLiteral("into :ID,:QUANTITY,:QUANTITY_PLAN,:PRICE,:PRICE_PLAN,:NAME,:MNN,:CODE,:UNITS") + monthsInto);
    T.AddSQL(QStringLiteral("do begin"));
    // A missing side counts as 0: no fact against a plan of 20 gives -20. The differences must be
    // set before suspend, which hands the row to the client.
    T.AddSQL(QStringLiteral("quantity_diff = coalesce(QUANTITY,0) - coalesce(QUANTITY_PLAN,0);"));
    for (int n = 1; n <= P.Months; ++n)
        T.AddSQL(QStringLiteral("quantity_diff_%1 = coalesce(QUANTITY_%1,0) - coalesce(QUANTITY_PLAN_%1,0);").arg(n));
    T.AddSQL(QStringLiteral("suspend;"));
    T.AddSQL(QStringLiteral("end"));
    T.AddSQL(QStringLiteral("end"));
}
