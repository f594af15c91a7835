// The goods groups' bulk work on a chain-sized book: 20,000 goods in 60 groups, 5 storages, an
// attribute row per goods item for all storages and for each storage. Timed against the same
// statements run bare through the data layer in the same run:
// - the mass attributes over all groups and storages (a new minimum balance on every row) against
//   the bare select and keyed updates of the same rows in one transaction; target 1.5 x;
// - "Корр.ставки" (VAT and maximum mark-up of every goods item) against its two bare passes;
//   target 1.5 x;
// - 10,000 division rule lookups against the bare four selects prepared once; target 1.3 x.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DM.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "GoodsAttrMass.h"
#include "GoodsDivide.h"
#include "GoodsGroupsBulk.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvWaitUnit1.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

namespace {

// kRuledGoods must stay above zero, because the lookup list takes an index modulo the number of
// goods with rules. The row counts in the report labels further down are fixed text and do not
// follow these sizes.
const int kGoods = BenchSize(20000, 500), kGroups = BenchSize(60, 10), kStorages = BenchSize(5, 2), kLookups = BenchSize(10000, 200), kRuledGoods = BenchSize(2000, 50);

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Only prints: a ratio above its target is not returned or recorded here.
void report(const char *what, double took, double bare, double target)
{
    std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x (target %.1f)%s\n", what, took, bare, took / bare, target,
                took / bare <= target ? "  within target" : "  ABOVE TARGET");
}

// Builds the book the later steps count on: every group has VAT 10 and mark-up 25, every goods
// item 20 and 30, so each item differs from its group in both values. Group ids are set explicitly
// to 1..kGroups because main lists them by number.
void fill(fb::Database *db, const QList<qint64> &storages)
{
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 1; begin "
                                   "insert into goods_groups_cat (id, name) values (1, 'Формы'); "
                                   "while (i <= %1) do begin "
                                   "insert into goods_groups (id, name, id_goods_groups_cat, nds, max_percent) values (:i, 'Группа ' || :i, 1, 10, 25); "
                                   "i = i + 1; end end")
                        .arg(kGroups),
                    {}, db);
    // One insert per storage, each with its id already filled in. The text goes in as the last
    // argument below, so no later arg call scans it for markers.
    QString perStorage;
    for (qint64 s : storages)
        perStorage += QStringLiteral("insert into goods_attributes (id_goods, id_storage, isrequired) values (:g, %1, 0); ").arg(s);
    // mod(i, groups) + 1 puts each item in exactly one group: with 60 groups, i = 59 goes to group
    // 60 and i = 60 back to group 1. Each item gets one attribute row with a null storage plus one
    // per storage, so 6 rows with 5 storages.
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; declare g bigint; begin "
                                   "while (i < %1) do begin "
                                   "insert into goods (name, code, nds, maxpercent) values ('Препарат ' || :i, lpad(:i, 6, '0'), 20, 30) "
                                   "returning id into :g; "
                                   "insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, mod(:i, %2) + 1); "
                                   "insert into goods_attributes (id_goods, id_storage, isrequired) values (:g, null, 0); %3"
                                   "i = i + 1; end end")
                        .arg(kGoods)
                        .arg(kGroups)
                        .arg(perStorage),
                    {}, db);
}

// The mass attributes' statements run bare: the rows of each storage read, each updated by key.
void bareMass(fb::Database *db, const QList<qint64> &storages, const QString &groups, int value)
{
    fb::WorkScope scope(db, true);
    fb::Statement upd(nullptr, scope.transaction());
    upd.SetSQL(QStringLiteral("update goods_attributes set min_quantity=:min_quantity where id=:id"));
    for (qint64 s : storages) {
        std::vector<std::vector<Variant>> rows;
        fb::Statement q(nullptr, scope.transaction());
        // "is not distinct from" treats two nulls as equal, so the same text can read a storage's
        // rows or the null-storage rows. It ends in "and", so groups must be a non-empty
        // condition.
        q.SetSQL(QStringLiteral("select g.id, ga.id as id1 ,ga.isrequired,ga.min_quantity,ga.min_lot,ga.min_lot_start from goods g  "
                                "join goods_groups_ref ggr on g.id = ggr.id_goods left join  goods_attributes ga  on g.id=ga.id_goods "
                                "where ga.id_storage is not distinct from :id_storage and ")
                 + groups);
        // A storage of 0 stands for the null-storage rows.
        fb::SetParamValues(q, {s ? Variant(s) : Variant::null()});
        q.Execute();
        // All rows are copied out and the cursor closed before the first update, so the table is
        // not changed under an open select on it.
        for (bool row = q.HasRow(); row; row = q.Next())
            rows.push_back(q.Row());
        q.closeCursor();
        for (const auto &row : rows) {
            // Values go in the order the parameters appear in the SQL: the new minimum, then
            // row[1], which is id1, the attribute row's own key. row[0] is the goods id and would
            // address the wrong row.
            fb::SetParamValues(upd, {Variant(value), row[1]});
            upd.Execute();
            upd.closeCursor();
        }
    }
    // The commit falls inside the function, so its cost is part of the bare time.
    scope.Commit();
}

// Runs the VAT pass, then the mark-up pass, each in a transaction of its own. Only items that
// differ from their group are selected, so a second call without a reset in between would find
// nothing to update.
void bareCorrect(fb::Database *db)
{
    // Each pair is a select and its keyed update. The order by goods and then group means that an
    // item in several groups would be updated once for each differing group, the highest group id
    // last; in this book each item has one group.
    const char *const passes[][2] = {
        {"select g.id as id_goods,gg.nds from goods g  join goods_groups_ref ggr on g.id = ggr.id_goods  join goods_groups gg on gg.id = "
         "ggr.id_goods_groups  where gg.NDS is not null and g.nds <> gg.nds order by g.id,gg.id",
         "update goods set nds = :nds where id = :id"},
        {"select g.id as id_goods,gg.max_percent from goods g  join goods_groups_ref ggr on g.id = ggr.id_goods  join goods_groups gg on "
         "gg.id = ggr.id_goods_groups  where gg.max_percent is not null and g.maxpercent <> gg.max_percent order by g.id,gg.id",
         "update goods set maxpercent = :maxpercent where id = :id"},
    };
    for (const auto &p : passes) {
        fb::WorkScope scope(db, true);
        std::vector<std::pair<qint64, Variant>> rows;
        fb::Statement q(nullptr, scope.transaction());
        // fromLatin1 is enough only while these statements stay plain ASCII.
        q.SetSQL(QString::fromLatin1(p[0]));
        q.Execute();
        for (bool row = q.HasRow(); row; row = q.Next())
            rows.emplace_back(q.Value(0).toInt64(), q.Value(1));
        q.closeCursor();
        fb::Statement upd(nullptr, scope.transaction());
        upd.SetSQL(QString::fromLatin1(p[1]));
        for (const auto &[goods, value] : rows) {
            // The cast cuts off any fraction; the groups' 10 and 25 are whole, so nothing is lost
            // here.
            fb::SetParamValues(upd, {Variant(int(value.toDouble())), Variant(goods)});
            upd.Execute();
            upd.closeCursor();
        }
        scope.Commit();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    // Storage ids are taken from the database as it returns them, and must exist before fill
    // writes attribute rows that refer to them.
    QList<qint64> storages;
    for (int i = 1; i <= kStorages; ++i)
        storages << uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S%1', 1) returning id").arg(i), {}, db).toInt64();
    QElapsedTimer t;
    t.start();
    fill(db, storages);
    std::printf("book of %d goods in %d groups, %d storages filled in %.1f s\n", kGoods, kGroups, kStorages, seconds(t));

    // ---- mass attributes over all groups and storages
    TGoodsAttrMassInput in;
    for (int i = 1; i <= kGroups; ++i)
        in.GroupIDs << i;
    in.StorageIDs = storages;
    // The bare run takes its group condition from the same input as RunGoodsAttrMass, so both
    // sides cover the same groups.
    const QString groups = GoodsAttrMassGroupSQL(in, QStringLiteral("GOODSATTRGROUPS"), nullptr);
    bareMass(db, storages, groups, 1); // warm
    double bare = 0, ours = 0;
    // Raised before every pass so that none writes a value already on the rows: the warm run
    // writes 1, the first round 2 (bare) and 3 (ours), the second 4 and 5.
    int value = 2;
    for (int round = 0; round < 2; ++round) {
        t.restart();
        bareMass(db, storages, groups, value++);
        bare += seconds(t);
        in.MinKol = Variant(value++);
        // Created before the timer restarts, so setting up the wait object is not counted.
        TMyWait wait(QStringLiteral("Идет изменение данных"), nullptr, nullptr, true);
        t.restart();
        const TGoodsAttrMassResult r = RunGoodsAttrMass(in, &wait);
        ours += seconds(t);
        // 20,000 goods x 5 storages = 100,000; the null-storage rows are not in StorageIDs and
        // must not be counted.
        SameSides("mass attributes: rows changed", r.Changed, kGoods * kStorages);
    }
    report("mass attributes (100,000 rows)", ours / 2, bare / 2, 1.5);

    // ---- "Корр.ставки"
    auto reset = [&] { uib::UIBExecSQL(QStringLiteral("update goods set nds = 20, maxpercent = 30"), {}, db); };
    // Puts 20 and 30 back on every item, so the next correction again has all of them to change.
    // It is called before each timer restart and stays out of the measured time.
    reset();
    bareCorrect(db); // warm
    bare = ours = 0;
    for (int round = 0; round < 2; ++round) {
        reset();
        t.restart();
        bareCorrect(db);
        bare += seconds(t);
        // Needed between the two sides: the bare run has just brought all items in line with their
        // groups, which would leave CorrectGoodsFromGroups no work.
        reset();
        TMyWait wait(QStringLiteral("Идет обработка данных"), nullptr, nullptr, true);
        t.restart();
        const TCorrectGoodsResult r = CorrectGoodsFromGroups(&wait);
        ours += seconds(t);
        // Every item differs from its single group in both values, so each pass must report the
        // full number of goods.
        SameSides("Корр.ставки: VAT rows", r.NDS, kGoods);
        SameSides("Корр.ставки: mark-up rows", r.MaxPercent, kGoods);
    }
    report("Корр.ставки (2 x 20,000 rows)", ours / 2, bare / 2, 1.5);

    // ---- division rule lookups
    const qint64 p1 = uib::UIBExecSQL(QStringLiteral("insert into producers (name) values ('P1') returning id"), {}, db).toInt64();
    const qint64 o1 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_in_orgs) values ('O1', 1) returning id"), {}, db).toInt64();
    // No rule is written for this organisation, so lookups with it can only end at a rule without
    // an organisation or at none.
    const qint64 o2 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_in_orgs) values ('O2', 1) returning id"), {}, db).toInt64();
    // Spreads the rules over four kinds by position: i = 0 or 12 has both producer and
    // organisation, i = 3 only the producer, i = 4 only the organisation, i = 1 neither. Each has
    // a multiple of 10.
    uib::UIBExecSQL(QStringLiteral("execute block as declare g bigint; declare i integer = 0; begin "
                                   "for select id from goods order by id rows %1 into :g do begin "
                                   "insert into goods_divide (id_goods, id_producers, id_orgs, qnt_multiple, id_goods_to) values "
                                   "(:g, iif(mod(:i, 3) = 0, %2, null), iif(mod(:i, 4) = 0, %3, null), 10, :g); i = i + 1; end end")
                        .arg(kRuledGoods)
                        .arg(p1)
                        .arg(o1),
                    {}, db);
    // Read with the same order and limit as the rules were written, so these are exactly the goods
    // that have a rule.
    QList<qint64> ruled;
    {
        fb::WorkScope scope(db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(QStringLiteral("select id from goods order by id rows %1").arg(kRuledGoods));
        q.Execute();
        for (bool row = q.HasRow(); row; row = q.Next())
            ruled << q.Value(0).toInt64();
        q.closeCursor();
    }
    struct Call
    {
        // 0 means that no producer or organisation is given.
        qint64 goods, producer, org;
    };
    std::vector<Call> calls;
    // Two producer choices and three organisation choices give all six combinations every six
    // calls: i = 0 has only O1, i = 1 has P1 and O2, i = 2 has neither. 10,000 calls go over the
    // 2,000 goods five times.
    for (int i = 0; i < kLookups; ++i)
        calls.push_back({ruled.value(i % ruled.size()), i % 2 ? p1 : 0, i % 3 == 0 ? o1 : (i % 3 == 1 ? o2 : 0)});
    // One statement and one read scope serve all calls. For each call the producer and
    // organisation pairs are tried in the order GoodsDivideAttempts gives them, and the first that
    // finds a row ends the search.
    auto bareLookups = [&] {
        fb::WorkScope scope(db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(GoodsDivideLookupSQL());
        qint64 sum = 0;
        for (const Call &c : calls)
            for (const auto &[producer, org] : GoodsDivideAttempts(c.producer, c.org)) {
                fb::SetParamValues(q, {Variant(c.goods), producer ? Variant(producer) : Variant::null(), org ? Variant(org) : Variant::null()});
                q.Execute();
                // Kept in a variable because the cursor has to be closed before the loop is left.
                const bool found = q.HasRow();
                if (found)
                    sum += q.Value(1).toInt();
                q.closeCursor();
                if (found)
                    break;
            }
        return sum;
    };
    // The bare side adds nothing when no rule is found, so QntMultiple has to be 0 in that case
    // for the sums to agree.
    auto ourLookups = [&] {
        qint64 sum = 0;
        for (const Call &c : calls)
            sum += GetGoodsDivide(c.goods, c.producer, c.org).QntMultiple;
        return sum;
    };
    // One untimed run of each side, so that neither pays for the first access within its measured
    // rounds.
    bareLookups();
    ourLookups();
    bare = ours = 0;
    qint64 checkBare = 0, checkOurs = 0;
    for (int round = 0; round < 3; ++round) {
        t.restart();
        checkBare = bareLookups();
        bare += seconds(t);
        t.restart();
        checkOurs = ourLookups();
        ours += seconds(t);
    }
    // Every rule's multiple is 10, so each sum is ten times the number of lookups that found a
    // rule. The values compared are those of the last round.
    SameSides("division rule lookups (sum of multiples)", checkOurs, checkBare);
    report("GetGoodsDivide x 10,000", ours / 3, bare / 3, 1.3);
    return SidesExit();
}
