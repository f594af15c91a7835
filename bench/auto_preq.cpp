// The automatic ordering of the summary price list: 5,000 shortage lines against a merged list of
// 300,000 rows (10 ready lists of 30,000; 6,000 goods, the lines ask for 5,000 of them; every
// seventh row expired; balances 0..8), rule "Заказывать сколько есть". The run (passes 3 to 9, no
// dialogs; the merged list is collected once beforehand and not again afterwards, that being the
// collection's cost) is timed against the independent SQL recount of the same orders (window
// sums over the rows' balances, cheapest first, every row fetched), in the same process, in
// processor time (target at most 2 x). Reading a sibling shortage file of 20,000 lines with
// normalised names is timed against bare prepared calls of the three name normalisers per line
// (target at most 1.5 x).
#include "AutoPreq.h"
#include "BenchSize.h"
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "SidesCheck.h"
#include "DMQueries.h"
#include "FBUserProgram.h"
#include "FbClient.h"
#include "FbStatement.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MultiPrice.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "ShortageList.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

const int kLists = BenchSize(10, 3), kRowsPerList = BenchSize(30000, 300), kGoods = BenchSize(6000, 100), kLines = BenchSize(5000, 100), kFileLines = BenchSize(20000, 200);

const char *const kRecount =
    "select count(*), sum(q) from (select minvalue(b, need - before) as q from (select trunc(l.demand) as need, "
    "r.balance as b, sum(r.balance) over (partition by l.id order by pr.price_discount, pr.id) - r.balance as before "
    "from t_short l join prices_rows pr on pr.id_goods = l.id_goods join prices_headers ph on ph.id = pr.id_prices_headers "
    "join prices_rows_registries r on r.id = pr.id "
    "where ph.can_use = 1 and (pr.shelf_life is null or pr.shelf_life >= date '2024-03-10')) c "
    "where need - before > 0) x where q > 0";

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase bench(false);
    const QString folder = QFileInfo(bench.Path()).absolutePath();
    fb::Database *fdb = bench.Module().GetDB();

    // Rows as the registration would leave them, with the registration trigger off.
    uib::UIBExecSQL(QStringLiteral("execute block as declare g integer = 0; begin while (g < %1) do begin "
                                   "insert into goods (id, name) values (1000000 + :g, 'Препарат ' || :g); g = g + 1; end end")
                        .arg(kGoods),
                    {}, fdb);
    uib::UIBExecSQL(QStringLiteral("alter trigger prices_rows_register inactive"), {}, fdb);
    for (int k = 0; k < kLists; ++k) {
        const qint64 org =
            uib::UIBExecSQL(QStringLiteral("insert into orgs (name) values (:n) returning id"), {QStringLiteral("Поставщик %1").arg(k)}, fdb).toInt64();
        const qint64 h =
            uib::UIBExecSQL(QStringLiteral("insert into prices_headers (id_orgs, can_use) values (:o, 1) returning id"), {org}, fdb).toInt64();
        uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; declare g integer; declare p numeric(15,4); "
                                       "declare id bigint; begin while (i < %1) do begin "
                                       "g = mod(i * 7 + %2 * 13, %3); p = 10 + mod(:i * 31 + %2 * 17, 977) * 1.25 + %2 / 100.0; "
                                       "insert into prices_rows (id_prices_headers, name_original, price, price_discount, shelf_life, id_goods, "
                                       "name_idx, name_norm) values (%4, 'Препарат ' || :g, :p, :p, "
                                       "iif(mod(:i, 7) = 0, date '2024-01-01', date '2027-01-01'), 1000000 + :g, "
                                       "'ПРЕПАРАТ ' || :g, 'ПРЕПАРАТ ' || :g) returning id into :id; "
                                       "insert into prices_rows_registries (id, balance, balance_dnmr) values (:id, mod(:i * 13, 9), 1); "
                                       "i = i + 1; end end")
                            .arg(kRowsPerList)
                            .arg(k)
                            .arg(kGoods)
                            .arg(h),
                        {}, fdb);
    }
    uib::UIBExecSQL(QStringLiteral("alter trigger prices_rows_register active"), {}, fdb);
    uib::UIBExecSQL(QStringLiteral("create table t_short (id integer, id_goods bigint, demand double precision)"), {}, fdb);
    uib::UIBExecSQL(QStringLiteral("execute block as declare j integer = 0; begin while (j < %1) do begin "
                                   "insert into t_short values (:j, 1000000 + :j, 3 + mod(:j * 7, 20) + 0.5); j = j + 1; end end")
                        .arg(kLines),
                    {}, fdb);

    TMultiPrice m(fdb, 1);
    m.DataFolder = folder;
    m.Settings.DefaultSort = 2;
    m.SetBranchesList(QStringLiteral("0"));
    m.OpenMultiPrice(false, false);
    m.WaitCollected();
    std::printf("merged list: %d rows\n", m.MainDS.RecordCount());
    TShortageList list(fdb);
    list.DataFolder = folder;
    list.Open();
    {
        MemDataSet lines;
        fb::RunOnDatabase(fdb, false, [&](fb::Transaction *tr) {
            fb::Statement q(nullptr, tr);
            q.SetSQL(QStringLiteral("select id, id_goods, demand from t_short order by id"));
            for (q.Execute(); !q.Eof(); q.Next()) {
                list.CDSExtDefect.Append();
                list.CDSExtDefect.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Строка %1").arg(q.Value(0).toInt(), 5, 10, QLatin1Char('0')));
                list.CDSExtDefect.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(q.Value(1).toInt64());
                list.CDSExtDefect.FieldByName(QStringLiteral("DEMAND"))->SetAsFloat(q.Value(2).toDouble());
                list.CDSExtDefect.Post();
            }
        });
    }
    list.Close();

    double run = 1e9, recount = 1e9;
    qint64 runLines = 0, runSum = 0, sqlLines = 0, sqlSum = 0;
    for (int round = 0; round < 2; ++round) {
        m.ResetOrderBuffer();
        list.Open();
        for (list.CDSExtDefect.First(); !list.CDSExtDefect.Eof(); list.CDSExtDefect.Next()) {
            list.CDSExtDefect.Edit();
            list.CDSExtDefect.FieldByName(QStringLiteral("PREQ"))->Clear();
            list.CDSExtDefect.FieldByName(QStringLiteral("CHECKED_DT"))->Clear();
            list.CDSExtDefect.Post();
        }
        TAutoPreq a(m, list);
        a.Today = [] { return dt::EncodeDate(2024, 3, 10); };
        a.Settings.ForDemandLessThanAmount = 1;
        a.ReopenMerged = nullptr;
        CpuTimer t;
        a.Run(0, 3);
        run = std::min(run, t.seconds());
        runLines = runSum = 0;
        for (m.cdsMultiPricePreq.First(); !m.cdsMultiPricePreq.Eof(); m.cdsMultiPricePreq.Next()) {
            const int q = m.cdsMultiPricePreq.FieldByName(QStringLiteral("PREQ_FLD"))->AsInteger();
            if (q > 0) {
                ++runLines;
                runSum += q;
            }
        }
        t.restart();
        fb::RunOnDatabase(fdb, false, [&](fb::Transaction *tr) {
            fb::Statement q(nullptr, tr);
            q.SetSQL(QString::fromUtf8(kRecount));
            q.Execute();
            sqlLines = q.Value(0).toInt64();
            sqlSum = q.Value(1).toInt64();
        });
        recount = std::min(recount, t.seconds());
    }
    std::printf("orders: run %lld rows / %lld units, recount %lld rows / %lld units\n", (long long)runLines, (long long)runSum,
                (long long)sqlLines, (long long)sqlSum);
    SameSides("ordered rows", runLines, sqlLines);
    SameSides("ordered units", runSum, sqlSum);
    std::printf("automatic ordering: run %.2f s, SQL recount %.2f s (CPU), ratio %.2f x (target <= 2)\n", run, recount, run / recount);

    // A sibling file of 20,000 lines, normalised names on.
    FieldDefs defs;
    for (const char *n : {"nn", "name"})
        defs.Add(QLatin1String(n), ftString, 100);
    for (const char *n : {"ostat", "kol", "speed", "cena", "minkol"})
        defs.Add(QLatin1String(n), ftFloat);
    std::vector<std::vector<Variant>> rows;
    QStringList names;
    for (int i = 0; i < kFileLines; ++i) {
        names << QStringLiteral("Препарат %1 таб. п/о %2мг №%3").arg(i).arg(5 * (i % 40)).arg(10 + i % 50);
        rows.push_back({QString::number(i), names.back(), 1.0, double(1 + i % 9), 0.5, 10.0 + i % 100, 2.0});
    }
    MemDataSet file;
    file.AssignData(defs, std::move(rows));
    const QString fileName = folder + QStringLiteral("/SIBLING.CDS");
    file.SaveToFile(fileName, PacketFormat::Binary);
    double load = 1e9, bare = 1e9;
    for (int round = 0; round < 2; ++round) {
        list.FCheckNormFieldsExtDefect = true;
        CpuTimer t;
        list.LoadShortageFile(fileName);
        load = std::min(load, t.seconds());
        list.FCheckNormFieldsExtDefect = false;
        t.restart();
        fb::RunOnDatabase(fdb, false, [&](fb::Transaction *tr) {
            fb::Statement g(nullptr, tr), p(nullptr, tr), c(nullptr, tr);
            g.SetSQL(QStringLiteral("select result from get_normalize_name_goods(:p_name)"));
            p.SetSQL(QStringLiteral("select result from get_normalize_name_producer(:p_name)"));
            c.SetSQL(QStringLiteral("select result from get_normalize_name_country(:p_name)"));
            for (const QString &n : names)
                for (fb::Statement *s : {&g, &p, &c}) {
                    s->SetParam(0, Variant(n));
                    s->Execute();
                    (void)s->Value(0);
                    s->closeCursor();
                }
        });
        bare = std::min(bare, t.seconds());
    }
    std::printf("shortage file: %d lines read in %.2f s, bare normalisers (3 per line) %.2f s (CPU), ratio %.2f x (target <= 1.5)\n",
                list.CDSExtDefect.RecordCount(), load, bare, load / bare);
    list.Close();
    return SidesExit();
}
