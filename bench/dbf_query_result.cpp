// A background query into a dBase table: 100,000 rows of twelve mixed columns of a real query
// filled into a nameless TDbf result (a new table in the temp folder, every row through
// DoPostRecord), against the bare statement read plus DbfWriter appending the same rows to a
// table of the same columns in one pass. Target: at most 1.3 times the bare work.
//   bench_dbf_query_result [rows]   (default 100,000)
#include "DBThread.h"
#include "DataModule.h"
#include "DbfWriter.h"
#include "DesktopTable.h"
#include "FbBench.h"
#include "SidesCheck.h"
#include "zvDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThread>

using namespace fbbench;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? std::atoll(argv[1]) : 100000;
    TempDatabase db;
    db.Exec(TableDDL(QStringLiteral("T_ROWS")));
    db.Exec(FillBlock(QStringLiteral("T_ROWS"), rows));
    const QString select = QStringLiteral("select %1 from T_ROWS").arg(QString::fromLatin1(Columns));
    TCustomDM dm;
    dm.DatabaseName = db.path();
    dm.RegisterServices();
    dm.Connect(false);

    double best = 1e9, bestBare = 1e9;
    qint64 count = 0, bareCount = 0;
    std::vector<DbfFieldSpec> specs;
    for (int run = 0; run < 3; ++run) {
        TDbf result;
        {
            Stopwatch w;
            QPointer<TDBThread> t = new TDBThread(true, enUIB);
            t->SetReturnData(&result);
            t->SQLText = select;
            t->start();
            while (t) {
                QCoreApplication::processEvents();
                QThread::msleep(1);
            }
            best = std::min(best, w.seconds());
        }
        count = result.RecordCount();
        const QString file = result.FilePath();
        specs = DbfWriter::SpecsOf(DbfTable::ReadHeader(file));
        result.Close();
        DeleteDbfTableFiles(&result);

        const QString bareFile = QDir::temp().filePath(QStringLiteral("bench_bare.dbf"));
        Stopwatch w;
        auto conn = db.Attach();
        fb::Transaction tr(nullptr, conn.get());
        fb::Statement q(nullptr, &tr);
        q.SetSQL(select);
        q.Execute();
        DbfWriter::Create(bareFile, specs, {4, 0xC9});
        {
            DbfWriter out(bareFile);
            bareCount = 0;
            for (; !q.Eof(); q.Next(), ++bareCount)
                out.Append(q.Row());
            out.Flush();
        }
        q.closeCursor();
        tr.Commit();
        bestBare = std::min(bestBare, w.seconds());
        QFile::remove(bareFile);
    }
    std::printf("%-44s %8.3f s  bare %8.3f s  ratio %5.2f x  (rows %lld, bare %lld)%s\n",
                "query into a TDbf result, row by row", best, bestBare, best / bestBare, static_cast<long long>(count),
                static_cast<long long>(bareCount), best / bestBare <= 1.3 ? "  within target" : "  ABOVE TARGET");
    dm.Disconnect();
    SameSides("rows written", count, bareCount);
    SameSides("rows written against the table", count, rows);
    return SidesExit();
}
