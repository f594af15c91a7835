// The incoming journal over 50,000 invoices of 20 rows each (1,000,000 rows) at four VAT rates
// (0, 10, 18, 20; every fifth row's sale rate outside the "nds" list), each row on a lot with
// its own purchase price: the journal's query job from the filter to its completion handler
// (statement built, own attachment, result copied into memory, totals by rate and the document
// count) against its statement executed and fetched by a plain statement that adds up the same
// per-rate sums, in the same run; and against the least SQL of the same figures (the rows summed
// once per invoice and rate with each VAT expression once, joined to the headers and their
// names; a row per invoice and rate, folded into the journal's figures by the program). Targets:
// processor time at most 0.5 ms per invoice (a month of 4,000 in 2 s, a year of 50,000 in 20 s),
// 1.5 x the bare side and 2 x the least SQL. The first argument,
// when given, is the number of invoices. Every round checks that the journal holds the bare
// statement's rows in its order with the same sums and sale total; a difference exits 1.
// The filled database is kept in the build folder ("bench_in_journal_open_<invoices>.fdb",
// PreparedDatabase.h) and reused by later runs of the same volume; delete it after a change of
// the schema. The tiny volume (VEX_BENCH_SMOKE=1) always fills a fresh one.
#include "BenchDatabase.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "InInvoicesListQuery.h"
#include "BenchSize.h"
#include "PreparedDatabase.h"
#include "JournalBench.h"
#include "SidesCheck.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>

namespace {

// The least SQL of the incoming journal's figures (the row's own sale rate splits them): the
// families in the journal's order of purchase price, sale price and the lot's first price.
JournalLeast leastIncoming()
{
    using K = JournalLeastSum;
    JournalLeast l;
    l.id = QStringLiteral("ir.id_in_invoices");
    l.rate = QStringLiteral("ir.nds_out");
    l.plain = {QStringLiteral("1 as ROW_CNT"),
               QStringLiteral("lr.price*cast(ir.quantity as double precision)/coalesce(ir.quantity_dnmr,1) as SUMMARY_PRICE_SUP")};
    l.families = {
        {"SUMMARY_NDS%1", K::VAT, "ir.price", "ir.nds"},
        {"SUMMARY_NDS%1_OUT", K::VAT, "ir.price_out", "ir.nds_out"},
        {"SUMMARY_NDS%1_SUP", K::VAT, "lr.price", "lr.nds"},
        {"SUMMARY_GOODS_NDS%1", K::Full, "ir.price", "ir.nds"},
        {"SUMMARY_GOODS_NDS%1_OUT", K::Full, "ir.price_out", "ir.nds_out"},
        {"SUMMARY_GOODS_NDS%1_SUP", K::Full, "lr.price", "lr.nds"},
        {"SUMMARY_GOODS_WO_NDS%1", K::NoVAT, "ir.price", "ir.nds"},
        {"SUMMARY_GOODS_WO_NDS%1_OUT", K::NoVAT, "ir.price_out", "ir.nds_out"},
        {"SUMMARY_GOODS_WO_NDS%1_SUP", K::NoVAT, "lr.price", "lr.nds"},
    };
    l.totals = {QStringLiteral("SUMMARY_NDS%1_SUP as SUMMARY_NDS_SUP")};
    l.rows = QStringLiteral("from in_invoices h join in_invoices_rows ir on ir.id_in_invoices = h.id "
                            "left join cards on cards.id = ir.id_cards "
                            "left join in_invoices_rows lr on lr.id = cards.id_in_invoices_rows "
                            "where h.date_doc between :p_min_date and :p_max_date");
    // every column the journal shows beside its sums: the header, the names, the route sheet and
    // the figures computed from the sums
    l.header = QStringLiteral(
        ",i.*,wb.date_doc as date_doc_waybill,wb.number_doc as number_doc_waybill,wb.id_std_waybills,sw.name as name_std_waybill,"
        "coalesce(i.summary_price_out,0)-coalesce(a.summary_price_sup,0) as summary_margin,"
        "(i.summary_price_out/nullif(a.summary_price_sup,0)-1)*100.00 as percent,"
        "coalesce(i.summary_nds_out,0)-coalesce(a.summary_nds_sup,0) as summary_nds_diff,"
        "dr.code as code_doc_reason,dr.name as name_doc_reason,o.name as name_orgs,o.smallname as smallname_orgs,"
        "s.name as name_storage,oc1.name as name_consignor,oc1.inn as inn_consignor,o.inn as inn_org,s.inn as inn_storage,"
        "ag.name as name_orgs_agent,ag.inn as inn_orgs_agent,sf.name as name_source_of_finance,sf.inn as inn_source_of_finance,"
        "u.name as name_db_user,u.inn as inn_db_user,oc.date_doc as date_doc_contract,oc.number_doc as number_doc_contract,"
        "oc.date_start as date_start_contract,oc.date_end as date_end_contract");
    l.headerJoins = QStringLiteral(
        "join in_invoices i on i.id = a.id "
        "left join orgs o on o.id = i.id_orgs left join orgs s on s.id = i.id_storage "
        "left join orgs ag on ag.id = i.id_orgs_agent left join orgs oc1 on oc1.id = i.id_orgs_consignor "
        "left join orgs sf on sf.id = i.id_orgs_source_of_finance "
        "left join doc_reasons dr on dr.id = i.id_doc_reasons left join db_users u on u.id = i.id_db_users "
        "left join in_orgs_contracts oc on oc.id = i.id_in_orgs_contracts "
        "left join waybill_rows wr on wr.id = (select first 1 w.id from waybill_rows w where w.id_in_invoices = i.id order by w.id) "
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
    const bool filled = uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_invoices"), {}, db).toInt() > 0;
    if (!filled) {
        uib::UIBExecSQL(QStringLiteral("insert into enums (name, fvalues) values ('nds', '0;10;18;20')"), {}, db);
        // Four goods at the four rates, each with a lot of its own purchase price (received before the
        // year); every invoice takes five rows of each goods on that lot.
        uib::UIBExecSQL(
            QStringLiteral(
                "execute block as declare n integer = %1; declare i integer = 0; declare k integer; declare s1 bigint; declare s2 bigint; "
                "declare p bigint; declare r bigint; declare inv bigint; declare row_id bigint; declare g bigint; declare nds integer; "
                "declare g0 bigint; declare g10 bigint; declare g18 bigint; declare g20 bigint; "
                "declare c0 bigint; declare c10 bigint; declare c18 bigint; declare c20 bigint; declare c bigint; declare lots bigint; "
                "begin "
                "insert into orgs (name, is_storage) values ('Склад 1', 1) returning id into :s1; "
                "insert into orgs (name, is_storage) values ('Склад 2', 1) returning id into :s2; "
                "insert into orgs (name, is_storage) values ('Поставщик', 0) returning id into :p; "
                "insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id into :r; "
                "insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) "
                "values (0, '2022-12-31', :s1, :p, :r) returning id into :lots; "
                "k = 0; while (k < 4) do begin "
                "nds = decode(k, 0, 0, 1, 10, 2, 18, 20); "
                "insert into goods (code, name, nds) values ('G' || :k, 'Товар ' || :k, :nds) returning id into :g; "
                "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, price_out, nds, nds_out) "
                "values (:lots, :g, 1000, 1, 8 + :k, 11 + :k, :nds, :nds) returning id into :row_id; "
                "insert into cards (id_goods, id_in_invoices_rows) values (:g, :row_id) returning id into :c; "
                "update in_invoices_rows set id_cards = :c where id = :row_id; "
                "if (k = 0) then begin g0 = g; c0 = c; end else if (k = 1) then begin g10 = g; c10 = c; end "
                "else if (k = 2) then begin g18 = g; c18 = c; end else begin g20 = g; c20 = c; end "
                "k = k + 1; end "
                "while (i < :n) do begin "
                "insert into in_invoices (number_doc, date_doc, time_doc, id_storage, id_orgs, id_doc_reasons, date_shipping, id_db_users, "
                "summary_price, summary_price_out) values (:i + 1, dateadd(mod(:i, 365) day to date '2023-01-01'), '10:00', "
                "iif(mod(:i, 2) = 0, :s1, :s2), :p, :r, dateadd(mod(:i, 365) day to date '2023-01-01'), 1, 200, 250) returning id into :inv; "
                "k = 0; while (k < 20) do begin "
                "g = decode(mod(:k, 4), 0, :g0, 1, :g10, 2, :g18, :g20); c = decode(mod(:k, 4), 0, :c0, 1, :c10, 2, :c18, :c20); "
                "nds = decode(mod(:k, 4), 0, 0, 1, 10, 2, 18, 20); "
                "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out, nds, nds_out) "
                "values (:inv, :g, :c, 1 + mod(:k, 3), 1, 10.01 + :k, 12.57 + :k, :nds, iif(mod(:k, 5) = 4, 25, :nds)); "
                "k = k + 1; end "
                "i = i + 1; end end")
                .arg(invoices),
            {}, db);
    }
    std::printf(filled ? "base: %s invoices, %s rows, kept from an earlier run (%.1f s)\n" : "base: %s invoices, %s rows, filled in %.1f s\n",
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_invoices"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_invoices_rows"), {}, db).toString()),
                t.nsecsElapsed() / 1e9);

    JournalFilter f;
    f.MinDate = dt::EncodeDate(2023, 1, 1);
    f.MaxDate = dt::EncodeDate(2023, 12, 31);
    f.OtherUsers = true;
    f.CurrentUser = 1;
    const JournalContext ctx = JournalPrepare(f.MinDate, true);
    f.NDSArr = ctx.NDSArr;
    f.HeaderColumns = ctx.HeaderColumns;
    // Half a millisecond of processor time per invoice: a month of 4,000 in two seconds.
    const bool agree = JournalBenchCompare(TInvoiceKind::Incoming, BuildInInvoicesListSQL, f, db,
                                           invoices >= 50000 ? "incoming journal, one year" : "incoming journal",
                                           QStringLiteral("_OUT"), 0.0005 * invoices, 1.5, leastIncoming());
    return agree ? SidesExit() : 1;
}
