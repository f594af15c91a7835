// A 3,000-statement upgrade script (500 ALTER TABLE … ADD over five tables, 2,500 inserts)
// through RunUpdateScript on the data module against isql-fb -i of the same script on a copy of
// the same fresh database, in the same run. Target: at most 1.3 times isql's time.
#include "BenchSize.h"
#include "CheckDatabaseVersionUnit.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbClient.h"
#include "RecordingUiPort.h"
#include "BenchSchema.h"
#include "UiPort.h"
#include "UibHelpers.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The inserts name C1, the middle column and the last one, so kColumns must be at least 4: with 2
// or 3 the middle column would be C1 again, and with 1 it would be C0, which is never added.
const int kColumns = BenchSize(100, 10), kRows = BenchSize(500, 50);

// Builds the script in three stages: tables, columns, rows. With 100 columns, table 1 and row 7
// give "insert into BU_T1 (ID, C1, C50, C100) values (7, 'a7', 'b7', 'c7')".
QString upgradeScript()
{
    QString s;
    for (int t = 1; t <= 5; ++t)
        s += QStringLiteral("create table BU_T%1 (ID integer not null primary key);\n").arg(t);
    s += QStringLiteral("COMMIT;\n");
    for (int t = 1; t <= 5; ++t)
        for (int c = 1; c <= kColumns; ++c)
            s += QStringLiteral("alter table BU_T%1 add C%2 varchar(20);\n").arg(t).arg(c);
    // Firebird completes metadata changes at commit, so the new columns must be committed before
    // the inserts name them.
    s += QStringLiteral("COMMIT;\n");
    for (int t = 1; t <= 5; ++t)
        for (int r = 1; r <= kRows; ++r)
            s += QStringLiteral("insert into BU_T%1 (ID, C1, C%3, C%4) values (%2, 'a%2', 'b%2', 'c%2');\n")
                     .arg(t)
                     .arg(r)
                     .arg(kColumns / 2)
                     .arg(kColumns);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Set before anything asks Qt for the data directory, so that files kept there land in the
    // temporary folder and go away with it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    SetUiPort(std::make_shared<TRecordingUiPort>());
    const QString ours = dir.filePath(QStringLiteral("ours.fdb"));
    const QString bare = dir.filePath(QStringLiteral("isql.fdb"));
    CreateBenchDatabase(ours);
    // Copied before either side runs, so both start from the same contents.
    QFile::copy(ours, bare);
    const QString script = upgradeScript();

    UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
    UserProgram()->SetDatabaseName(ours);
    qint64 oursMs = 0;
    {
        // The block ends the data module's life before isql is timed and before the database is
        // attached again to read its state. Connecting comes before the timer starts.
        TDM dm;
        dm.Connect(false);
        QElapsedTimer t;
        t.start();
        RunUpdateScript(722, script, dm);
        oursMs = t.elapsed();
    }

    const QString scriptFile = dir.filePath(QStringLiteral("script.sql"));
    {
        QFile f(scriptFile);
        f.open(QIODevice::WriteOnly);
        // RunUpdateScript gets the version as an argument, while isql needs it as a statement; the
        // final check expects 722 in both databases. Leaving the block closes the file, so isql
        // reads it whole.
        f.write((script + QStringLiteral("update db_vars set db_version = 722;\nCOMMIT;\n")).toUtf8());
    }
    QElapsedTimer t;
    t.start();
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-u"), QStringLiteral("SYSDBA"), QStringLiteral("-ch"),
                                           QStringLiteral("UTF8"), QStringLiteral("-i"), scriptFile, bare});
    // -1 waits without limit; the default would give up after 30 seconds.
    isql.waitForFinished(-1);
    const qint64 bareMs = t.elapsed();
    if (isql.exitCode() != 0)
        std::printf("isql-fb failed: %s\n", isql.readAllStandardError().constData());
    // The times are whole milliseconds, so a bare time of 0 would otherwise divide by zero.
    const double ratio = bareMs > 0 ? double(oursMs) / double(bareMs) : 0;
    std::printf("%-34s ours %6lld ms  isql-fb %6lld ms  ratio %.2f (limit 1.30) %s\n", "3,000-statement upgrade script",
                (long long)oursMs, (long long)bareMs, ratio, ratio <= 1.3 ? "ok" : "OVER");
    // What each database holds afterwards: the script's rows and columns and the version.
    auto state = [](const QString &path) {
        fb::Database db;
        db.DatabaseName = path;
        db.Attach();
        const QString s = uib::UIBQueryValueDB(
                              QStringLiteral("select cast((select count(*) from bu_t1) + (select count(*) from bu_t2) + (select count(*) "
                                             "from bu_t3) + (select count(*) from bu_t4) + (select count(*) from bu_t5) as varchar(20)) "
                                             "|| ' rows, ' || "
                                             "(select count(*) from rdb$relation_fields where rdb$relation_name starting with 'BU_T') || "
                                             "' columns, version ' || (select max(db_version) from db_vars) from rdb$database"),
                              {}, &db)
                              .toString();
        db.Detach();
        return s;
    };
    const QString oursState = state(ours);
    SameSides("database after the script", oursState, state(bare));
    // Equal sides could both have skipped the same statements, so the result is also held against
    // the script's own counts. The extra column per table is ID: 100 added columns give 5 * 101 =
    // 505, and 500 rows per table give 2500.
    SameSides("database after the script, as written", oursState,
              QStringLiteral("%1 rows, %2 columns, version 722").arg(5 * kRows).arg(5 * (kColumns + 1)));
    return SidesExit();
}
