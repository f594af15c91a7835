// Inserting rows of twelve mixed columns in one transaction: the layer's statement with named
// parameters and Variant values against the bare Firebird object API filling its own
// message, on the same embedded database in the same run.
//   bench_fb_insert [rows]   (default 1,000,000)
#include "FbBench.h"
#include "Variant.h"

#include <QCoreApplication>

using namespace fbbench;

namespace {

Result insertBare(const TempDatabase &db, qint64 rows, const char *table)
{
    Result r{"insert, bare object API (prepared once)", rows};
    Bare b(db.path());
    ResetPeak();
    Stopwatch w;
    ITransaction *tra = b.Start(true);
    const std::string sql = std::string("insert into ") + table + " (" + Columns + ") values (?,?,?,?,?,?,?,?,?,?,?,?)";
    IStatement *stmt = b.Prepare(tra, sql.c_str());
    IMessageMetadata *in = stmt->getInputMetadata(&b.st);
    Layout l(b.st, in);
    std::vector<char> msg(l.length);
    RowValues v;
    for (qint64 i = 1; i <= rows; ++i) {
        MakeRow(i, v);
        char *m = msg.data();
        Put(m, l, 0, v.id);
        Put(m, l, 1, v.docId);
        PutVarchar(m, l, 2, v.name);
        PutVarchar(m, l, 3, v.code);
        Put(m, l, 4, v.priceRaw);
        Put(m, l, 5, v.summaRaw);
        Put(m, l, 6, v.quantity);
        Put(m, l, 7, v.dnmr);
        PutTimestamp(m, l, 8, v.dt);
        Put(m, l, 9, v.rate);
        Put(m, l, 10, v.flag);
        if (v.note.empty())
            PutNull(m, l, 11);
        else
            PutVarchar(m, l, 11, v.note);
        stmt->execute(&b.st, tra, in, m, nullptr, nullptr);
    }
    tra->commit(&b.st);
    in->release();
    stmt->free(&b.st);
    r.seconds = w.seconds();
    r.peakMiB = PeakMiB();
    return r;
}

Result insertProject(const TempDatabase &db, qint64 rows, const char *table)
{
    Result r{"insert, project Statement (named parameters)", rows};
    auto conn = db.Attach();
    ResetPeak();
    Stopwatch w;
    fb::Transaction tr(nullptr, conn.get());
    tr.Params = {QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("rec_version"), QStringLiteral("read_committed")};
    fb::Statement q(nullptr, &tr);
    q.SetSQL(QStringLiteral("insert into %1 (%2) values (:ID, :DOC_ID, :NAME, :CODE, :PRICE, :SUMMA, :QUANTITY, "
                            ":QUANTITY_DNMR, :DT, :RATE, :FLAG, :NOTE)")
                 .arg(QString::fromLatin1(table), QString::fromLatin1(Columns)));
    RowValues v;
    for (qint64 i = 1; i <= rows; ++i) {
        MakeRow(i, v);
        q.SetParam(QStringLiteral("ID"), Variant(v.id));
        q.SetParam(QStringLiteral("DOC_ID"), Variant(int(v.docId)));
        q.SetParam(QStringLiteral("NAME"), Variant(QString::fromStdString(v.name)));
        q.SetParam(QStringLiteral("CODE"), Variant(QString::fromStdString(v.code)));
        q.SetParam(QStringLiteral("PRICE"), Variant(Currency::fromRaw(v.priceRaw)));
        q.SetParam(QStringLiteral("SUMMA"), Variant(Currency::fromRaw(v.summaRaw)));
        q.SetParam(QStringLiteral("QUANTITY"), Variant(v.quantity));
        q.SetParam(QStringLiteral("QUANTITY_DNMR"), Variant(int(v.dnmr)));
        q.SetParam(QStringLiteral("DT"), Variant::fromDateTime(v.dt));
        q.SetParam(QStringLiteral("RATE"), Variant(v.rate));
        q.SetParam(QStringLiteral("FLAG"), Variant(int(v.flag)));
        q.SetParam(QStringLiteral("NOTE"), v.note.empty() ? Variant::null() : Variant(QString::fromStdString(v.note)));
        q.Execute();
    }
    tr.Commit();
    r.seconds = w.seconds();
    r.peakMiB = PeakMiB();
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
    TempDatabase db;
    for (const char *t : {"T_BARE1", "T_PROJ1", "T_BARE2", "T_PROJ2"})
        db.Exec(TableDDL(QString::fromLatin1(t)));
    std::printf("Inserting %lld rows of 12 columns in one transaction (embedded, %s); each path twice, in turns,\n"
                "into tables of its own; the better run of each counts\n",
                static_cast<long long>(rows), qPrintable(db.path()));
    PrintHeader();
    Result bare = insertBare(db, rows, "T_BARE1");
    Print(bare);
    Result project = insertProject(db, rows, "T_PROJ1");
    Print(project);
    const Result bare2 = insertBare(db, rows, "T_BARE2");
    Print(bare2);
    const Result project2 = insertProject(db, rows, "T_PROJ2");
    Print(project2);
    if (bare2.seconds < bare.seconds)
        bare = bare2;
    if (project2.seconds < project.seconds)
        project = project2;
    PrintRatio(project, bare);
    // Both paths stored the same rows.
    if (BreakOnPurpose())
        db.Exec(QStringLiteral("delete from T_PROJ2 where ID = 1"));
    bool same = true;
    for (const auto &[b, p] : {std::pair{"T_BARE1", "T_PROJ1"}, std::pair{"T_BARE2", "T_PROJ2"}}) {
        const QString bd = TableDigest(db, QLatin1String(b)), pd = TableDigest(db, QLatin1String(p));
        std::printf("  stored %s: %s\n  stored %s: %s\n", b, qPrintable(bd), p, qPrintable(pd));
        same = same && bd == pd && bd.startsWith(QString::number(rows) + QLatin1Char(' '));
    }
    if (!same) {
        std::printf("  THE STORED ROWS DIFFER\n");
        return 1;
    }
    std::printf("  the stored rows are the same\n");
    return 0;
}
