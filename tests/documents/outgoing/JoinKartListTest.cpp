// The lots of one goods item for the lot redistribution: storages, balance filter, totals,
// free balances, mark-ups and the cell colours.
#include "OutInvoiceFixture.h"
#include "StockService.h"

#include "JoinKartList.h"

#include <set>

#include <gtest/gtest.h>

namespace {

// Builds lots of one goods item across two storages and checks what TJoinKartList makes of them:
// the rows it lists, its total, the values it works out per row and the colours of its cells. Each
// test sets up a list, loads it with SetThID_GOODS, and then moves to a lot before reading it,
// because fields and colours belong to the current row. The fixture's L1 is in the same goods, so
// it counts in the lists and totals beside the lots made here.
class outgoing_JoinKart : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        OutInvoiceTest::SetUp();
        S2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
        const qint64 in1 = Receipt(S1, true), in2 = Receipt(S2, true), open = Receipt(S1, false);
        Pos = Lot(in1, G1, 4, 10, 12, 10);
        Neg = Lot(in1, G1, 3, 10, 12, 10);
        Zero = Lot(in2, G1, 2, 10, 12, 10);
        Unshipped = Lot(open, G1, 5, 10, 12, 10);
        Free = Lot(in2, G1, 6, 0, 11, 10);
        for (qint64 in : {in1, in2, open})
            FDM->Stock().SetGoodsBalances(in, true);
        // These updates follow SetGoodsBalances so that -1 and 0 are the last balances written, in
        // place of the received 3 and 2.
        Exec("update in_invoices_rows_reg set balance = -1 where id_in_invoices_rows = :l", {Neg});
        Exec("update in_invoices_rows_reg set balance = 0 where id_in_invoices_rows = :l", {Zero});
    }
    qint64 Receipt(qint64 storage, bool shipped)
    {
        return Id(shipped ? "insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status, date_shipping) "
                            "values (5, '2024-03-02', :s, :r, 1, '2024-03-02') returning id"
                          : "insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                            "values (6, '2024-03-02', :s, :r, 1) returning id",
                  {storage, R01});
    }
    // Leaves the cursor past the last row, so a caller must locate a lot again before reading its
    // fields. The set compares which lots are listed, not their order.
    std::set<qint64> Listed(TJoinKartList &l)
    {
        std::set<qint64> r;
        for (l.TaThis.First(); !l.TaThis.Eof(); l.TaThis.Next())
            r.insert(l.TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt());
        return r;
    }
    // False when the lot is not listed; the callers assert it, so no field is read from another
    // lot's row.
    bool Go(TJoinKartList &l, qint64 lot) { return l.TaThis.Locate(QStringLiteral("ID"), Variant(lot)); }
    qint64 S2 = 0, Pos = 0, Neg = 0, Zero = 0, Unshipped = 0, Free = 0;
};

TEST_F(outgoing_JoinKart, StoragesFiltersAndTotals)
{
    // The balances are L1 10, Pos 4, Neg -1, Zero 0, Unshipped 5 and Free 6, which make 24; the
    // first storage has 10 + 4 - 1 + 5 = 18. A negative balance passes the non-zero filter and
    // lowers the total.
    struct Case
    {
        const char *What;
        qint64 Storage;
        int Filter;
        std::set<qint64> Lots;
        QString Total;
    } cases[] = {
        {"every storage, non-zero", 0, 0, {L1, Pos, Neg, Unshipped, Free}, QStringLiteral("24")},
        {"every storage, all", 0, 1, {L1, Pos, Neg, Zero, Unshipped, Free}, QStringLiteral("24")},
        {"first storage, non-zero", S1, 0, {L1, Pos, Neg, Unshipped}, QStringLiteral("18")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        TJoinKartList l(FDM.get());
        // Storage and filter are set before the goods, since setting the goods reads the list with
        // whatever they hold by then.
        l.ThIDStorage = c.Storage;
        l.FilterOstat = c.Filter;
        l.SetThID_GOODS(G1);
        EXPECT_EQ(Listed(l), c.Lots);
        EXPECT_EQ(l.LabKol, c.Total);
        EXPECT_EQ(l.Caption, QStringLiteral("Карточки товара: ") + QString::number(G1) + QStringLiteral(" : Товар 1"));
    }
}

TEST_F(outgoing_JoinKart, FreeBalancesMarkupsAndReloads)
{
    TJoinKartList l(FDM.get());
    l.SetThID_GOODS(G1);
    ASSERT_EQ(l.Loads, 1);
    ASSERT_TRUE(Go(l, Unshipped));
    // A lot whose receipt has no shipping date has nothing free; its whole 5 shows as text in the
    // other column.
    EXPECT_EQ(l.TaThis.FieldByName(QStringLiteral("BALANCE_FREE"))->AsLargeInt(), 0);
    EXPECT_EQ(l.TaThis.FieldByName(QStringLiteral("BALANCE_NSH_STRING"))->AsString(), QStringLiteral("5"));
    ASSERT_TRUE(Go(l, Pos));
    EXPECT_EQ(l.TaThis.FieldByName(QStringLiteral("BALANCE_FREE"))->AsLargeInt(), 4);
    // The mark-up of 12 over 10 is 20 percent. The Free lot below was received at 0, where no
    // ratio exists, and its mark-up is 100.
    EXPECT_DOUBLE_EQ(l.TaThis.FieldByName(QStringLiteral("PERCENT"))->AsFloat(), 20.0);
    ASSERT_TRUE(Go(l, Free));
    EXPECT_DOUBLE_EQ(l.TaThis.FieldByName(QStringLiteral("PERCENT"))->AsFloat(), 100.0);

    // The same goods again reads nothing; a new filter reads the list again.
    l.SetThID_GOODS(G1);
    EXPECT_EQ(l.Loads, 1);
    l.SetFilterOstat(1);
    EXPECT_EQ(l.Loads, 2);
    EXPECT_TRUE(Listed(l).count(Zero));

    // Goods 0 lists nothing and totals 0.
    TJoinKartList none(FDM.get());
    none.SetThID_GOODS(0);
    EXPECT_EQ(none.LabKol, QStringLiteral("0"));
    EXPECT_FALSE(none.TaThis.Active());
}

TEST_F(outgoing_JoinKart, CellColours)
{
    // Only the missing-certificate rule has a colour; the analysis rule's 0 is skipped.
    TAppIniFile *app = GetAppIniFile();
    const quint32 kept[] = {app->ColorNotSertif(), app->ColorNotAnalize(), app->ColorNotAnalizeBG()};
    app->SetColorNotSertif(255);
    app->SetColorNotAnalize(0);
    app->SetColorNotAnalizeBG(0);
    // These settings belong to the application and outlast the test. The destructor puts them back
    // even when a failed ASSERT leaves the test early, taking them from k in the order kept stored
    // them.
    struct Restore
    {
        TAppIniFile *a;
        const quint32 *k;
        ~Restore()
        {
            a->SetColorNotSertif(k[0]);
            a->SetColorNotAnalize(k[1]);
            a->SetColorNotAnalizeBG(k[2]);
        }
    } restore{app, kept};
    Exec("update in_invoices_rows set price_out = 110 where id = :l", {Pos});
    // With a certificate, Pos stays clear of the missing-certificate rule, so its cases show the
    // price rule alone. Both updates come before the list is loaded.
    Exec("update cards set certificate = 'C1' where id_in_invoices_rows = :l", {Pos});
    TJoinKartList l(FDM.get());
    l.SetThID_GOODS(G1);
    // A zero price switches the price rule off. L1 at 110 meets both rules: the certificate colour
    // 255 replaces the purple while the bold stays. Red is also 255, so only the bold tells the
    // negative balance from a missing certificate.
    struct Case
    {
        const char *What;
        qint64 Lot;
        Currency Price;
        QString Field;
        bool Font, Bold;
        quint32 Colour;
    } cases[] = {
        {"negative balance: red and bold", Neg, Currency(), QStringLiteral("SERIA"), true, true, 0x0000FF},
        {"price off: no purple", Pos, Currency(), QStringLiteral("PRICE_OUT"), false, false, 0},
        {"price equal to the sale price", Pos, Currency::fromDouble(110), QStringLiteral("PRICE_OUT"), false, false, 0},
        {"another price: purple", Pos, Currency::fromDouble(100), QStringLiteral("PRICE_OUT"), true, true, 0x800080},
        {"a later rule over the purple", L1, Currency::fromDouble(110), QStringLiteral("PRICE_OUT"), true, true, 255},
        {"no certificate: its colour", L1, Currency(), QStringLiteral("SERIA"), true, false, 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        l.thPRICE = c.Price;
        ASSERT_TRUE(Go(l, c.Lot));
        const auto p = l.CellColours(c.Field);
        EXPECT_EQ(p.HasFont, c.Font);
        EXPECT_EQ(p.Bold, c.Bold);
        // Without a font colour, the 0 in the case is only a filler and is not compared.
        if (c.Font)
            EXPECT_EQ(p.Font, c.Colour);
    }
}

} // namespace
