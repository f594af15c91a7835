// The outgoing journal over 50,000 invoices of 20 rows each (1,000,000 rows) drawn from 4,000 lots
// at four VAT rates (0, 10, 18, 20): the journal's query job from the filter to its completion
// handler (statement built, own attachment, result copied into memory, totals by rate and the
// document count) against its statement executed and fetched by a plain statement that adds up
// the same per-rate sums, in the same run; and against the least SQL of the same figures: the rows
// summed once per invoice and rate with each VAT expression once, joined to the headers and their
// names (a row per invoice and rate, folded into the journal's figures by the program; the
// one-step statement that computes every family for every rate on every row gives the same
// figures at about five times the work). Targets: processor time at most 0.5 ms per invoice (a
// month of 4,000 in 2 s, a year of 50,000 in 20 s), 1.3 x the bare side and 2 x the least SQL. The first argument, when given, is the number of invoices
// (the base then holds 20 times as many rows). Every round checks that the journal holds the
// bare statement's rows in its order with the same sums and sale total; a difference exits 1.
// The filled database is kept in the build folder ("bench_out_journal_open_<invoices>.fdb",
// PreparedDatabase.h) and reused by later runs of the same volume, as filling a year takes
// minutes; delete it after a change of the schema. The tiny volume (VEX_BENCH_SMOKE=1) always
// fills a fresh one.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "JournalBench.h"
#include "SidesCheck.h"
#include "OutInvoicesListQuery.h"
#include "PreparedDatabase.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>

namespace {
double elapsed(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// The least SQL of the outgoing journal's figures (the rate of the row's lot splits them): the
// families in the journal's order of own price, the lot's sale price and its purchase price.
JournalLeast leastOutgoing()
{
    using K = JournalLeastSum;
    const QString q = QStringLiteral("cast(ir.quantity as double precision)/coalesce(ir.quantity_dnmr,1)");
    JournalLeast l;
    l.id = QStringLiteral("ir.id_out_invoices");
    l.rate = QStringLiteral("iir.nds_out");
    l.plain = {QStringLiteral("1 as ROW_CNT"), QStringLiteral("iir.price*%1 as SUMMARY_PRICE_IN").arg(q),
               QStringLiteral("lr.price*%1 as SUMMARY_PRICE_SUP").arg(q), QStringLiteral("iir.price_out*%1 as SUMMARY_PRICE_OUT").arg(q),
               JournalLeastExpr(K::VAT, "iir.price", "iir.nds") + QStringLiteral(" as SUMMARY_NDS_IN")};
    l.families = {
        {"SUMMARY_NDS%1", K::VAT, "ir.price", "ir.nds"},
        {"SUMMARY_NDS%1_OUT", K::VAT, "iir.price_out", "iir.nds_out"},
        {"SUMMARY_NDS%1_SUP", K::VAT, "lr.price", "lr.nds"},
        {"SUMMARY_GOODS_NDS%1", K::Full, "ir.price", "ir.nds"},
        {"SUMMARY_GOODS_NDS%1_OUT", K::Full, "iir.price_out", "iir.nds_out"},
        {"SUMMARY_GOODS_NDS%1_SUP", K::Full, "lr.price", "lr.nds"},
        {"SUMMARY_GOODS_WO_NDS%1", K::NoVAT, "ir.price", "ir.nds"},
        {"SUMMARY_GOODS_WO_NDS%1_OUT", K::NoVAT, "iir.price_out", "iir.nds_out"},
        {"SUMMARY_GOODS_WO_NDS%1_SUP", K::NoVAT, "lr.price", "lr.nds"},
    };
    l.totals = {QStringLiteral("SUMMARY_NDS%1_OUT as SUMMARY_NDS_OUT"), QStringLiteral("SUMMARY_NDS%1_SUP as SUMMARY_NDS_SUP")};
    l.rows = QStringLiteral("from out_invoices h join out_invoices_rows ir on ir.id_out_invoices = h.id "
                            "left join in_invoices_rows iir on iir.id = ir.id_in_invoices_rows "
                            "left join cards on cards.id = iir.id_cards "
                            "left join in_invoices_rows lr on lr.id = cards.id_in_invoices_rows "
                            "where h.date_doc between :p_min_date and :p_max_date");
    // every column the journal shows beside its sums: the header, the names, the route sheet and
    // the figures computed from the sums
    l.header = QStringLiteral(
        ",i.*,wb.date_doc as date_doc_waybill,wb.number_doc as number_doc_waybill,wb.id_std_waybills,sw.name as name_std_waybill,"
        "coalesce(i.summary_price,0)-coalesce(a.summary_price_sup,0) as summary_margin,"
        "i.summary_price-coalesce(a.summary_price_out,0) as summary_surcharge,"
        "(i.summary_price/nullif(a.summary_price_out,0)-1)*100.00 as surcharge_percent,"
        "(i.summary_price/nullif(a.summary_price_sup,0)-1)*100.00 as percent,"
        "coalesce(a.summary_nds_out,0)-coalesce(a.summary_nds_sup,0) as summary_nds_diff,"
        "dr.code as code_doc_reason,dr.name as name_doc_reason,o.name as name_orgs,o.smallname as smallname_orgs,"
        "s.name as name_storage,oc1.name as name_consignee,oc1.inn as inn_consignee,o.inn as inn_org,s.inn as inn_storage,"
        "ag.name as name_orgs_agent,ag.inn as inn_orgs_agent,u.name as name_db_user,u.inn as inn_db_user,"
        "oc.date_doc as date_doc_contract,oc.number_doc as number_doc_contract,oc.date_start as date_start_contract,"
        "oc.date_end as date_end_contract");
    l.headerJoins = QStringLiteral(
        "join out_invoices i on i.id = a.id "
        "left join orgs o on o.id = i.id_orgs left join orgs s on s.id = i.id_storage "
        "left join orgs ag on ag.id = i.id_orgs_agent left join orgs oc1 on oc1.id = i.id_orgs_consignee "
        "left join doc_reasons dr on dr.id = i.id_doc_reasons left join db_users u on u.id = i.id_db_users "
        "left join out_orgs_contracts oc on oc.id = i.id_out_orgs_contracts "
        "left join waybill_rows wr on wr.id = (select first 1 w.id from waybill_rows w where w.id_out_invoices = i.id order by w.id) "
        "left join waybills wb on wb.id = wr.id_waybills left join std_waybills sw on sw.id = wb.id_std_waybills");
    return l;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    UserProgram()->SetID(1);
    const int invoices = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50000;
    const PreparedDatabase prepared(invoices);
    if (BenchSmoke())
        QFile::remove(prepared.Path());
    BenchDatabase base(prepared.Path());
    TDM &dm = base.Module();
    SetProcessFormatSettings(RussianFormatSettings());
    fb::Database *db = dm.GetDB();

    QElapsedTimer t;
    t.start();
    // A kept database already holds the invoices (the fill commits once, at its end).
    const bool filled = uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_invoices"), {}, db).toInt() > 0;
    if (!filled) {
        uib::UIBExecSQL(QStringLiteral("update or insert into enums (name, fvalues) values ('nds', '0;10;18;20') matching (name)"), {}, db);
        // Lots at the four rates; every invoice takes five rows from one lot of each rate.
        uib::UIBExecSQL(
            QStringLiteral(
                "execute block as declare n integer = %1; declare i integer = 0; declare k integer; declare s1 bigint; declare s2 bigint; declare b bigint; "
                "declare r bigint; declare ri bigint; declare inv bigint; declare hin bigint; declare row_id bigint; declare lot bigint; "
                "declare g bigint; declare g0 bigint; declare g10 bigint; declare g18 bigint; declare g20 bigint; declare l0 bigint; declare l10 bigint; declare l18 bigint; declare l20 bigint; declare nds integer; "
                "begin "
                "insert into orgs (name, is_storage) values ('Склад 1', 1) returning id into :s1; "
                "insert into orgs (name, is_storage) values ('Склад 2', 1) returning id into :s2; "
                "insert into orgs (name) values ('Покупатель') returning id into :b; "
                "insert into doc_reasons (code, name, invoice_type, is_out) values ('01', 'Продажа', 0, 1) returning id into :r; "
                "insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id into :ri; "
                "insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons) values (1, '2022-12-31', :s1, :ri) "
                "returning id into :hin; "
                "k = 0; while (k < 4) do begin "
                "nds = decode(k, 0, 0, 1, 10, 2, 18, 20); "
                "insert into goods (code, name, nds) values ('G' || :k, 'Товар ' || :k, :nds) returning id into :g; "
                "if (k = 0) then g0 = g; else if (k = 1) then g10 = g; else if (k = 2) then g18 = g; else g20 = g; "
                "k = k + 1; end "
                "while (i < :n) do begin "
                // Four new lots every 50 invoices, so that no lot carries more than 250 sales.
                "if (mod(:i, 50) = 0) then begin k = 0; while (k < 4) do begin "
                "nds = decode(k, 0, 0, 1, 10, 2, 18, 20); g = decode(k, 0, :g0, 1, :g10, 2, :g18, :g20); "
                "insert into cards (id_goods) values (:g) returning id into :lot; "
                "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out, nds, nds_out) "
                "values (:hin, :g, :lot, 100000, 1, 10, 12.5, :nds, :nds) returning id into :row_id; "
                "update cards set id_in_invoices_rows = :row_id where id = :lot; "
                "if (k = 0) then l0 = row_id; else if (k = 1) then l10 = row_id; else if (k = 2) then l18 = row_id; else l20 = row_id; "
                "k = k + 1; end end "
                "insert into out_invoices (number_doc, date_doc, time_doc, id_storage, id_orgs, id_doc_reasons, date_shipping, id_db_users, "
                "doc_status) values (:i + 1, dateadd(mod(:i, 365) day to date '2023-01-01'), '10:00', iif(mod(:i, 2) = 0, :s1, :s2), :b, "
                ":r, dateadd(mod(:i, 365) day to date '2023-01-01'), 1, 0) returning id into :inv; "
                "k = 0; while (k < 20) do begin "
                "lot = decode(mod(:k, 4), 0, :l0, 1, :l10, 2, :l18, :l20); "
                "nds = decode(mod(:k, 4), 0, 0, 1, 10, 2, 18, 20); "
                "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, quantity, quantity_dnmr, price, nds) "
                "values (:inv, :lot, 1, 1, 13, :nds); "
                "k = k + 1; end "
                "update out_invoices set doc_status = 1 where id = :inv; "
                "i = i + 1; end end")
                .arg(invoices),
            {}, db);
    }
    std::printf(filled ? "base: %s invoices, %s rows, kept from an earlier run (%.1f s)\n" : "base: %s invoices, %s rows, filled in %.1f s\n",
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_invoices"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_invoices_rows"), {}, db).toString()), elapsed(t));

    JournalFilter f;
    f.MinDate = dt::EncodeDate(2023, 1, 1);
    f.MaxDate = dt::EncodeDate(2023, 12, 31);
    f.OtherUsers = true;
    f.CurrentUser = 1;
    const JournalContext ctx = JournalPrepare(f.MinDate, true, TInvoiceKind::Outgoing);
    f.NDSArr = ctx.NDSArr;
    f.HeaderColumns = ctx.HeaderColumns;
    // Half a millisecond of processor time per invoice: a month of 4,000 in two seconds.
    const bool agree = JournalBenchCompare(TInvoiceKind::Outgoing, BuildOutInvoicesListSQL, f, db,
                                           invoices >= 50000 ? "outgoing journal, one year" : "outgoing journal",
                                           QString(), 0.0005 * invoices, 1.3, leastOutgoing());
    return agree ? SidesExit() : 1;
}
