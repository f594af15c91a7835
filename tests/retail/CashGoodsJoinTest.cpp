// Related goods at the cash desk: the memo of their names under the receipt and "Допродажи",
// which offers their lots through the lot picker and adds the chosen ones as rows.
#include "RetailFixture.h"
#include "StockService.h"

#include "GoodsJoinCash.h"
#include "TestDatabase.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

// Checks related goods against a small stock: G and G2 are sold, J1 is linked to both of them, J2
// to G2 alone, and a further goods has a lot but no link. AddGoods puts goods into the open
// receipt through Rows(); the tests then read the memo from Links() or run CheckGoodsJoinCash with
// a ChooseLots callback standing in for the picker window. Lots have to exist and balances be set
// before the goods are added, so SetUp does both before it checks that the receipt is open.
class retail_join : public retail
{
protected:
    void SetUp() override
    {
        retail::SetUp();
        G2 = s->Goods(u"Бинт"_s);
        L2 = s->NewLot(Inv, G2, 5, 1, 30, u"B"_s).Row;
        J1 = s->Goods(u"вата"_s);
        LJ1 = s->NewLot(Inv, J1, 5, 1, 12.5, u"J1"_s).Row;
        J2 = s->Goods(u"Пластырь"_s);
        LJ2 = s->NewLot(Inv, J2, 5, 1, 7, u"J2"_s).Row;
        // This goods has stock but gets no InsertGoodsJoin, so its name or lot turning up in a
        // result would mean that links are ignored.
        const qint64 j3 = s->Goods(u"Йод"_s);
        s->NewLot(Inv, j3, 5, 1, 9, u"J3"_s);
        ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
        InsertGoodsJoin(G, J1);
        InsertGoodsJoin(G2, J2);
        // J1 is now reachable from both G and G2, which is what makes a repeated name or lot
        // possible in the tests.
        InsertGoodsJoin(G2, J1);
        ASSERT_TRUE(desk->Receipt().ReceiptOpen());
    }
    void AddGoods(qint64 goods)
    {
        desk->Rows().SetIDGOODS(goods, false);
        desk->Receipt().Table().Last();
    }
    qint64 G2 = 0, L2 = 0, J1 = 0, LJ1 = 0, J2 = 0, LJ2 = 0;
};

TEST_F(retail_join, MemoListsEachRelatedGoodsOnceAndComesBackWithTheReceipt)
{
    int changes = 0;
    // The counter ends at 2 for two added goods, although G2 brings two links: the callback runs
    // per change of the memo, not per related name.
    desk->Links().GoodsJoinInfoChanged = [&] { ++changes; };
    AddGoods(G);
    EXPECT_EQ(desk->Links().GoodsJoinInfo(), QStringList{u"вата"_s});
    AddGoods(G2);
    // Ordered by upper-cased name within a row; "вата" is not listed again.
    EXPECT_EQ(desk->Links().GoodsJoinInfo(), (QStringList{u"вата"_s, u"Пластырь"_s}));
    EXPECT_EQ(changes, 2);

    // The receipt left in the recovery file is loaded row by row into a new window.
    auto again = std::make_unique<TCashDesk>();
    // Storage and answer are set before OpenNaklad, which consumes the answer while it brings back
    // the two rows; desk still holds its receipt open at this point.
    again->Receipt().SetCurrStorage(St);
    ui().PushAnswer(1);
    again->OpenNaklad();
    ASSERT_EQ(again->Receipt().Table().RecordCount(), 2);
    EXPECT_EQ(again->Links().GoodsJoinInfo(), (QStringList{u"вата"_s, u"Пластырь"_s}));
    // A new receipt starts with an empty memo.
    again->CloseNaklad();
    again->OpenNaklad();
    EXPECT_TRUE(again->Links().GoodsJoinInfo().isEmpty());
}

TEST_F(retail_join, EmptyReceiptOnlyWarns)
{
    int picker = 0;
    // The comma expression counts the call and returns false. A count of 0 afterwards proves that
    // the warning comes before any picker is opened.
    desk->Rows().ChooseLots = [&](TLotPicker &) { return ++picker, false; };
    desk->Links().CheckGoodsJoinCash();
    EXPECT_EQ(picker, 0);
    EXPECT_EQ(Hints(), QStringList{u"Нет товаров в чеке"_s});
    EXPECT_EQ(ui().Records(UiRecord::PrepareHint).value(0).Header, u"Допродажи"_s);
}

TEST_F(retail_join, NoRelatedLotsIsAnAlert)
{
    const qint64 lone = s->Goods(u"Без сопутствующих"_s);
    s->NewLot(Inv, lone, 1, 1, 5, u"L"_s);
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    AddGoods(lone);
    // Drops whatever adding the row reported, so that Hints() holds the result of the check alone.
    ui().Clear();
    desk->Links().CheckGoodsJoinCash();
    EXPECT_EQ(Hints(), QStringList{u"Не найдено сопутствующих товаров по указанному списку!"_s});
}

TEST_F(retail_join, ChosenLotsOfEitherGoodsBecomeRowsAndAreSaved)
{
    dm()->Ini()->SetNotDoubleKartInNakl(true);
    Exec(u"update or insert into doc_reasons (id, code, name, is_out, is_cash_reason) values (5, 'R5', 'Продажа', 1, 1) "
         "matching (id)"_s);
    dm()->Ini()->SetDefaultOsnov(u"Default"_s, QString(), 5);
    // With the register autonomous, ActionNewExecute below can save the receipt without a cash
    // script.
    desk->Register().SetCheckNotKassa(true);
    AddGoods(G);
    AddGoods(G2);
    AddGoods(J1); // its lot is in the receipt already
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 3);
    QList<qint64> listed;
    // Plays the cashier: notes each offered lot, fills in quantity and denominator, and returns
    // true to accept. LJ2 gets 2/1, the repeated LJ1 gets 1/1.
    desk->Rows().ChooseLots = [&](TLotPicker &p) {
        for (p.TaThis.First(); !p.TaThis.Eof(); p.TaThis.Next()) {
            const qint64 lot = p.TaThis.FieldByName(u"ID"_s)->AsLargeInt();
            listed << lot;
            // J1's lot again: 1; J2's lot: 2.
            p.TaThis.Edit();
            p.TaThis.FieldByName(u"THQUANTITY"_s)->SetAsLargeInt(lot == LJ2 ? 2 : 1);
            p.TaThis.FieldByName(u"THQUANTITY_DNMR"_s)->SetAsInteger(1);
            p.TaThis.Post();
        }
        return true;
    };
    ui().Clear();
    desk->Links().CheckGoodsJoinCash();
    // Sorting frees the comparison from the picker's own order. LJ1 appears once although two
    // goods in the receipt lead to it.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (QList<qint64>{LJ1, LJ2}));
    EXPECT_EQ(Hints(), QStringList{u"Нельзя выбирать два раза одну карточку\rв один документ!"_s});
    // Three rows plus J2's lot; the refused J1 lot neither adds a row nor stops the other choice.
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 4);
    desk->Receipt().Table().Last();
    EXPECT_EQ(F("ID"), LJ2);
    EXPECT_EQ(F("QUANTITY"), 2);
    EXPECT_EQ(desk->Receipt().Table().FieldByName(u"PRICE"_s)->Value().toCurrency(), Currency::fromDouble(7));
    // 100 for G, 30 for G2, 12.5 for J1 and 14 for two of J2 give 156.5, the total looked for in
    // the database below.
    EXPECT_EQ(desk->Receipt().ShownSumma(), Currency::fromDouble(100 + 30 + 12.5 + 2 * 7));

    // Picker rows left at 0 add nothing.
    desk->Rows().ChooseLots = [](TLotPicker &) { return true; };
    desk->Links().CheckGoodsJoinCash();
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 4);

    // Taken before the receipt is saved, so that "id > last" selects just the new invoice;
    // coalesce covers an empty table.
    const qint64 last = Value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
    desk->ActionNewExecute();
    ASSERT_TRUE(desk->Receipt().Table().IsEmpty());
    // The path is read while the data module is open, then the desk is released before the module
    // it works with.
    const QString file = path();
    desk.reset();
    CloseDM();
    // Compares the stored header total with the sum over rows. A null or zero denominator counts
    // as 1, which avoids a division by zero.
    const QString out = testdb::Isql(
        file, u"set list on; select sum(summary_price) as total from out_invoices where id > %1;"
              "select sum(r.price * r.quantity / coalesce(nullif(r.quantity_dnmr, 0), 1)) as rows_sum from out_invoices_rows r "
              "where r.id_out_invoices > %1;"_s.arg(last));
    EXPECT_TRUE(out.contains(QRegularExpression(u"TOTAL\\s+156\\.5"_s))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(u"ROWS_SUM\\s+156\\.5"_s))) << out.toStdString();
}
