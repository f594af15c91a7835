// Reading a table of twelve mixed columns into memory: the bare Firebird object API copying
// each row's bytes into one growing buffer, against the project's two result paths, the copy
// of a query into an in-memory dataset (ReadQuery) and the background query thread handing
// its rows to an in-memory dataset. Time, peak memory of each phase and the time to free; three
// rounds, the least processor time of each path compared with the bare fetch's (target for the
// background thread: 1.3 x). Exits 1 when a path read other rows (VEX_BENCH_BREAK=1 drops one).
//   bench_fb_fetch [rows]   (default 1,000,000)
#include "CpuClock.h"
#include "DBThread.h"
#include "DataModule.h"
#include "DataSetDigest.h"
#include "FbBench.h"
#include "FbOneCall.h"
#include "MemDataSet.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

using namespace fbbench;

namespace {

const QString Select = QStringLiteral("select %1 from T_ROWS").arg(QString::fromLatin1(Columns));

Result fetchBare(const TempDatabase &db, qint64 &rowsRead)
{
    Result r{"fetch, bare object API into a byte buffer"};
    Bare b(db.path());
    const double base = CurrentMiB();
    ResetPeak();
    Stopwatch w;
    CpuTimer cpu;
    {
        ITransaction *tra = b.Start(false);
        const QByteArray sql = Select.toUtf8();
        IStatement *stmt = b.Prepare(tra, sql.constData());
        IMessageMetadata *out = stmt->getOutputMetadata(&b.st);
        Layout l(b.st, out);
        std::vector<int> types;
        std::vector<unsigned> lengths;
        for (unsigned i = 0; i < l.off.size(); ++i) {
            types.push_back(int(out->getType(&b.st, i) & ~1u));
            lengths.push_back(out->getLength(&b.st, i));
        }
        IResultSet *rs = stmt->openCursor(&b.st, tra, nullptr, nullptr, out, 0);
        std::vector<char> msg(l.length);
        std::vector<char> store;
        std::vector<size_t> rowStart;
        while (rs->fetchNext(&b.st, msg.data()) == IStatus::RESULT_OK) {
            rowStart.push_back(store.size());
            for (size_t i = 0; i < l.off.size(); ++i) {
                const char *src = msg.data() + l.off[i];
                short ind;
                std::memcpy(&ind, msg.data() + l.nul[i], 2);
                store.push_back(char(ind ? 1 : 0));
                if (ind)
                    continue;
                size_t n = lengths[i];
                if (types[i] == 448) { // varying: only the bytes in use
                    quint16 len;
                    std::memcpy(&len, src, 2);
                    n = 2 + len;
                }
                store.insert(store.end(), src, src + n);
            }
        }
        rowsRead = qint64(rowStart.size());
        rs->close(&b.st);
        out->release();
        stmt->free(&b.st);
        tra->commit(&b.st);
    }
    r.count = rowsRead;
    r.seconds = w.seconds();
    r.cpu = cpu.seconds();
    r.peakMiB = PeakMiB() - base;
    return r;
}

Result fetchReadQuery(const TempDatabase &db, double &freeSeconds, quint64 &digest)
{
    Result r{"fetch, project ReadQuery into MemDataSet"};
    auto conn = db.Attach();
    const double base = CurrentMiB();
    ResetPeak();
    Stopwatch w;
    CpuTimer cpu;
    auto mem = std::make_unique<MemDataSet>();
    fb::Transaction tr(nullptr, conn.get());
    tr.Params = {QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"), QStringLiteral("read_committed")};
    fb::ReadQuery(mem.get(), &tr, Select, {});
    r.seconds = w.seconds();
    r.cpu = cpu.seconds();
    r.count = mem->RecordCount();
    r.peakMiB = PeakMiB() - base;
    digest = DataSetDigest(*mem);
    Stopwatch f;
    mem.reset();
    freeSeconds = f.seconds();
    return r;
}

Result fetchThread(const TempDatabase &db, quint64 &digest)
{
    Result r{"fetch, project background thread into MemDataSet"};
    TCustomDM dm;
    dm.DatabaseName = db.path();
    dm.RegisterServices();
    dm.Connect(false);
    const double base = CurrentMiB();
    ResetPeak();
    Stopwatch w;
    CpuTimer cpu;
    MemDataSet mem;
    QPointer<TDBThread> t = new TDBThread(true, enUIB);
    t->SetReturnData(&mem);
    t->SQLText = Select;
    t->start();
    while (t) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    r.seconds = w.seconds();
    r.cpu = cpu.seconds();
    r.count = mem.RecordCount();
    r.peakMiB = PeakMiB() - base;
    if (BreakOnPurpose() && !mem.IsEmpty()) {
        mem.Last();
        mem.Delete();
    }
    digest = DataSetDigest(mem);
    mem.Close();
    dm.Disconnect();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
    TempDatabase db;
    db.Exec(TableDDL(QStringLiteral("T_ROWS")));
    {
        Stopwatch w;
        db.Exec(FillBlock(QStringLiteral("T_ROWS"), rows));
        std::printf("Filled %lld rows of 12 columns in %.1f s (embedded, %s)\n", static_cast<long long>(rows), w.seconds(),
                    qPrintable(db.path()));
    }
    PrintHeader();
    qint64 read = 0;
    fetchBare(db, read); // warms the page cache for both
    // Three rounds of the three paths; the least processor time of each is compared (the
    // engine works inside the process, so its work is counted, and other load on the machine
    // weighs far less on processor time than on the wall clock). Every round's datasets must
    // hold the same values.
    Result bare{nullptr}, project{nullptr}, thread{nullptr};
    double freeSeconds = 0;
    quint64 readDigest = 0, threadDigest = 0;
    bool sameEveryRound = true;
    auto keepLeast = [](Result &best, const Result &r) {
        if (!best.work || r.cpu < best.cpu)
            best = r;
    };
    for (int round = 0; round < 3; ++round) {
        qint64 n = 0;
        const Result b = fetchBare(db, n);
        read = round == 0 ? n : std::min(read, n);
        Print(b);
        keepLeast(bare, b);
        double f = 0;
        quint64 rd = 0, td = 0;
        const Result p = fetchReadQuery(db, f, rd);
        Print(p);
        keepLeast(project, p);
        freeSeconds = round == 0 ? f : std::min(freeSeconds, f);
        const Result t = fetchThread(db, td);
        Print(t);
        keepLeast(thread, t);
        if (round == 0) {
            readDigest = rd;
            threadDigest = td;
        }
        sameEveryRound = sameEveryRound && rd == readDigest && td == threadDigest && p.count == rows && t.count == rows;
    }
    std::printf("least processor time of three rounds (wall clock of the same round):\n");
    for (const Result *r : {&bare, &project, &thread})
        std::printf("  %-52s processor %7.3f s  wall %7.3f s\n", r->work, r->cpu, r->seconds);
    std::printf("  freeing the in-memory dataset of %lld rows: %.3f s\n", static_cast<long long>(project.count), freeSeconds);
    for (const Result *r : {&project, &thread})
        std::printf("  ratio: %.2fx processor, %.2fx wall  (%s against the bare fetch)\n", r->cpu / bare.cpu, r->seconds / bare.seconds,
                    r->work);
    std::printf("  target for the background thread: at most 1.3x the bare fetch's processor time: %s\n",
                thread.cpu <= 1.3 * bare.cpu ? "within target" : "ABOVE TARGET");
    std::printf("  (peak MiB: growth above the memory in use before the phase)\n");
    // Every path read every row of the table, and both datasets hold the same values.
    const qint64 stored = TableDigest(db, QStringLiteral("T_ROWS")).section(QLatin1Char(' '), 0, 0).toLongLong();
    std::printf("  rows: table %lld, bare %lld, ReadQuery %lld, thread %lld; datasets' digests %016llx / %016llx\n",
                static_cast<long long>(stored), static_cast<long long>(read), static_cast<long long>(project.count),
                static_cast<long long>(thread.count), static_cast<unsigned long long>(readDigest),
                static_cast<unsigned long long>(threadDigest));
    if (stored != rows || read != rows || project.count != rows || thread.count != rows || readDigest != threadDigest || !sameEveryRound) {
        std::printf("  THE ROWS READ DIFFER\n");
        return 1;
    }
    std::printf("  the rows read are the same\n");
    return 0;
}
