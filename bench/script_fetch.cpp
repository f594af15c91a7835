// Reading goods rows from a script against the same reading in C++ on one fresh embedded
// database in the same run: a TUIBQuery walk (Open, Eof, Next, FieldByNameAsInt64,
// FieldByNameAsString, a sum and a length total) against a bare fb::Statement loop (target at
// most 3x), and DBReadQuery into a client dataset against TDM::ReadQuery (target at most 1.2x).
//   bench_script_fetch [rows]   (default 100,000)
#include "SidesCheck.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MyFastScript.h"
#include "RecordingUiPort.h"
#include "BenchSchema.h"
#include "ScriptModules.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Fills a new temporary database with generated goods, then times two pairs of readers over it,
// each pair a script and its C++ counterpart. Setup runs in order: environment and program
// settings first, then the database, the connection, the script modules and the rows. For the
// first pair both sides also total what they read, and the totals must agree before a ratio is
// printed. Select feeds the C++ sides, while the scripts hold the same query as literal text, so a
// change to one must be made in the other.
const QString Select = QStringLiteral("select id, name from goods");

// Gives the shortest run in milliseconds, since the quickest run is the one least disturbed by
// other work: 2,500,000 ns counts as 2.5. The huge starting value gives way to the first run, and
// would itself be returned if runs were zero.
double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

void report(const char *what, double scriptMs, double cppMs, double target)
{
    // Above 1 means the script is slower. A ratio equal to the target still passes: 300 ms against
    // 100 ms with a target of 3.0 prints "ok". The verdict is only printed and does not reach the
    // exit status.
    const double ratio = scriptMs / cppMs;
    std::printf("%-48s script %9.1f ms   C++ %9.1f ms   ratio %5.2f (target <= %.1f) %s\n", what, scriptMs, cppMs, ratio,
                target, ratio <= target ? "ok" : "OVER");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number; the fill loop then inserts nothing.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    // Both variables are set before the program objects are used, so that whatever looks up its
    // directories through them lands in the temporary directory and not in the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    const QString db = dir.filePath(QStringLiteral("bench.fdb"));
    CreateBenchDatabase(db);
    UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
    UserProgram()->SetDatabaseName(db);
    TDM dm;
    dm.Connect(false);
    RegisterScriptModules();

    // The value of rows is bound to the block's parameter n, and one call does all the inserts.
    // Inside, :i is the block's own counter and runs from 0 to n - 1, so the row for 42 gets the
    // code 00000042. No id is given here; the walks sum whatever ids the table holds.
    uib::UIBExecSQL(QStringLiteral("execute block (n integer = :n) as declare i integer = 0; begin "
                                   "while (i < n) do begin "
                                   "insert into goods (code, name) values (lpad(:i, 8, '0'), 'Товар номер ' || :i); "
                                   "i = i + 1; end end"),
                    {rows}, dm.GetDB());
    std::printf("%d goods rows\n", rows);

    // The C++ walk over a bare statement.
    qint64 cppSum = 0, cppLen = 0;
    const double bare = bestOf(5, [&] {
        // Cleared in each run, so that the totals are those of one pass and not of five.
        cppSum = cppLen = 0;
        fb::Transaction tr(nullptr, dm.GetDB());
        uib::SetUIBTransactionParams(&tr, false, false);
        fb::Statement q(nullptr, &tr);
        q.SetSQL(Select);
        q.Execute();
        // The columns are found once, before the loop, while the script finds its fields by name
        // on every row; that lookup is part of the ratio.
        const int id = q.FieldIndex(QStringLiteral("ID")), name = q.FieldIndex(QStringLiteral("NAME"));
        while (!q.Eof() && q.HasRow()) {
            cppSum += q.Value(id).toInt64();
            cppLen += q.Value(name).toString().size();
            q.Next();
        }
    });

    TMyFastScript host;
    // The totals s and l are script variables read back by name after the runs. The script zeroes
    // them itself, so repeated executions do not add up.
    host.SetText(QStringLiteral("var q: TUIBQuery; s: Int64; l: Integer;\n"
                                "begin\n"
                                "  q := DBCreateQuery;\n"
                                "  q.SQL.Text := 'select id, name from goods';\n"
                                "  q.Open;\n"
                                "  s := 0; l := 0;\n"
                                "  while not q.Eof do\n"
                                "  begin\n"
                                "    s := s + q.FieldByNameAsInt64('ID');\n"
                                "    l := l + Length(q.FieldByNameAsString('NAME'));\n"
                                "    q.Next;\n"
                                "  end;\n"
                                "  q.Free;\n"
                                "end."));
    // Compiled once, outside the timing, so the ratio covers execution only.
    if (!host.Compile()) {
        std::printf("compile: %s\n", qPrintable(host.ErrorMsg));
        return 1;
    }
    const double script = bestOf(5, [&] { host.Execute(); });
    if (host.GetVariable(QStringLiteral("s")).toInt64() != BreakBare(cppSum) || host.GetVariable(QStringLiteral("l")).toInt64() != cppLen) {
        std::printf("the script's totals differ from C++\n");
        return 1;
    }
    report("TUIBQuery walk vs bare fb::Statement", script, bare, 3.0);

    // The dataset is created and destroyed inside the timed work, because the script also creates
    // and frees its own in every run.
    const double readCpp = bestOf(5, [&] {
        MemDataSet m;
        dm.ReadQuery(&m, Select);
    });
    TMyFastScript reader;
    reader.SetText(QStringLiteral("var cds: TClientDataSet;\n"
                                  "begin\n"
                                  "  cds := TClientDataSet.Create(nil);\n"
                                  "  DBReadQuery(cds, 'select id, name from goods', []);\n"
                                  "  cds.Free;\n"
                                  "end."));
    if (!reader.Compile()) {
        std::printf("compile: %s\n", qPrintable(reader.ErrorMsg));
        return 1;
    }
    const double readScript = bestOf(5, [&] { reader.Execute(); });
    report("DBReadQuery vs TDM::ReadQuery", readScript, readCpp, 1.2);
    return 0;
}
