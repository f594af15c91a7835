// Registration of outside names: 5,000 outside rows against 50,000 goods (2,000 producers) with
// 100,000 goods glossary rows. TxpRegister::GetCode per row against bare FIND_ID_GOODS calls of
// the same rows on one prepared statement, in the same run (target: within 1.2 x); and the
// glossary analysis list of goods against its bare statement without the macros' joins
// (target: within 1.3 x).
#include "AnalizeGlossaries.h"
#include "BenchSize.h"
#include "BenchDatabase.h"
#include "FbStatement.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "p2RegisterUnit.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// BenchSize takes the full size and then the small one. Both sets keep goods a multiple of
// producers (25 or 10 goods each) and glossary twice the goods; fill() and rowProducer() rely on
// this to pair names with producers.
const int kGoods = BenchSize(50000, 500), kProducers = BenchSize(2000, 50), kGlossary = BenchSize(100000, 1000), kRows = BenchSize(5000, 100);

// Builds the base in one server-side block, so no row travels from the client. Goods and glossary
// rows reach their parents as first id plus an offset, which needs ids handed out without gaps.
// Glossary row i points at goods mod(i, goods) and names producer mod(i, producers). Because goods
// is a multiple of producers, that is also the producer of those goods: row 52,100 points at goods
// 2,100 and names producer 100, the one goods 2,100 has.
void fill(fb::Database *db)
{
    // Each arg() replaces every occurrence of the lowest marker left, so %1 is filled in all its
    // places by the first call, and the order of the three calls must follow the numbers.
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; declare p bigint; declare first_p bigint; "
                                   "declare first_g bigint; declare g bigint; begin "
                                   "while (i < %1) do begin insert into producers (name) values ('Завод ' || :i) returning id into :p; "
                                   "if (first_p is null) then first_p = p; i = i + 1; end "
                                   "i = 0; while (i < %2) do begin "
                                   "insert into goods (name, id_producers) values ('Препарат ' || :i || ' табл', :first_p + mod(:i, %1)) "
                                   "returning id into :g; if (first_g is null) then first_g = g; i = i + 1; end "
                                   "i = 0; while (i < %3) do begin "
                                   "insert into goods_glossary (name, name_producer, id_goods) values "
                                   "('ПРЕПАРАТ ' || :i || ' ВНЕШНИЙ', 'ЗАВОД ' || mod(:i, %1), :first_g + mod(:i, %2)); "
                                   "i = i + 1; end end")
                        .arg(kProducers)
                        .arg(kGoods)
                        .arg(kGlossary),
                    {}, db);
}

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Row i: a third known by name, a third by glossary, a third unknown.
QString rowName(int i)
{
    // The factors 7 and 11 scatter the rows over the tables. At full size they stay inside them:
    // the last name row, i = 4998, asks for goods 34,986 of 50,000, and the last glossary row, i =
    // 4999, for 54,989 of 100,000. Glossary names were stored in capitals, so those rows match
    // only if the lookup ignores case.
    switch (i % 3) {
    case 0: return QStringLiteral("Препарат %1 табл").arg(i * 7);
    case 1: return QStringLiteral("Препарат %1 внешний").arg(i * 11);
    default: return QStringLiteral("Неведомое %1").arg(i);
    }
}
// Repeats the producer arithmetic of fill(): row 300 names goods 2,100, whose producer is 2,100
// mod 2,000 = 100. Unknown rows still carry an existing producer, so only their name fails to
// match.
QString rowProducer(int i) { return QStringLiteral("Завод %1").arg(i % 3 == 0 ? (i * 7) % kProducers : (i * 11) % kProducers); }

} // namespace

// The ratios are only printed. The exit code comes from SidesExit(), which is not given them.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    QElapsedTimer t;
    t.start();
    fill(db);
    std::printf("%d goods, %d producers, %d glossary rows filled in %.1f s\n", kGoods, kProducers, kGlossary, seconds(t));

    // Both paths twice, alternately, on warm pages: the better time of each counts.
    TxpRegister reg(nullptr, &dm);
    int found = 0;
    auto registerRows = [&] {
        // Reset on each pass, so the count compared at the end is that of one pass and not a sum
        // over the rounds.
        found = 0;
        for (int i = 0; i < kRows; ++i) {
            reg.NameValue = rowName(i);
            reg.NameProducerValue = rowProducer(i);
            if (!reg.GetCode().isEmpty())
                ++found;
        }
    };
    int bareFound = 0;
    fb::Transaction tr(nullptr, db);
    fib::SetFibTransactionParams(&tr, false, false);
    fb::Statement q(nullptr, &tr);
    // The text is set once, outside the row loop, so the rows differ only in their parameters.
    q.SetSQL(QStringLiteral("select * from FIND_ID_GOODS(?, ?, ?, ?, ?)"));
    auto bareRows = [&] {
        bareFound = 0;
        for (int i = 0; i < kRows; ++i) {
            q.SetParam(0, Variant(rowName(i)));
            q.SetParam(1, Variant(rowProducer(i)));
            q.SetParam(2, Variant::null());
            q.SetParam(3, Variant::null());
            q.SetParam(4, Variant::null());
            q.Execute();
            // A row whose first column is null counts as not found, the counterpart of an empty
            // code from GetCode().
            if (q.HasRow() && !q.Value(0).isNull())
                ++bareFound;
            // The result must be closed before the next row executes the same statement again.
            q.closeCursor();
        }
    };
    double took = 1e9, bare = 1e9;
    // The bare side goes first, so it meets the cold pages of the first round; taking the minimum
    // lets its second round count instead.
    for (int round = 0; round < 2; ++round) {
        t.restart();
        bareRows();
        bare = qMin(bare, seconds(t));
        t.restart();
        registerRows();
        took = qMin(took, seconds(t));
    }
    std::printf("TxpRegister::GetCode %8.3f s  found %d of %d\nbare FIND_ID_GOODS    %8.3f s  found %d\nratio %.2f x%s\n", took, found,
                kRows, bare, bareFound, took / bare, took / bare <= 1.2 ? "  within target" : "  ABOVE TARGET");
    SameSides("rows found", found, bareFound);

    // The list and its bare statement, twice alternately; the better time of each counts.
    const QString bareList = QStringLiteral(
        "select a.name, tb1.name as name1, tb2.name as name2, "
        "(select count(*) from prices_rows b where b.id_goods = a.id) as count_prices, "
        "(select count(*) from goods_glossary c where c.id_goods = a.id) as count_glossaries, a.id, a.name_norm "
        "from goods a left join producers tb1 on a.id_producers = tb1.id "
        "left join countries tb2 on tb1.id_countries = tb2.id order by 4 desc");
    MemDataSet list, bareSet;
    double listTook = 1e9, bareListTook = 1e9;
    for (int round = 0; round < 2; ++round) {
        // Closing the old rows before the clock restarts keeps their release out of the measured
        // time.
        bareSet.Close();
        t.restart();
        // The left joins keep goods without a country, and fill() sets none. "order by 4" means
        // count_prices, so moving a column in the select changes the sort.
        dm.ReadQuery(&bareSet, bareList, nullptr, {});
        bareListTook = qMin(bareListTook, seconds(t));
        list.Close();
        t.restart();
        // The statement text is built after the clock restarts, so the cost of SpravText() is part
        // of the measured time.
        dm.ReadQuery(&list, TAnalizeGlossaries::SpravText(gtGoods, 1), nullptr, {});
        listTook = qMin(listTook, seconds(t));
    }
    std::printf("analysis list of goods %8.3f s  rows %d\nbare statement         %8.3f s  rows %d\nratio %.2f x%s\n", listTook,
                list.RecordCount(), bareListTook, bareSet.RecordCount(), listTook / bareListTook,
                listTook / bareListTook <= 1.3 ? "  within target" : "  ABOVE TARGET");
    // Only the numbers of rows are compared, not their contents or order.
    SameSides("analysis list rows", list.RecordCount(), bareSet.RecordCount());
    return SidesExit();
}
