// The stored mark-ups of goods groups for one storage: 5 categories of 100 groups each, every
// group with an attribute row for the storage and one for all storages and its own percent, read
// as the window reads its detail (statement, bound storage, in-memory table ordered for the
// grid) against the bare fetch of the same statement on one attachment, each read prepared on a
// transaction of its own as the window's is (target 1.3 x).
// Processor time of the process, best of three after a warm run, 50 reads a side.
#include "BareStatements.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "CpuClock.h"
#include "DM.h"
#include "FbClient.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "NacAdvGrQuery.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

namespace {

qint64 seedGroups(fb::Database *db)
{
    static const char *const kSql = R"SQL(
execute block returns (storage bigint)
as
  declare c integer = 0;
  declare i integer;
  declare cat bigint;
  declare g bigint;
begin
  insert into orgs (name, is_storage) values ('Аптека наценок', 1) returning id into :storage;
  while (c < 5) do
  begin
    insert into goods_groups_cat (name) values ('Категория ' || :c) returning id into :cat;
    i = 0;
    while (i < 100) do
    begin
      insert into goods_groups (name, code, id_goods_groups_cat, price_percent)
        values ('Группа ' || :c || '-' || :i, 'G' || :c || '-' || :i, :cat, mod(:i, 30)) returning id into :g;
      insert into goods_groups_attribs (id_goods_groups, id_storage, max_price, price_percent) values (:g, :storage, 50 + :i, 10 + mod(:i, 7));
      insert into goods_groups_attribs (id_goods_groups, id_storage, max_price, price_percent) values (:g, null, 0, 20 + mod(:i, 5));
      i = i + 1;
    end
    c = c + 1;
  end
  suspend;
end)SQL";
    return uib::UIBExecSQLDB(QString::fromUtf8(kSql), {}, db, true).toInt64();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(true, true);
    TDM &dm = base.Module();
    const qint64 storage = seedGroups(dm.GetDB());
    const int kReads = BenchSize(50, 2), kRuns = BenchSize(4, 2);
    MemDataSet detail;
    const QString sql = ReadNacAdvGrDetail(dm, storage, true, true, detail);
    const int rows = detail.RecordCount();
    const int marks = int(sql.count(QStringLiteral(":ID_STORAGE")));
    const QString bareSql = QString(sql).replace(QStringLiteral(":ID_STORAGE"), QStringLiteral("?"));
    fb::Database bareDb;
    bareDb.DatabaseName = base.Path();
    bareDb.Attach();
    double ours = 1e9, bare = 1e9;
    int bareRows = 0;
    for (int run = 0; run < kRuns; ++run) {
        CpuTimer c;
        for (int i = 0; i < kReads; ++i)
            ReadNacAdvGrDetail(dm, storage, true, true, detail);
        const double to = c.seconds();
        c.restart();
        int n = 0;
        for (int i = 0; i < kReads; ++i) {
            // Each read on a transaction of its own with the statement prepared, as the window's
            // read does on every change of the storage.
            fb::Transaction tr(nullptr, &bareDb);
            tr.StartTransaction();
            auto q = bareStatement(&tr, bareSql.toUtf8().constData());
            fb::SetParamValues(*q, fb::VarArr(size_t(marks), Variant(storage)));
            q->Execute();
            std::vector<std::vector<Variant>> all;
            while (!q->Eof()) {
                all.push_back(q->Row());
                q->Next();
            }
            q->closeCursor();
            n = int(all.size());
            q.reset();
            tr.Commit();
        }
        const double tb = c.seconds();
        std::printf("  run %d: detail %.4f s, bare %.4f s (%d rows, bare %d)\n", run, to, tb, rows, n);
        bareRows = n;
        if (run == 0)
            continue;
        ours = std::min(ours, to);
        bare = std::min(bare, tb);
    }
    bareDb.Detach();
    SameSides("detail rows", detail.RecordCount(), bareRows);
    std::printf("%-40s %8.4f s  bare %8.4f s  ratio %5.2f x%s\n", "mark-ups of 500 groups, 50 reads", ours, bare, ours / bare,
                ours / bare <= 1.3 ? "  within target" : "  ABOVE TARGET");
    return SidesExit();
}
