// Rows entering an incoming invoice by goods ID and by goods code: the rights, unknown and
// disabled goods, and what a new goods row takes from its goods; registered prices inside a
// look-up scope; the keys its remembered look-ups are found by.
#include "InInvoiceDocumentPrivate.h"
#include "InInvoiceFixture.h"

#include <gtest/gtest.h>

namespace {

class incoming_RowSources : public InInvoiceTest
{
protected:
    void NewDocument(qint64 reason)
    {
        Doc().IDStorage = S1;
        ASSERT_TRUE(Doc().NewInvoice());
        Doc().IDOrg = P1;
        Doc().SetIDDocReason(reason);
    }
    QString Raised(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }
};

TEST_F(incoming_RowSources, GoodsByIdAndByCode)
{
    Exec("insert into goods_registries (id_goods, id_storage, price_in_current) values (:g, null, 12.345)", {G2});
    NewDocument(R01);
    Doc().SetIDGoods(G2);
    ASSERT_EQ(Doc().TaThis.RecordCount(), 1);
    EXPECT_EQ(Doc().GetIDGoods(), G2);
    EXPECT_EQ(Doc().GetCODEGoods(), QStringLiteral("G2"));
    EXPECT_EQ(F("NDS")->AsInteger(), 20);
    EXPECT_EQ(F("NDS_OUT")->AsInteger(), 20);
    EXPECT_DOUBLE_EQ(F("PRICE")->AsFloat(), 12.35) << "the storage-less purchase price, to kopecks";
    EXPECT_TRUE(Doc().AutoShowSumma()) << "restored";

    Doc().SetCODEGoods(QStringLiteral("G1"));
    EXPECT_EQ(Doc().TaThis.RecordCount(), 2);
    EXPECT_EQ(Doc().GetIDGoods(), G1);
    Doc().SetCODEGoods(QStringLiteral("X1"));
    EXPECT_EQ(Doc().TaThis.RecordCount(), 2);
    EXPECT_EQ(Alerts(mtWarning).value(0), QStringLiteral("Внимание|Код X1 не найден в справочнике товаров"));
    EXPECT_EQ(Raised([&] { Doc().SetIDGoods(987654); }), QStringLiteral("Не найден товар в справочнике с кодом ID = 987654"));
    EXPECT_EQ(Doc().TaThis.RecordCount(), 2);
}

TEST_F(incoming_RowSources, DisabledGoodsOnlyComeBackAsReturnsAndTheBodyRightIsNeeded)
{
    Exec("update goods set isdisabled = 1 where id = :g", {G1});
    NewDocument(R01);
    EXPECT_EQ(Raised([&] { Doc().SetIDGoods(G1); }),
              QStringLiteral("Товар является отключенным, нельзя выбирать в приход отключенный товар!"));
    EXPECT_EQ(Doc().TaThis.RecordCount(), 0);
    Doc().IgnoreCheckNotUsedNN = true;
    EXPECT_EQ(Raised([&] { Doc().SetIDGoods(G1); }), QString());
    EXPECT_EQ(Doc().TaThis.RecordCount(), 1);

    doc.reset();
    NewDocument(R02);
    EXPECT_EQ(Raised([&] { Doc().SetIDGoods(G1); }), QString()) << "a return takes it";
    Doc().CheckPolicy = [](const QString &key) { return key != QLatin1String("OPER:IN_INVOICES:EDIT:BODY"); };
    EXPECT_EQ(Raised([&] { Doc().SetIDGoods(G2); }), QStringLiteral("Нельзя редактировать состав документа данному пользователю"));
    EXPECT_EQ(Doc().TaThis.RecordCount(), 1);
}

TEST_F(incoming_RowSources, ChosenFieldsOfANewGoodsRowRepeatTheLastPostedRow)
{
    const qint64 pr = Id("insert into producers (name) values ('Завод') returning id");
    const qint64 c1 = Id("insert into certifiers (name) values ('Орган 1') returning id");
    const qint64 c2 = Id("insert into certifiers (name) values ('Орган 2') returning id");
    const struct
    {
        bool producer, sertif, analize;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, true}, {true, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1%2%3").arg(c.producer).arg(c.sertif).arg(c.analize).toStdString());
        doc.reset();
        NewDocument(R01);
        Doc().SetIDGoods(G1);
        Doc().TaThis.Edit();
        F("ID_PRODUCERS")->SetAsLargeInt(pr);
        F("ID_CERTIFIERS")->SetAsLargeInt(c1);
        F("ID_CERTIFIERS_ANALIZE")->SetAsLargeInt(c2);
        Doc().TaThis.Post();
        Doc().NInsProducer = c.producer;
        Doc().NInsSertif = c.sertif;
        Doc().NInsAnalize = c.analize;
        Doc().SetIDGoods(G2);
        EXPECT_EQ(F("ID_PRODUCERS")->AsLargeInt(), c.producer ? pr : 0);
        EXPECT_EQ(F("ID_CERTIFIERS")->AsLargeInt(), c.sertif ? c1 : 0);
        EXPECT_EQ(F("ID_CERTIFIERS_ANALIZE")->AsLargeInt(), c.analize ? c2 : 0);
    }
}

// A row's registered price looked up inside a look-up scope (which reads the look-up's
// settings once and answers 0 itself where they turn the look-up off) is the price the
// procedure gives outside a scope, for every setting: none, off, by goods and producer only, by
// barcode in either order, an unknown algorithm, and for vital goods only.
TEST_F(incoming_RowSources, RegisteredPricesInALookupScopeAreTheProceduresForEverySetting)
{
    Exec("update goods set isliveneed = 1 where id = :g", {G1});
    Exec("insert into registry_prices (barcode, price, date_start) values ('4601', 50, '2024-01-01')");
    Exec("insert into registry_prices (barcode, price, date_start) values ('4602', 70, '2024-01-01')");
    const struct
    {
        int algorithm;   // -1: Null
        int vitalOnly;
        double vital, other;
    } cases[] = {{-1, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 50, 70}, {3, 0, 50, 70},
                 {4, 0, 50, 70}, {5, 0, 0, 0},  {2, 1, 50, 0},  {4, 1, 50, 0},  {0, 1, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("algorithm %1, vital only %2").arg(c.algorithm).arg(c.vitalOnly).toStdString());
        Exec("update db_vars set registrypricesalgorithm = :a, checkreestronlyforliveneed = :v",
             {c.algorithm < 0 ? Variant::null() : Variant(c.algorithm), c.vitalOnly});
        doc.reset();
        NewDocument(R01);
        const struct
        {
            qint64 goods;
            const char *barcode;
            double want;
        } rows[] = {{G1, "4601", c.vital}, {G2, "4602", c.other}};
        for (const auto &r : rows) {
            SCOPED_TRACE(r.barcode);
            Doc().SetIDGoods(r.goods);
            Doc().TaThis.Edit();
            F("BarCode")->SetAsString(QString::fromLatin1(r.barcode));
            F("PRICE_RP")->Clear();
            Doc().LookupRegisteredPrice();
            const Variant alone = F("PRICE_RP")->Value();
            EXPECT_DOUBLE_EQ(alone.toDouble(), r.want);
            F("PRICE_RP")->Clear();
            {
                InInvoiceDocument::TLookupScope scope(Doc());
                Doc().LookupRegisteredPrice();
            }
            EXPECT_TRUE(F("PRICE_RP")->Value().identical(alone)) << F("PRICE_RP")->AsString().toStdString();
            Doc().TaThis.Post();
        }
    }
}

} // namespace

namespace {

// The keys remembered look-ups are found by: lists that differ give different keys (texts
// cannot run into each other, a number is not its text, a null is not an empty text); the same
// list gives the same key; a value of another kind is not remembered.
TEST(incoming_LookupKey, DifferentListsNeverShareAKey)
{
    using L = std::vector<Variant>;
    const QString sql = QStringLiteral("select name from producers where id = :id");
    const std::pair<L, L> different[] = {
        {{Variant("ab"), Variant("c")}, {Variant("a"), Variant("bc")}},
        {{Variant("4600000000011"), Variant("")}, {Variant(""), Variant("4600000000011")}},
        {{Variant(qint64(1))}, {Variant("1")}},
        {{Variant::null()}, {Variant("")}},
        {{Variant(qint64(65536))}, {Variant(qint64(1)), Variant(qint64(0))}},
        {{Variant(qint64(5)), Variant::null()}, {Variant(qint64(5))}},
    };
    for (size_t i = 0; i < std::size(different); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(ininvoice::LookupKey(sql, different[i].first), ininvoice::LookupKey(sql, different[i].second));
    }
    EXPECT_NE(ininvoice::LookupKey(sql, {Variant(qint64(7))}),
              ininvoice::LookupKey(QStringLiteral("select name from countries where id = :id"), {Variant(qint64(7))}));
    const L same{Variant(qint64(3000000001)), Variant("Байер"), Variant::null(), Variant(true)};
    EXPECT_EQ(ininvoice::LookupKey(sql, same), ininvoice::LookupKey(sql, L(same)));
    EXPECT_FALSE(ininvoice::LookupKey(sql, same).isEmpty());
    EXPECT_TRUE(ininvoice::LookupKey(sql, {Variant(1.5)}).isEmpty());
}

} // namespace
