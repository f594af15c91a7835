// Counting by scanning with injected codes: lot barcodes, weight codes, shared barcodes, the
// producers' register, refusals and marking codes (SGTIN, data-matrix, SSCC).
#include "CountingFixture.h"
#include "FbStatement.h"
#include "InventoryScan.h"

class stock_CountingScan : public CountingTest
{
protected:
    std::unique_ptr<TInventoryScanner> scanner;
    void SetUp() override
    {
        CountingTest::SetUp();
        scanner = std::make_unique<TInventoryScanner>(dm.get(), sheet.get());
    }
    void TearDown() override
    {
        scanner.reset();
        CountingTest::TearDown();
    }
    void scan(const QString &code)
    {
        QString c = code;
        scanner->ScanerScannerEvent(c);
        EXPECT_TRUE(c.isEmpty());
    }
};

TEST_F(stock_CountingScan, LotNumbersAndWeightCodesFromBarcodes)
{
    struct Case { const char *code; const char *prefix; qint64 lot; };
    for (const Case &c : {Case{"2000000012343", "2", 1234}, Case{"9999999999991", "2", 0}, Case{"1234", "2", 1234},
                          Case{"200000001234", "", 0}, Case{"00000012345", "", 12345}, Case{"12AB", "", 0}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(LotNumberFromBarcode(QString::fromLatin1(c.code), QString::fromLatin1(c.prefix)), c.lot);
    }
    const InventoryWeightCode w = WeightBarcode(QStringLiteral("220012301500"), 5, QStringLiteral("22"));
    EXPECT_TRUE(w.IsWeight);
    EXPECT_EQ(w.Code, QStringLiteral("123"));
    EXPECT_TRUE(w.Quantity == MakeRational(3, 2));
    EXPECT_FALSE(WeightBarcode(QStringLiteral("2200123015001"), 5, QStringLiteral("22")).IsWeight);
    EXPECT_FALSE(WeightBarcode(QStringLiteral("220012301500"), 0, QStringLiteral("22")).IsWeight);
    EXPECT_EQ(ClassifyCode(QStringLiteral("4601234567890")), InventoryCodeKind::Barcode);
    EXPECT_EQ(ClassifyCode(QStringLiteral("04600000000017ABCDEFGHIJKLM")), InventoryCodeKind::MarkingCode);
}

TEST_F(stock_CountingScan, ALotCodeGoesToTheFirstRowOfTheLotWithRoom)
{
    struct Case { qint64 counted[3]; int target; };
    for (const Case &c : {Case{{2, 1, 0}, 1}, Case{{2, 2, 1}, 2}}) {
        exec(QStringLiteral("delete from inventories_rows"));
        const qint64 books[3] = {2, 2, 1};
        qint64 ids[3];
        for (int i = 0; i < 3; ++i)
            ids[i] = row(books[i], 1, c.counted[i], 1, 10, QString(), 1234);
        open();
        scan(QStringLiteral("2000000012343"));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(counted(ids[i]), QString::number(c.counted[i] + (i == c.target ? 1 : 0)) + QStringLiteral("/1"));
        }
        EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("ID"))->AsLargeInt(), ids[c.target]);
    }
}

TEST_F(stock_CountingScan, ABarcodeOnTwoRowsAsksForTheCounts)
{
    const QString code = QStringLiteral("4601234567890");
    const qint64 a = row(2, 1, -1, 1, 10, code);
    const qint64 b = row(2, 1, 1, 1, 10, code);
    const qint64 single = row(3, 1, -1, 1, 10, QStringLiteral("4609876543210"));
    open();
    int shown = 0;
    scanner->ChooseAlternative = [&](MemDataSet &alt) {
        ++shown;
        EXPECT_EQ(alt.RecordCount(), 2);
        EXPECT_TRUE(alt.Locate(QStringLiteral("ID"), Variant(a)));
        EXPECT_FALSE(TInventoryScanner::PostAlternativeText(alt, QStringLiteral("полторы")));
        EXPECT_TRUE(TInventoryScanner::PostAlternativeText(alt, QStringLiteral("1 1/2")));
        return true;
    };
    scan(code);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(counted(a), QStringLiteral("3/2"));
    EXPECT_EQ(counted(b), QStringLiteral("1/1")) << "the scan itself adds no unit";
    EXPECT_TRUE(alerts().contains(QStringLiteral("'полторы' не является количеством")));
    scanner->ChooseAlternative = [](MemDataSet &) { return false; };
    scan(code);
    EXPECT_EQ(counted(a), QStringLiteral("3/2"));
    scan(QStringLiteral("4609876543210"));
    EXPECT_EQ(counted(single), QStringLiteral("1/1"));
}

TEST_F(stock_CountingScan, AWeightAboveAllBalancesTakesEveryLot)
{
    const qint64 g = id(QStringLiteral("insert into goods (code, name, units) values ('123', 'Сыр весовой', 'кг') returning id"));
    const qint64 l1 = receive(S, dt::EncodeDate(2024, 3, 1), 21, g, 1, 2, QStringLiteral("W1"));
    const qint64 l2 = receive(S, dt::EncodeDate(2024, 3, 2), 22, g, 1, 2, QStringLiteral("W2"));
    updateRegister();
    dm->Ini()->SetInventarCanAddBarcode(true);
    open();
    scan(QStringLiteral("220012301500"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("Не удалось списать товара в таком количестве")));
    for (qint64 lot : {l1, l2}) {
        const qint64 r = id(QStringLiteral("select id from inventories_rows where id_in_invoices_rows = :l"), {Variant(lot)});
        EXPECT_EQ(counted(r), QStringLiteral("1/2"));
        EXPECT_TRUE(sheet->LocateRow(r));
    }
}

TEST_F(stock_CountingScan, UnknownCodesTheRegisterAndRefusals)
{
    const QString known = QStringLiteral("4600000000111");
    exec(QStringLiteral("insert into producers_barcodes (barcode, id_goods, id_producers) values (:b, :g, :p)"),
         {Variant(known), Variant(G1), Variant(producer)});
    open();
    const qint64 before = rowsCount();
    scan(QStringLiteral("4609999999999"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("Штрих-код 4609999999999 не найден!")));
    EXPECT_EQ(rowsCount(), before);
    EXPECT_EQ(beeps(), 1);

    dm->Ini()->SetInventarCanAddBarcodeFromRef(2);
    scan(known);
    EXPECT_TRUE(alerts().contains(QStringLiteral("Штрих-код ") + known +
                                  QStringLiteral(" в инвентарке не найден! Добавляем из справочника штрихкодов.")));
    const fb::VarArr added = uib::UIBQueryValuesDB(
        QStringLiteral("select id_goods, name_producer, name_country, balance_real from inventories_rows where barcode = :b"), {Variant(known)},
        db());
    ASSERT_EQ(added.size(), 4u);
    EXPECT_EQ(added[0].toInt64(), G1);
    EXPECT_EQ(added[1].toString(), QStringLiteral("Фармстандарт"));
    EXPECT_EQ(added[2].toString(), QStringLiteral("Россия"));
    EXPECT_TRUE(added[3].isNull());

    const QString marked = QStringLiteral("4601111111111");
    const qint64 r = row(2, 1, -1, 1, 10, marked);
    mark(r, QStringLiteral("04600000000017ABCDEFGHIJKLM"), 1, 1);
    sheet->RefreshRow(r);
    scan(marked);
    EXPECT_TRUE(alerts().contains(QStringLiteral("Запрещено редактирование количества для товаров, имеющих марки.")));
    EXPECT_EQ(counted(r), QStringLiteral("null"));

    exec(QStringLiteral("update inventories set doc_status = 1 where id = :id"), {Variant(sheetId)});
    const qint64 plain = row(2, 1, -1, 1, 10, QStringLiteral("4602222222222"));
    scan(QStringLiteral("4602222222222"));
    EXPECT_EQ(counted(plain), QStringLiteral("null"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("Инвентаризация не в статусе редактирования")));
}

TEST_F(stock_CountingScan, MarkingCodesCountTheirPacks)
{
    const QString sgtin = QStringLiteral("04600000000017ABCDEFGHIJKLM");
    const qint64 r = row(3, 1, -1, 1, 10);
    const qint64 whole = mark(r, sgtin, 1, 1);
    const qint64 parts = mark(r, QStringLiteral("04600000000017NOPQRSTUVWXYZ"), 1, 1, 1, 3);
    const QString boxCode = QStringLiteral("046000000000000017");
    const qint64 box = mark(r, QString(), 1, 1, -1, 1, QString(), boxCode);
    open();
    scan(sgtin);
    scan(sgtin);
    EXPECT_EQ(part(whole), QStringLiteral("1/1"));
    EXPECT_EQ(counted(r), QStringLiteral("1/1")) << "the second scan adds nothing";
    EXPECT_TRUE(alerts().contains(QStringLiteral("Данная марка уже введена")));

    scan(QStringLiteral("04600000000017NOPQRSTUVWXYZ"));
    EXPECT_EQ(part(parts), QStringLiteral("2/3"));
    EXPECT_EQ(counted(r), QStringLiteral("1/1"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("Увеличена на 1 расфасованная марка")));

    scan(boxCode);
    EXPECT_EQ(part(box), QStringLiteral("1/1"));
    EXPECT_EQ(counted(r), QStringLiteral("2/1"));

    const QString gs = QString(QChar(29));
    const QString unknown = QStringLiteral("010460000000002421QWERTYUIOPASD") + gs + QStringLiteral("91EE06") + gs + QStringLiteral("92abc");
    scan(unknown);
    const QString stripped = QString(unknown).remove(QChar(29));
    EXPECT_TRUE(alerts().contains(QStringLiteral("Марка ") + stripped +
                                  QStringLiteral(" в инвентарке не найдена! Найдите нужную позицию и внесите марку вручную")));
    EXPECT_EQ(counted(r), QStringLiteral("2/1"));
}

// Scans of a plain barcode count one unit each and prepare the statement adding the unit once.
TEST_F(stock_CountingScan, ScansPrepareTheUnitStatementOnce)
{
    const qint64 r = row(5, 1, -1, 1, 10, QStringLiteral("4603333333333"));
    open();
    int prepared = 0;
    fb::SetPrepareHook([&](const QString &sql) {
        if (sql.startsWith(QStringLiteral("update inventories_rows r set")) && sql.contains(QStringLiteral("get_rational_diff")))
            ++prepared;
    });
    for (int i = 0; i < 3; ++i)
        scan(QStringLiteral("4603333333333"));
    fb::SetPrepareHook({});
    EXPECT_EQ(counted(r), QStringLiteral("3/1"));
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("ID"))->AsLargeInt(), r);
}
