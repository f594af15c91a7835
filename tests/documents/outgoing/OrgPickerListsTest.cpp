// The lists behind the contract and account pickers, read from a real database: which rows
// an organisation gets, in which order, and the bank columns of an account.
#include "OutInvoiceFixture.h"

#include "OrgPickerLists.h"

// Checks the rows that LoadContractsOut and LoadOrgAccounts return for an organisation, for
// organisation 0 and for one that has none. Each test adds its own contracts or accounts to those
// of the fixture and compares IDs, order and single columns. Column 0 of a row is the ID in both
// lists, and the other columns are read by position, so a change in the column order of either
// query shows up here.
class outgoing_PickerLists : public OutInvoiceTest
{
protected:
    // "ID|column|column…" of each row.
    static QStringList Texts(const PickerRows &rows)
    {
        QStringList out;
        for (const auto &row : rows) {
            QStringList cells;
            for (const Variant &v : row)
                cells << (v.isNullOrEmpty() ? QString() : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
};

TEST_F(outgoing_PickerLists, ContractsOfTheOrganisationNewestFirstAndEveryContractWithoutOne)
{
    const qint64 k5 = Id("insert into out_orgs_contracts (number_doc, date_doc, id_orgs, summary, date_start, date_end, id_public) "
                         "values (5, '2023-06-01', :o, 1500, '2023-06-01', '2024-06-01', 'ГК-7') returning id",
                         {B1});
    const qint64 k20 = Id("insert into out_orgs_contracts (number_doc, date_doc, id_orgs) values (20, '2024-02-01', :o) returning id",
                          {B1});
    // Number 3 but the latest date: it must come before number 20 in the full list, which an order
    // by number would not give.
    const qint64 other = Id("insert into out_orgs_contracts (number_doc, date_doc, id_orgs) "
                            "values (3, '2024-03-01', :o) returning id",
                            {B2});
    auto ids = [](const PickerRows &rows) {
        std::vector<qint64> out;
        for (const auto &r : rows)
            out.push_back(r[0].toInt64());
        return out;
    };
    EXPECT_EQ(ids(LoadContractsOut(db(), B1)), (std::vector<qint64>{k20, K12, k5}));
    // Organisation 0 means no restriction here, so the contract of B2 joins those of B1.
    EXPECT_EQ(ids(LoadContractsOut(db(), 0)), (std::vector<qint64>{other, k20, K12, k5}));
    EXPECT_TRUE(LoadContractsOut(db(), C1).empty());
    const PickerRows rows = LoadContractsOut(db(), B1);
    // The last row is k5, the oldest contract and the one with the sum and public ID filled;
    // rows[1] is the fixture's K12.
    ASSERT_EQ(rows.back().size(), 8u);
    EXPECT_EQ(rows.back()[2].toInt(), 5);
    EXPECT_DOUBLE_EQ(rows.back()[3].toDouble(), 1500);
    EXPECT_EQ(rows.back()[7].toString(), QStringLiteral("ГК-7"));
    EXPECT_EQ(rows[1][6].toString(), QStringLiteral("опт"));
}

TEST_F(outgoing_PickerLists, AccountsOfTheOrganisationWithTheirBanks)
{
    const qint64 city = Id("insert into cities (name) values ('Тверь') returning id");
    const qint64 bank = Id("insert into banks (name, bik, corr_account, id_cities) "
                           "values ('Банк Верхний', '042809679', '30101810700000000679', :c) returning id",
                           {city});
    // Only A1 gets a bank. A2 must still be listed, with its bank and city cells empty, so an
    // account without a bank is not dropped.
    Exec("update orgs_accounts set id_banks = :b where id = :a", {bank, A1});
    // An account of another organisation, which must stay out of the list of B1.
    Id("insert into orgs_accounts (id_orgs, account) values (:o, '40702810000000000099') returning id", {B2});
    EXPECT_EQ(Texts(LoadOrgAccounts(db(), B1)),
              (QStringList{QStringLiteral("%1|Банк Верхний|042809679|40702810000000000001|30101810700000000679|Тверь|Основной").arg(A1),
                           QStringLiteral("%1|||40702810000000000002|||").arg(A2)}));
    // Unlike the contracts, accounts without an organisation give an empty list, not every
    // account.
    EXPECT_TRUE(LoadOrgAccounts(db(), 0).empty());
    EXPECT_TRUE(LoadOrgAccounts(db(), C1).empty());
}
