// The administrator's tools against the engine's own tools in the same run:
// - the console's Fetch ALL of 200,000 rows against a bare FbDataSet fetch of the same select
//   (limit 1.3 times);
// - a script of 20,000 inserts through RunSQLScript against isql-fb -i of it on a copy of the
//   same database (limit 1.3 times);
// - a backup through the embedded engine's services against gbak -b of a detached copy (limit
//   1.2 times). The database is grown to VEX_BENCH_BACKUP_MB megabytes first (default 60; 500
//   as the full measure).
// Each side's result is checked: the rows fetched, the rows the script stored, the backup
// written; a difference or a failure exits 1. VEX_BENCH_SMOKE=1: 2,000 rows, 200 inserts and
// one backup of the bare schema (BenchSize.h).
#include "BenchSize.h"
#include "DatabaseBackup.h"
#include "FBTaSee.h"
#include "FBUserProgram.h"
#include "FibHelpers.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "SQLScripter.h"
#include "BenchSchema.h"
#include "UiPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void report(const char *what, qint64 ours, qint64 bare, double limit)
{
    const double ratio = bare > 0 ? double(ours) / double(bare) : 0;
    std::printf("%-40s ours %7lld ms  bare %7lld ms  ratio %.2f (limit %.2f) %s\n", what, (long long)ours, (long long)bare, ratio,
                limit, ratio <= limit ? "ok" : "OVER");
    std::fflush(stdout);
}

// Rows of a text of width characters: filler "x" (compressed by the engine) or a repeated GUID
// (stored nearly at full width).
void fill(fb::Database *db, const QString &table, int rows, int width, bool incompressible = false)
{
    const QString filler = incompressible ? QStringLiteral("uuid_to_char(gen_uuid())") : QStringLiteral("'x'");
    fib::FibExecSQLDB(QStringLiteral("create table %1 (ID integer not null primary key, NAME varchar(%2), QTY integer)")
                          .arg(table)
                          .arg(width),
                      {}, db);
    fib::FibExecSQLDB(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                     "insert into %2 values (:i, lpad('', %3, %4) || :i, mod(:i, 100)); i = i + 1; end end")
                          .arg(rows)
                          .arg(table)
                          .arg(width - 10)
                          .arg(filler),
                      {}, db);
}

// The tool run to its end; its wall time, and in ok whether it ran and exited 0.
qint64 run(const QString &program, const QStringList &args, bool &ok)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        std::printf("%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
    return t.elapsed();
}

int count(fb::Database *db, const QString &table)
{
    return fib::FIBQueryValueDB(QStringLiteral("select count(*) from ") + table, {}, db).toInt();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    SetUiPort(std::make_shared<TRecordingUiPort>());
    const QString path = dir.filePath(QStringLiteral("admin.fdb"));
    CreateBenchDatabase(path);

    const int fetchRows = BenchSize(200000, 2000), inserts = BenchSize(20000, 200);
    // 1. Fetch ALL
    {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        fill(&db, QStringLiteral("BENCH_ROWS"), fetchRows, 40);
        const QString select = QStringLiteral("select * from BENCH_ROWS");
        qint64 bareMs = 0, oursMs = 0;
        int bareRows = 0, oursRows = 0;
        for (int pass = 0; pass < 2; ++pass) { // the first pass warms the page cache
            QElapsedTimer t;
            t.start();
            {
                fb::Transaction tr(nullptr, &db);
                fib::SetFibTransactionParams(&tr, false, false);
                fb::FbDataSet ds(nullptr, &tr);
                ds.SetDatabase(&db);
                ds.SetSQL(select);
                ds.Open();
                ds.Last();
                bareRows = ds.RecordCount();
            }
            bareMs = t.elapsed();
            t.restart();
            {
                TFBTaSee con(&db);
                con.OpenQuery(select);
                con.FetchAll();
                oursRows = con.Table->RecordCount();
            }
            oursMs = t.elapsed();
        }
        report("console Fetch ALL", oursMs, bareMs, 1.3);
        BenchCompareTotals("console Fetch ALL, the rows", oursRows, 0, bareRows, 0);
        BenchCompareTotals("bare fetch, the rows", bareRows, 0, fetchRows, 0);
    }

    // 2. SQL script of 20,000 inserts
    {
        QString script = QStringLiteral("create table BENCH_SCRIPT (ID integer not null primary key, NAME varchar(40));\ncommit;\n");
        for (int i = 0; i < inserts; ++i)
            script += QStringLiteral("insert into BENCH_SCRIPT values (%1, 'строка %1');\n").arg(i);
        script += QStringLiteral("commit;\n");
        const QString copy = dir.filePath(QStringLiteral("isql.fdb"));
        QFile::copy(path, copy);
        const QString file = dir.filePath(QStringLiteral("script.sql"));
        {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(script.toUtf8());
        }
        qint64 oursMs = 0;
        {
            fb::Database db;
            db.DatabaseName = path;
            db.Attach();
            fb::Transaction tr(nullptr, &db);
            fib::SetFibTransactionParams(&tr, true, false);
            QElapsedTimer t;
            t.start();
            const QString result = RunSQLScript(&db, &tr, script);
            oursMs = t.elapsed();
            if (!result.endsWith(QStringLiteral("Обновление прошло успешно!")))
                std::printf("%s\n", qPrintable(result));
        }
        bool isqlOk = false;
        const qint64 bareMs = run(QStringLiteral("isql-fb"),
                                  {QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("SYSDBA"), QStringLiteral("-ch"),
                                   QStringLiteral("UTF8"), QStringLiteral("-bail"), QStringLiteral("-i"), file, copy},
                                  isqlOk);
        report("SQL script of inserts", oursMs, bareMs, 1.3);
        // The rows each side's run stored.
        fb::Database ours, bare;
        ours.DatabaseName = path;
        bare.DatabaseName = copy;
        ours.Attach();
        bare.Attach();
        const QString table = QStringLiteral("BENCH_SCRIPT");
        BenchCompareTotals("SQL script, the rows stored", count(&ours, table), 0, isqlOk ? count(&bare, table) : -1, 0);
        BenchCompareTotals("isql-fb, the rows stored", isqlOk ? count(&bare, table) : -1, 0, inserts, 0);
    }

    // 3. Backup
    {
        const int megabytes =
            qEnvironmentVariableIsSet("VEX_BENCH_BACKUP_MB") ? qEnvironmentVariableIntValue("VEX_BENCH_BACKUP_MB") : BenchSize(60, 0);
        {
            fb::Database db;
            db.DatabaseName = path;
            db.Attach();
            const qint64 have = QFileInfo(path).size() / (1024 * 1024);
            const int rows = std::max<qint64>(0, megabytes - have) * 1024 * 1024 / 1100;
            if (rows > 0)
                fill(&db, QStringLiteral("BENCH_BULK"), rows, 1000, true);
        }
        std::printf("backup of a %lld MB database\n", (long long)(QFileInfo(path).size() / (1024 * 1024)));
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path);
        const QString copy = dir.filePath(QStringLiteral("detached.fdb"));
        QFile::copy(path, copy);
        qint64 oursMs = 0, bareMs = 0;
        bool gbakOk = false, oursOk = false;
        for (int pass = 0; pass < BenchSize(2, 1); ++pass) {
            QFile::remove(dir.filePath(QStringLiteral("gbak.fbk")));
            bareMs = run(QStringLiteral("gbak"),
                         {QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), copy, dir.filePath(QStringLiteral("gbak.fbk"))},
                         gbakOk);
            TDatabaseBackup b;
            b.Dir = dir.path();
            b.ArchFilename = QStringLiteral("ours.fbk");
            QElapsedTimer t;
            t.start();
            b.Run();
            oursMs = t.elapsed();
            oursOk = b.Result().isEmpty() && QFileInfo(dir.filePath(b.ArchFilename)).size() > 0;
            if (!b.Result().isEmpty())
                std::printf("backup: %s\n", qPrintable(b.Result()));
        }
        report("backup through the services", oursMs, bareMs, 1.2);
        gbakOk = gbakOk && QFileInfo(dir.filePath(QStringLiteral("gbak.fbk"))).size() > 0;
        BenchCompareTotals("backup written, ours and gbak's", int(oursOk) + int(gbakOk), 0, 2, 0);
    }
    return BenchReportExit();
}
