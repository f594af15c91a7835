// The incoming journal over 50,000 invoices of 20 rows each (1,000,000 rows) at four VAT rates
// (0, 10, 18, 20; every fifth row's sale rate outside the "nds" list), each row on a lot with
// its own purchase price: the journal's query job from the filter to its completion handler
// (statement built, own attachment, result copied into memory, totals by rate and the document
// count) against its statement executed and fetched by a plain statement that adds up the same
// per-rate sums, in the same run. The bare side runs the journal's own statement, the least work
// known to give these figures (the rows summed per invoice and rate with each VAT expression
// once, then split by rate per invoice). Targets: processor time at most 0.5 ms per invoice (a
// month of 4,000 in 2 s, a year of 50,000 in 20 s) and 1.5 x the bare side. The first argument,
// when given, is the number of invoices. Every round checks that the journal holds the bare
// statement's rows in its order with the same sums and sale total; a difference exits 1.
#include "BenchDatabase.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "InInvoicesListQuery.h"
#include "JournalBench.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"

#include <QElapsedTimer>
#include <algorithm>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    UserProgram()->SetID(1);
    BenchDatabase base;
    TDM &dm = base.Module();
    SetProcessFormatSettings(RussianFormatSettings());
    fb::Database *db = dm.GetDB();

    const int invoices = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50000;
    QElapsedTimer t;
    t.start();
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
    std::printf("base: %s invoices, %s rows, filled in %.1f s\n",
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
                                           QStringLiteral("_OUT"), 0.0005 * invoices, 1.5);
    return agree ? 0 : 1;
}
