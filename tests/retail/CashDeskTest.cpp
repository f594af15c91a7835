// The receipt model over real lots: scans into rows, weight barcodes, quantity checks and the
// per-lot and per-goods counts of the receipt.
#include "RetailFixture.h"
#include "StockService.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>


// Repeated scans of one barcode must end in one row whose quantity counts the scans, until the
// lot's stock of 5 runs out. The numbers are followed through 2, then 5, then a refused sixth
// scan, and the row is deleted last so that both counts can be seen returning to zero.
TEST_F(retail, ScansOfOneLotGrowOneRowUpToItsBalance)
{
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 1);
    EXPECT_EQ(F("ID"), L);
    EXPECT_EQ(F("QUANTITY"), 2);
    // A quantity is a fraction held in two fields, QUANTITY over QUANTITY_DNMR. Two whole units
    // are therefore 2 over 1, and QUANTITY_STRING shows the plain "2" without the denominator.
    EXPECT_EQ(F("QUANTITY_DNMR"), 1);
    EXPECT_EQ(S("QUANTITY_STRING"), QStringLiteral("2"));
    EXPECT_EQ(S("NAME"), QStringLiteral("G"));
    EXPECT_EQ(desk->Receipt().Table().FieldByName(QStringLiteral("PRICE"))->AsCurrency().toDouble(), 100.0);
    // The per-lot and per-goods counts are asked of the receipt, not read from the row. They agree
    // here because the goods has a single lot in the receipt.
    EXPECT_TRUE(desk->Receipt().GetQuantityByLot(L) == RationalInit(2));
    EXPECT_TRUE(desk->Receipt().GetQuantityByGoods(G) == RationalInit(2));
    // BALANCE_FUTURE is what remains once this row is sold: 5 in stock less the 2 scanned gives 3.
    EXPECT_EQ(F("BALANCE_FUTURE"), 3);
    EXPECT_EQ(F("BALANCE_FUTURE_CARD"), 3);

    // Three more scans bring the row to exactly 5. Taking the last unit has to pass without a
    // hint, so the limit is inclusive.
    for (int i = 0; i < 3; ++i)
        desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    EXPECT_EQ(F("QUANTITY"), 5);
    EXPECT_TRUE(Hints().isEmpty()) << Hints().join(QLatin1Char('|')).toStdString();
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    // The sixth scan finds nothing left in the lot. It must leave one hint and no trace in the
    // table: neither a second row nor a sixth unit.
    EXPECT_EQ(Hints(), QStringList{QStringLiteral("Нет в наличии такого товара или выбрано всё, что оставалось, в чек!")});
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 1);
    EXPECT_EQ(F("QUANTITY"), 5);

    // Deleting the row gives its quantity back to both counts.
    ui().PushAnswer(1);
    desk->Rows().DelRecord();
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 0);
    EXPECT_TRUE(desk->Receipt().GetQuantityByLot(L) == RationalInit(0));
    EXPECT_TRUE(desk->Receipt().GetQuantityByGoods(G) == RationalInit(0));
}

// Marked goods are kept one unit to a row, so the merging of repeated scans must not happen for
// them. The count by lot still adds the rows together: two rows of 1 give 2.
TEST_F(retail, ScansOfMarkedGoodsGiveARowPerUnit)
{
    // The flag sits on the card and is set before the first scan, since the scan decides whether
    // to merge or to append by what it reads then.
    Exec(QStringLiteral("update cards set ismarking = 1 where id_goods = :g"), {G});
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 2);
    for (desk->Receipt().Table().First(); !desk->Receipt().Table().Eof(); desk->Receipt().Table().Next())
        EXPECT_EQ(F("QUANTITY"), 1);
    EXPECT_TRUE(desk->Receipt().GetQuantityByLot(L) == RationalInit(2));
}

// When one barcode matches two lots in stock, the scan can't choose by itself and hands over to
// the ChooseLots callback. The callback's return value decides whether the quantities typed in the
// picker become receipt rows.
TEST_F(retail, TwoLotsGoThroughThePicker)
{
    // The second lot carries the same barcode as the fixture's lot, which is what makes the scan
    // ambiguous.
    s->NewLot(Inv, G, 1, 1, 100, QStringLiteral("S2"), QStringLiteral("4600000000017"), 60);
    // Stock is recalculated after the lot is added straight to the database; the scan looks for
    // lots by their balances, so a lot without one would not be offered.
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    struct Case
    {
        const char *What;
        bool Accept;
        // Cancel comes first because both cases share one desk: it must leave the receipt at 0
        // rows, and accept then brings it to 1. In the other order the cancel case would start
        // with a row already there.
        int Rows;
    } cases[] = {{"cancel", false, 0}, {"accept", true, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        int calls = 0;
        // Plays the cashier's part in the picker: it types 3 over 2, that is one and a half,
        // against the first lot and leaves the other lot alone. The same quantity is typed on
        // cancel too, so that case proves typed values are dropped.
        desk->Rows().ChooseLots = [&](TLotPicker &p) {
            ++calls;
            p.TaThis.First();
            p.TaThis.Edit();
            p.TaThis.FieldByName(QStringLiteral("THQUANTITY"))->SetAsLargeInt(3);
            p.TaThis.FieldByName(QStringLiteral("THQUANTITY_DNMR"))->SetAsInteger(2);
            p.TaThis.Post();
            return c.Accept;
        };
        desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
        // One scan opens the picker once. A count of 0 would mean a lot was taken silently, and
        // then the row checks below would say nothing about the picker.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(desk->Receipt().Table().RecordCount(), c.Rows);
        if (c.Rows) {
            EXPECT_EQ(F("QUANTITY"), 3);
            EXPECT_EQ(F("QUANTITY_DNMR"), 2);
        }
    }
}

// A weight barcode holds the goods' short code and the weight. In 221234501500 the prefix 22 is
// followed by 12345, the goods' barcode, and 01500 thousandths, which is 1.5. The quantity is then
// spread over the goods' lots without asking the cashier.
TEST_F(retail, WeightBarcodes)
{
    const qint64 w = s->Goods(QStringLiteral("W"));
    // The five digits cut out of the scanned code are matched with this barcode, so it has to be
    // the short code alone, without prefix or weight.
    Exec(QStringLiteral("update goods set barcode = '12345' where id = :g"), {w});
    // Both lots hold one unit, so a weight of 1.5 can't be met from one of them: the first gives 1
    // and the second the remaining 1/2.
    const qint64 w1 = s->NewLot(Inv, w, 1, 1, 50, QStringLiteral("A"), QStringLiteral("12345")).Row;
    const qint64 w2 = s->NewLot(Inv, w, 1, 1, 50, QStringLiteral("B"), QStringLiteral("12345")).Row;
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    struct Case
    {
        const char *What;
        const char *Code;
        // Expected rows in table order, which is also the order in which the lots are used up.
        QList<QPair<qint64, TRational>> Rows; // lot, quantity
        QStringList Hints;
    } cases[] = {
        {"one and a half over two lots", "221234501500", {{w1, RationalInit(1)}, {w2, MakeRational(1, 2)}}, {}},
        {"three of two", "221234503000", {{w1, RationalInit(1)}, {w2, RationalInit(1)}}, {QStringLiteral("Не удалось списать товара в таком количестве")}},
        {"13 digits without the prefix: an ordinary barcode", "4600000000017", {{L, RationalInit(1)}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // A new desk gives the case an empty receipt, so rows left by the previous code can't take
        // up stock or be counted. The storage must be set again, since it belongs to the receipt
        // and was lost with the old one.
        desk = std::make_unique<TCashDesk>();
        desk->Receipt().SetCurrStorage(St);
        ui().Clear();
        desk->Rows().SetBarCode(QString::fromLatin1(c.Code));
        // A size mismatch has to stop the test here, because the loop below indexes the expected
        // rows by the table's position and would run past their end.
        ASSERT_EQ(desk->Receipt().Table().RecordCount(), c.Rows.size());
        int i = 0;
        for (desk->Receipt().Table().First(); !desk->Receipt().Table().Eof(); desk->Receipt().Table().Next(), ++i) {
            EXPECT_EQ(F("ID"), c.Rows[i].first);
            // Numerator and denominator are joined before comparing, so the check is on the
            // quantity as a value: 1 and 1/2 for the first code.
            EXPECT_TRUE(MakeRational(F("QUANTITY"), int(F("QUANTITY_DNMR"))) == c.Rows[i].second);
        }
        EXPECT_EQ(Hints(), c.Hints);
    }
}

// Quantities set by hand go through two checks, the lot's balance and the lot's block, and they
// fail differently. Too much stock asked for leaves the old quantity in place, while a blocked lot
// forces the row to 0.
TEST_F(retail, QuantityChecksAgainstBalancesAndBlocks)
{
    // Turns on the ban on negative balances, which gives the refusal of 6 units below its wording.
    dm()->Ini()->SetCannotMinusOstat(true);
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    desk->Rows().SetQuantity(RationalInit(5));
    EXPECT_EQ(F("QUANTITY"), 5);
    // One more than the stock of 5 is refused, and both the row and the per-lot count must stay at
    // 5; a count already moved to 6 would wrongly eat stock in later checks.
    desk->Rows().SetQuantity(RationalInit(6));
    EXPECT_EQ(Hints(), QStringList{QStringLiteral("Запрещены отрицательные остатки!")});
    EXPECT_EQ(F("QUANTITY"), 5);
    EXPECT_TRUE(desk->Receipt().GetQuantityByLot(L) == RationalInit(5));
    desk->Rows().SetQuantity(MakeRational(3, 10));
    EXPECT_EQ(F("QUANTITY"), 3);
    EXPECT_EQ(F("QUANTITY_DNMR"), 10);
    // The increment adds one whole unit, not one part: 3/10 plus 1 is 13/10, with the denominator
    // kept at 10.
    desk->Rows().ActionIncKolExecute();
    EXPECT_EQ(F("QUANTITY"), 13);
    EXPECT_EQ(F("QUANTITY_DNMR"), 10);
    EXPECT_TRUE(desk->Receipt().GetQuantityByGoods(G) == MakeRational(13, 10));

    ui().Clear();
    // The block is written to the database while the row is already in the receipt. The next
    // quantity change must therefore notice it, not just the scan that first added the lot.
    Exec(QStringLiteral("insert into in_invoices_rows_block (id, isenabled) values (:r, 1)"), {L});
    desk->Rows().SetQuantity(RationalInit(1));
    EXPECT_EQ(Hints(), QStringList{QStringLiteral("Данный товар запрещен к отгрузке")});
    // Even one unit is refused, although stock allows it. The row stays with quantity 0, and the
    // per-lot count drops with it.
    EXPECT_EQ(F("QUANTITY"), 0);
    EXPECT_TRUE(desk->Receipt().GetQuantityByLot(L) == RationalInit(0));

    // The blocked lot scanned again: the scan's own reading of the lot refuses it the same way.
    ui().Clear();
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    EXPECT_EQ(Hints(), QStringList{QStringLiteral("Данный товар запрещен к отгрузке")});
    EXPECT_EQ(F("QUANTITY"), 0);
    EXPECT_TRUE(desk->Receipt().GetQuantityByLot(L) == RationalInit(0));
}

// Checks how a row's price is made from the list price of 100, the receipt's percents, the row's
// own limits and the rounding settings. Percents are signed: -10 is a discount of ten percent.
TEST_F(retail, PricesOfTheRow)
{
    TMyDBIniFile *ini = dm()->Ini();
    ini->SetCenaDigits(2);
    ini->SetDisableRoundForCashPay(false);
    ini->SetDiscountsPositiveNacen(false);
    // Switches off the rule on maximum prices, so that the numbers below come from percents and
    // rounding alone.
    ini->SetRosnbadFirstPercent(0);
    // The percent is in force before the scan, so the new row must come out at 90 and not need a
    // separate recalculation.
    desk->Percents().ActiveNakladNacenka = -10;
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 1);
    EXPECT_EQ(desk->Receipt().Table().FieldByName(QStringLiteral("PRICE"))->AsCurrency().toDouble(), 90.0);

    struct Case
    {
        const char *What;
        double Percent, MG, MaxDiscount, PriceSup;
        // Quantity as numerator and denominator. It matters to the price because a part is priced
        // first and the whole price is then rebuilt from the rounded part.
        qint64 Num;
        int Dnmr;
        int CenaDigits;
        bool Cash, DisableRound, PositiveNacen;
        double Price;
    } cases[] = {
        {"the receipt percent stops at the row's maximum discount", -10, 0, -5, 60, 1, 1, 2, true, false, false, 95.00},
        {"a margin percent halves the margin", 0, -50, 0, 80, 1, 1, 2, true, false, false, 90.00},
        {"no margin leaves the list price", 0, -50, 0, 120, 1, 1, 2, true, false, false, 100.00},
        {"a part price of a third, whole parts", -3.33, 0, 0, 60, 1, 3, 2, true, false, false, 96.66},
        {"a least mark-up over the purchase price", -20, 0, 0, 90, 1, 1, 2, true, false, true, 99.00},
        {"whole roubles in cash", -3.33, 0, 0, 60, 1, 1, 0, true, true, false, 97.00},
        {"two decimals by card", -3.33, 0, 0, 60, 1, 1, 0, false, true, false, 96.67},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        ini->SetCenaDigits(c.CenaDigits);
        ini->SetDisableRoundForCashPay(c.DisableRound);
        ini->SetDiscountsPositiveNacen(c.PositiveNacen);
        // The least mark-up is set to 10 for every case, but it takes effect only where
        // PositiveNacen is on.
        ini->SetDiscountsPositiveNacenval(10);
        desk->Percents().ActiveNakladNacenka = c.Percent;
        desk->Percents().ActiveNakladNacenkaMG = c.MG;
        desk->Modes().SetChecked(smNal, c.Cash);
        desk->Receipt().Table().Edit();
        // Zero in the table of cases stands for no limit and is stored as null, so that an absent
        // limit is not read as a limit of 0 percent.
        desk->Receipt().Table().FieldByName(QStringLiteral("MAXDISCOUNT"))->SetValue(c.MaxDiscount ? Variant(c.MaxDiscount) : Variant::null());
        desk->Receipt().Table().FieldByName(QStringLiteral("PRICE_SUP"))->SetAsCurrency(Currency::fromDouble(c.PriceSup));
        desk->Receipt().Table().FieldByName(QStringLiteral("QUANTITY"))->SetAsLargeInt(c.Num);
        desk->Receipt().Table().FieldByName(QStringLiteral("QUANTITY_DNMR"))->SetAsInteger(c.Dnmr);
        // NaN means that no price is given by hand, so the price is worked out from the list price
        // and the percents. The starting point is the list price of 100, not the 90 now in the
        // row, as the expected values show.
        desk->Rows().SetRecordPrice(std::nan(""));
        EXPECT_EQ(desk->Receipt().Table().FieldByName(QStringLiteral("PRICE"))->AsCurrency(), Currency::fromDouble(c.Price));
        // Drops the edited fields, so the next case starts again from the row as it was scanned.
        desk->Receipt().Table().Cancel();
    }
}

// Filling a row from its lot can warn or refuse. A warning leaves the scanned unit in the row; a
// refusal keeps the row but sets its quantity to 0. Shelf life is tried first, then the maximum
// price.
TEST_F(retail, RowFillingRefusesAndWarns)
{
    TMyDBIniFile *ini = dm()->Ini();
    struct Case
    {
        const char *What;
        // BadSrok chooses the reaction to a near or passed shelf life: in these cases 1 warns and
        // 3 refuses.
        int BadSrok, MaxPriceRule;
        // ShelfDays is counted from today and may be negative for goods already expired.
        double ShelfDays, MaxPrice;
        qint64 Quantity;
        QString Hint;
    } cases[] = {
        {"expiring in three days", 1, 0, 3, 0, 1, QStringLiteral("Внимание! срок годности на товар G\r истекает через 4 дня")},
        {"expiring today refused", 3, 0, 0, 0, 0, QStringLiteral("Внимание! срок годности на товар G исходит завтра")},
        {"expired a day ago, a warning", 1, 0, -1, 0, 1, QStringLiteral("Внимание! срок годности на товар G ВЫШЕЛ 1 день назад")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        ini->SetRosnBadSrok(c.BadSrok);
        ini->SetRosnbadFirstPercent(c.MaxPriceRule);
        // The date lives on the card and is read when the row is filled, so it must be in place
        // before the scan.
        Exec(QStringLiteral("update cards set shelf_life = :d where id_goods = :g"),
             {Variant::fromDateTime(Today() + c.ShelfDays), G});
        desk = std::make_unique<TCashDesk>();
        desk->Receipt().SetCurrStorage(St);
        ui().Clear();
        desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
        ASSERT_EQ(desk->Receipt().Table().RecordCount(), 1);
        EXPECT_EQ(F("QUANTITY"), c.Quantity);
        EXPECT_EQ(Hints(), QStringList{c.Hint});
    }
    // The last case left the card expired yesterday. With the shelf-life check still on, its hint
    // would join the price hint expected below.
    ini->SetRosnBadSrok(0);

    // A price above the row's maximum with the refusing rule: quantity 0 and the error.
    ini->SetRosnbadFirstPercent(2);
    desk = std::make_unique<TCashDesk>();
    desk->Receipt().SetCurrStorage(St);
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    ui().Clear();
    // The goods allows 20 % over the producer's and purchase price 60: the list price 100 is above that.
    Exec(QStringLiteral("update goods set maxpercent = 20 where id = :g"), {G});
    Exec(QStringLiteral("update cards set price_first = 60 where id_goods = :g"), {G});
    desk->Receipt().Table().Edit();
    // SetRecord reads the lot and goods again for the row under edit, which is how the new limit
    // reaches a row that was scanned before it existed.
    desk->Rows().SetRecord();
    EXPECT_GT(desk->Receipt().Table().FieldByName(QStringLiteral("MAXPRICE"))->AsCurrency().toDouble(), 0.0);
    EXPECT_LT(desk->Receipt().Table().FieldByName(QStringLiteral("MAXPRICE"))->AsCurrency().toDouble(), 100.0);
    // The row is posted before its quantity and the per-lot count are checked, so what is compared
    // is the stored result of the refusal.
    desk->Receipt().Table().Post();
    EXPECT_EQ(F("QUANTITY"), 0);
    EXPECT_EQ(Hints(), QStringList{QStringLiteral("Внимание! Превышение максимально допустимой цены на товар G")});
    EXPECT_EQ(ui().Records(UiRecord::PrepareHint).value(0).Header, QStringLiteral("Превышение цены"));
    EXPECT_TRUE(desk->Receipt().GetQuantityByLot(L) == RationalInit(0));
    ini->SetRosnbadFirstPercent(0);
}

// The lookup of rejected series is a database procedure, so it is replaced by one with a known
// answer. The row must take over its verdict, and the cashier must get one hint built from the
// series and the letter.
TEST_F(retail, RejectedSeriesMarksTheRow)
{
    // Parameter and result names have to match what the program asks for. Series S1 is reported as
    // rejected and others are not; suspend returns the values as a row, without which a select
    // from the procedure would be empty.
    Exec(QStringLiteral(
        "alter procedure find_in_bad_series (id_goods bigint, id_producer bigint, seria varchar(100), "
        "name varchar(1000) default null, barcode varchar(100) default null, gtin varchar(100) default null) "
        "returns (result_isbadseria smallint, result_typename varchar(1000), result_id_bad_series bigint, "
        "result_name varchar(1000), result_form varchar(1000), result_name_producers varchar(1000), "
        "result_name_countries varchar(1000), result_seria varchar(1000), result_barcode varchar(1000), "
        "result_param varchar(1000), result_id_letter bigint, result_name_letter varchar(1000), "
        "result_date_doc_letter date, result_date_reg_letter date, result_word_count smallint) as "
        "begin result_isbadseria = iif(seria = 'S1', 1, 0); result_typename = 'Брак'; result_seria = seria; "
        "result_name_letter = '04И-1234/24'; result_date_doc_letter = '2024-03-05'; suspend; end"));
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 1);
    EXPECT_EQ(F("TYPE_BS"), 1);
    EXPECT_EQ(S("TYPENAME_BS"), QStringLiteral("Брак"));
    EXPECT_EQ(S("NAME_BSL"), QStringLiteral("04И-1234/24"));
    ASSERT_EQ(ui().Records(UiRecord::PrepareHint).size(), 1);
    // The cashier is told which series and which letter.
    EXPECT_EQ(ui().Records(UiRecord::PrepareHint)[0].Text, QStringLiteral("БРАК: серия S1, письмо 04И-1234/24 от 05.03.2024"));
    EXPECT_EQ(ui().Records(UiRecord::PrepareHint)[0].Header, QStringLiteral("Забракованные серии"));
}

// Builds two rows with different VAT and goods codes, then asks for totals of the whole receipt
// and of groups of it. The first row is 0.3 of 100, which is 30, and the second is 50 less 10
// percent, which is 45.
TEST_F(retail, RowSumsAndReceiptTotals)
{
    dm()->Ini()->SetCenaDigits(2);
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    desk->Rows().SetQuantity(MakeRational(3, 10));
    EXPECT_EQ(desk->Receipt().Table().FieldByName(QStringLiteral("SUMMA"))->AsCurrency(), Currency::fromDouble(30));
    // PRICE_DNMR is the price of one part: 100 divided by the denominator 10.
    EXPECT_EQ(desk->Receipt().Table().FieldByName(QStringLiteral("PRICE_DNMR"))->AsCurrency(), Currency::fromDouble(10));
    EXPECT_EQ(desk->Receipt().Table().FieldByName(QStringLiteral("RECN"))->AsInteger(), 1);

    // A second goods at another VAT rate, code "77…".
    const qint64 other = s->Goods(QStringLiteral("H"), QString(), 0, QStringLiteral("7701"));
    Exec(QStringLiteral("update goods set barcode = '4600000000024' where id = :g"), {other});
    const qint64 lot = s->NewLot(Inv, other, 2, 1, 50, QStringLiteral("H1"), QStringLiteral("4600000000024")).Row;
    // VAT of 10 percent on this lot gives the group :N10 one row to find.
    Exec(QStringLiteral("update in_invoices_rows set nds = 10 where id = :r"), {lot});
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    desk->Rows().SetBarCode(QStringLiteral("4600000000024"));
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 2);
    // The percent is changed after both scans and only the current row is repriced. The first row
    // therefore keeps its 30, and the whole discount of the receipt comes from the second row: 45
    // less 50.
    desk->Percents().ActiveNakladNacenka = -10;
    desk->Receipt().Table().Edit();
    desk->Rows().SetRecordPrice(std::nan(""));
    desk->Receipt().Table().Post();

    struct Case
    {
        const char *Group;
        double Total, Discount;
    } cases[] = {{"", 75.00, -5.00}, {":N10", 45.00, -5.00}, {"77", 45.00, -5.00}, {":N20", 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Group);
        Currency discount;
        EXPECT_EQ(desk->Receipt().ShowSummaWithNalog(true, QString::fromLatin1(c.Group), discount), Currency::fromDouble(c.Total));
        EXPECT_EQ(discount, Currency::fromDouble(c.Discount));
        // The receipt remembers the sum it last showed, so this has to follow the call above and
        // change with the group.
        EXPECT_EQ(desk->Receipt().ShownSumma(), Currency::fromDouble(c.Total));
    }
}

// Totals can be asked for while a row is still in edit. They must first settle that row: post it
// if it holds a sale, drop it if it was appended and left empty.
TEST_F(retail, ARowBeingTypedIsCountedAndKeptByTheTotals)
{
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 1);
    // The quantity typed while the row is in edit: the totals post it, they never drop it.
    desk->Receipt().Table().Edit();
    desk->Rows().SetQuantity(RationalInit(3));
    // SetQuantity leaves an edit it did not open, so posting is still owed when the totals are
    // asked for; otherwise the check below would prove nothing.
    ASSERT_EQ(desk->Receipt().Table().State(), dsEdit);
    Currency discount;
    EXPECT_EQ(desk->Receipt().ShowSummaWithNalog(true, QString(), discount), Currency::fromDouble(300));
    EXPECT_EQ(desk->Receipt().Table().State(), dsBrowse);
    EXPECT_EQ(F("QUANTITY"), 3);
    // An appended row nothing filled is dropped, not counted.
    desk->Receipt().Table().Append();
    EXPECT_EQ(desk->Receipt().ShowSumma(true, QString()), Currency::fromDouble(300));
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 1);
}

// A receipt lost with its window can be brought back from its recovery file, provided that the
// file is from today and the cashier agrees. One saved file is offered to several new desks under
// different conditions.
TEST_F(retail, UnsavedReceiptComesBackTheSameDay)
{
    UsePrivateProgramFolder();
    const qint64 other = s->Goods(QStringLiteral("H"));
    Exec(QStringLiteral("update goods set barcode = '4600000000024' where id = :g"), {other});
    const qint64 lot = s->NewLot(Inv, other, 2, 1, 50, QStringLiteral("H1"), QStringLiteral("4600000000024")).Row;
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    // The new desks below take the same name, which is how they come to look at the same recovery
    // file.
    desk->Receipt().SetName(QStringLiteral("CashForm_7"));
    desk->OpenNaklad();
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    desk->Rows().SetBarCode(QStringLiteral("4600000000024"));
    // The path must be taken while the desk exists, since it is destroyed on the next line.
    const QString file = desk->Receipt().RecoveryFileName();
    desk.reset(); // the window closes with the receipt unsaved

    struct Case
    {
        const char *What;
        bool Yesterday;
        int Answer; // 1 OK, 2 no; 0 nothing asked
        int Rows;
    } cases[] = {{"declined", false, 2, 0}, {"yesterday's file", true, 0, 0}, {"restored", false, 1, 2}};
    // Keeps the file's bytes, because opening a receipt writes the file again. Each case needs the
    // original content back, or a declined restore would leave nothing for the cases after it.
    const QByteArray kept = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(kept.isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(kept);
            f.close();
            // Closed and opened again on purpose: the data has to be on disk before the time is
            // set, or a later write would move the time back to now. Today less half a day is noon
            // yesterday.
            if (c.Yesterday) {
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_TRUE(f.setFileTime(dt::ToQDateTime(Today() - 0.5), QFileDevice::FileModificationTime));
            }
        }
        ui().Clear();
        // An answer is queued just where a question is expected. For yesterday's file no question
        // may be asked, which the count of confirmations checks.
        if (c.Answer)
            ui().PushAnswer(c.Answer);
        TCashDesk next;
        next.Receipt().SetName(QStringLiteral("CashForm_7"));
        next.Receipt().SetCurrStorage(St);
        next.OpenNaklad();
        EXPECT_EQ(ui().Records(UiRecord::Confirm).size(), c.Answer ? 1 : 0);
        EXPECT_EQ(next.Receipt().Table().RecordCount(), c.Rows);
        if (c.Rows) {
            // The per-lot and per-goods counts are not columns of the file's rows, so they must be
            // rebuilt on restoring. Without that, the next scan would see too much stock.
            EXPECT_TRUE(next.Receipt().GetQuantityByLot(L) == RationalInit(2));
            EXPECT_TRUE(next.Receipt().GetQuantityByLot(lot) == RationalInit(1));
            EXPECT_TRUE(next.Receipt().GetQuantityByGoods(G) == RationalInit(2));
            // New rows go on after the restored keys.
            next.Rows().SetBarCode(QStringLiteral("4600000000024"));
            EXPECT_EQ(next.Receipt().Table().RecordCount(), 2);
            EXPECT_TRUE(next.Receipt().GetQuantityByLot(lot) == RationalInit(2));
        }
    }
    // Closing the receipt leaves an empty table in the file.
    TCashDesk last;
    last.Receipt().SetName(QStringLiteral("CashForm_7"));
    // Skips the offer to restore, so no answer is needed although the file still holds rows from
    // the last case.
    last.Receipt().SetStopRestoreCashSession(true);
    last.OpenNaklad();
    last.CloseNaklad();
    MemDataSet check;
    check.LoadFromFile(file);
    EXPECT_TRUE(check.IsEmpty());
}

// The recovery file follows the receipt through a burst of scans without a write per row: the
// latest table reaches the file by itself shortly after; opening and closing a receipt and the
// window's end write it before they return, whatever still waits.
TEST_F(retail, RecoveryFileFollowsTheReceipt)
{
    const qint64 other = s->Goods(QStringLiteral("H"));
    Exec(QStringLiteral("update goods set barcode = '4600000000024' where id = :g"), {other});
    s->NewLot(Inv, other, 9, 1, 50, QStringLiteral("H1"), QStringLiteral("4600000000024"));
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    desk->Receipt().SetName(QStringLiteral("CashForm_9"));
    // The file is to start empty whatever was there before, and no question about restoring may
    // come up.
    desk->Receipt().SetStopRestoreCashSession(true);
    desk->OpenNaklad();
    const QString file = desk->Receipt().RecoveryFileName();
    auto packet = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Loads the file as a table, which proves that it can be read back and not just that its bytes
    // are as expected.
    auto rowsInFile = [&file] {
        MemDataSet back;
        back.LoadFromFile(file);
        return back.RecordCount();
    };
    EXPECT_EQ(rowsInFile(), 0);
    // The background write takes milliseconds; ten seconds is the limit.
    auto caughtUp = [&] {
        const QByteArray want = desk->Receipt().Table().SaveToBytes();
        QElapsedTimer t;
        t.start();
        while (packet() != want && t.elapsed() < 10000)
            QThread::msleep(5);
        return packet() == want;
    };
    struct Step
    {
        const char *What;
        std::function<void()> Do;
        int Rows;
    } steps[] = {
        {"a burst of scans", [&] {
             // Even numbers scan the second goods and odd ones the first, four times each. That
             // stays within the stocks of 9 and 5, so no scan is refused and two rows result.
             for (int i = 0; i < 8; ++i)
                 desk->Rows().SetBarCode(i % 2 ? QStringLiteral("4600000000017") : QStringLiteral("4600000000024"));
         }, 2},
        {"a row deleted", [&] {
             // The answer for the deletion's confirmation must already be waiting when DelRecord
             // asks.
             ui().PushAnswer(1);
             desk->Rows().DelRecord();
         }, 1},
        {"a quantity typed", [&] {
             desk->Receipt().Table().Edit();
             desk->Rows().SetQuantity(RationalInit(3));
             desk->Receipt().Table().Post();
         }, 1},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.What);
        st.Do();
        ASSERT_EQ(desk->Receipt().Table().RecordCount(), st.Rows);
        EXPECT_TRUE(caughtUp());
        EXPECT_EQ(rowsInFile(), st.Rows);
    }
    // The window goes right after two scans (the second one waits in the background): the file
    // holds the table it left.
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    desk->Rows().SetBarCode(QStringLiteral("4600000000024"));
    // Taken before the desk goes, as the table can't be read afterwards. No wait follows the
    // reset: the desk's end must itself write whatever was still pending.
    const QByteArray left = desk->Receipt().Table().SaveToBytes();
    desk.reset();
    EXPECT_EQ(packet(), left);
    EXPECT_EQ(rowsInFile(), 2);
    // A receipt closed right after a scan leaves an empty file at once.
    TCashDesk next;
    next.Receipt().SetName(QStringLiteral("CashForm_9"));
    next.Receipt().SetCurrStorage(St);
    next.Receipt().SetStopRestoreCashSession(true);
    next.OpenNaklad();
    EXPECT_EQ(rowsInFile(), 0);
    next.Rows().SetBarCode(QStringLiteral("4600000000017"));
    next.Rows().SetBarCode(QStringLiteral("4600000000024"));
    QElapsedTimer t;
    t.start();
    // Waits for the two rows to reach the file first. Otherwise the file might still be empty from
    // opening, and the final check would pass without CloseNaklad having written anything.
    while (rowsInFile() != 2 && t.elapsed() < 10000)
        QThread::msleep(1);
    ASSERT_EQ(rowsInFile(), 2);
    next.CloseNaklad();
    EXPECT_EQ(rowsInFile(), 0);
}

// Follows the cashier's log through edits, a cancelled receipt, the switched-off state and the
// closing of the window. The expected line counts build on each other (1, 3, 6, 9), so a step
// added in the middle shifts those after it.
TEST_F(retail, CashierLogOfEditsAndCancellations)
{
    UsePrivateProgramFolder();
    TAppIniFile *app = GetAppIniFile();
    ASSERT_NE(app, nullptr);
    app->SetCheckRosnUserLog(true);
    const QString path = GetLogFilesDir() + QStringLiteral("cashuserlog.log");
    // Starts from no log at all, because the checks below count lines from zero.
    QFile::remove(path);
    // Prices in the process format settings (Russian here: a decimal comma).
    auto lines = [&path] {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QStringList();
        // The log is written in a single-byte code page with CRLF line ends, so it is decoded
        // before splitting. Blank lines are skipped so that the number of lines equals the number
        // of entries.
        QStringList r = Codepage::toUnicode(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (QString &l : r)
            l = l.trimmed();
        return r;
    };
    // Reads the log's numbering from the program settings, with 1 where nothing has been stored
    // yet. The value is the number the next entry will get.
    auto counter = [app] { return app->ReadInteger(QStringLiteral("generators"), QStringLiteral("gencashlogfile"), 1); };

    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    EXPECT_TRUE(lines().isEmpty()); // a new row writes nothing
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    ASSERT_EQ(lines().size(), 1);   // the second scan edits the row's quantity
    // An entry gives the new value with the old one in brackets: quantity 2, before it 1, at a
    // price of 100 that did not change.
    EXPECT_TRUE(lines().last().endsWith(QStringLiteral("\t2(1) x 100,00(100,00)"))) << lines().last().toStdString();
    desk->Receipt().Table().Edit();
    // An edit posted without changes must not add an entry, or opening a row would fill the log.
    desk->Receipt().Table().Post(); // nothing changed
    EXPECT_EQ(lines().size(), 1);
    desk->Receipt().Table().Edit();
    desk->Receipt().Table().FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(10));
    desk->Receipt().Table().Post();
    desk->Receipt().Table().Edit();
    desk->Receipt().Table().FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(9.5));
    desk->Receipt().Table().Post();
    ASSERT_EQ(lines().size(), 3);
    EXPECT_TRUE(lines().last().contains(QStringLiteral("\tизменение\t%1(%1)\tG\t").arg(G)));
    // The last entry compares with the price posted just before it, 10, and not with the scanned
    // 100.
    EXPECT_TRUE(lines().last().endsWith(QStringLiteral("\t2(2) x 9,50(10,00)"))) << lines().last().toStdString();

    // Three rows cancelled: three entries numbered one after another.
    const qint64 other = s->Goods(QStringLiteral("H"));
    Exec(QStringLiteral("update goods set barcode = '4600000000024' where id = :g"), {other});
    s->NewLot(Inv, other, 2, 1, 50, QStringLiteral("H1"), QStringLiteral("4600000000024"));
    // Two lots under one barcode bring up the picker, which adds two rows at once and makes three
    // with the first goods.
    s->NewLot(Inv, other, 2, 1, 50, QStringLiteral("H2"), QStringLiteral("4600000000024"));
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    desk->Rows().ChooseLots = [](TLotPicker &p) {
        // Takes a tenth from every lot offered, so the cancellation entries also show how a
        // fractional quantity is written.
        for (p.TaThis.First(); !p.TaThis.Eof(); p.TaThis.Next()) {
            p.TaThis.Edit();
            p.TaThis.FieldByName(QStringLiteral("THQUANTITY"))->SetAsLargeInt(1);
            p.TaThis.FieldByName(QStringLiteral("THQUANTITY_DNMR"))->SetAsInteger(10);
            p.TaThis.Post();
        }
        return true;
    };
    desk->Rows().SetBarCode(QStringLiteral("4600000000024"));
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 3);
    // Read right before the cancellation, since the earlier edits may have moved the counter as
    // well.
    const int before = counter();
    desk->Receipt().CheckUserLog(sulsCancel);
    EXPECT_EQ(counter(), before + 3);
    const QStringList all = lines();
    ASSERT_EQ(all.size(), 6);
    for (int i = 0; i < 3; ++i) {
        const QStringList parts = all[3 + i].split(QLatin1Char('\t'));
        ASSERT_GE(parts.size(), 6);
        // The first entry uses the counter's value as it stood before, so the three end in before,
        // before + 1 and before + 2.
        EXPECT_TRUE(parts[0].endsWith(QString::number(before + i))) << parts[0].toStdString();
        EXPECT_EQ(parts[2], QStringLiteral("отмена чека"));
    }
    // A cancellation has no earlier value to compare with, so there are no brackets; a fraction is
    // written as 1/10.
    EXPECT_TRUE(all[5].endsWith(QStringLiteral("1/10 x 50,00")));

    // Switched off: nothing written, the counter stays.
    app->SetCheckRosnUserLog(false);
    desk->Receipt().CheckUserLog(sulsClose);
    EXPECT_EQ(lines().size(), 6);
    EXPECT_EQ(counter(), before + 3);
    // Must be on again before the desk is destroyed, as the closing entries are written at that
    // moment.
    app->SetCheckRosnUserLog(true);

    // Closing the window logs every row left in the receipt.
    desk.reset();
    ASSERT_EQ(lines().size(), 9);
    EXPECT_EQ(lines()[8].split(QLatin1Char('\t')).value(2), QStringLiteral("закрытие окна"));
}

// Pressing a sale mode sets the receipt's percents and reprices the row; pressing it again undoes
// that. A mode needs a configured reason to be usable, and a time window, a missing client or too
// small a sum can stop it or take away its effect.
TEST_F(retail, SaleModesSetTheReceiptPercents)
{
    TMyDBIniFile *ini = dm()->Ini();
    ini->SetCenaDigits(2);
    ini->SetMinRosnSummaryForDiscount(0);
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));

    // Nothing configured: every discount mode is off, cash stays on.
    EXPECT_TRUE(desk->SaleModes().CheckModificators(false));
    for (const auto &m : desk->Modes()) {
        SCOPED_TRACE(int(m.Kind));
        EXPECT_EQ(m.Enabled, m.Kind == smNal || m.Kind == smBeznal ||
                                 m.Kind == smKredit || m.Kind == smSert);
    }

    // Gives both modes a reason, by number. Without one they stay disabled, as the loop above has
    // just shown.
    ini->SetDefaultOsnov(QStringLiteral("Pension"), QString(), 11);
    ini->SetDefaultOsnov(QStringLiteral("VIP"), QString(), 12);
    ini->SetProcentByKey(QStringLiteral("Pension"), QString(), 10);
    ini->SetProcentByKey(QStringLiteral("VIP"), QString(), 10);
    // The base discount of 5 tells apart the two ways of combining: the larger of 10 and 5, or
    // their sum.
    ini->SetMainDiscountPercent(5);
    struct Case
    {
        const char *What;
        TSaleModeKind Action;
        bool PensionAdd;
        int Hour, Minute;
        double Percent;
        double Price;
        QString Hint;
    } cases[] = {
        {"pensioner: the larger of 10 and the base 5", smPension, false, 12, 0, -10, 90.00, {}},
        {"pensioner added to the base", smPension, true, 12, 0, -15, 85.00, {}},
        {"VIP", smVip, false, 12, 0, -10, 90.00, {}},
        {"pensioner outside the window", smPension, false, 18, 30, 0, 100.00,
         QStringLiteral("Скидки для пенсионеров отключены в это время")},
    };
    ini->SetDiscountTimeMin(QStringLiteral("Pension"), dt::EncodeTime(9, 0, 0, 0));
    ini->SetDiscountTimeMax(QStringLiteral("Pension"), dt::EncodeTime(18, 0, 0, 0));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // The clock is set before the press, since the window is checked when the mode is applied.
        SetTime(c.Hour, c.Minute);
        ini->SetCheckSkidkiPensionAdd(c.PensionAdd);
        ui().Clear();
        desk->SaleModes().ActionDiskontExecute(c.Action);
        EXPECT_TRUE(desk->SaleModes().Checked(c.Action));
        EXPECT_EQ(desk->Percents().ActiveNakladNacenka, c.Percent);
        EXPECT_EQ(desk->Receipt().Table().FieldByName(QStringLiteral("PRICE"))->AsCurrency(), Currency::fromDouble(c.Price));
        EXPECT_EQ(Hints(), c.Hint.isEmpty() ? QStringList() : QStringList{c.Hint});
        // Leaves the mode off, so the next case, which may use the same mode, presses it on and
        // not off.
        desk->SaleModes().ActionDiskontExecute(c.Action); // a second press switches it off
        EXPECT_FALSE(desk->SaleModes().Checked(c.Action));
    }
    SetTime(12, 0);
    EXPECT_EQ(desk->Receipt().GetOsnov(), 0);
    desk->SaleModes().ActionDiskontExecute(smPension);
    // The receipt takes its reason from the pressed mode: 11 was assigned to Pension, and with no
    // mode pressed it was 0.
    EXPECT_EQ(desk->Receipt().GetOsnov(), 11);

    // Pensioner checked with cash whose pensioner reason is gone: the receipt cannot be saved.
    ini->SetDefaultOsnov(QStringLiteral("Pension"), QString(), 0);
    ui().Clear();
    EXPECT_FALSE(desk->SaleModes().CheckModificators(true));
    EXPECT_EQ(Hints(), QStringList{QStringLiteral("Использование \"Нал\" сейчас невозможно.\nЧек не будет сохранен")});
    desk->SaleModes().ActionDiskontExecute(smPension);

    // Cumulative discount of a client: 7 on the price, 30 on the margin.
    const qint64 client = s->Org(QStringLiteral("Покупатель"), false);
    Exec(QStringLiteral("insert into orgs_cash_discounts (id_orgs, discount_percent, mg_discount_percent) values (:o, 7, 30)"),
         {client});
    ini->SetDefaultOsnov(QStringLiteral("Diskont1"), QString(), 13);
    // The base discount is removed so that the client's 7 is the one percent at work.
    ini->SetMainDiscountPercent(0);
    desk->SaleModes().ActionDiskontExecute(smDiskont1);
    EXPECT_FALSE(desk->SaleModes().Checked(smDiskont1)); // no client chosen
    // The discount belongs to a client, so the same press that was refused a moment ago succeeds
    // once one is set.
    desk->Head().ClientID = client;
    desk->SaleModes().ActionDiskontExecute(smDiskont1);
    EXPECT_TRUE(desk->SaleModes().Checked(smDiskont1));
    EXPECT_EQ(desk->Percents().ActiveNakladNacenka, -7);
    EXPECT_EQ(desk->Percents().ActiveNakladNacenkaMG, -30);
    desk->SaleModes().ActionDiskontExecute(smDiskont1);

    // A receipt below the least sum for discounts refuses card payment.
    ini->SetMinRosnSummaryForDiscount(500);
    ui().Clear();
    desk->SaleModes().ActionDiskontExecute(smBeznal);
    EXPECT_FALSE(desk->SaleModes().Checked(smBeznal));
    ASSERT_EQ(Hints().size(), 1);
    // Compares just the beginning, because the sum that follows depends on number formatting.
    EXPECT_TRUE(Hints()[0].startsWith(QStringLiteral("Текущими настройками запрещена скидка и модификация чека при сумме меньше ")));
    ini->SetMinRosnSummaryForDiscount(0);
}

// Goods that have no lot can be sold by a barcode known from the producer, if the settings allow
// it and the goods' group is permitted. The row then has no lot behind it and takes its price from
// the goods' registry.
TEST_F(retail, SaleWithoutALotByAProducersBarcode)
{
    TMyDBIniFile *ini = dm()->Ini();
    TAppIniFile *app = GetAppIniFile();
    ini->SetCanChooseWithoutKart(true);
    app->SetCanChooseWithoutKartCurrent(true);
    const qint64 bare = s->Goods(QStringLiteral("Без партий"), QString(), 0, QStringLiteral("5501"));
    Exec(QStringLiteral("insert into producers_barcodes (barcode, id_goods) values ('4600000000093', :g)"), {bare});
    // A null storage makes the price valid for the whole program. Matching treats null as equal to
    // null, so an existing program-wide row is updated and not doubled.
    Exec(QStringLiteral("update or insert into goods_registries (id_goods, id_storage, price_current) values (:g, null, 42.5) "
                        "matching (id_goods, id_storage)"),
         {bare});
    struct Case
    {
        const char *What;
        const char *MinusGroup; // empty: none listed
        int Rows;
        QStringList Hints;
    } cases[] = {
        {"allowed", "", 1, {}},
        {"not among the allowed groups", "99", 0,
         {QStringLiteral("Товар \"Без партий\" не входит в список разрешенных к выбору без карточки.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        ini->MinusGroups()->Clear();
        if (*c.MinusGroup)
            ini->MinusGroups()->Add(QString::fromLatin1(c.MinusGroup));
        // The list is saved before the desk is made, so the scan meets the groups of this case.
        ini->SaveMinusGroups();
        desk = std::make_unique<TCashDesk>();
        desk->Receipt().SetCurrStorage(St);
        ui().Clear();
        desk->Rows().SetBarCode(QStringLiteral("4600000000093"));
        EXPECT_EQ(desk->Receipt().Table().RecordCount(), c.Rows);
        EXPECT_EQ(Hints(), c.Hints);
        if (c.Rows) {
            EXPECT_EQ(F("ID_GOODS"), bare);
            // Zero in ID marks a row without a lot; code that looks up the lot by this field has
            // to allow for it.
            EXPECT_EQ(F("ID"), 0);
            EXPECT_EQ(F("QUANTITY"), 1);
            EXPECT_EQ(desk->Receipt().Table().FieldByName(QStringLiteral("PRICE"))->AsCurrency(), Currency::fromDouble(42.5));
        }
    }
    ini->MinusGroups()->Clear();
    ini->SaveMinusGroups();
    ini->SetCanChooseWithoutKart(false);
    app->SetCanChooseWithoutKartCurrent(false);
}

// A scanned row takes the goods' attributes of the receipt's storage, the program-wide ones
// filling what the storage leaves 0 or empty; the minimum-quantity and required-goods notices
// follow them.
TEST_F(retail, GoodsAttributesFillTheRowAndTheirNotices)
{
    TMyDBIniFile *ini = dm()->Ini();
    ini->SetCheckMinQuantityWarning(QStringLiteral("Остаток ниже минимального"));
    ini->SetCheckRequiredWarning(QStringLiteral("Обязательный ассортимент заканчивается"));
    ini->SetCheckRequiredMinValue(2);
    const QString minHint = QStringLiteral("Остаток ниже минимального");
    const QString requiredHint = QStringLiteral("Обязательный ассортимент заканчивается");
    struct Attr
    {
        // False means that no attribute row is inserted at all, which differs from a row holding
        // zeros.
        bool Present;
        int Required, MinQuantity;
        const char *Box;
    };
    struct Case
    {
        const char *What;
        Attr Storage, All;
        int Required, MinQuantity;
        QString Box;
        QStringList Hints;
    } cases[] = {
        {"no attributes", {false, 0, 0, nullptr}, {false, 0, 0, nullptr}, 0, 0, QString(), {}},
        // 5 in stock, one scanned: 4 left.
        {"program-wide only", {false, 0, 0, nullptr}, {true, 1, 10, "A1"}, 1, 10, QStringLiteral("A1"), {minHint}},
        {"the storage's zeros take the program-wide values, its box wins",
         {true, 0, 0, "B2"}, {true, 1, 10, "A1"}, 1, 10, QStringLiteral("B2"), {minHint}},
        {"the storage's minimum wins and is not reached", {true, 0, 3, nullptr}, {true, 0, 10, "A1"}, 0, 3,
         QStringLiteral("A1"), {}},
        {"required goods with little left", {true, 1, 0, nullptr}, {false, 0, 0, nullptr}, 1, 0, QString(), {}},
        {"required goods at the warning's level", {true, 1, 0, nullptr}, {false, 0, 0, nullptr}, 1, 0, QString(),
         {requiredHint}},
    };
    // Numbers the cases from 1, so that the sixth runs with a warning level of 4 and the others
    // with 2. The scan leaves 4 in stock each time, so the required-goods notice is due at the
    // level itself and not just below it.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // Clears the attributes of the previous case, which would otherwise still fill fields
        // meant to stay empty.
        Exec(QStringLiteral("delete from goods_attributes where id_goods = :g"), {G});
        // Null as the storage makes the attributes program-wide. An absent box is stored as null
        // too, so the program-wide box can take its place.
        auto put = [&](const Attr &a, const Variant &storage) {
            if (a.Present)
                Exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, isrequired, min_quantity, box) "
                                    "values (:g, :s, :r, :m, :b)"),
                     {G, storage, Variant(a.Required), Variant(a.MinQuantity),
                      a.Box ? Variant(QString::fromLatin1(a.Box)) : Variant::null()});
        };
        put(c.Storage, Variant(St));
        put(c.All, Variant::null());
        // The last case leaves 2 in stock after the scan, the one before it 4.
        ini->SetCheckRequiredMinValue(++n == 6 ? 4 : 2);
        desk = std::make_unique<TCashDesk>();
        desk->Receipt().SetCurrStorage(St);
        ui().Clear();
        desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
        ASSERT_EQ(desk->Receipt().Table().RecordCount(), 1);
        EXPECT_EQ(F("ISREQUIRED"), c.Required);
        EXPECT_EQ(F("MINQUANTITY"), c.MinQuantity);
        EXPECT_EQ(S("BOX"), c.Box);
        EXPECT_EQ(Hints(), c.Hints);
    }
    ini->SetCheckMinQuantityWarning(QString());
    ini->SetCheckRequiredWarning(QString());
    ini->SetCheckRequiredMinValue(0);

    // The card's supplier reason comes with the card.
    Exec(QStringLiteral("insert into doc_reasons (id, code, name) values (9002, 'SUP', 'Поставка')"));
    Exec(QStringLiteral("update in_invoices set id_doc_reasons = 9002 where id = :i"), {Inv});
    // The reason was added to the invoice after the earlier scans, so a new receipt is needed to
    // read the lot afresh.
    desk = std::make_unique<TCashDesk>();
    desk->Receipt().SetCurrStorage(St);
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    EXPECT_EQ(F("ID_DOC_REASONS_SUP"), 9002);
    EXPECT_EQ(S("CODE_DOC_REASONS_SUP"), QStringLiteral("SUP"));

    // A lot brought by a transfer: the row's supplier and date are its card's receipt's, the
    // _IN fields the transfer's.
    const qint64 sup = s->Org(QStringLiteral("Поставщик"), false);
    const qint64 from = s->Invoice(St, Today() - 10, sup);
    // The goods first came from this supplier ten days ago, and the transfer below reuses the same
    // card. That link is how the row can find its way back to the original supplier and date.
    const LotsSeed::Lot first = s->NewLot(from, G, 2, 1, 100);
    const qint64 moved = s->Invoice(St, Today() - 1);
    const qint64 movedRow = s->Receipt(moved, G, first.Card, 2, 1, 100);
    desk->Receipt().Table().Edit();
    // Points the row straight at the transferred lot and refills it, which avoids a scan that
    // would have to choose between several lots.
    desk->Receipt().Table().FieldByName(QStringLiteral("ID"))->SetAsLargeInt(movedRow);
    desk->Rows().SetRecord();
    EXPECT_EQ(F("ID_ORGS"), sup);
    EXPECT_EQ(S("NAME_ORGS"), QStringLiteral("Поставщик"));
    EXPECT_EQ(desk->Receipt().Table().FieldByName(QStringLiteral("DATE_DOC"))->AsDateTime(), Today() - 10);
    // The transfer's own document has no supplier, so the field is 0, while its date is
    // yesterday's and not that of the first receipt.
    EXPECT_EQ(F("ID_ORGS_IN"), 0);
    EXPECT_EQ(desk->Receipt().Table().FieldByName(QStringLiteral("DATE_DOC_IN"))->AsDateTime(), Today() - 1);
    desk->Receipt().Table().Cancel();
}
