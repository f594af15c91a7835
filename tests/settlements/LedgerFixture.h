/*
 * Gives each test a fresh set of groups and accounts, whose generated ids are kept in members for
 * use in documents, filters and queries. The helpers insert rows with plain SQL and return the new
 * id, so test data does not depend on the models under test. In the optional arguments a zero id
 * or an empty code stands for Null. SetUp has to run before the members are used, as they are 0
 * until then.
 */
#pragma once
// The settlements fixture with a small chart of accounts: synthetic accounts 41 and 411,
// 60 (passive) and 50; analytic accounts 50 (cash, active), 60.1 (active), 60.2 (passive),
// 601 and 4115; helpers for operation types, template rows and operations written directly.
#include "SettlementsFixture.h"

class LedgerTest : public SettlementsTest
{
protected:
    void SetUp() override
    {
        // The base goes first, since the inserts below need the database it prepares.
        SettlementsTest::SetUp();
        G41 = Group(QStringLiteral("41"), QStringLiteral("Товары"));
        G411 = Group(QStringLiteral("411"), QStringLiteral("Товары на складе"));
        G60 = Group(QStringLiteral("60"), QStringLiteral("Расчеты с поставщиками"));
        A50 = Account(QStringLiteral("50"), QStringLiteral("Касса"), 1);
        A601 = Account(QStringLiteral("60.1"), QStringLiteral("Поставщик 1"), 1);
        A602 = Account(QStringLiteral("60.2"), QStringLiteral("Поставщик 2"), 2);
        // Code 601 starts with 60 but not with 60.1, which lets tests tell a prefix match on 60
        // from a match on one account.
        A6011 = Account(QStringLiteral("601"), QStringLiteral("Поставщик 3"), 0);
        // Raw values count ten-thousandths, so 125000 is a price of 12.5. No other account here
        // has a price.
        A4115 = Account(QStringLiteral("4115"), QStringLiteral("Товар 5"), 1, Currency::fromRaw(125000));
    }

    qint64 Group(const QString &code, const QString &name, int type = 0)
    {
        return Id(QStringLiteral("insert into accounts_groups (code, name, account_type) values (:c, :n, :t) returning id"),
                  {code, name, Variant(qint32(type))});
    }
    // A zero price is stored as Null, so an account without a price cannot be told from one given
    // a price of 0.
    qint64 Account(const QString &code, const QString &name, int type, Currency price = Currency())
    {
        return Id(QStringLiteral("insert into accounts (code, name, account_type, price) values (:c, :n, :t, :p) returning id"),
                  {code, name, Variant(qint32(type)), price.raw() ? Variant(price) : Variant::null()});
    }
    // The account and the code are two separate ways to say which rows the summary rule counts.
    qint64 OperType(int summaryType, qint64 summaryAccount = 0, const QString &summaryCode = QString(), qint64 group = 0)
    {
        return Id(QStringLiteral("insert into oper_types (name, summary_type, id_summary_account, code_summary_account, id_oper_types_groups)"
                                 " values ('Тип', :t, :a, :c, :g) returning id"),
                  {Variant(qint32(summaryType)), summaryAccount ? Variant(summaryAccount) : Variant::null(),
                   summaryCode.isEmpty() ? Variant::null() : Variant(summaryCode), group ? Variant(group) : Variant::null()});
    }
    // Each side takes an account id, a code, or neither. The sum is written as given, even when it
    // is 0, while the price is Null unless passed.
    qint64 TemplateRow(qint64 type, int showIndex, qint64 debet, const QString &debetCode, qint64 kredit, const QString &kreditCode,
                       Currency sum, Variant price = Variant::null())
    {
        return Id(QStringLiteral("insert into oper_types_rows (id_oper_types, show_index, id_accounts_debet, code_accounts_debet,"
                                 " id_accounts_kredit, code_accounts_kredit, summary, price) values (:t, :s, :d, :dc, :k, :kc, :sum, :p) returning id"),
                  {type, Variant(qint32(showIndex)), debet ? Variant(debet) : Variant::null(),
                   debetCode.isEmpty() ? Variant::null() : Variant(debetCode), kredit ? Variant(kredit) : Variant::null(),
                   kreditCode.isEmpty() ? Variant::null() : Variant(kreditCode), sum, price});
    }
    // An operation written by bare statements, with postings (debet, kredit, sum).
    qint64 Oper(int y, int m, int d, const QString &idDoc, const std::vector<std::tuple<qint64, qint64, Currency>> &rows,
                qint64 storage = 0, qint64 type = 0)
    {
        // The header total is the plain sum of the rows, whatever summary rule the given type has.
        Currency total;
        for (const auto &r : rows)
            total += std::get<2>(r);
        const qint64 id = Id(QStringLiteral("insert into oper (date_doc, id_doc, summary, id_storage, id_oper_types) values (:d, :i, :s, :st, :t) returning id"),
                             {Variant::fromDateTime(dt::EncodeDate(y, m, d)), idDoc.isEmpty() ? Variant::null() : Variant(idDoc), total,
                              storage ? Variant(storage) : Variant::null(), type ? Variant(type) : Variant::null()});
        for (const auto &r : rows)
            Exec(QStringLiteral("insert into oper_rows (id_oper, id_accounts_debet, id_accounts_kredit, summary) values (:o, :d, :k, :s)"),
                 {id, std::get<0>(r), std::get<1>(r), std::get<2>(r)});
        return id;
    }
    qint64 Count(const QString &sql, const fb::VarArr &params = {}) { return Value(sql, params).toInt64(); }

    // Converts decimal text to ten-thousandths by adding half a unit away from zero and then
    // truncating. "12.5" gives 125000.5 and so 125000; "-0.5" gives -5000.5 and so -5000. It goes
    // through double, which suits the short literals of the tests.
    static Currency M(const char *text) { return Currency::fromRaw(qint64(QString::fromLatin1(text).toDouble() * 10000 + (text[0] == '-' ? -0.5 : 0.5))); }

    qint64 G41 = 0, G411 = 0, G60 = 0;
    qint64 A50 = 0, A601 = 0, A602 = 0, A6011 = 0, A4115 = 0;
};
