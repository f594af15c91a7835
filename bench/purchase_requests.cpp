// Purchase requests at volume: 20,000 requests of 50 suppliers with 400,000 lines (20 each, from
// price rows of one list), and one request of 2,000 lines whose price rows are half archived.
// Timed in processor time against bare yardsticks in the same process:
// - the request list (the list query with no filter, read into memory, totalled and sorted)
//   against its bare statement fetched row by row (target at most 1.3 x);
// - the lines of the 2,000-line request against the bare line statement (target 1.3 x);
// - sending 300 requests (lock, checks, targets, script with its variables and lines, sent date)
//   against 300 bare runs of the same script over the same line datasets, each followed by a
//   sent date written and committed as the export must (on requests 301 to 600, so that both
//   sides' stamps are checked) (target 1.3 x), in rounds
//   taken in turn, each side's median round compared. Each side's write calls (during the rounds
//   only the database writes, each page synchronously) and blocking waits are printed with it.
#include "BareFetch.h"
#include "BenchSize.h"
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "DM.h"
#include "NamedLocks.h"
#include "DateTime.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "MyFastScript.h"
#include "PReqExport.h"
#include "PReqList.h"
#include "RecordingUiPort.h"
#include "ScriptDataSets.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "UibHelpers.h"
#include "p2RefElementPReqUnit.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <vector>

namespace {

const int kSuppliers = BenchSize(50, 5), kRequests = BenchSize(20000, 300), kLinesEach = 20, kBigLines = BenchSize(2000, 100), kSent = BenchSize(300, 20), kSentRounds = BenchSize(6, 2);

// The script hands what it sent (the address and the lines' sum) to BenchSent, which records it.
const char *const kScript = "var s: Double;\nbegin\n  s := 0;\n  Dataset.First;\n  while not Dataset.Eof do begin\n"
                            "    s := s + Dataset.FieldByName('ROW_SUM').AsFloat;\n    Dataset.Next;\n  end;\n"
                            "  if VarExportEMail = '' then s := 0;\n  BenchSent(VarExportEMail, s);\nend.";

// What each script run received: the address and the sum of its lines.
struct Sent
{
    QString EMail;
    double Sum;
};
std::vector<Sent> gSent;

// The process's write calls and its blocking waits (voluntary context switches), every thread's.
struct WritesAndWaits
{
    qint64 writes = 0, waits = 0;
};

WritesAndWaits writesAndWaits()
{
    WritesAndWaits now;
    QFile io(QStringLiteral("/proc/self/io"));
    if (io.open(QIODevice::ReadOnly))
        for (const QByteArray &line : io.readAll().split('\n'))
            if (line.startsWith("syscw:"))
                now.writes = line.mid(6).trimmed().toLongLong();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    now.waits = usage.ru_nvcsw;
    return now;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    ScriptModuleList::instance().ResetForTests();
    RegisterScriptModules();
    RegisterPReqExportScripts();
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Product, QStringLiteral("TBenchSentModule"), [](ScriptScope &scope) {
        scope.AddMethod(QStringLiteral("procedure BenchSent(EMail: string; Sum: Double)"),
                        [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                            gSent.push_back({c.ArgString(0), c.ArgDouble(1)});
                            return Variant();
                        },
                        QStringLiteral("Bench"), QStringLiteral("Records a sent request"));
    });
    BenchDatabase bench;
    TDM &dm = bench.Module();
    fb::Database *fdb = dm.GetDB();
    const QString script = bench.FilePath(QStringLiteral("send.pas"));
    {
        QFile f(script);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(kScript));
    }

    // Suppliers with an address and the script, one price list of 2,000 rows.
    uib::UIBExecSQL(QStringLiteral("alter trigger prices_rows_register inactive"), {}, fdb);
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                   "insert into orgs (id, name, export_out_preq_email, export_out_preq_filename) "
                                   "values (2000000 + :i, 'Поставщик ' || :i, 'z' || :i || '@x.ru', '%2'); i = i + 1; end end")
                        .arg(kSuppliers)
                        .arg(script),
                    {}, fdb);
    const qint64 list = uib::UIBExecSQL(QStringLiteral("insert into prices_headers (id_orgs, code, can_use) values (2000000, 'П', 1) "
                                                       "returning id"),
                                        {}, fdb)
                            .toInt64();
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                   "insert into prices_rows (id, id_prices_headers, name_original, name_producer_original, price, "
                                   "price_first, code) values (3000000 + :i, %2, 'Препарат ' || :i, 'Завод', 10 + mod(:i, 97), "
                                   "9 + mod(:i, 97), 'К' || :i); i = i + 1; end end")
                        .arg(kBigLines)
                        .arg(list),
                    {}, fdb);
    uib::UIBExecSQL(QStringLiteral("execute block as declare r integer = 0; declare l integer; declare id bigint; begin "
                                   "while (r < %1) do begin "
                                   "insert into out_preq (number_doc, date_doc, id_orgs, id_prices_headers, can_use) "
                                   "values ('Н' || :r, dateadd(mod(:r, 365) day to date '2024-01-01'), 2000000 + mod(:r, %2), "
                                   "iif(mod(:r, %2) = 0, %3, null), 1) returning id into :id; l = 0; "
                                   "while (l < %4) do begin insert into out_preq_rows (id_out_preq, id_prices_rows, name, quantity, "
                                   "price, price_original) values (:id, 3000000 + mod(:r * 7 + :l, %5), 'Препарат ' || :l, 1 + mod(:l, 5), "
                                   "10 + mod(:r + :l, 97), 9 + mod(:r + :l, 97)); l = l + 1; end r = r + 1; end end")
                        .arg(kRequests)
                        .arg(kSuppliers)
                        .arg(list)
                        .arg(kLinesEach)
                        .arg(kBigLines),
                    {}, fdb);
    const qint64 big = uib::UIBExecSQL(QStringLiteral("insert into out_preq (number_doc, date_doc, id_orgs, id_prices_headers, can_use) "
                                                      "values ('Большая', '2024-03-10', 2000000, :l, 1) returning id"),
                                       {list}, fdb)
                           .toInt64();
    uib::UIBExecSQL(QStringLiteral("execute block as declare l integer = 0; begin while (l < %1) do begin "
                                   "insert into out_preq_rows (id_out_preq, id_prices_rows, quantity, price) values (%2, 3000000 + :l, 2, 11); "
                                   "l = l + 1; end end")
                        .arg(kBigLines)
                        .arg(big),
                    {}, fdb);
    // Half of the price rows move into the archive.
    uib::UIBExecSQL(QStringLiteral("delete from prices_rows where id >= 3000000 and mod(id, 2) = 1"), {}, fdb);
    std::printf("data: %d requests, %d lines, one of %d lines (half archived)\n", kRequests + 1, kRequests * kLinesEach + kBigLines, kBigLines);

    tp2RefElementPReq element;
    // The list.
    const TPReqListQuery q = PReqListQuery(element.SQLText(), TPReqListFilter{});
    CpuTimer t;
    MemDataSet headers;
    dm.ReadQuery(&headers, q.SQL, q.ParamValues());
    const double total = PReqListTotal(headers);
    SortPReqHeaders(headers, 0);
    const double listTook = t.seconds();
    t.restart();
    const auto bareList = FetchBare(fdb, q.SQL, {}, {}, QStringLiteral("PREQ_SUM"));
    const double listBare = t.seconds();
    std::printf("list: %d rows, total %.2f (bare %d rows, %s)\n", headers.RecordCount(), total, bareList.first,
                qPrintable(bareList.second.toPlainString()));
    ReportBareRatio("request list", listTook, listBare, 1.3);

    // The lines of the big request.
    t.restart();
    MemDataSet lines;
    dm.ReadQuery(&lines, element.SQLTextDetail(), {Variant(big)});
    SortPReqLines(lines, 1);
    const double linesTook = t.seconds();
    t.restart();
    const auto bareLines = FetchBare(fdb, element.SQLTextDetail(), {QStringLiteral("id")}, {Variant(big)});
    const double linesBare = t.seconds();
    std::printf("lines: %d (bare %d)\n", lines.RecordCount(), bareLines.first);
    ReportBareRatio("lines of 2,000 (half archived)", linesTook, linesBare, 1.3);

    // Sending 300 requests against the same script run bare over the same lines. Both sides run in
    // rounds of 50 requests taken in turn (bare, export, export, bare, bare ...), so that neither side
    // always runs on the heap, caches and engine state the other left behind, and each side's
    // median round is compared (a scheduler hiccup or the first script host's one-time set-up
    // moves one round only). Every round's times are printed.
    QList<qint64> ids;
    for (int i = 1; i <= kSent; ++i)
        ids << i;
    // The addresses the export must send to, read before anything is sent.
    QStringList addresses;
    for (qint64 id : ids)
        addresses << dm.QueryValue(QStringLiteral("select coalesce(c.export_out_preq_email, b.export_out_preq_email) from out_preq a "
                                                  "join orgs b on a.id_orgs = b.id left join prices_headers c on a.id_prices_headers = c.id "
                                                  "where a.id = :id"),
                                   {Variant(id)})
                         .toString();
    std::vector<Sent> exported, bare;
    std::vector<double> sendRounds, bareRounds;
    std::map<int, ThreadTime> sendThreads, bareThreads;
    WritesAndWaits sendIo, bareIo;
    auto addIo = [](WritesAndWaits &into, const WritesAndWaits &before) {
        const WritesAndWaits after = writesAndWaits();
        into.writes += after.writes - before.writes;
        into.waits += after.waits - before.waits;
    };
    // Adds each thread's processor time between two readings to a side's account.
    auto account = [](std::map<int, ThreadTime> &into, const std::map<int, ThreadTime> &before, const std::map<int, ThreadTime> &after) {
        for (const auto &[tid, a] : after) {
            const auto b = before.find(tid);
            into[tid].name = a.name;
            into[tid].seconds += a.seconds - (b == before.end() ? 0 : b->second.seconds);
        }
    };
    // The bare runs and the export of requests [from, to), each timed as one round of its side.
    auto bareRound = [&](int from, int to) {
        const WritesAndWaits io = writesAndWaits();
        const auto threads = threadTimes();
        t.restart();
        fb::WorkScope scope(fdb, true);
        fb::Statement stamp(nullptr, scope.transaction());
        stamp.SetSQL(QStringLiteral("update out_preq set date_sent = ? where id = ?"));
        stamp.Prepare();
        for (int i = from; i < to; ++i) {
            TMyFastScript host;
            MemDataSet ds;
            host.LoadFromFile(script);
            host.SetVariable(QStringLiteral("VarExportEMail"), QStringLiteral("String"), Variant(addresses[i]));
            dm.ReadQuery(&ds, element.SQLTextDetail(), {Variant(ids[i])});
            host.SetVariable(QStringLiteral("Dataset"), QStringLiteral("TDataSet"), ScriptDataSetValue(&host, &ds));
            if (!host.Compile())
                host.RaiseErrorStr();
            host.Execute();
            // The sent date, committed before the next request.
            stamp.SetParam(0, Variant::fromDateTime(dt::Now()));
            stamp.SetParam(1, Variant(ids[i] + kSent));
            stamp.Execute();
            scope.transaction()->CommitRetaining();
        }
        stamp.Close(fb::EndAction::StayIn);
        scope.Commit();
        bareRounds.push_back(t.seconds());
        account(bareThreads, threads, threadTimes());
        addIo(bareIo, io);
        bare.insert(bare.end(), gSent.begin(), gSent.end());
        gSent.clear();
    };
    auto sendRound = [&](int from, int to) {
        const WritesAndWaits io = writesAndWaits();
        const auto threads = threadTimes();
        t.restart();
        for (int i = from; i < to; ++i) {
            element.SetIDInt(ids[i]);
            element.ExportOnePreq();
        }
        sendRounds.push_back(t.seconds());
        account(sendThreads, threads, threadTimes());
        addIo(sendIo, io);
        exported.insert(exported.end(), gSent.begin(), gSent.end());
        gSent.clear();
    };
    // The side that reads a round's lines first alternates too.
    for (int round = 0; round < kSentRounds; ++round) {
        const int from = round * kSent / kSentRounds, to = (round + 1) * kSent / kSentRounds;
        if (round % 2 == 0) {
            bareRound(from, to);
            sendRound(from, to);
        } else {
            sendRound(from, to);
            bareRound(from, to);
        }
    }
    // What each side stamped: the sent date on exactly its 300 requests (the export's 1 to 300,
    // the bare side's 301 to 600).
    const QString stampedQuery = QStringLiteral("select count(*) || ' ' || coalesce(min(id), 0) || ' ' || coalesce(max(id), 0) "
                                                "from out_preq where date_sent is not null and id %1 %2");
    const QString stamped = dm.QueryValue(stampedQuery.arg(QLatin1String("<=")).arg(kSent)).toString();
    const QString bareStamped = dm.QueryValue(stampedQuery.arg(QLatin1String(">")).arg(kSent)).toString();
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    auto listed = [](const std::vector<double> &v) {
        QStringList parts;
        for (double x : v)
            parts << QString::number(x, 'f', 3);
        return parts.join(QStringLiteral(", "));
    };
    std::printf("sending, %d rounds of %d requests in turn: export %s s; bare %s s\n", kSentRounds, kSent / kSentRounds,
                qPrintable(listed(sendRounds)), qPrintable(listed(bareRounds)));
    std::printf("threads, sending: %s\nthreads, bare runs: %s\n", qPrintable(threadTimesText({}, sendThreads)),
                qPrintable(threadTimesText({}, bareThreads)));
    std::printf("writes and waits, sending: %lld writes (%.1f a request), %lld waits; bare runs: %lld writes, %lld waits\n",
                sendIo.writes, double(sendIo.writes) / kSent, sendIo.waits, bareIo.writes, bareIo.waits);
    // Where the sending time goes: the parts of one export, each over the same 300 requests.
    t.restart();
    for (qint64 id : ids) {
        (void)id;
        dm.Locks().LockParam(QStringLiteral("ExportOnePreq"));
        dm.Locks().UnLockparam(QStringLiteral("ExportOnePreq"), false);
    }
    std::printf("  named lock taken and released   %8.3f s\n", t.seconds());
    t.restart();
    for (qint64 id : ids) {
        element.SetIDInt(id);
        element.GetFieldValues();
    }
    std::printf("  request checked and read        %8.3f s\n", t.seconds());
    t.restart();
    for (qint64 id : ids)
        for (const char *c : {"export_out_preq_email", "export_out_preq_filename", "export_out_preq_reportname"})
            dm.QueryValue(QStringLiteral("select coalesce(c.%1,b.%1) from out_preq a join orgs b on a.id_orgs = b.id "
                                         "left join prices_headers c on a.id_prices_headers = c.id where a.id = :id")
                              .arg(QLatin1String(c)),
                          {Variant(id)});
    std::printf("  targets read                    %8.3f s\n", t.seconds());
    t.restart();
    for (qint64 id : ids) {
        element.SetIDInt(id);
        element.SetDateSent(dt::Now());
    }
    std::printf("  sent date written               %8.3f s\n", t.seconds());
    // As the export writes it: in the lock's transaction, stored by the release, then read back.
    t.restart();
    for (qint64 id : ids) {
        element.SetIDInt(id);
        dm.Locks().LockParam(QStringLiteral("ExportOnePreq"));
        element.SetDateSentIn(dm.Locks().LockStatement(QStringLiteral("ExportOnePreq")), dt::Now());
        dm.Locks().UnLockparamCommitting(QStringLiteral("ExportOnePreq"));
        element.UpdateCommitted();
    }
    std::printf("  lock with the sent date in it   %8.3f s\n", t.seconds());
    const int sent = dm.QueryValue(QStringLiteral("select count(*) from out_preq where date_sent is not null")).toInt();
    std::printf("sent: %d\n", sent);
    // The export's runs against the bare runs: the same address and the same lines' sum, request
    // by request; the sent date on requests 1 to 300 only.
    if (qEnvironmentVariableIntValue("VEX_BENCH_BREAK") == 1 && !bare.empty())
        bare.back().Sum += 1;
    bool same = exported.size() == size_t(kSent) && bare.size() == size_t(kSent);
    for (size_t i = 0; same && i < exported.size(); ++i)
        same = exported[i].EMail == addresses[int(i)] && bare[i].EMail == addresses[int(i)] && exported[i].Sum == bare[i].Sum
               && exported[i].Sum > 0;
    const bool stampedRight = stamped == QStringLiteral("%1 1 %1").arg(kSent)
                              && bareStamped == QStringLiteral("%1 %2 %3").arg(kSent).arg(kSent + 1).arg(2 * kSent);
    std::printf("sent and stamped: %zu runs, stamped \"%s\", bare \"%s\": %s\n", exported.size(), qPrintable(stamped),
                qPrintable(bareStamped), same && stampedRight ? "as the bare runs" : "DIFFERENT");
    // Each side's median round, counted for all 300 requests.
    ReportBareRatio("sending 300 requests", median(sendRounds) * kSentRounds, median(bareRounds) * kSentRounds, 1.3);
    return same && stampedRight ? 0 : 1;
}
