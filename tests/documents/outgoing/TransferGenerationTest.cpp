// The incoming invoice generated from a saved transfer on the test database: a new generation,
// its save and links, a reconciliation after changes, the storage refusal and the close rule.
#include "AppIniFile.h"
#include "StockService.h"
#include "InInvoiceDocument.h"
#include "OutInvoiceFixture.h"
#include "TransferGeneration.h"

#include <gtest/gtest.h>

namespace {

class outgoing_Transfer : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        OutInvoiceTest::SetUp();
        S2 = Id("insert into orgs (name, is_storage, main_nds_type) values ('Склад 2', 1, 2) returning id");
        const qint64 in = Id("select id_in_invoices from in_invoices_rows where id = :r", {L1});
        L3 = Lot(in, G1, 4, 7.5, 9.99, 10);
        FDM->Stock().SetGoodsBalances(in, true);
        Out = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, doc_status, info_preq) "
                 "values (12, '2024-03-10', :s, :o, :r, 1, 'заявка') returning id",
                 {S1, S2, R03});
        X1 = OutRow(L1, G1, 2, 12.346);
        X2 = OutRow(L2, G2, 1, 25.0);
        X3 = OutRow(L3, G1, 3, 9.99);
        GetAppIniFile()->EraseSection(QStringLiteral("TOutInvoiceForm"));
    }
    void TearDown() override
    {
        Targets.clear();
        OutInvoiceTest::TearDown();
    }
    qint64 OutRow(qint64 lot, qint64 goods, qint64 q, double price)
    {
        return Id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, price, nds) "
                  "values (:o, :l, :g, :q, :p, 10) returning id",
                  {Out, lot, goods, q, price});
    }
    // A generation over the outgoing invoice as stored, with incoming documents of the test.
    TTransferGeneration &Gen()
    {
        doc.reset();
        Doc().OpenInvoice(Out, 0);
        gen = std::make_unique<TTransferGeneration>(Doc());
        gen->CreateTarget = [this] {
            Targets.push_back(std::make_unique<InInvoiceDocument>(FDM.get()));
            Targets.back()->NoDialog = true;
            return Targets.back().get();
        };
        gen->SaveTarget = [](InInvoiceDocument &d) { return d.SaveInvoice(); };
        gen->CloseTarget = [this](InInvoiceDocument &) { ++Closed; };
        gen->ShowTarget = [this](InInvoiceDocument &) { ++Showed; };
        return *gen;
    }
    void Keys(bool save, bool close)
    {
        GetAppIniFile()->WriteBool(QStringLiteral("TOutInvoiceForm"), QStringLiteral("GenerateInInvoiceSave:Transfer"), save);
        GetAppIniFile()->WriteBool(QStringLiteral("TOutInvoiceForm"), QStringLiteral("GenerateInInvoiceClose:Transfer"), close);
    }
    qint64 Incoming() { return Value("select count(*) from in_invoices where id_storage = :s", {S2}).toInt64(); }

    qint64 S2 = 0, L3 = 0, Out = 0, X1 = 0, X2 = 0, X3 = 0;
    int Closed = 0, Showed = 0;
    std::unique_ptr<TTransferGeneration> gen;
    std::vector<std::unique_ptr<InInvoiceDocument>> Targets;
};

TEST_F(outgoing_Transfer, NewGenerationFillsHeaderAndRowsAndTheSaveLinksThem)
{
    for (bool postCens : {false, true}) {
        SCOPED_TRACE(postCens);
        Setting("PerebrosPostCens", postCens ? QStringLiteral("1") : QStringLiteral("0"));
        Targets.clear();
        ASSERT_TRUE(Gen().Run(false));
        InInvoiceDocument &t = *gen->Target();
        EXPECT_EQ(t.IDStorage, S2);
        EXPECT_EQ(t.IDOrg, S1);
        EXPECT_EQ(t.IDDocReason, R03);
        EXPECT_EQ(t.NumberDocOrgs, QStringLiteral("12"));
        EXPECT_EQ(t.InfoPreq, QStringLiteral("заявка"));
        EXPECT_TRUE(t.DocIsChanged());
        ASSERT_EQ(t.TaThis.RecordCount(), 3);
        for (t.TaThis.First(); !t.TaThis.Eof(); t.TaThis.Next()) {
            auto f = [&](const char *n) { return t.TaThis.FieldByName(QLatin1String(n)); };
            EXPECT_EQ(f("NDS_OUT")->AsInteger(), 0);   // S2 works without VAT
            if (f("ID_OUT_INVOICES_ROWS")->AsLargeInt() == X1) {
                EXPECT_EQ(f("PRICE")->AsCurrency(), Currency::fromDouble(postCens ? 10.0 : 12.346));
                EXPECT_EQ(f("PRICE_OUT")->AsCurrency(), Currency::fromDouble(12.35));
                EXPECT_EQ(f("QUANTITY")->AsLargeInt(), 2);
            }
        }
    }
    // The save writes the links of every row.
    ASSERT_TRUE(gen->Target()->SaveInvoice()) << gen->Target()->MSGResult.toStdString();
    EXPECT_EQ(Value("select count(*) from in_invoices_rows_join j join out_invoices_rows o on o.id = j.id_out_invoices_rows "
                    "where o.id_out_invoices = :o",
                    {Out})
                  .toInt64(),
              3);
    const qint64 saved = gen->Target()->ActiveID();
    EXPECT_NE(saved, 0);
    EXPECT_EQ(Gen().FindEarlier(), saved);
}

TEST_F(outgoing_Transfer, ReconcilingFollowsTheTransferAndNeverGeneratesTwice)
{
    Keys(true, false);
    ASSERT_TRUE(Gen().Run(false));
    const qint64 g = gen->Target()->ActiveID();
    ASSERT_NE(g, 0) << gen->Target()->MSGResult.toStdString();
    EXPECT_EQ(Incoming(), 1);
    // The transfer changes: a quantity becomes 5/2, a row goes; a row is added by hand to the receipt.
    Exec("update out_invoices_rows set quantity = 5, quantity_dnmr = 2 where id = :r", {X1});
    Exec("delete from out_invoices_rows where id = :r", {X2});
    const qint64 lot = Id("select id_cards from in_invoices_rows where id = :r", {L1});
    Exec("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, price) values (:i, :g, :c, 1, 1)",
         {g, G1, lot});
    ASSERT_TRUE(Gen().Run(false));   // no window shows it: opened by its ID
    EXPECT_EQ(gen->Target()->ActiveID(), g);
    EXPECT_EQ(Incoming(), 1);
    EXPECT_EQ(Value("select count(*) from in_invoices_rows where id_in_invoices = :i", {g}).toInt64(), 2);
    const Variant q = Value("select r.quantity, r.quantity_dnmr from in_invoices_rows r join in_invoices_rows_join j "
                            "on j.id_in_invoices_rows = r.id where j.id_out_invoices_rows = :o",
                            {X1});
    EXPECT_EQ(q.at(0).toInt64(), 5);
    EXPECT_EQ(q.at(1).toInt64(), 2);
    // Nothing changed since: with Close (and no Save) the window closes; a changed one stays.
    Keys(false, true);
    Closed = Showed = 0;
    ASSERT_TRUE(Gen().Run(false));
    EXPECT_EQ(Closed, 1);
    Exec("update out_invoices_rows set quantity = 1, quantity_dnmr = null where id = :r", {X3});
    Closed = Showed = 0;
    ASSERT_TRUE(Gen().Run(false));
    EXPECT_EQ(Closed, 0);
    EXPECT_EQ(Showed, 1);
    // A receipt moved to another storage is not reconciled.
    Exec("update in_invoices set id_storage = :s where id = :i", {S1, g});
    FPort->Clear();
    EXPECT_FALSE(Gen().Run(false));
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("В сгенерированном ранее приходе указан другой склад, согласование невозможно. "
                                                "Удалите приходную накладную и сгенерируйте заново.")));
}

TEST_F(outgoing_Transfer, ConfirmationAndDisabledGeneration)
{
    // A cancelled confirmation generates nothing; the choices are asked with IsNew.
    bool askedNew = false;
    auto &g = Gen();
    g.Confirm = [&](bool isNew, bool &, bool &) {
        askedNew = isNew;
        return false;
    };
    EXPECT_FALSE(g.Run(true));
    EXPECT_TRUE(askedNew);
    EXPECT_TRUE(Targets.empty());
    // DisableP2p: a transfer generates nothing.
    auto &h = Gen();
    Doc().DisableP2p = true;
    EXPECT_FALSE(h.Run(false));
    EXPECT_TRUE(Targets.empty());
}

// Rows of one goods item (X1 and X3 both of G1) are each completed from the goods as stored:
// code, name and the receiving storage's box. What one generation read is not kept after it:
// both goods changed since show in the next generation into the same document.
TEST_F(outgoing_Transfer, RowsOfSharedGoodsEachCompletedFromTheGoodsAsStored)
{
    Exec("insert into goods_attributes (id_goods, id_storage, box) values (:g, :s, 'A-1')", {G1, S2});
    InInvoiceDocument *same = nullptr;
    auto check = [&](const char *name, const char *box, const char *name2) {
        auto &g = Gen();
        g.CreateTarget = [&]() {
            if (!same) {
                Targets.push_back(std::make_unique<InInvoiceDocument>(FDM.get()));
                Targets.back()->NoDialog = true;
                same = Targets.back().get();
            }
            return same;
        };
        ASSERT_TRUE(g.Run(false));
        ASSERT_EQ(g.Target(), same);
        MemDataSet &rows = same->TaThis;
        ASSERT_EQ(rows.RecordCount(), 3);
        int ofG1 = 0;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            SCOPED_TRACE(rows.RecNo());
            const bool g1 = rows.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt() == G1;
            ofG1 += g1;
            EXPECT_EQ(rows.FieldByName(QStringLiteral("CODE_GOODS"))->AsString(), g1 ? "G1" : "G2");
            EXPECT_EQ(rows.FieldByName(QStringLiteral("NAME"))->AsString(), g1 ? name : name2);
            EXPECT_EQ(rows.FieldByName(QStringLiteral("BOX"))->AsString(), g1 ? box : "");
        }
        EXPECT_EQ(ofG1, 2);
    };
    {
        SCOPED_TRACE("first generation");
        check("Товар 1", "A-1", "Товар 2");
    }
    Exec("update goods set name = 'Товар 1 форте' where id = :g", {G1});
    Exec("update goods_attributes set box = 'B-2' where id_goods = :g", {G1});
    Exec("update goods set name = 'Товар 2 ретард' where id = :g", {G2});
    {
        SCOPED_TRACE("after the goods changed");
        check("Товар 1 форте", "B-2", "Товар 2 ретард");
    }
}

// A first generation reads the goods of all its rows ahead in one statement: every row is
// completed as a row completed alone is: the goods' code and category groups, the receiving
// storage's attributes and registers before the general ones (not another storage's), and its
// lot's prices in their order, none for a lot without.
TEST_F(outgoing_Transfer, RowsReadAheadAreCompletedAsARowCompletedAlone)
{
    const qint64 cat = Id("insert into goods_groups_cat (name) values ('Форма') returning id");
    const qint64 tabs = Id("insert into goods_groups (name, id_goods_groups_cat) values ('Таблетки', :c) returning id", {cat});
    Exec("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gg)", {G1, tabs});
    Exec("insert into goods_groups (name, code) values ('Группа G', 'G')");
    Exec("insert into goods_attributes (id_goods, id_storage, box, min_quantity) values (:g, :s, 'A-1', 3)", {G1, S2});
    Exec("insert into goods_attributes (id_goods, id_storage, box, max_price) values (:g, null, 'B-2', 99.5)", {G2});
    Exec("insert into goods_attributes (id_goods, id_storage, box) values (:g, :s, 'C-3')", {G2, S1});
    Exec("insert into goods_registries (id_goods, id_storage, price_avg, abc) values (:g, :s, 7.5, 'C')", {G2, S2});
    Exec("update goods_registries set price_avg = 11.25, abc = 'A' where id_storage is null");
    auto card = [&](qint64 lot) { return Id("select id_cards from in_invoices_rows where id = :l", {lot}); };
    for (const double price : {30.0, 20.5})
        Exec("insert into cards_prices_in (id_cards, price) values (:c, :p)", {card(L1), price});
    Exec("insert into cards_prices_in (id_cards, price) values (:c, 15)", {card(L3)});

    ASSERT_TRUE(Gen().Run(false));
    InInvoiceDocument &t = *gen->Target();
    InInvoiceDocument alone(FDM.get());
    alone.IDStorage = S2;
    alone.IDOrg = S1;
    ASSERT_TRUE(alone.NewInvoice());
    const QString groups = QStringLiteral("goods_groups_") + QString::number(cat);
    const QStringList names = {QStringLiteral("ARTICLE_GOODS"), QStringLiteral("NAME"), QStringLiteral("CODE_GOODS"),
                               QStringLiteral("UNITS"), QStringLiteral("ISLIVENEED"), QStringLiteral("MNN"),
                               QStringLiteral("BOX"), QStringLiteral("ISREQUIRED"), QStringLiteral("MIN_QUANTITY"),
                               QStringLiteral("GOODS_MAX_PRICE"), QStringLiteral("GOODS_MIN_PRICE"), QStringLiteral("PRICE_AVG"),
                               QStringLiteral("ABC_STORAGE"), QStringLiteral("GOODS_GROUPS_CODE"), QStringLiteral("GOODS_DNMR"),
                               QStringLiteral("IS_PARTIAL_DISCOUNT"), QStringLiteral("AdvPricesIn"), groups};
    QStringList got;
    ASSERT_EQ(t.TaThis.RecordCount(), 3);
    for (t.TaThis.First(); !t.TaThis.Eof(); t.TaThis.Next()) {
        alone.TaThis.Append();
        for (const char *n : {"ID_GOODS", "ID_CARDS"})
            alone.TaThis.FieldByName(QLatin1String(n))->SetValue(t.TaThis.FieldByName(QLatin1String(n))->Value());
        alone.SetRecord();
        QStringList row;
        for (const QString &n : names) {
            SCOPED_TRACE(n.toStdString());
            EXPECT_EQ(t.TaThis.FieldByName(n)->AsString(), alone.TaThis.FieldByName(n)->AsString());
            row << t.TaThis.FieldByName(n)->AsString();
        }
        alone.TaThis.Cancel();
        got << row.mid(6, 8).join(QLatin1Char('|')) + QLatin1Char('|') + row.mid(16).join(QLatin1Char('|'));
    }
    // What the rows hold (rows X1, X2, X3 in their order): BOX to GOODS_GROUPS_CODE, the lot's
    // prices and the category's groups.
    EXPECT_EQ(got, QStringList({QStringLiteral("A-1|0|3|||11,25|A|Группа G|30,00;20,50|Таблетки"),
                                QStringLiteral("B-2|0||99,5||7,5|C|Группа G||"),
                                QStringLiteral("A-1|0|3|||11,25|A|Группа G|15,00|Таблетки")}));
}

} // namespace
