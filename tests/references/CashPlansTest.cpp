// Revenue plans on a fresh database: the dialog's refusals, Null dates sorting first, the
// ID bound as a parameter on delete, and the log of an update carrying the session's user.
#include "BookQueries.h"
#include "CashPlans.h"
#include "MemDataSet.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <QRegularExpression>

namespace {

class references_cash_plans : public DbTest
{
protected:
    // Inserts an organisation flagged as a storage and hands back its generated id, so that a plan
    // can point at an existing row.
    qint64 Storage(const QString &name)
    {
        return uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values (:n, 1) returning id"), {name}, db()).toInt64();
    }
    // Writes each row as name@d or name@-, so one string comparison checks both the order and
    // which dates are Null. It leaves the dataset past its last row, so the current ID has to be
    // checked before this is called.
    QString NamesInOrder(const MemDataSet &ds)
    {
        QStringList r;
        MemDataSet &d = const_cast<MemDataSet &>(ds);
        for (d.First(); !d.Eof(); d.Next())
            r << d.FieldByName(QStringLiteral("NAME_STORAGE"))->AsString() + QLatin1Char('@') +
                     (d.FieldByName(QStringLiteral("DATE_START"))->IsNull() ? QStringLiteral("-") : QStringLiteral("d"));
        return r.join(QLatin1Char(','));
    }
};

} // namespace

TEST_F(references_cash_plans, ChecksOrderAndDelete)
{
    // Each refusal is provoked alone: a zero sum with a storage, then a sum with storage 0. The
    // accepted plan answers an empty string.
    EXPECT_EQ(CheckCashPlan(Currency(), 1), QStringLiteral("Укажите сумму"));
    EXPECT_EQ(CheckCashPlan(Currency::fromInt(5), 0), QStringLiteral("Укажите склад"));
    EXPECT_EQ(CheckCashPlan(Currency::fromInt(5), 1), QString());
    const qint64 a = Storage(QStringLiteral("А")), b = Storage(QStringLiteral("Б"));
    const qint64 dated = SaveCashPlan(db(), 0, dt::EncodeDate(2024, 1, 1), a, Currency::fromInt(100));
    const qint64 undated = SaveCashPlan(db(), 0, 0, b, Currency::fromInt(200));
    MemDataSet list;
    // The dated plan is second in this order, so finding it current proves that the list was
    // positioned on it and not merely opened at its first row.
    OpenCashPlans(db(), list, 0, dated);
    EXPECT_EQ(BookCurrentID(list), dated);
    EXPECT_EQ(NamesInOrder(list), QStringLiteral("Б@-,А@d"));
    OpenCashPlans(db(), list, 1, 0);
    EXPECT_EQ(NamesInOrder(list), QStringLiteral("А@d,Б@-"));
    // The start date passed as 0 must have reached the column as Null, not as a zero date.
    EXPECT_TRUE(uib::UIBQueryValueDB(QStringLiteral("select date_start from cash_plan where id = :i"), {undated}, db()).isNull());
    DeleteCashPlan(db(), undated);
    OpenCashPlans(db(), list, 0, 0);
    EXPECT_EQ(list.RecordCount(), 1);
}

TEST_F(references_cash_plans, UpdateIsLoggedWithTheUser)
{
    // The variable lives in this attachment's session, so it has to be set on the connection that
    // later saves the plan.
    uib::UIBExecSQL(QStringLiteral("execute block as begin rdb$set_context('USER_SESSION', 'ID_DB_USERS', '42'); end"), {}, db());
    const qint64 s = Storage(QStringLiteral("С"));
    const qint64 id = SaveCashPlan(db(), 0, dt::EncodeDate(2024, 2, 1), s, Currency::fromInt(100));
    // A non-zero ID makes the save an update, and the same ID comes back.
    EXPECT_EQ(SaveCashPlan(db(), id, dt::EncodeDate(2024, 2, 1), s, Currency::fromInt(150)), id);
    CloseAll();
    const QString out = testdb::Isql(path(), QStringLiteral("set list on;\nselect l.old_id, l.summary, l.old_id_db_users, p.id_db_users, p.summary as now_summary "
                                                            "from cash_plan_logs l join cash_plan p on p.id = l.old_id;\n"));
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("OLD_ID\\s+%1\\b").arg(id)))) << out.toStdString();
    // SUMMARY also matches the tail of NOW_SUMMARY, but that one holds 150, so 100 can only come
    // from the log's old value.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("SUMMARY\\s+100\\.0000")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("OLD_ID_DB_USERS\\s+42")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("NOW_SUMMARY\\s+150\\.0000")))) << out.toStdString();
}
