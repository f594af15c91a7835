// Counting by scanning with injected codes: lot barcodes, weight codes, shared barcodes, the
// producers' register, refusals and marking codes (SGTIN, data-matrix, SSCC).
#include "CountingFixture.h"
#include "FbStatement.h"
#include "InventoryScan.h"

class stock_CountingScan : public CountingTest
{
protected:
    // Holds plain pointers to dm and the sheet, so it is created after the base SetUp has made
    // them and released before the base TearDown drops them.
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
    // The scanner event empties the string it is given. The check runs on each scan of these
    // tests, so it covers refused and unknown codes as well as counted ones.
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
    // A lot of 0 means the code names no lot. 2000000012343 loses its prefix 2 and its last digit,
    // which leaves 00000001234, lot 1234. 9999999999991 does not start with the prefix, and 12AB
    // is no number. The short 1234 is taken whole although it lacks the prefix.
    for (const Case &c : {Case{"2000000012343", "2", 1234}, Case{"9999999999991", "2", 0}, Case{"1234", "2", 1234},
                          Case{"200000001234", "", 0}, Case{"00000012345", "", 12345}, Case{"12AB", "", 0}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(LotNumberFromBarcode(QString::fromLatin1(c.code), QString::fromLatin1(c.prefix)), c.lot);
    }
    // The 12 digits split into prefix 22, goods code 00123 and weight 01500. The code loses its
    // leading zeros and becomes 123; the weight is in thousandths, so 1500/1000 gives 3/2.
    const InventoryWeightCode w = WeightBarcode(QStringLiteral("220012301500"), 5, QStringLiteral("22"));
    EXPECT_TRUE(w.IsWeight);
    EXPECT_EQ(w.Code, QStringLiteral("123"));
    EXPECT_TRUE(w.Quantity == MakeRational(3, 2));
    // One digit more and the code is no weight code; a goods code length of 0 switches the
    // recognition off.
    EXPECT_FALSE(WeightBarcode(QStringLiteral("2200123015001"), 5, QStringLiteral("22")).IsWeight);
    EXPECT_FALSE(WeightBarcode(QStringLiteral("220012301500"), 0, QStringLiteral("22")).IsWeight);
    EXPECT_EQ(ClassifyCode(QStringLiteral("4601234567890")), InventoryCodeKind::Barcode);
    EXPECT_EQ(ClassifyCode(QStringLiteral("04600000000017ABCDEFGHIJKLM")), InventoryCodeKind::MarkingCode);
}

TEST_F(stock_CountingScan, ALotCodeGoesToTheFirstRowOfTheLotWithRoom)
{
    struct Case { qint64 counted[3]; int target; };
    // The booked quantities are 2, 2 and 1. With 2, 1, 0 counted, the first row is full and the
    // second takes the pack. With 2, 2, 1 all are full, so the last row takes it as a surplus and
    // ends at 2 of 1.
    for (const Case &c : {Case{{2, 1, 0}, 1}, Case{{2, 2, 1}, 2}}) {
        exec(QStringLiteral("delete from inventories_rows"));
        const qint64 books[3] = {2, 2, 1};
        qint64 ids[3];
        // The last argument is the lot card id, the number that the scanned code carries.
        for (int i = 0; i < 3; ++i)
            ids[i] = row(books[i], 1, c.counted[i], 1, 10, QString(), 1234);
        open();
        scan(QStringLiteral("2000000012343"));
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(counted(ids[i]), QString::number(c.counted[i] + (i == c.target ? 1 : 0)) + QStringLiteral("/1"));
        }
        // The scanner leaves the sheet on the row it has counted.
        EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("ID"))->AsLargeInt(), ids[c.target]);
    }
}

TEST_F(stock_CountingScan, ABarcodeOnTwoRowsAsksForTheCounts)
{
    // The same barcode on rows of two goods items: which one a pack is cannot be told by room.
    const QString code = QStringLiteral("4601234567890");
    const qint64 other = id(QStringLiteral("insert into goods (code, name, units) values ('G2', 'Анальгин-Ультра', 'уп') returning id"));
    const qint64 a = row(2, 1, -1, 1, 10, code);
    const qint64 b = row(2, 1, 1, 1, 10, code, 0, other);
    const qint64 single = row(3, 1, -1, 1, 10, QStringLiteral("4609876543210"));
    open();
    int shown = 0;
    // Plays the user in the choice window. Returning true stores the counts entered in alt;
    // returning false leaves the rows as they were.
    scanner->ChooseAlternative = [&](MemDataSet &alt) {
        ++shown;
        EXPECT_EQ(alt.RecordCount(), 2);
        // PostAlternativeText is given no row id, so alt has to stand on row a before the text is
        // posted.
        EXPECT_TRUE(alt.Locate(QStringLiteral("ID"), Variant(a)));
        EXPECT_FALSE(TInventoryScanner::PostAlternativeText(alt, QStringLiteral("полторы")));
        // A whole number followed by a fraction is accepted: 1 1/2 is stored as 3/2.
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
    // The callback still answers false, yet the pack is counted: a barcode found on a single row
    // does not go through the choice.
    scan(QStringLiteral("4609876543210"));
    EXPECT_EQ(counted(single), QStringLiteral("1/1"));
}

// Packs whose code the sheet's rows need not carry: the code is on the goods card or on the lot
// cards of a goods item with lots of 2 packs; the sheet is generated for storage S.
TEST_F(stock_CountingScan, ScannedPacksCountOnTheRowsOfTheirLots)
{
    const QString code = QStringLiteral("4607000000018");
    struct Case
    {
        const char *name;
        bool onGoodsCard;          // the code on the goods card, else on every lot card
        int lots;                  // lots received
        int onSheet;               // the first ones of them on the sheet
        bool oldRows;              // the rows carry no barcode (a sheet made before)
        bool findInVedom, canAddBarcode;
        int answer;                // to the question asked (0: none asked)
        int scans;
        // Read by lot index, so it needs an entry for each lot received, including lots taken off
        // the sheet.
        std::vector<const char *> counted;   // each lot's row after the scans; "none": no row
        const char *alert = nullptr;
        bool otherStorage = false; // the lots are received in storage T
        const char *scanned = nullptr;       // the code scanned, when not the goods item's
    };
    // In the two-lot case five packs meet two rows booked at 2 each: two fill the first row, two
    // the second, and the fifth goes to the second as a surplus, giving 2/1 and 3/1.
    const Case cases[] = {
        {"the goods card's code on an old sheet, three packs", true, 1, 1, true, true, false, 0, 3, {"3/1"}},
        {"a new sheet's rows carry the goods card's code", true, 1, 1, false, true, false, 0, 3, {"3/1"}},
        {"two lots: the first one's room, then the next, the surplus on the last", true, 2, 2, false, true, false, 0, 5, {"2/1", "3/1"}},
        {"the lot cards' code", false, 2, 2, true, true, false, 0, 3, {"2/1", "1/1"}},
        {"card-file search on, the lot on the sheet", true, 1, 1, true, true, true, 0, 2, {"2/1"}},
        {"card-file search on, sheet search off", true, 1, 1, false, false, true, 0, 2, {"2/1"}},
        {"goods not on the sheet: asked, added, then counted", true, 1, 0, false, true, false, mrConfirmOk, 2, {"2/1"}},
        {"goods not on the sheet: asked, declined", true, 1, 0, false, true, false, mrConfirmNo, 1, {"none"}},
        {"goods without a lot in the storage", true, 1, 0, false, true, false, 0, 1, {"none"},
         "Штрих-код 4607000000018: товар «Нурофен» не найден в инвентарной ведомости, а в картотеке склада нет партий этого товара "
         "с таким штрих-кодом.",
         true},
        {"a code unknown everywhere", true, 1, 1, false, true, false, 0, 1, {"null"}, "Штрих-код 4607999999999 не найден!", false,
         "4607999999999"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The code leaves the goods items of the cases before.
        exec(QStringLiteral("update goods set barcode = null where barcode = :b"), {Variant(code)});
        exec(QStringLiteral("update cards set barcode = null where barcode = :b"), {Variant(code)});
        // The checks on alerts and on the number of questions below expect the records of this
        // case alone.
        port->Clear();
        const qint64 goods = id(QStringLiteral("insert into goods (code, name, units, barcode) values (:c, 'Нурофен', 'уп', :b) returning id"),
                                {Variant(QStringLiteral("N%1").arg(++n)), c.onGoodsCard ? Variant(code) : Variant::null()});
        std::vector<qint64> lots;
        for (int i = 0; i < c.lots; ++i) {
            lots.push_back(receive(c.otherStorage ? T : S, dt::EncodeDate(2024, 3, 3), 40 + i, goods, 2, 1, QStringLiteral("N%1").arg(i)));
            // Either the goods card or the lot cards carry the code, never both, so a case shows
            // which of the two the scanner found it by.
            exec(QStringLiteral("update cards set barcode = :b where id_in_invoices_rows = :l"),
                 {c.onGoodsCard ? Variant::null() : Variant(code), Variant(lots.back())});
        }
        updateRegister();
        InventoryParams p;
        p.IDStorage = S;
        // CreateEmpty is not set, so the sheet is filled from the stock of S; the lots must be
        // received and the register updated before this. sheetId moves to the new sheet, which
        // open() then loads in place of the fixture's empty one.
        sheetId = sheet->Create(p);
        for (int i = 0; i < c.lots; ++i) {
            // Read before rows are deleted or stripped of their barcode below, so it checks what
            // Create itself wrote. Lots received in T are left out, as the sheet is for S.
            const Variant rowBarcode = value(
                QStringLiteral("select barcode from inventories_rows where id_inventories = :s and id_in_invoices_rows = :l"),
                {Variant(sheetId), Variant(lots[size_t(i)])});
            if (!c.otherStorage)
                EXPECT_EQ(rowBarcode.toString(), code) << "the lot card's code, else the goods card's";
            if (i >= c.onSheet)
                exec(QStringLiteral("delete from inventories_rows where id_inventories = :s and id_in_invoices_rows = :l"),
                     {Variant(sheetId), Variant(lots[size_t(i)])});
        }
        if (c.oldRows)
            exec(QStringLiteral("update inventories_rows set barcode = null where id_inventories = :s and id_goods = :g"),
                 {Variant(sheetId), Variant(goods)});
        open();
        dm->Ini()->SetInventarFindInVedom(c.findInVedom);
        dm->Ini()->SetInventarCanAddBarcode(c.canAddBarcode);
        // Queued before the scans, since the question comes up in the middle of one.
        if (c.answer)
            port->PushAnswer(c.answer);
        for (int i = 0; i < c.scans; ++i)
            scan(c.scanned ? QString::fromUtf8(c.scanned) : code);
        // Exactly one question even with two scans: after OK the first scan has put the row on the
        // sheet, and the second finds it there.
        EXPECT_EQ(port->Records(UiRecord::Confirm).size(), c.answer ? 1 : 0);
        for (int i = 0; i < c.lots; ++i) {
            SCOPED_TRACE(i);
            // Looked up by lot and not by a remembered row id, because the scan itself may have
            // added the row. A count of 1 also shows that later scans reused that row.
            const fb::VarArr rows = uib::UIBQueryValuesDB(
                QStringLiteral("select count(*), max(id) from inventories_rows where id_inventories = :s and id_in_invoices_rows = :l"),
                {Variant(sheetId), Variant(lots[size_t(i)])}, db());
            const QString expected = QString::fromUtf8(c.counted[size_t(i)]);
            if (expected == QStringLiteral("none")) {
                EXPECT_EQ(rows[0].toInt64(), 0);
                continue;
            }
            ASSERT_EQ(rows[0].toInt64(), 1) << "one row per lot";
            EXPECT_EQ(counted(rows[1].toInt64()), expected);
        }
        // When no alert is expected, no text may contain "не найден" at all, which catches a
        // not-found message for whatever code it names.
        if (c.alert)
            EXPECT_TRUE(alerts().contains(QString::fromUtf8(c.alert))) << alerts().join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_TRUE(alerts().filter(QStringLiteral("не найден")).isEmpty()) << alerts().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(stock_CountingScan, AWeightAboveAllBalancesTakesEveryLot)
{
    // The goods code 123 is what the weight code scanned below holds after its prefix.
    const qint64 g = id(QStringLiteral("insert into goods (code, name, units) values ('123', 'Сыр весовой', 'кг') returning id"));
    const qint64 l1 = receive(S, dt::EncodeDate(2024, 3, 1), 21, g, 1, 2, QStringLiteral("W1"));
    const qint64 l2 = receive(S, dt::EncodeDate(2024, 3, 2), 22, g, 1, 2, QStringLiteral("W2"));
    updateRegister();
    dm->Ini()->SetInventarCanAddBarcode(true);
    // The fixture's sheet has no rows, so the rows checked below were added by the scan from the
    // lots in stock.
    open();
    // The scan asks for 3/2 while the two lots hold 1/2 each. Both are taken in full, 1 in all,
    // and the remaining 1/2 is reported to the user instead of being put on a row as a surplus.
    scan(QStringLiteral("220012301500"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("Не удалось списать товара в таком количестве")));
    for (qint64 lot : {l1, l2}) {
        const qint64 r = id(QStringLiteral("select id from inventories_rows where id_in_invoices_rows = :l"), {Variant(lot)});
        EXPECT_EQ(counted(r), QStringLiteral("1/2"));
        // The added rows must be in the loaded table too, not just in the database.
        EXPECT_TRUE(sheet->LocateRow(r));
    }
}

TEST_F(stock_CountingScan, UnknownCodesTheRegisterAndRefusals)
{
    const QString known = QStringLiteral("4600000000111");
    // The code is known to the producers' register but stands on no row of the sheet.
    exec(QStringLiteral("insert into producers_barcodes (barcode, id_goods, id_producers) values (:b, :g, :p)"),
         {Variant(known), Variant(G1), Variant(producer)});
    open();
    const qint64 before = rowsCount();
    // An unknown code gives a message and one beep and adds no row.
    scan(QStringLiteral("4609999999999"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("Штрих-код 4609999999999 не найден!")));
    EXPECT_EQ(rowsCount(), before);
    EXPECT_EQ(beeps(), 1);

    // Set after the first scan, so that scan ran without the register. From here a code found
    // there adds a row with the goods, the producer and the country.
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
    // Adding the row does not count the pack: the quantity stays Null.
    EXPECT_TRUE(added[3].isNull());

    const QString marked = QStringLiteral("4601111111111");
    const qint64 r = row(2, 1, -1, 1, 10, marked);
    mark(r, QStringLiteral("04600000000017ABCDEFGHIJKLM"), 1, 1);
    // The row was inserted after open(), so it is read into the loaded sheet before the scan.
    sheet->RefreshRow(r);
    // The row has a mark, so its plain barcode must not change the count; such goods are counted
    // by their marks.
    scan(marked);
    EXPECT_TRUE(alerts().contains(QStringLiteral("Запрещено редактирование количества для товаров, имеющих марки.")));
    EXPECT_EQ(counted(r), QStringLiteral("null"));

    // Written to the database with no reload of the sheet, and the next scan must still be
    // refused. It comes last because this status would refuse further counting scans as well.
    exec(QStringLiteral("update inventories set doc_status = 1 where id = :id"), {Variant(sheetId)});
    const qint64 plain = row(2, 1, -1, 1, 10, QStringLiteral("4602222222222"));
    scan(QStringLiteral("4602222222222"));
    EXPECT_EQ(counted(plain), QStringLiteral("null"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("Инвентаризация не в статусе редактирования")));
}

TEST_F(stock_CountingScan, MarkingCodesCountTheirPacks)
{
    const QString sgtin = QStringLiteral("04600000000017ABCDEFGHIJKLM");
    // The row has no barcode, so the codes below can reach it only through its marks.
    const qint64 r = row(3, 1, -1, 1, 10);
    const qint64 whole = mark(r, sgtin, 1, 1);
    // Booked 1/1 and already counted 1/3, a pack sold in three parts.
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
    // A mark counted in part grows by one of its parts, 1/3 to 2/3, while the row's count stays at
    // 1/1.
    EXPECT_EQ(part(parts), QStringLiteral("2/3"));
    EXPECT_EQ(counted(r), QStringLiteral("1/1"));
    EXPECT_TRUE(alerts().contains(QStringLiteral("Увеличена на 1 расфасованная марка")));

    // This mark has no SGTIN and is found by its box number; it adds one pack to the row, 1 to 2.
    scan(boxCode);
    EXPECT_EQ(part(box), QStringLiteral("1/1"));
    EXPECT_EQ(counted(r), QStringLiteral("2/1"));

    // Character 29 is the GS1 separator between fields. The code holds GTIN 04600000000024 after
    // 01 and the serial after 21, and no mark on the sheet matches them.
    const QString gs = QString(QChar(29));
    const QString unknown = QStringLiteral("010460000000002421QWERTYUIOPASD") + gs + QStringLiteral("91EE06") + gs + QStringLiteral("92abc");
    scan(unknown);
    // The message shows the code without separators. The unknown mark is not stored, and the row's
    // count stays at 2/1.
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
    // Called when a statement is prepared. The filter on the text keeps other statements out of
    // the count, so changing the start of that update or its use of get_rational_diff means
    // changing the filter too.
    fb::SetPrepareHook([&](const QString &sql) {
        if (sql.startsWith(QStringLiteral("update inventories_rows r set")) && sql.contains(QStringLiteral("get_rational_diff")))
            ++prepared;
    });
    for (int i = 0; i < 3; ++i)
        scan(QStringLiteral("4603333333333"));
    // The hook refers to the local variable prepared, so it is removed before that goes out of
    // scope.
    fb::SetPrepareHook({});
    EXPECT_EQ(counted(r), QStringLiteral("3/1"));
    // Three units with one preparation: the statement is kept and run again, not rebuilt for each
    // scan.
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("ID"))->AsLargeInt(), r);
}
