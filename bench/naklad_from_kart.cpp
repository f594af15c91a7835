// The stock-card list over 200,000 lots in 10 storages: the list as the window reads it (its
// query thread into the in-memory table, with the per-record pass of mark-ups and maximum
// prices) against the same statement fetched bare into an in-memory table in the same run
// (target 1.5 x), and against the least SQL that gives the same rows: every name and the lot's
// first receipt read through joins, one pass over the lots with a balance (target 2 x and 5 s,
// its rows compared with the list's by digest); the pass on its own line. Then the generation:
// 2,000 lots of one storage chosen, a row limit of 1,000, so the run makes two sale invoices of
// 1,000 rows each, against the bare inserts of the same two headers and 2,000 rows in one
// transaction (target 2 x). Processor time of the process, best of three after a warm run. Every
// run compares the rows generated (goods, lot, quantity, price, rate, in order) with the rows the
// bare side wrote. At the full volume the lots are made once and kept in the build folder
// (KeptFixture.h); each run works on a copy.
// Usage: bench_naklad_from_kart [lots] — a smaller number for a quick look.
#include "SidesCheck.h"
#include "KeptFixture.h"
#include "ReportBench.h"
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "DBThread.h"
#include "DM.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "BareStatements.h"
#include "FbClient.h"
#include "NakladFromKart.h"
#include "NakladFromKartGeneration.h"
#include "OutInvoiceDocument.h"
#include "NakladFromKartQuery.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kStorages = 10;

// The lots: 2,000 goods, a shipped invoice of 50 lots at a time in turn at each storage.
const char *const kSeedSql = R"SQL(
execute block (lots integer = ?, storages integer = ?)
as
  declare i integer = 0;
  declare s integer = 0;
  declare st bigint;
  declare g bigint;
  declare inv bigint;
  declare c bigint;
  declare r bigint;
begin
  while (s < storages) do
  begin
    insert into orgs (name, is_storage) values ('Аптека ' || :s, 1);
    s = s + 1;
  end
  while (i < 2000) do
  begin
    insert into goods (code, name, units, isliveneed) values ('B' || :i, 'Товар ' || :i, 'уп', mod(:i, 5) / 4);
    i = i + 1;
  end
  i = 0;
  while (i < lots) do
  begin
    if (mod(i, 50) = 0) then
    begin
      select first 1 skip (mod(:i / 50, :storages)) id from orgs where is_storage = 1 order by id into :st;
      insert into in_invoices (number_doc, date_doc, id_storage, date_shipping) values (:i, '2024-03-01', :st, '2024-03-01')
        returning id into :inv;
    end
    select id from goods where code = 'B' || mod(:i, 2000) into :g;
    insert into cards (id_goods, seria, price_first) values (:g, 'S', 40 + mod(:i, 100)) returning id into :c;
    insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out, nds, nds_out)
      values (:inv, :g, :c, 1 + mod(:i, 20), 1, 50 + mod(:i, 300), 70 + mod(:i, 300) * 1.3, 10, 10) returning id into :r;
    update cards set id_in_invoices_rows = :r where id = :c;
    i = i + 1;
  end
end)SQL";

void seedLots(fb::Database *db, int lots)
{
    uib::UIBExecSQLDB(QString::fromUtf8(kSeedSql), {Variant(lots), Variant(kStorages)}, db, true);
    uib::UIBExecSQLDB(QStringLiteral("select count(*) from set_goods_balances(null)"), {}, db, true);
}

// The least SQL of the list of every storage: the statement a Firebird developer writes for
// these columns, with each name, the lot's first receipt and the storage's head organisation
// joined once, the quantities' texts computed by the function only for a fraction. The
// register-price look-up is a procedure call per lot while an algorithm of it is chosen, else its
// known answer (a price of 0, Nulls); the fixture has no goods-group categories, so the code
// groups are the only group column.
QString leastListSQL(bool registry)
{
    auto norm = [](const char *n, const char *d) {
        return QStringLiteral("iif(%2 is null or %2 <= 1 or mod(%1,%2) = 0,cast(%1 / iif(%2 > 1,%2,1) as varchar(50)),"
                              "get_rational_norm_string(%1,%2))")
            .arg(QLatin1String(n), QLatin1String(d));
    };
    QString attributes;
    for (const char *a : {"ga", "ga_all"})
        for (const char *c : {"ID_GOODS", "ID_STORAGE", "BOX", "MIN_QUANTITY", "MIN_PRICE", "MAX_PRICE", "ISREQUIRED", "MIN_LOT",
                              "MIN_LOT_START"})
            attributes += QStringLiteral(",%1.%2 as %2_%3").arg(QLatin1String(a), QLatin1String(c), QString::fromLatin1(a).toUpper());
    return QStringLiteral(
               "select i.id,i.date_doc,i.time_doc,i.number_doc,i.number_doc_orgs,i.id_storage,i.id_doc_reasons,i.id_orgs,i.date_shipping,"
               "i_f.id_orgs as id_orgs_f,o.name as name_orgs,o_f.name as name_orgs_f,ir.id as id_in_invoices_rows,"
               "ir_f.id as id_in_invoices_rows_f,i_f.id as id_in_invoices_f,ir.id_cards,coalesce(ir_f.price,ir.price) as price,"
               "coalesce(ir_f.nds,ir.nds) as nds,i_f.date_doc as date_doc_f,ir.price_out,ir.nds_out,ir.price_out as price_out_old,"
               "ir.place_cap,ir.place_cap1,cards.seria,cards.price_first,cards.shelf_life,cards.certificate,cards.analize,"
               "cards.id_producers,cards.shelf_life_certificate,cards.id_certifiers,cards.id_certifiers_analize,"
               "cards.date_certificate,cards.date_analize,cards.date_passport,cards.barcode,cards.passport,cards.reg_number,"
               "cards.customs_declaration,cards.price_registry,cards.gtin,ir.id_goods,g.code as code_goods,g.name as name,"
               "g.isliveneed,g.isnarcotic,g.units,g.maxpercent,cast(null as tdbl) as maxpercentopt,"
               "%4,"
               "cast((select list(name,';') from goods_groups where id_goods_groups_cat is null and g.code starting code) as varchar(300)) "
               "as goods_groups_code,ir.quantity,ir.quantity_dnmr,%1 as quantity_string,cast(null as tquantity) as th_quantity,"
               "cast(null as tdnmr) as th_quantity_dnmr,cast(null as varchar(50)) as th_quantity_string,bal.balance,bal.balance_dnmr,"
               "%2 as balance_string,(select count(*) from in_invoices_marks where id_in_invoices_rows = ir.id) as marks_count%3,"
               "st.name as name_storage,st.is_wholesale as is_wholesale_storage,p.name as name_producer,p.id_countries,"
               "c.name as name_country,cast(null as tmoney_null) as max_price_out,cast(null as tmoney_null) as max_price_out_reg,"
               "cast(null as tdbl) as percent_first,cast(null as tdbl) as percent,"
               "coalesce(st.first_nacen_type,stp.first_nacen_type) as first_nacen_type,"
               "coalesce(st.first_perc_formula_gnvls,stp.first_perc_formula_gnvls) as first_perc_formula_gnvls,"
               "dr.code as code_doc_reasons,dr.name as name_doc_reasons "
               "from in_invoices_rows_reg bal "
               "join in_invoices_rows ir on ir.id = bal.id_in_invoices_rows "
               "join in_invoices i on i.id = ir.id_in_invoices "
               "join goods g on g.id = ir.id_goods "
               "join orgs st on st.id = i.id_storage "
               "left join orgs stp on stp.id = st.id_parent_org "
               "left join orgs o on o.id = i.id_orgs "
               "left join doc_reasons dr on dr.id = i.id_doc_reasons "
               "left join cards on cards.id = ir.id_cards "
               "left join in_invoices_rows ir_f on ir_f.id = cards.id_in_invoices_rows "
               "left join in_invoices i_f on i_f.id = ir_f.id_in_invoices "
               "left join orgs o_f on o_f.id = i_f.id_orgs "
               "left join producers p on p.id = cards.id_producers "
               "left join countries c on c.id = p.id_countries "
               "left join goods_attributes ga_all on ga_all.id_goods = ir.id_goods and ga_all.id_storage is null "
               "left join goods_attributes ga on ga.id_goods = ir.id_goods and ga.id_storage = i.id_storage "
               "%5"
               "where bal.balance_isnot0 = 1 and i.date_shipping is not null")
        .arg(norm("ir.quantity", "ir.quantity_dnmr"), norm("bal.balance", "bal.balance_dnmr"), attributes,
             registry ? QStringLiteral("rp.price as price_rp,rp.id as id_rp,rp.reg_date as reg_date_rp,rp.input_date as input_date_rp")
                      : QStringLiteral("cast(0 as numeric(18,4)) as price_rp,cast(null as bigint) as id_rp,"
                                       "cast(null as timestamp) as reg_date_rp,cast(null as timestamp) as input_date_rp"),
             registry ? QStringLiteral("left join get_registry_price(ir.id_goods,cards.id_producers,cards.barcode,cards.gtin,"
                                       "coalesce(cards.date_producer_out,i_f.date_doc,i.date_doc),coalesce(g.isliveneed,0)) rp on 1=1 ")
                      : QString());
}

// The columns the per-record pass fills, left out when the list is compared with the least SQL.
bool fetchedColumn(const QString &column)
{
    static const QStringList pass = {QStringLiteral("PERCENT_FIRST"), QStringLiteral("PERCENT"),        QStringLiteral("MAXPERCENT"),
                                     QStringLiteral("MAXPERCENTOPT"), QStringLiteral("MAX_PRICE_OUT"), QStringLiteral("MAX_PRICE_OUT_REG")};
    return !pass.contains(column);
}

bool runThread(TDBThread *t, MemDataSet &out, qint64 *passMs = nullptr)
{
    t->SetReturnData(&out);
    bool ended = false;
    QString error;
    t->OnTerminate = [&ended, &error, passMs](TDBThread *th) {
        if (passMs)
            *passMs = static_cast<TGetNakladFromKartThread *>(th)->PassMs;
        ended = true;
        error = th->ExceptionMessage();
    };
    t->start();
    WaitProcessingEvents([&ended] { return !ended; });
    if (!error.isEmpty())
        std::printf("error: %s\n", error.toUtf8().constData());
    return error.isEmpty();
}

// A row as both sides make it: goods, lot row, quantity (a Null denominator is 1), price, rate.
QString rowText(const Variant &goods, const Variant &lot, const Variant &q, const Variant &dnmr, const Variant &price,
                const Variant &nds)
{
    const int den = dnmr.isNullOrEmpty() || dnmr.toInt() == 0 ? 1 : dnmr.toInt();
    return QStringLiteral("%1|%2|%3/%4|%5|%6")
        .arg(goods.toInt64())
        .arg(lot.toInt64())
        .arg(q.toInt64())
        .arg(den)
        .arg(price.isNullOrEmpty() ? QString() : QString::number(price.toCurrency().raw()))
        .arg(nds.isNullOrEmpty() ? QString() : QString::number(nds.toInt()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lots = argc > 1 ? std::atoi(argv[1]) : 200000;
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    // The program's database and data folder in a temporary folder; at the full volume a copy
    // of the lots made once and kept.
    QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder.path()));
    SetProgramFilePath(folder.path() + QStringLiteral("/vexlager"));
    const QString path = folder.filePath(QStringLiteral("bench.fdb"));
    if (!BenchSmoke()) {
        const QString kept = benchfixture::Kept(QStringLiteral("naklad_from_kart"), QString::number(lots),
                                                QString::fromUtf8(kSeedSql) + QString::number(kStorages),
                                                [&](const QString &file) {
                                                    BenchDatabase maker(file);
                                                    std::printf("seeding %d lots in %d storages (kept for later runs)...\n", lots, kStorages);
                                                    seedLots(maker.Module().GetDB(), lots);
                                                });
        testdb::CopyDatabase(kept, path);
    }
    BenchDatabase base(path);
    TDM &dm = base.Module();
    if (BenchSmoke()) {
        std::printf("seeding %d lots in %d storages...\n", lots, kStorages);
        seedLots(dm.GetDB(), lots);
    }
    TNakladFromKartFilter F;
    F.AllStorages = true;
    F.Storages = {1};
    const TNakladFromKartQuery q = BuildNakladFromKartQuery(F, dm.GetDB());
    const int algorithm =
        uib::UIBQueryValueDB(QStringLiteral("select first 1 coalesce(registrypricesalgorithm, 0) from db_vars"), {}, dm.GetDB()).toInt();
    const BenchStatement least{leastListSQL(algorithm >= 1 && algorithm <= 4), {}};
    double bareBest = 1e9, bestAll = 1e9, passBest = 1e9, leastBest = 1e9;
    int rows = 0, leastRows = 0;
    std::unique_ptr<MemDataSet> lastList;
    for (int run = 0; run < 4; ++run) {
        MemDataSet bare;
        CpuTimer c;
        auto *b = new TDBThread(true, enUIB);
        b->AddSQL(q.SQL);
        runThread(b, bare);
        const double tb = c.seconds();
        lastList = std::make_unique<MemDataSet>();
        MemDataSet &list = *lastList;
        c.restart();
        auto *t = new TGetNakladFromKartThread();
        t->AddSQL(q.SQL);
        t->Rates = CurrentNakladFromKartRates();
        qint64 passMs = 0;
        runThread(t, list, &passMs);
        const double tm = c.seconds();
        rows = list.RecordCount();
        c.restart();
        leastRows = BenchBareFetch(path, least);
        const double tl = c.seconds();
        std::printf("  run %d: list %.3f s, bare %.3f s (%d rows), least SQL %.3f s (%d rows)\n", run, tm, tb, rows, tl, leastRows);
        if (run == 0)
            continue;   // warm
        leastBest = std::min(leastBest, tl);
        bareBest = std::min(bareBest, tb);
        bestAll = std::min(bestAll, tm);
        passBest = std::min(passBest, passMs / 1000.0);
    }
    std::printf("%-40s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "stock-card list (query + pass)", bestAll, bareBest,
                bestAll / bareBest, bestAll / bareBest <= 1.5 ? "  within target" : "  ABOVE TARGET");
    std::printf("%-40s %8.3f s (wall, in the thread)\n", "  of which the per-record pass", passBest);
    std::printf("%-40s %8.3f s  least %6.3f s  ratio %5.2f x%s\n", "stock-card list against the least SQL", bestAll, leastBest,
                bestAll / leastBest, bestAll <= 5.0 && bestAll / leastBest <= 2.0 ? "  within target" : "  ABOVE TARGET");
    // The list's rows (but the columns the pass fills) against the least SQL's.
    {
        const BenchRows leastDigest = BenchBareRows(path, least, fetchedColumn);
        const BenchRows listDigest = BenchDataSetRows(*lastList, leastDigest.columns);
        SameSides("stock-card list rows", listDigest.rows, leastDigest.rows);
        SameSides("stock-card list digest", QString::number(listDigest.digest, 16), QString::number(leastDigest.digest, 16));
        std::printf("stock-card list: %d rows, %d columns compared with the least SQL\n", listDigest.rows, int(leastDigest.columns.size()));
        lastList.reset();
    }
    SidesWithin("stock-card list against its least SQL", bestAll, leastBest, 2.0);

    // The generation over the first 2,000 lots of the first storage.
    const qint64 storage = uib::UIBQueryValueDB(QStringLiteral("select min(id) from orgs where is_storage = 1"), {}, dm.GetDB()).toInt64();
    const qint64 reason = uib::UIBExecSQLDB(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_out) "
                                                          "values ('01', 'Продажа', 0, 1) returning id"), {}, dm.GetDB()).toInt64();
    TNakladFromKartFilter SF;
    SF.Storages = {storage};
    const TNakladFromKartQuery sq = BuildNakladFromKartQuery(SF, dm.GetDB());
    double genBest = 1e9, insBest = 1e9, readTook = 0;
    bool same = true;
    for (int run = 0; run < 4; ++run) {
        MemDataSet list;
        auto *t = new TGetNakladFromKartThread();
        t->AddSQL(sq.SQL);
        for (const auto &p : sq.Params)
            t->SetParam(p.first, p.second);
        t->Rates = CurrentNakladFromKartRates();
        runThread(t, list);
        QList<std::pair<qint64, qint64>> chosen;   // lot, goods
        int n = 0;
        for (list.First(); !list.Eof() && n < 2000; list.Next(), ++n) {
            list.Edit();
            SetNakladChosen(list, RationalInit(1));
            list.Post();
            chosen.append({list.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt(),
                           list.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt()});
        }
        TNakladGenParams P;
        P.Reason = reason;
        CpuTimer c;
        int made = 0, madeRows = 0;
        QStringList generated, inserted;
        double tg = 0;
        try {
            TNakladFromKartGeneration g(&dm, list, P);
            g.RowLimit = 1000;
            g.Run({storage});
            tg = c.seconds();
            made = g.Sales.size();
            for (OutInvoiceDocument *d : g.Sales) {
                madeRows += d->TaThis.RecordCount();
                MemDataSet &t = d->TaThis;
                auto F = [&t](const char *n) { return t.FieldByName(QLatin1String(n))->Value(); };
                for (t.First(); !t.Eof(); t.Next())
                    generated << rowText(F("ID_GOODS"), F("ID_IN_INVOICES_ROWS"), F("QUANTITY"), F("QUANTITY_DNMR"),
                                         F("PRICE"), F("NDS"));
            }
        } catch (const std::exception &e) {
            std::printf("generation failed: %s\n", e.what());
            return 1;
        }
        // The bare side: the two headers and the same rows written in one transaction, then
        // taken back so every run starts from the same tables.
        c.restart();
        try {
            fb::Transaction tr(nullptr, dm.GetDB());
            tr.StartTransaction();
            auto head = bareStatement(&tr, "insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons) "
                                           "values (?, current_date, ?, ?) returning id");
            auto row = bareStatement(&tr, "insert into out_invoices_rows (id_out_invoices, id_goods, id_in_invoices_rows, quantity, "
                                          "quantity_dnmr, price, nds) select ?, ?, r.id, 1, 1, r.price_out, r.nds_out "
                                          "from in_invoices_rows r where r.id = ?");
            qint64 inv = 0;
            for (int i = 0; i < chosen.size(); ++i) {
                if (i % 1000 == 0)
                    inv = bareRun(*head, {Variant(i / 1000 + 1), Variant(storage), Variant(reason)}).toInt64();
                bareRun(*row, {Variant(inv), Variant(chosen[i].second), Variant(chosen[i].first)});
            }
            // What the bare side wrote, read in its transaction before it is taken back; the
            // read is not counted.
            CpuTimer reading;
            auto rows = bareStatement(&tr, "select r.id_goods, r.id_in_invoices_rows, r.quantity, r.quantity_dnmr, r.price, "
                                           "r.nds from out_invoices_rows r join out_invoices a on a.id = r.id_out_invoices "
                                           "where a.id_storage = ? and a.id_doc_reasons = ? order by r.id");
            fb::SetParamValues(*rows, {Variant(storage), Variant(reason)});
            rows->Execute();
            for (bool row = rows->HasRow(); row; row = rows->Next())
                inserted << rowText(rows->Value(0), rows->Value(1), rows->Value(2), rows->Value(3), rows->Value(4),
                                    rows->Value(5));
            rows->closeCursor();
            readTook = reading.seconds();
            tr.Rollback();
        } catch (const std::exception &e) {
            std::printf("bare inserts failed: %s\n", e.what());
            return 1;
        }
        const double tb = c.seconds() - readTook;
        inserted = BreakBare(inserted);
        if (generated != inserted) {
            same = false;
            for (int i = 0; i < std::max(generated.size(), inserted.size()); ++i)
                if (generated.value(i) != inserted.value(i)) {
                    std::printf("  rows differ at %d (%d generated, %d inserted): %s against %s\n", i, int(generated.size()),
                                int(inserted.size()), qPrintable(generated.value(i)), qPrintable(inserted.value(i)));
                    break;
                }
        }
        std::printf("  run %d: generation %.3f s (%d invoices, %d rows), bare inserts %.3f s\n", run, tg, made, madeRows, tb);
        if (run == 0)
            continue;
        genBest = std::min(genBest, tg);
        insBest = std::min(insBest, tb);
    }
    std::printf("%-40s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "two invoices of 1,000 rows", genBest, insBest,
                genBest / insBest, genBest / insBest <= 2.0 ? "  within target" : "  ABOVE TARGET");
    std::printf("generated rows %s the bare inserts\n", same ? "equal" : "DIFFER from");
    return same ? SidesExit() : 1;
}
