// The payment tables as the database keeps them: kind names, the one-document rule of a
// binding, the service columns, the cascade from a payment to its bindings and the log twins.
#include "SettlementsFixture.h"

#include <QRegularExpression>

using settlements_Schema = SettlementsTest;

TEST_F(settlements_Schema, PaymentKindNames)
{
    // The index is the kind number passed to the database function. Numbers 4 and 5 lie past the
    // last named kind and must read as empty text, not raise an error.
    const char *want[] = {"Наличный расчет (касса)", "Наличный расчет - приходные ордера", "Безналичный расчет",
                          "Платежная карта", "", ""};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Value(QStringLiteral("select get_payment_type_doc_name(:k) from db_vars"), {k}).toString(),
                  QString::fromUtf8(want[k]));
    }
}

TEST_F(settlements_Schema, ABindingNamesExactlyOneDocument)
{
    const qint64 p = Payment(true, A, Money(100));
    struct Case
    {
        const char *what;
        QString sql;
        fb::VarArr params;
        bool ok;
    };
    // The two accepted cases use the same columns and kinds of parameter as the refused ones, so a
    // failure there comes from how many documents are named, not from the statement.
    const Case cases[] = {
        {"a contract", QStringLiteral("insert into in_payment_joins (id_in_payments, id_out_orgs_contracts, summary) values (:p, :c, 1)"), {p, C1}, true},
        {"a participant", QStringLiteral("insert into in_payment_joins (id_in_payments, id_service_job_journal_cl, summary) values (:p, :s, 1)"), {p, S}, true},
        {"two documents", QStringLiteral("insert into in_payment_joins (id_in_payments, id_out_orgs_contracts, id_service_job_journal_cl, summary) values (:p, :c, :s, 1)"), {p, C1, S}, false},
        {"no document", QStringLiteral("insert into in_payment_joins (id_in_payments, summary) values (:p, 1)"), {p}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = true;
        // The refusal arrives as an exception from the database, so the test turns it into a flag
        // and compares that with the expected outcome.
        try {
            Exec(c.sql, c.params);
        } catch (const std::exception &) {
            ok = false;
        }
        EXPECT_EQ(ok, c.ok);
    }
    // A bound document cannot be deleted.
    EXPECT_ANY_THROW(Exec(QStringLiteral("delete from out_orgs_contracts where id = :c"), {C1}));
}

TEST_F(settlements_Schema, ServiceColumnsCascadeAndLogs)
{
    // The session variable belongs to the connection and has to be set before the inserts, because
    // the new payment and its binding are both expected to carry 7 in id_db_users.
    Exec(QStringLiteral("select rdb$set_context('USER_SESSION', 'ID_DB_USERS', '7') from rdb$database"));
    // With cnt_storages null the multiplier is expected to be 1, so id_global exceeds id by
    // exactly stid, which is the 3 checked below.
    Exec(QStringLiteral("update db_vars set stid = 3, cnt_storages = null"));
    const qint64 p = Payment(true, A, Money(100));
    const qint64 j = Join(p, C1, Money(40));
    const Variant row = uib::UIBQueryValueDB(
        QStringLiteral("select id_db_users, regdt is not null, sid is not null, id_global - id from in_payments where id = :p"), {p}, db());
    EXPECT_EQ(row.at(0).toInt64(), 7);
    EXPECT_TRUE(row.at(1).toBool());
    EXPECT_TRUE(row.at(2).toBool());
    EXPECT_EQ(row.at(3).toInt64(), 3) << "ID_GLOBAL = ID x 1 + STID";
    EXPECT_EQ(Value(QStringLiteral("select id_db_users from in_payment_joins where id = :j"), {j}).toInt64(), 7);

    // The update and the delete should leave one log row each. count(new_id) skips nulls, so it
    // counts the update alone, and the smallest logged sum is the 90 the payment had when it was
    // deleted.
    Exec(QStringLiteral("update in_payments set summary = 90 where id = :p"), {p});
    Exec(QStringLiteral("delete from in_payments where id = :p"), {p});
    // The data module and the connections are closed before isql opens the database. From here on
    // dm() returns null, so later checks have to go through the isql output.
    CloseDM();
    const QString out = testdb::Isql(path(), QStringLiteral("set list on;\n"
                                                            "select count(*) as joins_left from in_payment_joins;\n"
                                                            "select count(*) as pay_logs, min(summary) as first_old, count(new_id) as updates from in_payments_logs where old_id = %1;\n"
                                                            "select count(*) as join_logs, max(summary) as join_old from in_payment_joins_logs where old_id = %2 and new_id is null;\n")
                                                 .arg(p)
                                                 .arg(j));
    // List mode prints a column name, padding and the value on a line, hence the \s+ between them.
    // The closing \s makes the match end with the number, so a count of 1 can't be satisfied by
    // 10.
    for (const char *re : {"JOINS_LEFT\\s+0\\s", "PAY_LOGS\\s+2\\s", "FIRST_OLD\\s+90\\.0000\\s", "UPDATES\\s+1\\s",
                           "JOIN_LOGS\\s+1\\s", "JOIN_OLD\\s+40\\.0000\\s"})
        EXPECT_TRUE(out.contains(QRegularExpression(QString::fromLatin1(re)))) << re << "\n" << out.toStdString();
}
