// "Оформить накладные" of an inventory sheet with 2,000 counted rows (half of them shortages,
// a quarter surpluses of their lots, one in twenty a surplus of a row added by hand, the rest
// counted as booked) applied by TInventoryInvoices::Run, against the bare statements that store
// the same two invoices on a copy of the same database: the sheet's rows read once, the
// outgoing header, its rows and its status, the incoming header, per row its row, its new lot
// and the row's link to it, its totals and its status, the two links to the sheet in one
// write transaction, then the balance registers of both invoices brought up to date as the
// savers do after their commits. Processor time of the process (the embedded database
// included), best of three rounds after a warm one; the invoices of a round are deleted before
// the next one on both sides. Target: within 2 x.
//
// Every round compares what both sides stored: per invoice its header (storage, recipient,
// reason, date, status, totals) and its rows (lot or new lot's goods, series, expiry, barcode
// and producer, quantity, prices, rates and sums), and the balance of every lot of the storage
// afterwards; it exits 1 on a difference.
// Usage: bench_inventory_apply [rows] — 500 or 1,000 for the smaller volumes.
#include "SidesCheck.h"
#include "../tests/stock/StockSeed.h"
#include "BareStatements.h"
#include "BenchSize.h"
#include "CpuClock.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "InventoryInvoices.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "Rational.h"
#include "RecordingUiPort.h"
#include "Rounding.h"
#include "TestDatabase.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

namespace {

const DateTime kSheetDate = dt::EncodeDate(2024, 3, 10);

// The storage, the two reasons and the counted sheet of `rows` rows. The stock has a lot more
// than the counted rows need (100 lots an invoice, a twentieth sold out), the sheet lists every
// lot with a balance and only the first counted rows differ: row i of the lots counted is a
// shortage of half its balance when even, a surplus of one unit when i mod 4 = 1, as booked
// otherwise; one counted row in twenty is a row added by hand with nothing booked and 3
// counted. The rows beyond are left uncounted.
void fill(const QString &path, int rows)
{
    auto db = testdb::Attach(path);
    const qint64 storage =
        uib::UIBExecSQLDB(QStringLiteral("insert into orgs (name, is_storage) values ('Аптека', 1) returning id"), {}, db.get(), true)
            .toInt64();
    MakePharmacyStock(db.get(), storage, rows / 90 + 2, 100, std::max(100, rows / 2));
    uib::UIBExecSQLDB(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_out) values ('НД', 'Недостача', 0, 1)"), {},
                      db.get(), true);
    uib::UIBExecSQLDB(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_in) values ('ИЗ', 'Излишки', 0, 1)"), {},
                      db.get(), true);
    static const char *const kSheet = R"SQL(
execute block (storage bigint = ?, counted integer = ?, d date = ?)
as
  declare sheet bigint;
  declare i integer = 0;
  declare r bigint;
  declare g bigint;
  declare p bigint;
begin
  insert into inventories (id_storage, date_doc, create_empty, doc_status) values (:storage, :d, 0, 1) returning id into :sheet;
  execute procedure generate_inventory_rows(:sheet);
  for select id from inventories_rows where id_inventories = :sheet order by id into :r do
  begin
    if (i >= counted) then
      leave;
    if (mod(i, 20) = 19) then
    begin
      select first 1 skip (mod(:i, 50)) id from goods order by id into :g;
      select first 1 id from producers order by id into :p;
      insert into inventories_rows (id_inventories, id_goods, name, seria, shelf_life, barcode, id_producers, price, nds,
          price_in, nds_in, place_cap, balance, balance_real)
        values (:sheet, :g, 'Найдено ' || :i, 'H' || :i, '2027-05-31', '4699' || lpad(:i, 9, '0'), :p, 55.5 + mod(:i, 7), 10,
          30 + mod(:i, 5), 10, 5, 0, 3);
    end
    else if (mod(i, 2) = 0) then
      update inventories_rows set balance_real = balance, balance_real_dnmr = 2 * coalesce(nullif(balance_dnmr, 0), 1)
        where id = :r;
    else if (mod(i, 4) = 1) then
      update inventories_rows set balance_real = balance + coalesce(nullif(balance_dnmr, 0), 1), balance_real_dnmr = balance_dnmr
        where id = :r;
    else
      update inventories_rows set balance_real = balance, balance_real_dnmr = balance_dnmr where id = :r;
    i = i + 1;
  end
end)SQL";
    uib::UIBExecSQLDB(QString::fromUtf8(kSheet), {Variant(storage), Variant(rows), Variant::fromDateTime(kSheetDate)}, db.get(), true);
}

qint64 idOf(fb::Database *db, const char *sql)
{
    return uib::UIBQueryValueDB(QString::fromUtf8(sql), {}, db).toInt64();
}

QString reduced(qint64 num, qint64 den)
{
    if (den <= 0)
        den = 1;
    const qint64 g = std::gcd(num < 0 ? -num : num, den);
    return QStringLiteral("%1/%2").arg(g ? num / g : num).arg(g ? den / g : den);
}

// A select's rows as texts, one a row, sorted.
QStringList rowsOf(fb::Database *db, const QString &sql, const fb::VarArr &params)
{
    MemDataSet ds;
    uib::UIBReadQueryDB(&ds, sql, params, db);
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList v;
        for (Field *f : ds.FieldList())
            v << (f->IsNull() ? QStringLiteral("<null>") : f->AsString());
        out << v.join(QLatin1Char('|'));
    }
    out.sort();
    return out;
}

// What a side stored for the sheet, and the storage's lot balances afterwards.
struct Stored
{
    QStringList OutHead, OutRows, InHead, InRows, Balances;
    bool operator==(const Stored &o) const
    {
        return OutHead == o.OutHead && OutRows == o.OutRows && InHead == o.InHead && InRows == o.InRows && Balances == o.Balances;
    }
};

Stored storedOf(fb::Database *db, qint64 sheet, qint64 storage)
{
    Stored s;
    const QString outId = QStringLiteral("(select id_out_invoices from inventories_invoices where id_inventories = :s and id_out_invoices is not null)");
    const QString inId = QStringLiteral("(select id_in_invoices from inventories_invoices where id_inventories = :s and id_in_invoices is not null)");
    s.OutHead = rowsOf(db, QStringLiteral("select id_storage, id_orgs, id_doc_reasons, date_doc, doc_status, summary_price, summary_nds, "
                                          "(select count(*) from out_invoices_rows where id_out_invoices = a.id) from out_invoices a "
                                          "where id = ") + outId,
                       {Variant(sheet)});
    s.InHead = rowsOf(db, QStringLiteral("select id_storage, id_orgs, id_doc_reasons, date_doc, doc_status, summary_price, summary_nds, "
                                         "summary_price_out, summary_nds_out, (select count(*) from in_invoices_rows where "
                                         "id_in_invoices = a.id) from in_invoices a where id = ") + inId,
                      {Variant(sheet)});
    MemDataSet rows;
    uib::UIBReadQueryDB(&rows, QStringLiteral("select id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, nds, summary_price, "
                                              "summary_nds from out_invoices_rows where id_out_invoices = ") + outId,
                        {Variant(sheet)}, db);
    for (rows.First(); !rows.Eof(); rows.Next())
        s.OutRows << QStringList{rows.Fields(0)->AsString(), rows.Fields(1)->AsString(),
                                 reduced(rows.Fields(2)->AsLargeInt(), rows.Fields(3)->AsLargeInt()), rows.Fields(4)->AsString(),
                                 rows.Fields(5)->AsString(), rows.Fields(6)->AsString(), rows.Fields(7)->AsString()}
                         .join(QLatin1Char('|'));
    s.OutRows.sort();
    uib::UIBReadQueryDB(&rows, QStringLiteral("select r.id_goods, c.seria, c.shelf_life, c.barcode, c.id_producers, r.quantity, "
                                              "r.quantity_dnmr, r.price, r.price_out, r.nds, r.nds_out, r.summary_price, r.summary_nds, "
                                              "r.summary_price_out, r.summary_nds_out, c.id_goods, c.id_in_invoices_rows - r.id "
                                              "from in_invoices_rows r left join cards c on c.id = r.id_cards where r.id_in_invoices = ")
                                   + inId,
                        {Variant(sheet)}, db);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList v;
        for (int i = 0; i < rows.FieldCount(); ++i)
            if (i == 5)
                v << reduced(rows.Fields(5)->AsLargeInt(), rows.Fields(6)->AsLargeInt());
            else if (i != 6)
                v << (rows.Fields(i)->IsNull() ? QStringLiteral("<null>") : rows.Fields(i)->AsString());
        s.InRows << v.join(QLatin1Char('|'));
    }
    s.InRows.sort();
    // Every lot of the storage by what names it (new lots draw other IDs on the two sides), with
    // its balance from the movements and from the register.
    MemDataSet lots;
    uib::UIBReadQueryDB(&lots, QStringLiteral("select r.id_goods, c.seria, c.shelf_life, b.balance, b.balance_dnmr, g.balance, "
                                              "g.balance_dnmr from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id "
                                              "join cards c on c.id = r.id_cards left join get_balances(r.id) b on 1 = 1 left join "
                                              "in_invoices_rows_reg g on g.id_in_invoices_rows = r.id where h.id_storage = :s"),
                        {Variant(storage)}, db);
    for (lots.First(); !lots.Eof(); lots.Next())
        s.Balances << QStringList{lots.Fields(0)->AsString(), lots.Fields(1)->AsString(), lots.Fields(2)->AsString(),
                                  reduced(lots.Fields(3)->AsLargeInt(), lots.Fields(4)->AsLargeInt()),
                                  reduced(lots.Fields(5)->AsLargeInt(), lots.Fields(6)->AsLargeInt())}
                          .join(QLatin1Char('|'));
    s.Balances.sort();
    return s;
}

bool same(const char *what, const QStringList &got, const QStringList &want)
{
    if (got == want)
        return true;
    for (int i = 0; i < std::max(got.size(), want.size()); ++i)
        if (got.value(i) != want.value(i)) {
            std::printf("  %s differ at %d (%d against %d):\n    program %s\n    bare    %s\n", what, i, int(got.size()),
                        int(want.size()), qPrintable(got.value(i)), qPrintable(want.value(i)));
            break;
        }
    return false;
}

bool compare(const Stored &program, const Stored &bare)
{
    bool ok = same("outgoing headers", program.OutHead, bare.OutHead);
    ok = same("outgoing rows", program.OutRows, bare.OutRows) && ok;
    ok = same("incoming headers", program.InHead, bare.InHead) && ok;
    ok = same("incoming rows", program.InRows, bare.InRows) && ok;
    return same("lot balances", program.Balances, bare.Balances) && ok;
}

// The invoices made from the sheet deleted (their links go with them) and the balance
// registers brought up to date, so the next round starts from the same books.
void undo(fb::Database *db, qint64 sheet)
{
    {
        fb::WorkScope scope(db, true);
        uib::UIBExecSQLTr(QStringLiteral("delete from out_invoices where id in (select id_out_invoices from inventories_invoices where "
                                         "id_inventories = :s)"),
                          {Variant(sheet)}, scope.transaction());
        uib::UIBExecSQLTr(QStringLiteral("delete from in_invoices where id in (select id_in_invoices from inventories_invoices where "
                                         "id_inventories = :s)"),
                          {Variant(sheet)}, scope.transaction());
        scope.Commit();
    }
    uib::UIBExecSQLDB(QStringLiteral("select count(*) from set_goods_balances(null)"), {}, db, true);
}

Currency sum4(Currency price, const TRational &q)
{
    return Currency::fromDouble(zvRoundTo(price.toDouble() * double(q.Numerator) / double(q.Denominator ? q.Denominator : 1), -4));
}
Currency nds4(Currency sum, int rate)
{
    return rate == -100 ? Currency() : Currency::fromDouble(zvRoundTo(rate * sum.toDouble() / (rate + 100), -4));
}
TRational rationalOf(const Variant &num, const Variant &den)
{
    if (num.isNullOrEmpty())
        return RationalInit(0);
    return MakeRational(num.toInt64(), den.isNullOrEmpty() ? 1 : den.toInt());
}

// The bare side: the sheet's counted rows read once, both invoices written in one transaction,
// then the registers of both as the savers' after-commit step brings them up to date.
void bareApply(fb::Database *db, qint64 sheet, qint64 storage, qint64 outReason, qint64 inReason)
{
    qint64 outId = 0, inId = 0;
    {
        fb::WorkScope scope(db, true);
        fb::Transaction *tr = scope.transaction();
        auto read = bareStatement(tr, "select r.id_in_invoices_rows, r.id_goods, r.seria, r.shelf_life, r.barcode, r.id_producers, "
                                      "r.price, r.nds, r.price_in, r.nds_in, r.place_cap, r.balance, r.balance_dnmr, r.balance_real, "
                                      "r.balance_real_dnmr, l.id_goods, l.price_out, l.nds_out from inventories_rows r left join "
                                      "in_invoices_rows l on l.id = r.id_in_invoices_rows where r.id_inventories = ? and "
                                      "r.balance_real is not null and r.id_goods is not null order by r.id");
        auto outHead = bareStatement(tr, "insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, time_doc, "
                                         "doc_status) values (1, ?, ?, ?, ?, current_time, 0) returning id");
        auto outRow = bareStatement(tr, "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                        "quantity_dnmr, price, nds, summary_price, summary_nds, summary_price_manual, "
                                        "summary_nds_manual) values (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)");
        auto inHead = bareStatement(tr, "insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, time_doc, "
                                        "doc_status) values (1, ?, ?, ?, ?, current_time, 0) returning id");
        auto inRow = bareStatement(tr, "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, "
                                       "price_out, nds, nds_out, place_cap, summary_price, summary_nds, summary_price_out, "
                                       "summary_nds_out, summary_price_manual, summary_nds_manual) values (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                       "?, ?, ?, ?, 1, 1) returning id");
        auto lot = bareStatement(tr, "insert into cards (id_in_invoices_rows, id_goods, seria, shelf_life, barcode, id_producers) "
                                     "values (?, ?, ?, ?, ?, ?) returning id");
        auto rowLot = bareStatement(tr, "update in_invoices_rows set id_cards = ? where id = ?");
        auto link = bareStatement(tr, "insert into inventories_invoices (id_inventories, id_in_invoices, id_out_invoices) "
                                      "values (?, ?, ?)");
        fb::SetParamValues(*read, {Variant(sheet)});
        read->Execute();
        std::vector<std::vector<Variant>> rows;
        for (bool row = read->HasRow(); row; row = read->Next())
            rows.push_back(read->Row());
        read->closeCursor();
        const Variant date = Variant::fromDateTime(kSheetDate);
        for (const std::vector<Variant> &r : rows) {
            const TRational book = rationalOf(r[11], r[12]), real = rationalOf(r[13], r[14]);
            if (real < book && !r[0].isNullOrEmpty()) {
                if (!outId)
                    outId = bareRun(*outHead, {date, Variant(storage), Variant(storage), Variant(outReason)}).toInt64();
                const TRational q = book - real;
                const Currency price = r[16].toCurrency(), sum = sum4(price, q);
                bareRun(*outRow, {Variant(outId), r[0], r[15], Variant(q.Numerator), Variant(q.Denominator), r[16], r[17], Variant(sum),
                                  Variant(nds4(sum, r[17].toInt()))});
            } else if (real > book) {
                if (!inId)
                    inId = bareRun(*inHead, {date, Variant(storage), Variant(storage), Variant(inReason)}).toInt64();
                const TRational q = real - book;
                // The purchase price: the row's purchase price (the setting is on), else its sale price.
                const Variant price = r[8].isNullOrEmpty() ? r[6] : r[8], nds = r[9].isNullOrEmpty() ? r[7] : r[9];
                const Currency sum = sum4(price.toCurrency(), q), sumOut = sum4(r[6].toCurrency(), q);
                const qint64 row = bareRun(*inRow, {Variant(inId), r[1], Variant(q.Numerator), RationalDenominatorToVar(q), price, r[6], nds,
                                                    r[7], r[10], Variant(sum), Variant(nds4(sum, nds.toInt())), Variant(sumOut),
                                                    Variant(nds4(sumOut, r[7].toInt()))})
                                       .toInt64();
                const Variant card = bareRun(*lot, {Variant(row), r[1], r[2], r[3], r[4], r[5]});
                bareRun(*rowLot, {card, Variant(row)});
            }
        }
        if (outId)
            uib::UIBExecSQLTr(QStringLiteral("update out_invoices set doc_status = 1 where id = :id"), {Variant(outId)}, tr);
        if (inId) {
            uib::UIBExecSQLTr(QStringLiteral("update in_invoices a set summary_price = (select coalesce(sum(summary_price), 0) from "
                                             "in_invoices_rows where id_in_invoices = a.id), summary_nds = (select "
                                             "coalesce(sum(summary_nds), 0) from in_invoices_rows where id_in_invoices = a.id), "
                                             "summary_price_out = (select coalesce(sum(summary_price_out), 0) from in_invoices_rows "
                                             "where id_in_invoices = a.id), summary_nds_out = (select coalesce(sum(summary_nds_out), "
                                             "0) from in_invoices_rows where id_in_invoices = a.id), doc_status = 1 where id = :id"),
                              {Variant(inId)}, tr);
        }
        if (outId)
            bareRun(*link, {Variant(sheet), Variant::null(), Variant(outId)});
        if (inId)
            bareRun(*link, {Variant(sheet), Variant(inId), Variant::null()});
        scope.Commit();
    }
    for (const qint64 id : {outId, inId})
        if (id)
            uib::UIBExecSQLDB(QStringLiteral("select count(*) from set_goods_balances(:id, 1)"), {Variant(id)}, db, true);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(4, std::atoi(argv[1])) : BenchSize(2000, 40);
    const int rounds = BenchSmoke() ? 1 : 3;
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    const QString key = QStringLiteral("bench_inventory_apply_v1_%1").arg(rows);
    const auto seed = [rows](const QString &path) { fill(path, rows); };
    const QString programPath = testdb::PreparedCopy(key, seed, QStringLiteral("program.fdb"));
    const QString barePath = testdb::PreparedCopy(key, seed, QStringLiteral("bare.fdb"));

    UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
    UserProgram()->SetDatabaseName(programPath);
    TDM dm;
    dm.Connect(false);
    dm.RegisterServices();
    fb::Database *db = dm.GetDB();
    std::unique_ptr<fb::Database> bareDb = testdb::Attach(barePath);

    const qint64 sheet = idOf(db, "select max(id) from inventories");
    const qint64 storage = idOf(db, "select id_storage from inventories");
    const qint64 outReason = idOf(db, "select id from doc_reasons where code = 'НД'");
    const qint64 inReason = idOf(db, "select id from doc_reasons where code = 'ИЗ'");
    dm.Ini()->SetInventarrsOsnov(QString::number(outReason));
    dm.Ini()->SetInventarPROsnov(QString::number(inReason));
    dm.Ini()->SetInventarZakupINPR(true);
    std::printf("sheet of %d counted rows: %lld shortages, %lld surpluses\n", rows,
                static_cast<long long>(uib::UIBQueryValueDB(QStringLiteral("select count(*) from inventories_rows where id_inventories = :s "
                                                                           "and balance_real * coalesce(nullif(balance_dnmr, 0), 1) < "
                                                                           "balance * coalesce(nullif(balance_real_dnmr, 0), 1)"),
                                                            {Variant(sheet)}, db)
                                            .toInt64()),
                static_cast<long long>(uib::UIBQueryValueDB(QStringLiteral("select count(*) from inventories_rows where id_inventories = :s "
                                                                           "and balance_real * coalesce(nullif(balance_dnmr, 0), 1) > "
                                                                           "balance * coalesce(nullif(balance_real_dnmr, 0), 1)"),
                                                            {Variant(sheet)}, db)
                                            .toInt64()));

    double best = 1e9, bareBest = 1e9;
    bool equal = true;
    for (int round = 0; round <= rounds; ++round) {
        CpuTimer t;
        TInventoryInvoices apply(&dm, sheet);
        apply.NoDialog = true;
        const bool ok = apply.Run();
        const double took = t.seconds();
        if (!ok) {
            std::printf("the program refused: %s\n", qPrintable(apply.MSGResult));
            return 1;
        }
        t.restart();
        try {
            bareApply(bareDb.get(), sheet, storage, outReason, inReason);
        } catch (const std::exception &e) {
            std::printf("the bare side failed: %s\n", e.what());
            return 1;
        }
        const double bareTook = t.seconds();
        std::printf("  round %d: program %.3f s, bare %.3f s\n", round, took, bareTook);
        Stored bareStored = storedOf(bareDb.get(), sheet, storage);
        bareStored.Balances = BreakBare(bareStored.Balances);
        if (!compare(storedOf(db, sheet, storage), bareStored))
            equal = false;
        undo(db, sheet);
        undo(bareDb.get(), sheet);
        if (round == 0)
            continue;   // warm
        best = std::min(best, took);
        bareBest = std::min(bareBest, bareTook);
    }
    const double ratio = best / bareBest;
    std::printf("%-40s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", qPrintable(QStringLiteral("apply a sheet of %1 rows").arg(rows)), best,
                bareBest, ratio, ratio <= 2.0 ? "  within target" : "  ABOVE TARGET");
    std::printf("stored invoices and balances %s the bare side's\n", equal ? "equal" : "DIFFER from");
    if (!equal)
        return 1;
    return WithinTarget(ratio <= 2.0) ? 0 : 1;
}
