// The summary price list on 20 ready supplier lists of 10,000 rows each (200,000 rows over
// 30,000 goods names, 70 % of the rows registered; 3 goods-group categories);
// VEX_BENCH_ROWS=50000 gives the full 1,000,000 rows (about 5 GB of memory for the two lists). The collection
// (the merged execute block in its background query and the rows in MainDS with the order
// columns, awaited through the completion step) is timed against the bare select of the same
// rows with the same joins and ORDER BY read into a MemDataSet, in the same run (target at
// most 3 x). Making requests from a buffer of 20,000 lines (20 suppliers, 2 branches: 40
// requests of 20,000 lines each side) is timed against bare prepared inserts of the same
// headers and lines (target at most 3 x).
#include "DM.h"
#include "BenchSize.h"
#include "FBUserProgram.h"
#include "FbClient.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MultiPrice.h"
#include "RecordingUiPort.h"
#include "BenchSchema.h"
#include "UibHelpers.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const int kLists = BenchSize(20, 3), kGoods = BenchSize(30000, 500), kBufferLines = BenchSize(20000, 300);

double seconds(const std::function<void()> &fn)
{
    QElapsedTimer t;
    t.start();
    fn();
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    const int rowsPerList = qEnvironmentVariableIsSet("VEX_BENCH_ROWS") ? qEnvironmentVariableIntValue("VEX_BENCH_ROWS") : BenchSize(10000, 300);
    QTemporaryDir dir;
    const QString db = dir.path() + QStringLiteral("/bench.fdb");
    CreateBenchDatabase(db);
    UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
    UserProgram()->SetDatabaseName(db);
    TDM dm;
    dm.Connect(false);
    fb::Database *fdb = dm.GetDB();

    // The fill writes the rows as the registration would leave them (goods, normalised name,
    // discount price), with the registration trigger off: the lists are data here, and
    // registering a million rows one by one is the loader's cost, not the collection's.
    const double fill = seconds([&] {
        uib::UIBExecSQL(QStringLiteral("execute block as declare g integer = 0; begin while (g < %1) do begin "
                                       "if (mod(g, 10) < 7) then insert into goods (id, name, barcode, code) "
                                       "values (1000000 + :g, 'Препарат ' || :g || ' таб', '46' || (1000000 + :g), lpad(mod(:g, 97), 4, '0')); "
                                       "g = g + 1; end end")
                            .arg(kGoods),
                        {}, fdb);
        // Three categories; every goods in one group of each.
        uib::UIBExecSQL(QStringLiteral("execute block as declare c integer = 0; declare k integer; declare gg bigint; begin "
                                       "while (c < 3) do begin "
                                       "  insert into goods_groups_cat (id, name) values (100 + :c, 'Категория ' || :c); "
                                       "  k = 0; while (k < 10) do begin "
                                       "    insert into goods_groups (id, name, id_goods_groups_cat) values (1000 + :c * 10 + :k, 'Группа ' || :k, 100 + :c); "
                                       "    k = k + 1; end "
                                       "  c = c + 1; end "
                                       "insert into goods_groups_ref (id_goods, id_goods_groups) "
                                       "  select g.id, 1000 + c.n * 10 + mod(g.id, 10) from goods g "
                                       "  cross join (select 0 as n from rdb$database union all select 1 from rdb$database "
                                       "              union all select 2 from rdb$database) c; "
                                       "end"),
                        {}, fdb);
        uib::UIBExecSQL(QStringLiteral("alter trigger prices_rows_register inactive"), {}, fdb);
        for (int k = 0; k < kLists; ++k) {
            const qint64 org = uib::UIBExecSQL(QStringLiteral("insert into orgs (name) values (:n) returning id"),
                                               {QStringLiteral("Поставщик %1").arg(k + 1)}, fdb)
                                   .toInt64();
            const qint64 h = uib::UIBExecSQL(QStringLiteral("insert into prices_headers (id_orgs, can_use) values (:o, 1) returning id"),
                                             {org}, fdb)
                                 .toInt64();
            uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; declare g integer; declare p numeric(15,4); "
                                           "declare n varchar(100); begin while (i < %1) do begin "
                                           "g = mod(i * 7 + %2 * 13, %3); p = 10 + mod(:i * 31 + %2, 977) * 1.25; "
                                           "n = 'Препарат ' || :g || ' таб'; "
                                           "insert into prices_rows (id_prices_headers, name_original, name_producer_original, price, price_discount, "
                                           "shelf_life, barcode, id_goods, name_idx, name_norm) "
                                           "values (%4, :n, 'Производитель ' || mod(:g, 200), :p, :p, '2027-01-01', "
                                           "iif(mod(:g, 10) < 7, '46' || (1000000 + :g), null), iif(mod(:g, 10) < 7, 1000000 + :g, null), "
                                           "upper(:n), upper(:n)); "
                                           "i = i + 1; end end")
                                .arg(rowsPerList)
                                .arg(k)
                                .arg(kGoods)
                                .arg(h),
                            {}, fdb);
        }
        uib::UIBExecSQL(QStringLiteral("alter trigger prices_rows_register active"), {}, fdb);
    });
    const qint64 rows = uib::UIBQueryValueDB(QStringLiteral("select count(*) from prices_rows"), {}, fdb).toInt64();
    const qint64 registered = uib::UIBQueryValueDB(QStringLiteral("select count(*) from prices_rows where id_goods is not null"), {}, fdb).toInt64();
    std::printf("data: %lld rows in %d lists, %lld registered, filled in %.1f s\n", (long long)rows, kLists, (long long)registered, fill);

    // Collection against the bare select, taking turns; the best of two each.
    std::fflush(stdout);
    const qint64 branchId = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('Филиал', 1) returning id"), {}, fdb).toInt64();
    const QString branchField = TMultiPrice::GetPreqFieldName(branchId);
    TMultiPrice m(fdb, 1);
    const std::vector<qint64> cats = m.GoodsGroupsCatIDs();
    m.DataFolder = dir.path();
    m.SetBranchesList(QStringLiteral("0,") + QString::number(branchId));
    double model = 1e9, bare = 1e9;
    int bareRows = 0;
    for (int round = 0; round < 2; ++round) {
        bare = std::min(bare, seconds([&] {
            MemDataSet ds;
            fb::RunOnDatabase(fdb, false, [&](fb::Transaction *tr) { fb::ReadQuery(&ds, tr, BuildMultiPriceBareSQL(m.Settings, cats), {}); });
            bareRows = ds.RecordCount();
        }));
        model = std::min(model, seconds([&] {
            m.OpenMultiPrice(false, false);
            m.WaitCollected();
        }));
        if (!m.MainDS.Active())
            std::printf("collection failed\n");
    }
    std::printf("collection: %d rows, model %.2f s, bare select %.2f s, ratio %.2f x (target <= 3)\n", m.MainDS.RecordCount(), model,
                bare, model / bare);
    SameSides("collected rows", m.MainDS.RecordCount(), bareRows);

    // A buffer of 20,000 lines spread over the merged rows, ordered for both branches.
    auto fillBuffer = [&] {
        const int step = std::max(1, m.MainDS.RecordCount() / kBufferLines);
        m.ResetOrderBuffer();
        m.FCheckPreqDTDisabled = true;
        int n = 0, i = 0;
        for (m.MainDS.First(); !m.MainDS.Eof() && n < kBufferLines; m.MainDS.Next(), ++i) {
            if (i % step != 0)
                continue;
            MemDataSet &b = m.cdsMultiPricePreq;
            b.Append();
            m.CopyRowToBuffer();
            b.FieldByName(QStringLiteral("PREQ_FLD"))->SetAsInteger(1 + n % 5);
            b.FieldByName(branchField)->SetAsInteger(2 + n % 3);
            b.Post();
            ++n;
        }
        m.FCheckPreqDTDisabled = false;
        return n;
    };
    std::fflush(stdout);
    const int lines = fillBuffer();
    // The bare side writes the same headers and lines from a copy of the buffer.
    struct Line { qint64 org, header, row; Variant goods, producers, name, producer, country, shelf, price; int q0, q1; };
    std::vector<Line> copy;
    for (m.cdsMultiPricePreq.First(); !m.cdsMultiPricePreq.Eof(); m.cdsMultiPricePreq.Next()) {
        auto v = [&](const char *f) { return m.cdsMultiPricePreq.FieldByName(QLatin1String(f))->Value(); };
        copy.push_back({v("ID_ORGS").toInt64(), v("ID_PRICES_HEADERS").toInt64(), v("ID").toInt64(), v("ID_GOODS"), v("ID_PRODUCERS"), v("NAME"),
                        v("NAME_PRODUCER"), v("NAME_COUNTRY"), v("SHELF_LIFE"), v("PRICE"), v("PREQ_FLD").toInt(), m.cdsMultiPricePreq.FieldByName(branchField)->AsInteger()});
    }
    const DateTime when = dt::EncodeDate(2024, 3, 10) + dt::EncodeTime(9, 30, 0, 0);
    int written = 0;
    // The request lines written so far and their quantities.
    auto requested = [&] {
        return std::pair<qint64, qint64>{
            uib::UIBQueryValueDB(QStringLiteral("select count(*) from out_preq_rows"), {}, fdb).toInt64(),
            uib::UIBQueryValueDB(QStringLiteral("select coalesce(sum(quantity), 0) from out_preq_rows"), {}, fdb).toInt64()};
    };
    const auto before = requested();
    const double makeTime = seconds([&] {
        auto totals = m.CalcTotals();
        written = m.MakePreqs(totals, when);
    });
    auto bareInserts = [&](bool commitPerRequest) {
      return seconds([&] {
        fb::Transaction tr(nullptr, fdb);
        tr.Params = {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"), QStringLiteral("rec_version")};
        tr.StartTransaction();
        fb::Statement head(nullptr, &tr), line(nullptr, &tr);
        head.SetSQL(QStringLiteral("insert into out_preq (date_doc, time_doc, id_orgs, id_storage, id_prices_headers, can_use, id_db_users) "
                                   "values (:d, :t, :o, :s, :h, 1, 1) returning id"));
        line.SetSQL(QStringLiteral("insert into out_preq_rows (id_out_preq, id_prices_rows, id_goods, id_producers, name, name_producer, "
                                   "name_country, quantity, price, shelf_life, id_db_users) values (:r, :p, :g, :gp, :n, :np, :nc, :q, :pr, :sl, 1)"));
        for (int branch = 0; branch < 2; ++branch) {
            std::map<std::pair<qint64, qint64>, qint64> heads;
            for (const Line &l : copy) {
                auto it = heads.find({l.org, l.header});
                if (it == heads.end()) {
                    head.SetParam(QStringLiteral("d"), Variant::fromDateTime(dt::DateOf(when)));
                    head.SetParam(QStringLiteral("t"), Variant::fromDateTime(dt::TimeOf(when)));
                    head.SetParam(QStringLiteral("o"), l.org);
                    head.SetParam(QStringLiteral("s"), branch == 0 ? Variant::null() : Variant(branchId));
                    head.SetParam(QStringLiteral("h"), l.header);
                    head.Execute();
                    it = heads.insert({{l.org, l.header}, head.Value(QStringLiteral("ID")).toInt64()}).first;
                    if (commitPerRequest)
                        tr.CommitRetaining();
                }
                line.SetParam(QStringLiteral("r"), it->second);
                line.SetParam(QStringLiteral("p"), l.row);
                line.SetParam(QStringLiteral("g"), l.goods);
                line.SetParam(QStringLiteral("gp"), l.producers);
                line.SetParam(QStringLiteral("n"), l.name);
                line.SetParam(QStringLiteral("np"), l.producer);
                line.SetParam(QStringLiteral("nc"), l.country);
                line.SetParam(QStringLiteral("q"), branch == 0 ? l.q0 : l.q1);
                line.SetParam(QStringLiteral("pr"), l.price);
                line.SetParam(QStringLiteral("sl"), l.shelf);
                line.Execute();
            }
        }
        tr.Commit();
      });
    };
    const auto byModel = requested();
    const double bareTime = bareInserts(false);
    const auto byBare = requested();
    SameSides("request lines written", byBare.first - byModel.first, byModel.first - before.first);
    SameSides("quantity of the request lines", byBare.second - byModel.second, byModel.second - before.second);
    const double bareEach = bareInserts(true);

    std::printf("requests: %d requests of %d buffer lines x 2 branches: model %.2f s, bare inserts in one transaction %.2f s, "
                "ratio %.2f x (target <= 3); bare inserts committed per request %.2f s, ratio %.2f x\n",
                written, lines, makeTime, bareTime, makeTime / bareTime, bareEach, makeTime / bareEach);
    return SidesExit();
}
