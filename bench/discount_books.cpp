// The rule books' lists on chain-sized books: 50,000 fixed-discount rules (goods and group rules
// over 20 storages, each row naming its storage, goods or group and three reasons through the
// list statement's per-row subqueries) and 20,000 gift rules, each read into the window's
// in-memory dataset, against the bare statements fetched row by row through the data layer in
// the same run; target 1.3 x.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DMQueries.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FixedDiscountsBook.h"
#include "FormatSettings.h"
#include "GoodsGiftsBook.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// Fills a benchmark database with numbered reference rows and rules, then times two ways of
// reading each rule list. For every list, one untimed bare fetch comes first, then each round
// times the bare fetch and the window's own reader one after the other. Both sides' row counts are
// compared in each round, so a fast but incomplete read cannot pass as a good time. The times are
// summed over kRounds and reported as averages.
const int kRules = BenchSize(50000, 500), kGifts = BenchSize(20000, 200), kGoods = BenchSize(5000, 100), kGroups = BenchSize(100, 10), kStorages = BenchSize(20, 5), kRounds = 3;

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// took and bare are average seconds per round. With 0.6 s against 0.5 s the ratio is 1.20, which a
// target of 1.3 accepts; a ratio equal to the target passes too. The verdict is only printed and
// does not reach the exit code.
void report(const char *what, double took, double bare, double target)
{
    std::printf("%-40s %8.3f s  bare %8.3f s  ratio %5.2f x (target %.1f)%s\n", what, took, bare, took / bare, target,
                took / bare <= target ? "  within target" : "  ABOVE TARGET");
}

void fill(fb::Database *db)
{
    // Ids are assigned explicitly from 1 upwards, because the rule inserts below compute their
    // references with mod(...) + 1 and need those ids to exist. The category row goes in first
    // since every group refers to id 1. Each block loops on the server, so filling takes one call
    // instead of one per row.
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 1; begin "
                                   "insert into goods_groups_cat (id, name) values (1, 'Формы'); "
                                   "while (i <= %1) do begin insert into goods_groups (id, code, name, id_goods_groups_cat) "
                                   "values (:i, :i, 'Группа ' || :i, 1); i = i + 1; end "
                                   "i = 1; while (i <= %2) do begin insert into orgs (id, name, is_storage) values (:i, 'Аптека ' || :i, 1); "
                                   "i = i + 1; end "
                                   "i = 1; while (i <= 3) do begin insert into doc_reasons (id, code, name) values (:i, 'R' || :i, 'Основание ' || :i); "
                                   "i = i + 1; end "
                                   "i = 1; while (i <= %3) do begin insert into goods (id, name, code) values (:i, 'Препарат ' || :i, lpad(:i, 6, '0')); "
                                   "i = i + 1; end end")
                        .arg(kGroups)
                        .arg(kStorages)
                        .arg(kGoods),
                    {}, db);
    // Half goods rules, half group rules; every rule names a storage and the three reasons.
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                   "insert into goods_discounts (id_goods, id_goods_groups, id_storage, discount, id_doc_reasons, "
                                   "id_doc_reasons_in, id_doc_reasons_out, barcode, first_date) values "
                                   "(iif(mod(:i, 2) = 0, mod(:i, %2) + 1, null), iif(mod(:i, 2) = 1, mod(:i, %3) + 1, null), "
                                   "mod(:i, %4) + 1, -5, 1, 2, 3, '46' || :i, current_date); i = i + 1; end end")
                        .arg(kRules)
                        .arg(kGoods)
                        .arg(kGroups)
                        .arg(kStorages),
                    {}, db);
    // The offset of 7 makes the gift a different item from the goods sold. With 5,000 goods, i = 0
    // pairs goods 1 with gift 8, and i = 4993 pairs goods 4994 with gift 1 after the wrap. Both
    // uses of %2 are replaced by the one kGoods argument.
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                   "insert into goods_gifts (id_goods, id_goods_gift, id_storage, quantity, quantity_dnmr, quantity_gift, "
                                   "price, percent, isdisabled) values (mod(:i, %2) + 1, mod(:i + 7, %2) + 1, mod(:i, %3) + 1, 1, 2, 1, 0.01, 0, 0); "
                                   "i = i + 1; end end")
                        .arg(kGifts)
                        .arg(kGoods)
                        .arg(kStorages),
                    {}, db);
}

// The bare statement fetched row by row, every column kept.
int bareFetch(fb::Database *db, const QString &sql)
{
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(sql);
    q.Execute();
    std::vector<std::vector<Variant>> rows;
    // Execute already positions the statement on the first row, so the row is stored before Next
    // is called; an empty result skips the loop and returns 0.
    for (bool row = q.HasRow(); row; row = q.Next())
        rows.push_back(q.Row());
    return int(rows.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    fb::Database *db = base.Module().GetFibDB();
    QElapsedTimer t;
    t.start();
    fill(db);
    std::printf("%d fixed-discount rules and %d gift rules filled in %.1f s\n", kRules, kGifts, seconds(t));

    struct List
    {
        const char *what;
        QString sql;
        std::function<void(MemDataSet *)> read;
        int rows;
    };
    // Each reader gets the same arguments as its SQL builder. If they differed, the two sides
    // would read different row sets and the count check would fail.
    const List lists[] = {
        {"fixed discounts list (50,000 rules)", FixedDiscountsListSQL({}, {}), [](MemDataSet *m) { ReadFixedDiscountsList(m, {}, {}); }, kRules},
        {"gifts list (20,000 rules)", GoodsGiftsListSQL(false), [](MemDataSet *m) { ReadGoodsGiftsList(m, false); }, kGifts},
    };
    for (const List &l : lists) {
        bareFetch(db, l.sql); // warm
        double bare = 0, ours = 0;
        for (int round = 0; round < kRounds; ++round) {
            t.restart();
            const int n = bareFetch(db, l.sql);
            bare += seconds(t);
            // A new dataset for each round, created before the timer restarts, so its construction
            // is not counted and no rows carry over.
            MemDataSet table;
            t.restart();
            l.read(&table);
            ours += seconds(t);
            SameSides(l.what, table.RecordCount(), n);
            // Ties the result to the fill: two sides that both lost the same rows would still
            // agree with each other, but not with l.rows.
            SameSides("bare rows against the rules filled", n, l.rows);
        }
        report(l.what, ours / kRounds, bare / kRounds, 1.3);
    }
    return SidesExit();
}
