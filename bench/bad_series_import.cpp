// The rejected-series import and the rejected-series window's list over a register of 50,000
// series under 2,000 letters.
//  1. 20,000 preliminary rows (new series of existing letters, names with "®" and forms with
//     spaces) imported in add mode (ImportBadSeries: letter lookup, series lookup, insert,
//     commit every 100 rows) against the bare prepared lookups and inserts of the same values
//     on the same register in the same run. Target: at most 1.5 x.
//  2. The window's list statement (letters, repeal letters, registrations, goods, producers,
//     countries, confirmations) read into the window's in-memory table against the bare
//     statement fetched row by row. Target: at most 1.3 x.
// Processor time of the process (the embedded database included).
#include "BadSeriesBenchData.h"
#include "BenchSize.h"
#include "BadSeriesImport.h"
#include "BadSeriesListQuery.h"
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "SidesCheck.h"
#include "DM.h"
#include "FbClient.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

using namespace badseriesbench;
const int kRows = BenchSize(20000, 300);

struct Row
{
    QString Name, Form, Seria, Mess;
};

std::vector<Row> MakeRows()
{
    std::vector<Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.push_back({QStringLiteral("Препарат %1®").arg(i % kGoods), QStringLiteral("таб %1 мг").arg(i % 7),
                        QStringLiteral("N%1").arg(i), QStringLiteral("П-%1").arg(i % kLetters)});
    return rows;
}

// The bare path: the same four statements prepared once, the same values, the same commits.
double Bare(fb::Database *db, const std::vector<Row> &rows)
{
    fb::Transaction tr(nullptr, db);
    tr.Params = QStringList{QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                            QStringLiteral("rec_version")};
    fb::Statement letter(nullptr, &tr), find(nullptr, &tr), insert(nullptr, &tr);
    letter.SetSQL(QStringLiteral("select id from bad_s_letters where name = :name"));
    find.SetSQL(QStringLiteral("select a.id from bad_series a where a.code is not distinct from :code and "
                               "a.id_bad_s_letters = :l and a.name = get_checked_name(:name) and a.seria is not distinct "
                               "from :seria and a.form is not distinct from get_checked_name(:form,0) and a.name_producers "
                               "is null and a.name_countries is null and name_packer is null and name_post is null and "
                               "dateseria is null and param is null"));
    insert.SetSQL(QStringLiteral("insert into bad_series(id_bad_s_letters,code,name,form,seria) values "
                                 "(:l,:code,get_checked_name(:name),get_checked_name(:form,0),:seria) returning (id)"));
    CpuTimer t;
    int n = 0;
    for (const Row &r : rows) {
        if (++n % 100 == 0 && tr.Active())
            tr.Commit();
        letter.SetParam(QStringLiteral("name"), Variant(r.Mess));
        letter.Execute();
        const qint64 l = letter.Value(0).toInt64();
        letter.Close();
        QString name = r.Name;
        name.remove(QChar(0x00AE));
        QString form = r.Form;
        form.remove(QLatin1Char(' '));
        for (fb::Statement *q : {&find, &insert}) {
            q->SetParam(QStringLiteral("l"), Variant(l));
            q->SetParam(QStringLiteral("code"), Variant::null());
            q->SetParam(QStringLiteral("name"), Variant(name.trimmed()));
            q->SetParam(QStringLiteral("form"), Variant(form));
            q->SetParam(QStringLiteral("seria"), Variant(r.Seria));
        }
        find.Execute();
        const bool found = !find.Eof();
        find.Close();
        if (!found)
            insert.Execute();
    }
    if (tr.Active())
        tr.Commit();
    return t.seconds();
}

double Fetch(fb::Database *db, const TBadSeriesListStatement &st, qint64 &rows)
{
    fb::Transaction tr(nullptr, db);
    fb::Statement q(nullptr, &tr);
    q.SetSQL(st.SQL);
    CpuTimer t;
    q.Execute();
    rows = 0;
    const int n = q.FieldCount();
    while (!q.Eof()) {
        for (int i = 0; i < n; ++i)
            (void)q.Value(i);
        ++rows;
        q.Next();
    }
    q.Close();
    tr.Commit();
    return t.seconds();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(false);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    FillRegister(db);
    const std::vector<Row> rows = MakeRows();
    const qint64 maxID = uib::UIBQueryValueDB(QStringLiteral("select max(id) from bad_series"), {}, db).toInt64();

    const double bare = Bare(db, rows);
    const QString addedSQL = QStringLiteral("select count(*) from bad_series where id > :m");
    const qint64 bareAdded = uib::UIBQueryValueDB(addedSQL, {Variant(maxID)}, db).toInt64();
    uib::UIBExecSQL(QStringLiteral("delete from bad_series where id > :m"), {Variant(maxID)}, db);

    MemDataSet table;
    PrepareBadSeriesImportTable(&table);
    for (const Row &r : rows) {
        table.Append();
        table.FieldByName(QStringLiteral("NAME"))->SetAsString(r.Name);
        table.FieldByName(QStringLiteral("FORM"))->SetAsString(r.Form);
        table.FieldByName(QStringLiteral("SERIA"))->SetAsString(r.Seria);
        table.FieldByName(QStringLiteral("MESS"))->SetAsString(r.Mess);
        table.Post();
    }
    int added = 0, deleted = 0, errors = 0;
    CpuTimer t;
    ImportBadSeries(&table, false, false, added, deleted, errors);
    const double import = t.seconds();
    std::printf("import of %d rows into %d series: %8.3f s (added %d, errors %d)\nbare lookups and inserts:      "
                "    %8.3f s\nratio %.2f x%s\n",
                kRows, kSeries, import, added, errors, bare, import / bare,
                import / bare <= 1.5 ? "  within target" : "  ABOVE TARGET");
    SameSides("series added (stored)", uib::UIBQueryValueDB(addedSQL, {Variant(maxID)}, db).toInt64(), bareAdded);
    SameSides("series added (counted)", added, bareAdded);
    SameSides("import errors", errors, 0);

    const TBadSeriesListStatement st = BuildBadSeriesListSQL({});
    qint64 bareRows = 0;
    const double bareList = Fetch(db, st, bareRows);
    MemDataSet list;
    t.restart();
    dm.ReadQuery(&list, st.SQL, st.Params);
    const double window = t.seconds();
    std::printf("window list %lld rows: %8.3f s\nbare statement:           %8.3f s\nratio %.2f x%s\n",
                static_cast<long long>(list.RecordCount()), window, bareList, window / bareList,
                window / bareList <= 1.3 ? "  within target" : "  ABOVE TARGET");
    SameSides("window list rows", list.RecordCount(), bareRows);
    return SidesExit();
}
