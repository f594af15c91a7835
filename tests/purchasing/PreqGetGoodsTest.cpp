/*
 * Checks how price offers are found for a shortage line and how quantities entered on them become
 * orders. The fixture collects the price lists into M, opens the shortage list and builds P on
 * both. OpenData fills P's CDS according to the search mode and the current goods or text. Entry
 * and key calls then act on the current CDS row, changing the order quantity in M and the PREQ
 * count of the shortage line, so a test must open the data and locate an offer first. The last
 * test needs no fixture and covers the text form of goods group lists.
 */
#include "ShortageFixture.h"

#include "PreqGetGoods.h"

namespace {

// Two goods registered by barcode with two offers each, and one offer of a name we do not know;
// a shortage line for the first goods.
class PreqGetGoodsTest : public ShortageTest
{
protected:
    void SetUp() override
    {
        // R1 and R2 carry the barcode of G1 and R3 that of G2. R4 has none, so it can be found by
        // its name but not through goods.
        ShortageTest::SetUp();
        G1 = Id(QStringLiteral("insert into goods (name, barcode) values ('Аспирин таб', '111') returning id"));
        G2 = Id(QStringLiteral("insert into goods (name, barcode) values ('Бинт стерильный', '222') returning id"));
        R1 = Row(HA, QStringLiteral("Аспирин таб"), 10, QStringLiteral("111"));
        R2 = Row(HB, QStringLiteral("Аспирин таб"), 12, QStringLiteral("111"));
        R3 = Row(HA, QStringLiteral("Бинт стерильный"), 5, QStringLiteral("222"));
        R4 = Row(HB, QStringLiteral("Аспирин шипучий"), 15);
        M = Model();
        M->SetBranchesList(QStringLiteral("0,9"));
        Collect(*M);
        // A failed assertion here ends SetUp and skips the test body, but TearDown still runs;
        // resetting a P that was never created does no harm.
        ASSERT_TRUE(List->Open());
        Line(QStringLiteral("Аспирин"), 6, 0, 1, G1);
        P = std::make_unique<TPreqGetGoods>(*M, List.get());
        P->CurrentIDGoods = G1;
        // This is the quantity a plain Enter orders when nothing has been typed.
        P->NeedAmount = 6;
    }
    void TearDown() override
    {
        // P was built on M and List, so it goes before M, and both go before the base fixture is
        // torn down.
        P.reset();
        M.reset();
        ShortageTest::TearDown();
    }
    QStringList Found()
    {
        QStringList out;
        for (P->CDS.First(); !P->CDS.Eof(); P->CDS.Next())
            out << P->CDS.FieldByName(QStringLiteral("ID"))->AsString();
        // Sorted as text, just as Ids does, so both sides agree even when the IDs differ in
        // length.
        out.sort();
        P->CDS.First();
        return out;
    }
    static QString Ids(std::initializer_list<qint64> ids)
    {
        QStringList s;
        for (qint64 i : ids)
            s << QString::number(i);
        s.sort();
        return s.join(QLatin1Char(' '));
    }
    // Reads the list's current row, which has to stay on the line added in SetUp.
    int LinePreq() { return List->CDSExtDefect.FieldByName(QStringLiteral("PREQ"))->AsInteger(); }
    qint64 G1 = 0, G2 = 0, R1 = 0, R2 = 0, R3 = 0, R4 = 0;
    std::unique_ptr<TMultiPrice> M;
    std::unique_ptr<TPreqGetGoods> P;
};

using purchasing_PreqGetGoods = PreqGetGoodsTest;

} // namespace

TEST_F(purchasing_PreqGetGoods, EachModeFindsItsRowsAndNothingWithoutWhatItSearchesBy)
{
    // Each mode uses only its own key: the goods mode finds nothing without goods even though a
    // text is given. Blank text finds nothing rather than everything. Name searches ignore case,
    // and notReg narrows the three Аспирин offers to R4.
    struct Case
    {
        const char *what;
        int mode;
        qint64 goods;
        const char *text;
        bool notReg;
        QString expected;
    };
    const Case cases[] = {
        {"goods codes", TPreqGetGoods::rbGoods, G1, "", false, Ids({R1, R2})},
        {"goods codes without goods", TPreqGetGoods::rbGoods, 0, "АСПИРИН", false, QString()},
        {"goods and producer without producer", TPreqGetGoods::rbGoodsAndProducers, G1, "", false, QString()},
        {"first word", TPreqGetGoods::rbGoodsLeftName, 0, "аспирин", false, Ids({R1, R2, R4})},
        {"first word, empty text", TPreqGetGoods::rbGoodsLeftName, G1, "  ", false, QString()},
        {"any part", TPreqGetGoods::rbGoodsContainingName, 0, "стерил", false, Ids({R3})},
        {"first word, unregistered only", TPreqGetGoods::rbGoodsLeftName, 0, "АСПИРИН", true, Ids({R4})},
    };
    // All cases share one P, so every OpenData must replace the rows of the case before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        P->RBIndex = c.mode;
        P->CurrentIDGoods = c.goods;
        P->CurrentNameGoods = QString::fromUtf8(c.text);
        P->CheckNotRegGoods = c.notReg;
        P->OpenData();
        EXPECT_EQ(Found().join(QLatin1Char(' ')), c.expected);
    }
}

TEST_F(purchasing_PreqGetGoods, TypedQuantitiesMoveTheLineByTheirDifference)
{
    P->OpenData();
    ASSERT_TRUE(P->CDS.Locate(QStringLiteral("ID"), Variant(R1)));
    P->EnterPreqAmount(5, P->EntryColumn());
    EXPECT_EQ(LinePreq(), 5);
    EXPECT_EQ(M->OrderQuantity(R1, 0), 5);
    EXPECT_EQ(P->CDS.FieldByName(QStringLiteral("PREQ_FLD"))->AsInteger(), 5);
    // The line moves by 3 - 5 = -2, from 5 to 3; adding the new quantity would give 8.
    P->EnterPreqAmount(3, P->EntryColumn());
    EXPECT_EQ(LinePreq(), 3);
    EXPECT_EQ(M->OrderQuantity(R1, 0), 3);
    // Enter after typing closes without ordering the need again.
    const TPreqGetGoods::KeyAnswer a = P->KeyEnter(QStringLiteral("PREQ_FLD"), true);
    EXPECT_EQ(a.What, TPreqGetGoods::KeyAnswer::CloseOk);
    EXPECT_EQ(LinePreq(), 3);
    EXPECT_EQ(M->OrderQuantity(R1, 0), 3);
}

TEST_F(purchasing_PreqGetGoods, EnterOrdersTheNeedOnceAndKeysFollowTheSettings)
{
    P->OpenData();
    ASSERT_TRUE(P->CDS.Locate(QStringLiteral("ID"), Variant(R2)));
    // The column picks the branch: PREQ_FLD is branch 0 and PREQ_FLD_9 is branch 9. Nothing was
    // typed before, so Enter orders the whole need of 6.
    EXPECT_EQ(P->KeyEnter(QStringLiteral("PREQ_FLD_9"), true).What, TPreqGetGoods::KeyAnswer::CloseOk);
    EXPECT_EQ(M->OrderQuantity(R2, 9), 6);
    EXPECT_EQ(LinePreq(), 6);

    // Enter as editing: the remembered column with its value selected.
    const TPreqGetGoods::KeyAnswer edit = P->KeyEnter(QStringLiteral("NAME"), false);
    EXPECT_EQ(edit.What, TPreqGetGoods::KeyAnswer::EditAmount);
    EXPECT_EQ(edit.Column, QStringLiteral("PREQ_FLD_9"));
    EXPECT_EQ(edit.InitialText, QStringLiteral("6"));
    EXPECT_TRUE(edit.SelectAll);
    // The typed digit becomes the initial text and is not selected, so the next key does not
    // overwrite it. With a last argument of 0, or on a column that takes no orders, digits do
    // nothing.
    const TPreqGetGoods::KeyAnswer digit = P->KeyDigit(u'4', QStringLiteral("PREQ_FLD"), 1);
    EXPECT_EQ(digit.What, TPreqGetGoods::KeyAnswer::EditAmount);
    EXPECT_EQ(digit.Column, QStringLiteral("PREQ_FLD"));
    EXPECT_EQ(digit.InitialText, QStringLiteral("4"));
    EXPECT_FALSE(digit.SelectAll);
    EXPECT_EQ(P->KeyDigit(u'4', QStringLiteral("PREQ_FLD"), 0).What, TPreqGetGoods::KeyAnswer::None);
    EXPECT_EQ(P->KeyDigit(u'4', QStringLiteral("NAME"), 1).What, TPreqGetGoods::KeyAnswer::None);

    // Delete on a column that is no order column clears branch 0 only; the line keeps its count.
    P->EnterPreqAmount(2, QStringLiteral("PREQ_FLD"));
    // The line counts both branches of the offer: 6 for branch 9 plus 2 for branch 0.
    EXPECT_EQ(LinePreq(), 8);
    P->KeyDelete(QStringLiteral("NAME"));
    EXPECT_EQ(M->OrderQuantity(R2, 0), 0);
    EXPECT_EQ(M->OrderQuantity(R2, 9), 6);
    EXPECT_EQ(LinePreq(), 8);
}

TEST(purchasing_GoodsGroupsText, TextsSplitOnCommasAndSemicolonsAndJoinWithCommas)
{
    EXPECT_EQ(SplitGoodsGroupsText(QStringLiteral("3;5,7")), (std::vector<qint64>{3, 5, 7}));
    // Spaces around a number are ignored, empty and non-numeric parts are dropped, and the last
    // value needs more than 32 bits.
    EXPECT_EQ(SplitGoodsGroupsText(QStringLiteral(" 12 ;;x, 9000000000")), (std::vector<qint64>{12, 9000000000LL}));
    EXPECT_EQ(JoinGoodsGroupsText({3, 7}), QStringLiteral("3,7"));
    EXPECT_EQ(JoinGoodsGroupsText({}), QString());
}
