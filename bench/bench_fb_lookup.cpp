// Single-row lookups by key: the data module's QueryValue (its statement cache and read
// transaction), a layer statement prepared once, and the bare Firebird object API with a
// statement prepared once, all on one long-lived read-committed read transaction. Timed in
// processor time (the embedded engine runs in the process), the three paths in five rounds
// taken in turn, the first path alternating, each path's best round printed: other load on
// the machine moves the ratios little, and three runs agree within 20 %.
//   bench_fb_lookup [calls] [rows]   (default 200,000 calls a round over 100,000 rows)
#include "CpuClock.h"
#include "DataModule.h"
#include "FbBench.h"
#include "SidesCheck.h"
#include "Variant.h"

#include <QCoreApplication>

#include <functional>

using namespace fbbench;

namespace {

const char *LookupSQL = "select NAME from T_ROWS where ID = ?";

qint64 keyOf(qint64 call, qint64 rows) { return 1 + (call * 7919) % rows; }

Result lookupBare(const TempDatabase &db, qint64 calls, qint64 rows, qint64 &check)
{
    Result r{"lookup, bare object API (prepared once)", calls};
    Bare b(db.path());
    ITransaction *tra = b.Start(false);
    IStatement *stmt = b.Prepare(tra, LookupSQL);
    IMessageMetadata *in = stmt->getInputMetadata(&b.st);
    IMessageMetadata *out = stmt->getOutputMetadata(&b.st);
    Layout li(b.st, in), lo(b.st, out);
    std::vector<char> inMsg(li.length), outMsg(lo.length);
    ResetPeak();
    CpuTimer w;
    for (qint64 c = 0; c < calls; ++c) {
        Put(inMsg.data(), li, 0, keyOf(c, rows));
        IResultSet *rs = stmt->openCursor(&b.st, tra, in, inMsg.data(), out, 0);
        if (rs->fetchNext(&b.st, outMsg.data()) == IStatus::RESULT_OK) {
            quint16 len;
            std::memcpy(&len, outMsg.data() + lo.off[0], 2);
            check += len;
        }
        rs->close(&b.st);
    }
    r.seconds = w.seconds();
    r.peakMiB = PeakMiB();
    in->release();
    out->release();
    stmt->free(&b.st);
    tra->commit(&b.st);
    return r;
}

Result lookupStatement(const TempDatabase &db, qint64 calls, qint64 rows, qint64 &check)
{
    Result r{"lookup, project Statement prepared once", calls};
    auto conn = db.Attach();
    fb::Transaction tr(nullptr, conn.get());
    tr.Params = {QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"), QStringLiteral("read_committed")};
    fb::Statement q(nullptr, &tr);
    q.SetSQL(QString::fromLatin1(LookupSQL));
    q.Prepare();
    ResetPeak();
    CpuTimer w;
    for (qint64 c = 0; c < calls; ++c) {
        q.SetParam(0, Variant(keyOf(c, rows)));
        q.Execute();
        if (q.HasRow())
            check += q.Value(0).toString().toUtf8().size();
        q.closeCursor();
    }
    r.seconds = w.seconds();
    r.peakMiB = PeakMiB();
    tr.Commit();
    return r;
}

Result lookupDataModule(const TempDatabase &db, qint64 calls, qint64 rows, qint64 &check)
{
    Result r{"lookup, data module QueryValue", calls};
    TCustomDM dm;
    dm.DatabaseName = db.path();
    dm.Connect(false);
    const QString sql = QString::fromLatin1(LookupSQL);
    ResetPeak();
    CpuTimer w;
    for (qint64 c = 0; c < calls; ++c)
        check += dm.QueryValue(sql, {Variant(keyOf(c, rows))}, nullptr).toString().toUtf8().size();
    r.seconds = w.seconds();
    r.peakMiB = PeakMiB();
    dm.Disconnect();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 calls = argc > 1 ? std::atoll(argv[1]) : 200000;
    const qint64 rows = argc > 2 ? std::atoll(argv[2]) : 100000;
    TempDatabase db;
    db.Exec(TableDDL(QStringLiteral("T_ROWS")));
    db.Exec(FillBlock(QStringLiteral("T_ROWS"), rows));
    std::printf("%lld single-row lookups by primary key over %lld rows (embedded, %s)\n", static_cast<long long>(calls),
                static_cast<long long>(rows), qPrintable(db.path()));
    PrintHeader();
    qint64 warm = 0, a = 0, b = 0, c = 0;
    lookupBare(db, calls, rows, warm);
    constexpr int kRounds = 5;
    Result bare{}, stmt{}, dm{};
    auto best = [](Result &into, const Result &r) {
        if (!into.work || r.seconds < into.seconds)
            into = r;
    };
    for (int round = 0; round < kRounds; ++round) {
        // Each path's check sums only its last round's values.
        a = b = c = 0;
        const std::function<void()> paths[] = {[&] { best(bare, lookupBare(db, calls, rows, a)); },
                                               [&] { best(stmt, lookupStatement(db, calls, rows, b)); },
                                               [&] { best(dm, lookupDataModule(db, calls, rows, c)); }};
        for (int i = 0; i < 3; ++i)
            paths[(round + i) % 3]();
    }
    std::printf("best of %d rounds in turn:\n", kRounds);
    Print(bare);
    Print(stmt);
    PrintRatio(stmt, bare);
    Print(dm);
    PrintRatio(dm, bare);
    PrintRatio(dm, stmt);
    SameSides("bytes read, project Statement", b, a);
    SameSides("bytes read, data module", c, a);
    return SidesExit();
}
