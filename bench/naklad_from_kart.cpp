// The stock-card list over 200,000 lots in 10 storages: the list as the window reads it (its
// query thread into the in-memory table, with the per-record pass of mark-ups and maximum
// prices) against the same statement fetched bare into an in-memory table in the same run
// (target 1.5 x); the pass on its own line. Then the generation: 2,000 lots of one storage
// chosen, a row limit of 1,000, so the run makes two sale invoices of 1,000 rows each, against
// the bare inserts of the same two headers and 2,000 rows in one transaction (target 2 x).
// Processor time of the process, best of three after a warm run. Every run compares the rows
// generated (goods, lot, quantity, price, rate, in order) with the rows the bare side wrote.
// Usage: bench_naklad_from_kart [lots] — a smaller number for a quick look.
#include "SidesCheck.h"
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
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kStorages = 10;

void seedLots(fb::Database *db, int lots)
{
    static const char *const kSql = R"SQL(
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
    uib::UIBExecSQLDB(QString::fromUtf8(kSql), {Variant(lots), Variant(kStorages)}, db, true);
    uib::UIBExecSQLDB(QStringLiteral("select count(*) from set_goods_balances(null)"), {}, db, true);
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
    BenchDatabase base(true, true);
    TDM &dm = base.Module();
    std::printf("seeding %d lots in %d storages...\n", lots, kStorages);
    seedLots(dm.GetDB(), lots);
    TNakladFromKartFilter F;
    F.AllStorages = true;
    F.Storages = {1};
    const TNakladFromKartQuery q = BuildNakladFromKartQuery(F, dm.GetDB());
    double bareBest = 1e9, bestAll = 1e9, passBest = 1e9;
    int rows = 0;
    for (int run = 0; run < 4; ++run) {
        MemDataSet bare;
        CpuTimer c;
        auto *b = new TDBThread(true, enUIB);
        b->AddSQL(q.SQL);
        runThread(b, bare);
        const double tb = c.seconds();
        MemDataSet list;
        c.restart();
        auto *t = new TGetNakladFromKartThread();
        t->AddSQL(q.SQL);
        t->Rates = CurrentNakladFromKartRates();
        qint64 passMs = 0;
        runThread(t, list, &passMs);
        const double tm = c.seconds();
        rows = list.RecordCount();
        std::printf("  run %d: list %.3f s, bare %.3f s (%d rows)\n", run, tm, tb, rows);
        if (run == 0)
            continue;   // warm
        bareBest = std::min(bareBest, tb);
        bestAll = std::min(bestAll, tm);
        passBest = std::min(passBest, passMs / 1000.0);
    }
    std::printf("%-40s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "stock-card list (query + pass)", bestAll, bareBest,
                bestAll / bareBest, bestAll / bareBest <= 1.5 ? "  within target" : "  ABOVE TARGET");
    std::printf("%-40s %8.3f s (wall, in the thread)\n", "  of which the per-record pass", passBest);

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
    return same ? 0 : 1;
}
