// The price-list workplace on 20 lists of 10,000 rows (half the names registered by goods):
// - opening "Все прайс-листы" (the row statement read to its end as the window reads it, and the
//   counters) against the bare row statement into a MemDataSet; target 1.3 x;
// - the cross report over 10 lists (its thread, the completion pass included) against the bare
//   run of its EXECUTE BLOCK into a MemDataSet; target 1.3 x;
// - the automatic re-registration of the 100,000 rows of one supplier (10 lists) against a bare
//   "update prices_rows set id = id" over the same rows in one transaction; target 1.3 x.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "BestOfThree.h"

#include "DBThread.h"
#include "FbDataSet.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "PriceRowsRegistration.h"
#include "PricesCross.h"
#include "PricesList.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QPointer>
#include <cstdio>

namespace {

// The rest scales with these: with 3 lists, kLists / 2 is 1, so one list goes to the shared
// supplier and the cross report takes all three.
const int kLists = BenchSize(20, 3), kRows = BenchSize(10000, 300), kGoods = BenchSize(5000, 100);

// The text depends on g alone, so a price row and a goods record built from the same g carry the
// same name. The strength repeats every 450 (g = 0 and g = 450 both give 50), but the leading
// number keeps names distinct.
QString goodsName(int g) { return QStringLiteral("Препарат %1 таблетки %2 мг").arg(g).arg(50 + g % 450); }

// Appends to headers in list order with the shared supplier's lists first; main relies on that
// when it takes the front of the list.
void fill(TDM &dm, QList<qint64> &headers, qint64 &sharedOrg)
{
    fb::Database *db = dm.GetDB();
    {
        fb::WorkScope w(db, true);
        // Only even g gets a goods record, so names with an odd g find no exact match.
        for (int g = 0; g < kGoods; g += 2)
            uib::UIBExecSQLTr(QStringLiteral("insert into goods (name) values (:n)"), {Variant(goodsName(g))}, w.transaction());
        w.Commit();
    }
    sharedOrg = uib::UIBExecSQL(QStringLiteral("insert into orgs (name) values ('Общий поставщик') returning id"), {}, db).toInt64();
    for (int l = 0; l < kLists; ++l) {
        const qint64 org = l < kLists / 2 ? sharedOrg
                                          : uib::UIBExecSQL(QStringLiteral("insert into orgs (name) values (:n) returning id"),
                                                            {Variant(QStringLiteral("Поставщик %1").arg(l))}, db)
                                                .toInt64();
        const qint64 h = uib::UIBExecSQL(QStringLiteral("insert into prices_headers (id_orgs, code, can_use) values (:o, :c, 1) returning id"),
                                         {Variant(org), Variant(QStringLiteral("L%1").arg(l))}, db)
                             .toInt64();
        headers << h;
        // Each list is committed on its own. q is declared after w and so is destroyed before it.
        fb::WorkScope w(db, true);
        fb::Statement q(nullptr, w.transaction());
        q.SetSQL(QStringLiteral("insert into prices_rows (id_prices_headers, name_original, price, code) values (:h, :n, :p, :c)"));
        q.Prepare();
        for (int r = 0; r < kRows; ++r) {
            // 7 shares no factor with 5,000, so 10,000 rows name every good exactly twice, half of
            // them registered. l * 13 shifts the start: row 0 of list 1 names good 13.
            const int g = (r * 7 + l * 13) % kGoods;
            q.SetParam(QStringLiteral("H"), Variant(h));
            q.SetParam(QStringLiteral("N"), Variant(goodsName(g)));
            // The remainder is taken before the scaling, giving 10.00 to 234.75 in steps of 0.25;
            // row 1 of list 1 gives 38 * 0.25 + 10 = 19.50.
            q.SetParam(QStringLiteral("P"), Variant(10.0 + (r * 31 + l * 7) % 900 * 0.25));
            q.SetParam(QStringLiteral("C"), Variant(QStringLiteral("R%1").arg(r)));
            q.Execute();
        }
        q.Close(fb::EndAction::StayIn);
        w.Commit();
        std::fprintf(stderr, "list %d of %d\n", l + 1, kLists);
    }
}

} // namespace

// The three comparisons share one filled database. The two that read come first, and the one that
// updates price rows comes last.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    QList<qint64> headers;
    qint64 sharedOrg = 0;
    fill(dm, headers, sharedOrg);

    // Opening every list.
    TPricesRowsQuery all;
    all.AllLists = true;
    // Both sides run this same text, so the ratio reflects how the rows are read and not a
    // different query.
    const QString rowsSQL = TPricesList::RowsSQL(all);
    SameSides("open every list (rows + counters)", BestOfThree(
        "open every list (rows + counters)", 1.3,
        [&] {
            // Declared first so that it outlives rows, which is handed both it and the
            // transaction. Every run builds its own set.
            QObject holder;
            fb::Transaction *tr = dm.CreateFibTransaction(&holder, false, false);
            fb::FbDataSet rows(&holder, tr);
            rows.SetSQL(rowsSQL);
            rows.Open();
            int n = 0;
            for (rows.First(); !rows.Eof(); rows.Next())
                ++n;
            // The bare side has no counterpart to this read; its time counts against the window,
            // but it adds nothing to n.
            TPricesCounters::Read(dm.GetDB(), 0);
            return n;
        },
        [&] {
            MemDataSet bare;
            dm.ReadQuery(&bare, rowsSQL);
            return bare.RecordCount();
        }));

    // The cross report over ten lists.
    TPricesCrossParams cross;
    // mid returns fewer when there are fewer lists. With 20 lists these are exactly the shared
    // supplier's ten.
    cross.Headers = headers.mid(0, 10);
    for (const Variant &v : dm.QueryValuesRows(QStringLiteral("select id from goods_groups_cat")))
        cross.Categories << v.toInt64();
    // Built only after Headers and Categories are filled, so the bare block covers the same lists
    // and categories as Run.
    const QString blockSQL = TPricesCross::BlockSQL(cross);
    SameSides("cross report over 10 lists", BestOfThree(
        "cross report over 10 lists", 1.3,
        [&] {
            MemDataSet cds;
            TPricesCross::Run(&cds, cross, nullptr);
            return cds.RecordCount();
        },
        [&] {
            MemDataSet bare;
            dm.ReadQuery(&bare, blockSQL);
            return bare.RecordCount();
        }));

    // Automatic re-registration of one supplier's 100,000 rows.
    SameSides("re-register 100,000 rows", BestOfThree(
        "re-register 100,000 rows", 1.3,
        [&] {
            // QPointer turns null when the thread object is destroyed, so the wait below can test
            // it without touching a dead object.
            QPointer<TDBThread> th = StartAutoRegisterPriceRows(1, nullptr, 50, sharedOrg, 0);
            WaitProcessingEvents([&] { return !th.isNull(); });
            // Price rows hold only their list's ID, so the supplier is reached through
            // prices_headers: 10 lists of 10,000 rows give 100,000.
            return int(dm.QueryValue(QStringLiteral("select count(*) from prices_rows r join prices_headers h on h.id = "
                                                    "r.id_prices_headers where h.id_orgs = :o"),
                                     {Variant(sharedOrg)})
                           .toInt64());
        },
        [&] {
            fb::WorkScope w(dm.GetDB(), true);
            // Setting id to itself changes no value, yet Firebird still writes a new version of
            // each row, which makes this the bare cost of touching them all.
            uib::UIBExecSQLTr(QStringLiteral("update prices_rows set id = id where id_prices_headers in (select id from "
                                             "prices_headers where id_orgs = :o)"),
                              {Variant(sharedOrg)}, w.transaction());
            // The commit is part of the measured run, and the count after it does not use this
            // transaction.
            w.Commit();
            return int(dm.QueryValue(QStringLiteral("select count(*) from prices_rows r join prices_headers h on h.id = "
                                                    "r.id_prices_headers where h.id_orgs = :o"),
                                     {Variant(sharedOrg)})
                           .toInt64());
        }));
    return SidesExit();
}
