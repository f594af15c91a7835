// "Обновить статистику индексов" for the program's account: the base schema grants it ALTER ANY
// TABLE, so SET STATISTICS runs for tables SYSDBA owns; without that right the run stops at the
// first refusal with what to do.
#include "StockFixture.h"
#include "DBCatalog.h"

#include "Exceptions.h"
#include "zvWaitUnit1.h"

namespace {

class core_IndexStatistics : public StockTest
{
protected:
    // The data module again, connected as the program's account.
    void ReconnectAs(const QString &user)
    {
        FDM.reset();
        UserProgram()->SetUserName(user);
        FDM = std::make_unique<TDM>();
        FDM->Connect(false);
    }
    QString GoodsKey()
    {
        return Value(QStringLiteral("select trim(rdb$index_name) from rdb$relation_constraints where rdb$relation_name = 'GOODS' "
                                    "and rdb$constraint_type = 'PRIMARY KEY'"))
            .toString();
    }
    double Statistics(const QString &index)
    {
        // A fresh attachment: the statistics are read from the committed system table.
        std::unique_ptr<fb::Database> fresh = testdb::Attach(path());
        return uib::UIBQueryValueDB(QStringLiteral("select rdb$statistics from rdb$indices where rdb$index_name = :n"), {index},
                                    fresh.get())
            .toDouble();
    }
};

} // namespace

TEST_F(core_IndexStatistics, TheProgramAccountUpdatesStatisticsOnlyWithTheRight)
{
    // 50 goods after the key was made on an empty table: its selectivity is stale.
    Exec(QStringLiteral("insert into goods (code, name) select first 50 rdb$relation_id, 'g' from rdb$relations"));
    const QString key = GoodsKey();
    ASSERT_FALSE(key.isEmpty());
    const double before = Statistics(key);

    ReconnectAs(QStringLiteral("PELORIA"));
    int updated = 0;
    dm()->Catalog().CheckIndexStatistics([&](TMyWait &) { ++updated; });
    EXPECT_GT(updated, 10);
    const double after = Statistics(key);
    EXPECT_NE(after, before);
    EXPECT_NEAR(after, 1.0 / 50, 1e-6);

    // Without the right: the first index refuses and the run stops with the message.
    FDM.reset();
    Exec(QStringLiteral("revoke alter any table from PELORIA"));
    ReconnectAs(QStringLiteral("PELORIA"));
    updated = 0;
    try {
        dm()->Catalog().CheckIndexStatistics([&](TMyWait &) { ++updated; });
        ADD_FAILURE() << "no refusal";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нет права на обновление статистики индексов. Выполните vexctl db account для "
                                              "учетной записи программы."));
    }
    EXPECT_EQ(updated, 0);
}
