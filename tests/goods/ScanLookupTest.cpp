// The indexed look-up of a scanned code against the contains-search it stands in for: for every
// kind of code the rows, their order stamps and analogue links come out field by field the same.
#include "GoodsFixture.h"
#include "StockService.h"
#include "LotsSeed.h"

#include "CardsQuery.h"
#include "FbClient.h"
#include "FormatSettings.h"
#include "MemDataSet.h"

namespace {

// Every row of a lot query as text, in the order of its stamps, field by field.
QStringList ScanRows(const QString &code, const TCardsQuerySettings &set, qint64 storage, bool containsOnly)
{
    MemDataSet ds;
    TCardsQueryArgs args;
    args.FilterCode = code;
    args.FilterType = ctBarcode;
    args.CurrStorage = storage;
    args.ContainsSearchOnly = containsOnly;
    GetCardsQuery(&ds, args, set, TCardsQueryWait());
    QStringList rows;
    if (!ds.Active())
        return rows;
    ds.SetIndexFieldNames(QStringLiteral("ORDER_FIELD;ID"));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList values;
        for (int i = 0; i < ds.FieldCount(); ++i)
            values << ds.Fields(i)->FieldName() + QLatin1Char('=') + ds.Fields(i)->AsString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

TEST_F(goods, ScanLookupMatchesContainsSearch)
{
    SetProcessFormatSettings(RussianFormatSettings());
    LotsSeed s(db());
    const qint64 st = s.Org(QStringLiteral("Склад"), true);
    const qint64 g1 = s.Goods(QStringLiteral("Аспирин"));
    const qint64 g2 = s.Goods(QStringLiteral("Анальгин"));
    const qint64 g3 = s.Goods(QStringLiteral("Цитрамон"));
    const qint64 cat = Category();
    const qint64 group = Group(QStringLiteral("12"), cat);
    Link(g1, group);
    Link(g2, group);
    Link(g3, group);
    const qint64 inv = s.Invoice(st, Today() - 3);
    const QString ean = QStringLiteral("4607000000013");
    // The EAN on one card, its GTIN-14 alone on another, the goods barcode alone on a third goods,
    // a 20-character code holding it, other lots of the same goods (analogues) and short codes.
    const qint64 onCard = s.NewLot(inv, g1, 2, 1, 10, QStringLiteral("A"), ean).Row;
    const LotsSeed::Lot gtinOnly = s.NewLot(inv, g2, 2, 1, 11, QStringLiteral("B"), QStringLiteral("2990000000011"));
    s.Exec(QStringLiteral("update cards set gtin = :g where id = :c"), {QStringLiteral("0") + ean, gtinOnly.Card});
    s.Exec(QStringLiteral("update goods set barcode = '4607000000020' where id = :g"), {g3});
    s.NewLot(inv, g3, 2, 1, 12, QStringLiteral("C"));
    s.NewLot(inv, g2, 3, 1, 13, QStringLiteral("D"), QStringLiteral("XY") + ean + QStringLiteral("ABCDE"));
    s.NewLot(inv, g1, 1, 1, 14, QStringLiteral("E"), QStringLiteral("4607000000037"));
    s.NewLot(inv, g3, 1, 1, 15, QStringLiteral("F"), QStringLiteral("46070"));
    dm()->Ini()->SetPrefixBarCodeGoods(QStringLiteral("2"));
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    ASSERT_NE(onCard, 0);

    struct Case
    {
        const char *What;
        QString Code;
        int MinRows;
    };
    const QList<Case> cases = {
        {"EAN-13 on the card", ean, 3},
        {"the GTIN-14 alone", QStringLiteral("0") + ean, 1},
        {"the goods barcode alone", QStringLiteral("4607000000020"), 1},
        {"a 20-character code holding the EAN", QStringLiteral("XY") + ean + QStringLiteral("ABCDE"), 1},
        {"a 5-digit fragment", QStringLiteral("46070"), 5},
        {"the goods-ID prefix", QStringLiteral("2") + QString::number(g3).rightJustified(12, QLatin1Char('0')), 2},
        {"an unknown code", QStringLiteral("9999999999999"), 0},
        {"a wildcard in the code", QStringLiteral("4607_00000013"), 0},
    };
    for (int analogues : {0, 1}) {
        TCardsQuerySettings set;
        set.AnalogueGroupCategory = analogues ? cat : 0;
        set.AnalogueOrder = analogues;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.What) + (analogues ? ", with analogues" : ""));
            const QStringList fast = ScanRows(c.Code, set, st, false);
            const QStringList contains = ScanRows(c.Code, set, st, true);
            EXPECT_GE(contains.size(), c.MinRows);
            EXPECT_EQ(fast, contains);
        }
    }
}

TEST_F(goods, ScanLookupCandidates)
{
    LotsSeed s(db());
    const qint64 st = s.Org(QStringLiteral("Склад"), true);
    const qint64 g = s.Goods(QStringLiteral("Аспирин"));
    const qint64 inv = s.Invoice(st, Today() - 3);
    const qint64 lot = s.NewLot(inv, g, 2, 1, 10, QStringLiteral("A"), QStringLiteral("4607000000013")).Row;
    // 1,001 codes two or more characters longer than a 5-digit fragment: the look-up gives up.
    s.Exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < 1001) do begin "
                          "insert into cards (id_goods, barcode) values (:g, '8' || lpad(:i, 8, '0')); i = i + 1; end end")
               .replace(QStringLiteral(":g"), QString::number(g)));
    fb::Database *d = db();
    fb::Transaction tr(nullptr, d);
    tr.StartTransaction();
    std::vector<qint64> lots;
    EXPECT_TRUE(FindScanCandidateLots(&tr, QStringLiteral("4607000000013"), 0, lots));
    EXPECT_EQ(lots, std::vector<qint64>{lot});
    EXPECT_FALSE(FindScanCandidateLots(&tr, QStringLiteral("46070"), 0, lots));
    EXPECT_FALSE(FindScanCandidateLots(&tr, QStringLiteral("46%"), 0, lots));
    tr.Rollback();
}
