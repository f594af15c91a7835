// The table import's yardsticks in one run: ReadTableFromParams of a 100,000-row DBF and CSV
// against bare DbfTable::ReadFile and ReadTXT of the same files (target at most 1.3 x), a
// 100,000-row copy through the field mapping against a bare append loop of the same values
// (at most 2 x), and the import of 50,000 rows into a table against a bare prepared insert
// loop in one transaction (at most 1.3 x). The two sides take turns over several rounds (which
// goes first alternates), so a stretch of load elsewhere on the machine falls on both rather
// than on the runs of one side; each side's figure is the median of its runs, and every round's
// ratio and the ratio of the best runs are printed beside it.
#include "SidesCheck.h"
#include "CopyTab2Tab.h"
#include "BenchSize.h"
#include "DataSetLoading.h"
#include "DbfTable.h"
#include "FbBench.h"
#include "FormatSettings.h"
#include "ImportTable.h"
#include "MemDataSet.h"
#include "ReadTableUnit.h"
#include "zvDB.h"
#include "RecordingUiPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {
const int kRows = BenchSize(100000, 1000), kImportRows = BenchSize(50000, 500);

struct Times
{
    std::vector<double> Bare, Ours; // ms, one of each a round
};

// Rounds of a bare and an own run in turn; prepare runs before each timed run, outside the
// time, and after (round, ours) is told when a run is over, outside the time as well.
Times inTurns(int rounds, const std::function<void()> &bare, const std::function<void()> &ours,
              const std::function<void()> &prepare = nullptr, const std::function<void(int, bool)> &after = nullptr)
{
    Times b;
    const auto timed = [&](const std::function<void()> &f) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        f();
        return double(t.nsecsElapsed()) / 1e6;
    };
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const bool own = (k == 0) == (round % 2 == 1);
            (own ? b.Ours : b.Bare).push_back(timed(own ? ours : bare));
            if (after)
                after(round, own);
        }
    }
    return b;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void fill(MemDataSet &ds, int rows)
{
    ds.GetFieldDefs().Add("CODE", ftString, 10);
    ds.GetFieldDefs().Add("NAME", ftString, 60);
    ds.GetFieldDefs().Add("QTY", ftInteger);
    ds.GetFieldDefs().Add("PRICE", ftFloat);
    ds.CreateDataSet();
    for (int i = 0; i < rows; ++i) {
        ds.Append();
        ds.Fields(0)->SetAsString(QStringLiteral("C%1").arg(i));
        ds.Fields(1)->SetAsString(QStringLiteral("Препарат %1 таблетки №%2").arg(i).arg(i % 30));
        ds.Fields(2)->SetAsInteger(i % 500);
        ds.Fields(3)->SetAsFloat(10 + (i % 977) * 1.25);
        ds.Post();
    }
}

void report(const char *what, const Times &t, double limit)
{
    const double bare = median(t.Bare), ours = median(t.Ours);
    std::printf("%-28s bare %9.1f ms  ours %9.1f ms  ratio %5.2f (target <= %.1f) %s\n", what, bare, ours, ours / bare,
                limit, ours / bare <= limit ? "ok" : "OVER");
    std::printf("    %zu rounds, medians; each round's ratio", t.Bare.size());
    for (size_t i = 0; i < t.Bare.size(); ++i)
        std::printf(" %.2f", t.Ours[i] / t.Bare[i]);
    std::printf("; best runs %.1f and %.1f ms, ratio %.2f\n", *std::min_element(t.Bare.begin(), t.Bare.end()),
                *std::min_element(t.Ours.begin(), t.Ours.end()),
                *std::min_element(t.Ours.begin(), t.Ours.end()) / *std::min_element(t.Bare.begin(), t.Bare.end()));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    QTemporaryDir dir;

    MemDataSet table;
    fill(table, kRows);
    // Different base names: a load copies every file named like its table (memo and index
    // files), so a CSV named like the DBF would be copied with it, and the other way round.
    const QString dbf = dir.filePath("big.dbf"), csv = dir.filePath("text.csv");
    DbfTable::WriteOptions o;
    o.Level = 3;
    o.LanguageDriver = 201;
    DbfTable::WriteFile(dbf, table, o);
    SaveDatasetToTxt(csv, &table);

    {
        MemDataSet a, b;
        report("DBF 100,000 rows",
               inTurns(15, [&] { DbfTable::ReadFile(dbf, a); },
                       [&] { ReadTableFromParams(&b, dbf, QString(), QString(), QString(), 10, 1); }),
               1.3);
    }
    {
        MemDataSet a, b;
        report("CSV 100,000 rows", inTurns(9, [&] { ReadTXT(&a, csv, ";"); }, [&] {
                   ReadTableFromParams(&b, csv, QString(), QString(), QString(), 5, 1, 0, false, 0, QString(), false,
                                       ";");
               }), 1.3);
    }
    {
        MemDataSet dst;
        dst.GetFieldDefs().Add("CODE", ftString, 10);
        dst.GetFieldDefs().Add("NAME", ftString, 60);
        dst.GetFieldDefs().Add("QTY", ftInteger);
        dst.GetFieldDefs().Add("PRICE", ftFloat);
        dst.CreateDataSet();
        const auto bare = [&] {
            dst.EmptyDataSet();
            for (table.First(); !table.Eof(); table.Next()) {
                dst.Append();
                for (int i = 0; i < 4; ++i)
                    dst.Fields(i)->SetValue(Variant(table.Fields(i)->AsString()));
                dst.Post();
            }
        };
        SetCopyTab2TabDialog([](TCopyTab2TabModel &m) {
            m.FindEqual();
            return true;
        });
        report("copy 100,000 rows", inTurns(9, bare, [&] { CopyTab2TabSimple(&table, &dst, nullptr, true); }), 2.0);
    }
    {
        fbbench::TempDatabase tdb;
        tdb.Exec("create table IMP (CODE varchar(10), NAME varchar(60), QTY integer, PRICE double precision)");
        auto db = tdb.Attach();
        MemDataSet src;
        fill(src, kImportRows);
        // Both sides start from an empty table whose deleted rows are already collected: a
        // timed delete would cost nothing on the first run only, and that run is the bare's.
        const auto empty = [&] {
            tdb.Exec("delete from IMP");
            tdb.Exec("execute block as declare n integer; begin select count(*) from IMP into :n; end");
        };
        // Every stored row, in the order of the insert, as one text: both sides must store the same.
        const auto stored = [&] {
            fb::Transaction tr(nullptr, db.get());
            fb::Statement q(nullptr, &tr);
            q.SetSQL("select CODE, NAME, QTY, PRICE from IMP order by QTY, CODE");
            QString all;
            int rows = 0;
            for (q.Execute(); !q.Eof(); q.Next(), ++rows)
                for (const Variant &v : q.Row())
                    all += (v.isNullOrEmpty() ? QStringLiteral("<null>") : v.toString()) + QLatin1Char('|');
            tr.Commit();
            return std::make_pair(rows, all);
        };
        const auto bare = [&] {
            fb::Transaction tr(nullptr, db.get());
            tr.Params = QStringList{"write", "nowait", "rec_version", "read_committed"};
            fb::Statement q(nullptr, &tr);
            q.SetSQL("insert into IMP (CODE, NAME, QTY, PRICE) values (:CODE, :NAME, :QTY, :PRICE)");
            q.Prepare();
            for (src.First(); !src.Eof(); src.Next()) {
                for (int i = 0; i < 4; ++i)
                    q.SetParam(i, src.Fields(i)->Value());
                q.Execute();
            }
            tr.Commit();
        };
        const auto ours = [&] {
            TImportTableModel m(db.get());
            m.SetSource(src);
            m.CopyFields("IMP");
            m.Run({"IMP", false, true, 1000000});
        };
        std::pair<int, QString> bareRows, ourRows;
        report("import 50,000 rows", inTurns(9, bare, ours, empty, [&](int round, bool own) {
                   if (round == 0)
                       (own ? ourRows : bareRows) = stored();
               }), 1.3);
        if (bareRows.first != kImportRows || ourRows != std::make_pair(bareRows.first, BreakBare(bareRows.second))) {
            std::printf("import: the stored rows differ from the bare side's (%d and %d rows)\n", ourRows.first, bareRows.first);
            return 1;
        }
        std::printf("import: the %d stored rows equal the bare side's\n", ourRows.first);
    }
    return 0;
}
