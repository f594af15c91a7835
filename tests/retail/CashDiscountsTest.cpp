// Receipt percents into the row prices: the sale-mode re-pricing, DoNacenka with a sum, a
// percent or the mark-up dialog, the hard discount button, the discount scripts and the gifts.
#include "CashScriptsFixture.h"
#include "StockService.h"

#include "Discounts.h"
#include "TestDatabase.h"
#include "Field.h"

#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Stands for "argument not given" in DoNacenka calls. NaN is used because 0 is a real value there:
// DoNacenka(0, ...) sets a zero percent, while kNone leaves the choice to the other arguments.
const double kNone = std::nan("");
}

// Goods P (lots of 10 at 100.00 bought at 80.00) and the vital drug V on the same terms.
class retail_disc : public retail_cash
{
protected:
    // The base SetUp runs first, since s, Inv, St and the open database come from it. The three
    // lots of P share one price, so a receipt can hold several rows of the same goods and their
    // prices can be compared directly. The supplier price of 80 leaves a mark-up of 20, on which
    // the mark-up and sum cases rest.
    void SetUp() override
    {
        retail_cash::SetUp();
        TMyDBIniFile *ini = dm()->Ini();
        // Two decimals matter to the expected values: 100 less 8.77 % has to come out as 91.23.
        ini->SetCenaDigits(2);
        ini->SetMinRosnSummaryForDiscount(0);
        P = s->Goods(u"Парацетамол"_s, QString(), 0, u"P1"_s);
        V = s->Goods(u"Жизненно важный"_s, QString(), 0, u"V1"_s);
        Exec(u"update goods set isliveneed = 1 where id = :v"_s, {V});
        LP = s->NewLot(Inv, P, 10, 1, 100, u"SP"_s, QString(), 80).Row;
        LP2 = s->NewLot(Inv, P, 10, 1, 100, u"SP2"_s, QString(), 80).Row;
        LP3 = s->NewLot(Inv, P, 10, 1, 100, u"SP3"_s, QString(), 80).Row;
        LV = s->NewLot(Inv, V, 10, 1, 100, u"SV"_s, QString(), 80).Row;
        // Called again after each new lot in these tests, before the lot is sold. A failure here
        // ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
        Fresh();
    }
    // A new desk starts with no rows, percents, modes or hooks from the previous case. References
    // to the old desk are dead afterwards. Settings held in Ini or in the database are untouched,
    // so tests restore those themselves.
    void Fresh()
    {
        desk = std::make_unique<TCashDesk>();
        desk->Receipt().SetCurrStorage(St);
    }
    // A row of the lot with the quantity, filled as the receipt fills it.
    void AddRow(qint64 lot, qint64 quantity)
    {
        desk->Receipt().Table().Append();
        // The lot id has to be in the row before SetRecord, which fills the other fields from it.
        // The quantity follows with denominator 1, meaning whole packs.
        desk->Receipt().Table().FieldByName(u"ID"_s)->SetAsLargeInt(lot);
        desk->Rows().SetRecord();
        desk->Rows().SetQuantity(quantity, 1);
        desk->Receipt().Table().Post();
    }
    // Changes the current row, which right after AddRow is the row just added. Names go through
    // Latin-1, so they must be plain ASCII field names.
    void SetField(const char *name, const Variant &v)
    {
        desk->Receipt().Table().Edit();
        desk->Receipt().Table().FieldByName(QString::fromLatin1(name))->SetValue(v);
        desk->Receipt().Table().Post();
    }
    // recNo counts from 1. The cursor stays on that row, so a later SetField or F would work on
    // it.
    Currency Price(int recNo)
    {
        desk->Receipt().Table().SetRecNo(recNo);
        return desk->Receipt().Table().FieldByName(u"PRICE"_s)->AsCurrency();
    }
    // Turns the expected number into a Currency, so that EXPECT_EQ compares two values of one
    // type.
    static Currency M(double v) { return Currency::fromDouble(v); }
    qint64 P = 0, V = 0, LP = 0, LP2 = 0, LP3 = 0, LV = 0;
};

// Each case starts from one row of LP at 100.00, lets Setup change the desk or the settings,
// re-prices and compares the price. Setup may also build a desk of its own when it needs another
// lot or changed goods data.
TEST_F(retail_disc, SaleModeRepricingOfOneRow)
{
    TMyDBIniFile *ini = dm()->Ini();
    struct Case
    {
        const char *What;
        std::function<void(TCashDesk &)> Setup;
        double Price;
    } cases[] = {
        {"receipt percent", [](TCashDesk &d) { d.Percents().ActiveNakladNacenka = -10; }, 90.00},
        {"vital drug takes its own percent",
         [&](TCashDesk &d) {
             // Fresh destroys the desk that d refers to, so from here on the lambda has to go
             // through desk. The loop does the same after Setup returns.
             Fresh();
             AddRow(LV, 1);
             desk->Percents().ActiveNakladNacenka = -10;
             // The two percents differ so the result shows which one was used: 100 less 20 % is
             // 80.00, while the general percent would give 90.00.
             desk->Percents().ActiveNakladNacenkaIsLiveneed = -20;
         },
         80.00},
        {"largest discount of the goods", [&](TCashDesk &d) {
             // Set before the row is added. The limit of 5 % cuts the requested 10 %, giving 95.00
             // instead of 90.00.
             Exec(u"update goods set maxdiscount = 5 where id = :p"_s, {P});
             Fresh();
             AddRow(LP, 1);
             desk->Percents().ActiveNakladNacenka = -10;
             // Already cleared when RepriceRows runs, so 95.00 depends on the limit having been
             // picked up while the row was filled. Clearing it keeps the following cases
             // unlimited.
             Exec(u"update goods set maxdiscount = null where id = :p"_s, {P});
         }, 95.00},
        {"mark-up discount", [](TCashDesk &d) { d.Percents().ActiveNakladNacenkaMG = -50; }, 90.00},
        {"mark-up discount on an unflagged row of a partial receipt",
         [](TCashDesk &d) {
             // The mark-up is 100 - 80 = 20 and half of it is 10, hence 90.00. The receipt percent
             // would also give 90.00, but the next case shows that it does not reach an unflagged
             // row.
             d.Percents().ActiveNakladPartialDiscount = true;
             d.Percents().ActiveNakladNacenka = -10;
             d.Percents().ActiveNakladNacenkaMG = -50;
         },
         90.00},
        {"an unflagged row of a partial receipt keeps the list price",
         [](TCashDesk &d) {
             d.Percents().ActiveNakladPartialDiscount = true;
             d.Percents().ActiveNakladNacenka = -10;
         },
         100.00},
        {"mark-up discount wins over a fixed sum",
         [&](TCashDesk &d) {
             ini->SetCheckFixedDiscounts(true);
             // The fixed sum alone would give 95.00, so 90.00 shows that the mark-up discount was
             // taken and that the two were not added together.
             SetField("FIXED_DISCOUNTS_SUMMARY", Variant(Currency::fromDouble(-5)));
             d.Percents().ActiveNakladNacenkaMG = -50;
         },
         90.00},
        {"a fixed sum has no supplier-price floor",
         [&](TCashDesk &d) {
             ini->SetCheckFixedDiscounts(true);
             // 100 - 30 = 70.00 is below the supplier price of 80, unlike the spread sum in
             // DoNacenka, which stops there. The receipt percent is not added on top either.
             SetField("FIXED_DISCOUNTS_SUMMARY", Variant(Currency::fromDouble(-30)));
             d.Percents().ActiveNakladNacenka = -10;
         },
         70.00},
        {"a fixed percent replaces the receipt percent",
         [&](TCashDesk &d) {
             ini->SetCheckFixedDiscounts(true);
             // 85.00 is 100 less 15 %. Adding the receipt percent as well would give 75.00.
             SetField("FIXED_DISCOUNTS", Variant(-15.0));
             d.Percents().ActiveNakladNacenka = -10;
         },
         85.00},
        {"not when the goods is off for discount cards under \"Ди\"",
         [&](TCashDesk &d) {
             ini->SetCheckFixedDiscounts(true);
             SetField("FIXED_DISCOUNTS", Variant(-15.0));
             // The flag on the row and the checked smDiskont mode together make the fixed percent
             // give way, and the price falls back to the receipt percent: 90.00, not 85.00.
             SetField("DR_DSC_OFF", Variant(1));
             d.Percents().ActiveNakladNacenka = -10;
             d.Modes().SetChecked(smDiskont, true);
         },
         90.00},
        {"default invoice rounding 10к", [&](TCashDesk &d) {
             // 100 less 8.77 % is 91.23, which the ten-kopeck variant turns into 91.20. The next
             // two cases use the same percent, so 91.23 there means that no rounding took place.
             ini->SetDefaultInvoiceRound(2);
             d.Percents().ActiveNakladNacenka = -8.77;
         }, 91.20},
        {"bank card with DisableRoundForCashPay: no rounding variant, no last-row rounding",
         [&](TCashDesk &d) {
             ini->SetDefaultInvoiceRound(2);
             ini->SetDisableRoundForCashPay(true);
             // Switched on so that the CheckSKRovn call after the re-pricing has something to
             // skip: with card payment the last row must stay at 91.23.
             ini->SetDefaultSkRovn(true);
             d.Modes().SetChecked(smNal, false);
             d.Modes().SetChecked(smKredit, true);
             d.Percents().ActiveNakladNacenka = -8.77;
         },
         91.23},
        {"request receipt: no rounding variant", [&](TCashDesk &d) {
             ini->SetDefaultInvoiceRound(2);
             d.Modes().SetChecked(smPreq, true);
             d.Percents().ActiveNakladNacenka = -8.77;
         }, 91.23},
        {"a gift row keeps its price",
         [&](TCashDesk &d) {
             // A non-zero IDPRIMARY_PARENT is what makes a row a gift, and Gifts() below counts by
             // the same field. Re-priced from the list price, the row would become 90.00.
             SetField("IDPRIMARY_PARENT", Variant(1));
             SetField("PRICE", Variant(Currency::fromDouble(0.01)));
             d.Percents().ActiveNakladNacenka = -10;
         },
         0.01},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        Fresh();
        AddRow(LP, 1);
        c.Setup(*desk);
        // The order matters: rows get their discounts first, then CheckSKRovn may adjust the last
        // row to round the total.
        desk->Discounts().RepriceRows();
        desk->SaleModes().CheckSKRovn();
        EXPECT_EQ(Price(1), M(c.Price));
        // These settings outlive the desk, so without the resets one case would change the next.
        // The price check is an EXPECT, so the resets run even after a mismatch.
        ini->SetCheckFixedDiscounts(false);
        ini->SetDefaultInvoiceRound(-1);
        ini->SetDisableRoundForCashPay(false);
        ini->SetDefaultSkRovn(false);
    }
}

TEST_F(retail_disc, DoNacenkaSetsPercentsOrSpreadsASum)
{
    AddRow(LP, 3);
    AddRow(LP2, 4);
    AddRow(LP3, 1);
    // Set beforehand to show that giving a sum drops the receipt percent to 0 and does not combine
    // the two.
    desk->Percents().ActiveNakladNacenka = -10;
    // A sum of 100: the first row takes 60 (down to its supplier price), the second the 40 left.
    desk->Discounts().DoNacenka(kNone, kNone, kNone, kNone, -100);
    EXPECT_EQ(desk->Percents().ActiveNakladNacenka, 0);
    EXPECT_EQ(desk->Percents().ActiveNakladNacenkaWithSummary, -100);
    // The first row can give (100 - 80) * 3 = 60. The remaining 40 over the 4 packs of the second
    // row is 10 each, so it drops to 90, and nothing is left for the third.
    EXPECT_EQ(Price(1), M(80));
    EXPECT_EQ(Price(2), M(90));
    EXPECT_EQ(Price(3), M(100));
    // A percent clears the sum.
    desk->Discounts().DoNacenka(7, kNone, kNone, kNone, kNone);
    // A positive 7 is stored as -7, and later tests pass -5 and -10 and also get lower prices, so
    // either sign means a discount here.
    EXPECT_EQ(desk->Percents().ActiveNakladNacenka, -7);
    EXPECT_EQ(desk->Percents().ActiveNakladNacenkaIsLiveneed, 0);
    EXPECT_EQ(desk->Percents().ActiveNakladNacenkaWithSummary, 0);
    // Counted from the list price: 100 less 7 % is 93. Counted from the 90 left by the spread sum
    // it would be 83.70.
    EXPECT_EQ(Price(2), M(93));
}

TEST_F(retail_disc, MarkUpDialogGivesADiscountForEveryRow)
{
    AddRow(LP, 1);
    AddRow(LV, 1);
    TCashDiscounts::TNacenParams shown;
    bool accept = false;
    // Takes the place of the dialog. The parameters come in by reference and the return value says
    // whether they were accepted. They are copied to shown before being changed, so shown holds
    // what the desk offered.
    desk->Discounts().AskNacenka = [&](TCashDiscounts::TNacenParams &p) {
        shown = p;
        // Filled in on the cancelled run too, so that run also shows that changed parameters are
        // dropped when the hook returns false.
        p.Nacen = 10;
        p.Rovn = 2;
        return accept;
    };
    desk->Percents().ActiveNakladNacenka = -3;
    desk->Discounts().ActionNacenkaExecute(); // cancelled: nothing changes
    EXPECT_EQ(shown.Nacen, -3);
    EXPECT_EQ(desk->Percents().ActiveNakladNacenka, -3);
    // The -3 was set without re-pricing. Had the cancelled dialog re-priced the rows, this would
    // read 97.
    EXPECT_EQ(Price(1), M(100));
    accept = true;
    desk->Discounts().ActionNacenkaExecute();
    EXPECT_EQ(desk->Percents().ActiveNakladNacenka, -10);
    // One number from the dialog goes into both percents, so the vital drug in row 2 also gets 90.
    EXPECT_EQ(desk->Percents().ActiveNakladNacenkaIsLiveneed, -10);
    EXPECT_EQ(desk->Percents().CurrRovnParam, 2);
    EXPECT_EQ(Price(1), M(90));
    EXPECT_EQ(Price(2), M(90));
}

TEST_F(retail_disc, HardDiscountButtonAndTotalRounding)
{
    TMyDBIniFile *ini = dm()->Ini();
    // The percent is kept under the DefaultSK key and feeds both the button caption and the
    // discount, so 7.5 appears as "7,5%" on the button and as -7.5 in the receipt.
    ini->SetProcentByKey(u"DefaultSK"_s, QString(), 7.5);
    desk->Discounts().SetNacBtnCap();
    EXPECT_EQ(desk->Discounts().ButtonNacDefCaption(), u"7,5%"_s);
    AddRow(LP, 1);
    int focused = 0;
    desk->Discounts().FocusGrid = [&] { ++focused; };
    desk->Discounts().ActionNacDefExecute();
    EXPECT_EQ(desk->Percents().ActiveNakladNacenka, -7.5);
    EXPECT_EQ(Price(1), M(92.50));
    EXPECT_EQ(focused, 1);
    // Outside its hours: the information alert and nothing changes.
    ini->SetDiscountTimeMin(u"DefaultSK"_s, dt::EncodeTime(14, 0, 0, 0));
    // Zeroed so that a discount slipping through would show as -7.5 in the check below.
    desk->Percents().ActiveNakladNacenka = 0;
    ui().Clear();
    desk->Discounts().ActionNacDefExecute();
    EXPECT_EQ(Hints(), QStringList{u"Жесткая скидка в это время запрещена"_s});
    EXPECT_EQ(desk->Percents().ActiveNakladNacenka, 0);
    // The grid gets the focus back even when the discount is refused.
    EXPECT_EQ(focused, 2);

    // 129.97 less 5 % is 123.47; the total is rounded to 123.50 through the last row.
    const qint64 lot = s->NewLot(Inv, P, 10, 1, 129.97, u"SR"_s, QString(), 80).Row;
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    ini->SetDefaultSkRovn(true);
    // The run without a percent is the control: with the rounding switched on, an undiscounted
    // total of 129.97 stays as it is.
    for (bool percent : {false, true}) {
        SCOPED_TRACE(percent);
        Fresh();
        AddRow(lot, 1);
        desk->Discounts().DoNacenka(percent ? -5 : 0, kNone, kNone, kNone, kNone);
        EXPECT_EQ(desk->Receipt().ShowSumma(true), M(percent ? 123.50 : 129.97));
    }
    ini->SetDefaultSkRovn(false);
}

TEST_F(retail_disc, DiscountPercentScript)
{
    TMyDBIniFile *ini = dm()->Ini();
    // The condition on VarFieldPRICE_OUT makes the script also prove that it received the row's
    // list price: with any other value it would set no percent and the price would not be 97.
    const QString three = Script("three.pas", u"var ResultValue, ResultSummValue: Double;\n  VarFieldPRICE_OUT: Variant;\n"
                                              "begin\n  if VarFieldPRICE_OUT = 100 then ResultValue := -3;\nend."_s);
    // The result is assigned before the exception. The expected price is 90 and not 50, so a value
    // left by a failed script must not be used.
    const QString raising = Script("raise.pas", u"var ResultValue: Double;\nbegin\n  ResultValue := -50;\n"
                                                "  raise Exception.Create('нет связи');\nend."_s);
    struct Case
    {
        const char *What;
        QString Script;
        double Percent;
        int MaxDiscount;
        double Price;
        QStringList Alerts;
    } cases[] = {
        {"no script", QString(), -10, 0, 90, {}},
        {"the script's percent", three, 0, 0, 97, {}},
        {"still limited by the largest discount", three, 0, 2, 98, {}},
        {"a raising script keeps the values", raising, -10, 0, 90,
         {u"Ошибка исполнения скрипта дополнительной обработки|нет связи|10"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        ini->SetCashDiscountPercentScript(c.Script);
        // Drops the script loaded for the previous case, so the setting just written takes effect.
        FreeCashDiscountPercentScript();
        // 0 in the table stands for "no limit" and is written as null. In the third case the limit
        // of 2 cuts the script's 3 %, giving 98.
        Exec(u"update goods set maxdiscount = :m where id = :p"_s, {c.MaxDiscount ? Variant(c.MaxDiscount) : Variant::null(), P});
        Fresh();
        AddRow(LP, 1);
        desk->Percents().ActiveNakladNacenka = c.Percent;
        ui().Clear();
        desk->Discounts().RepriceRows();
        EXPECT_EQ(Price(1), M(c.Price));
        // Filtered to the script alerts, so other messages raised by the re-pricing do not break
        // the comparison.
        EXPECT_EQ(Alerts().filter(u"скрипт"_s), c.Alerts) << Alerts().join(u'\n').toStdString();
    }
    ini->SetCashDiscountPercentScript(QString());
    FreeCashDiscountPercentScript();
}

TEST_F(retail_disc, PriceScriptButtons)
{
    TMyDBIniFile *ini = dm()->Ini();
    const QString osnov = Script("osnov.pas", u"var CurrentOsnov: Int64; VarVIP, VarPension: Boolean;\nbegin\n"
                                              "  CurrentOsnov := 77;\n  VarVIP := True;\n  VarPension := True;\nend."_s);
    const QString percent = Script("pct.pas", u"var CurrentDocPercent: Double;\nbegin\n  CurrentDocPercent := -20;\nend."_s);
    // The value starts with the script file. Markers then introduce the optional parts: "._1." the
    // hint, "._2." the shortcut and "._3." the category. The key itself becomes the caption.
    ini->WriteString(u"pricecashscripts"_s, u"Основание"_s, osnov + u"._1.Своё основание._2.Ctrl+F1"_s);
    ini->WriteString(u"pricecashscripts"_s, u"Акция"_s, percent + u"._1.Скидка 20._2.Ctrl+F2._3.2900000000015"_s);
    QList<TCashDiscounts::TPriceScriptButton> buttons = TCashDiscounts::ReadPriceScriptButtons();
    // The database settings keep their keys in capitals.
    if (buttons.size() == 2 && buttons[0].Caption.compare(u"Основание"_s, Qt::CaseInsensitive) != 0)
        std::swap(buttons[0], buttons[1]);
    // Fatal, because the lines below index both buttons.
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[1].Caption.toUpper(), u"АКЦИЯ"_s);
    EXPECT_EQ(buttons[1].FileName, percent);
    EXPECT_EQ(buttons[1].Hint, u"Скидка 20"_s);
    EXPECT_EQ(buttons[1].ShortCut, u"Ctrl+F2"_s);
    EXPECT_EQ(buttons[1].Category, u"2900000000015"_s);
    EXPECT_TRUE(buttons[0].Category.isEmpty());

    // Written before Create and NewOpen, so the new receipt starts with reason 11 and the change
    // to 77 can be seen.
    ini->SetDefaultOsnov(u"Default"_s, QString(), 11);
    desk->Create();
    desk->Receipt().SetCurrStorage(St);
    desk->NewOpen();
    AddRow(LP, 1);
    // A price unlike the list price of 100 works as a marker: a re-pricing would overwrite the 95.
    SetField("PRICE", Variant(M(95)));
    desk->Modes().SetEnabled(smVip, false);
    desk->Modes().SetEnabled(smPension, true);
    EXPECT_EQ(desk->Receipt().GetOsnov(), 11);
    desk->Discounts().PriceScriptActionExecute(buttons[0]);
    // Only the reason changed: no re-pricing; VIP stays off while disabled.
    EXPECT_EQ(Price(1), M(95));
    EXPECT_FALSE(desk->SaleModes().Checked(smVip));
    EXPECT_TRUE(desk->SaleModes().Checked(smPension));
    desk->Modes().SetChecked(smPension, false);
    EXPECT_EQ(desk->Receipt().GetOsnov(), 77);
    // The scan dispatch runs the button of the category; the changed percent re-prices.
    EXPECT_FALSE(desk->Discounts().ExecutePriceScriptByCategory(u"000"_s));
    EXPECT_TRUE(desk->Discounts().ExecutePriceScriptByCategory(u"2900000000015"_s));
    EXPECT_EQ(desk->Percents().ActiveNakladNacenka, -20);
    // 80 is 100 less 20 %, taken from the list price. From the 95 set by hand it would be 76.
    EXPECT_EQ(Price(1), M(80));
    ini->EraseSection(u"pricecashscripts"_s);
}

TEST_F(retail_disc, AfterSelectScriptRunsForRowsWithAQuantity)
{
    // The script raises the CODE it reads from RTLDataset, so one alert shows both that it ran and
    // that it was given the row's data.
    app->SetRTLAfterSelectGoodScript(Script("after.pas", u"var RTLDataset: TDataSet;\nbegin\n  raise Exception.Create(RTLDataset.FieldByName('CODE').AsString);\nend."_s));
    FreeAfterSelectGoodsScript();
    AddRow(LP, 0);
    EXPECT_TRUE(Alerts().filter(u"после вставки"_s).isEmpty());
    AddRow(LP2, 1);
    // Exactly one alert, although two rows were added: the row with quantity 0 did not start the
    // script.
    EXPECT_EQ(Alerts().filter(u"после вставки"_s), QStringList{u"Ошибка при выполнении скрипта после вставки позиции|P1|10"_s})
        << Alerts().join(u'\n').toStdString();
    app->SetRTLAfterSelectGoodScript(QString());
    FreeAfterSelectGoodsScript();
}

// The gift goods Gf (lots of its own) for the goods P.
class retail_gifts : public retail_disc
{
protected:
    void SetUp() override
    {
        retail_disc::SetUp();
        Gf = s->Goods(u"Подарок"_s, QString(), 0, u"GF"_s);
    }
    // Removes the existing rules first, so exactly one applies at a time. Thresholds and gift
    // quantities are stored as numerator and denominator, which allows parts of a pack. The
    // returned id is compared later with the link in the gift row.
    qint64 Rule(TRational q, TRational gift, bool multiple, double price = 1, double percent = 0)
    {
        Exec(u"delete from goods_gifts"_s);
        return Id(u"insert into goods_gifts (id_goods, id_goods_gift, quantity, quantity_dnmr, quantity_gift, quantity_gift_dnmr, "
                  "multiple_qnt, price, percent) values (:g, :f, :q, :qd, :n, :nd, :m, :p, :pc) returning id"_s,
                  {P, Gf, q.Numerator, q.Denominator, gift.Numerator, gift.Denominator, multiple ? 1 : 0, price, percent});
    }
    qint64 GiftLot(qint64 quantity)
    {
        // The quantity is part of the series name, so lots of different sizes stay
        // distinguishable. Each call adds to the stock of earlier ones.
        const qint64 l = s->NewLot(Inv, Gf, quantity, 1, 50, u"GF%1"_s.arg(quantity)).Row;
        // EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
        return l;
    }
    // The gift quantity in the receipt.
    double Gifts()
    {
        // Adds up the rows that have a parent, as quantity over denominator. An empty or zero
        // denominator counts as 1, which avoids dividing by zero. The table is left at its end, so
        // callers must position it before reading a row.
        double n = 0;
        DataSet &t = desk->Receipt().Table();
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName(u"IDPRIMARY_PARENT"_s)->AsLargeInt() != 0)
                n += double(t.FieldByName(u"QUANTITY"_s)->AsLargeInt()) / std::max(1, t.FieldByName(u"QUANTITY_DNMR"_s)->AsInteger());
        return n;
    }
    qint64 Gf = 0;
};

TEST_F(retail_gifts, GiftCountByTheRule)
{
    // 20 packs are more than any case gives away, so the counts depend on the rule alone.
    GiftLot(20);
    // With 5 bought and a threshold of 2, a multiple rule gives 5 / 2 = 2 whole gifts and a single
    // one gives 1. A threshold of half a pack gives 3 gifts for 3 bought, not 6. A gift quantity
    // of 0 gives 4 for 4 with the multiple flag and 1 without it.
    struct Case
    {
        TRational Quantity, Gift;
        bool Multiple;
        qint64 Bought;
        double Offered;
    } cases[] = {
        {RationalInit(2), RationalInit(1), false, 1, 0}, {RationalInit(2), RationalInit(1), false, 5, 1},
        {RationalInit(2), RationalInit(1), true, 5, 2},  {MakeRational(1, 2), RationalInit(1), true, 3, 3},
        {RationalInit(2), RationalInit(0), true, 4, 4},  {RationalInit(2), RationalInit(0), false, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << RationalToDouble(c.Quantity) << "," << RationalToDouble(c.Gift) << ","
                                        << c.Multiple << "," << c.Bought);
        Rule(c.Quantity, c.Gift, c.Multiple);
        Fresh();
        AddRow(LP, c.Bought);
        ui().Clear();
        ui().PushAnswer(1);
        desk->Links().CheckGifts();
        // The cashier is asked once when something is earned and not at all otherwise.
        EXPECT_EQ(ui().Records(UiRecord::Confirm).size(), c.Offered > 0 ? 1 : 0);
        EXPECT_EQ(Gifts(), c.Offered);
    }
}

TEST_F(retail_gifts, ShortStockAndACancelledPicker)
{
    // 5 bought at a threshold of 2 earn two gifts, but the stock holds one. That one is given and
    // the hint reports the shortage.
    const qint64 one = GiftLot(1);
    const qint64 rule = Rule(RationalInit(2), RationalInit(1), true, 12.5);
    AddRow(LP, 5);
    // Read while the bought row is still current, because CheckGifts adds a row and moves the
    // cursor.
    const qint64 bought = desk->Receipt().Table().FieldByName(u"IDPRIMARY"_s)->AsLargeInt();
    ui().PushAnswer(1);
    desk->Links().CheckGifts();
    EXPECT_EQ(Gifts(), 1);
    ASSERT_EQ(Hints().size(), 1);
    EXPECT_TRUE(Hints()[0].endsWith(u"Недостаточное количество в наличии"_s)) << Hints()[0].toStdString();
    // The gift row: linked to the row that earned it, at the rule's price; that row points back.
    desk->Receipt().Table().Last();
    EXPECT_EQ(F("ID"), one);
    EXPECT_EQ(F("IDPRIMARY_PARENT"), bought);
    EXPECT_EQ(F("ID_GOODS_GIFTS"), rule);
    EXPECT_EQ(desk->Receipt().Table().FieldByName(u"PRICE"_s)->AsCurrency(), M(12.5));
    const qint64 gift = F("IDPRIMARY");
    desk->Receipt().Table().First();
    EXPECT_EQ(F("IDPRIMARY_GIFT"), gift);
    // Re-pricing leaves the gift alone; the same row offers nothing again.
    desk->Discounts().DoNacenka(-10, -10, kNone, kNone, kNone);
    desk->Receipt().Table().Last();
    EXPECT_EQ(desk->Receipt().Table().FieldByName(u"PRICE"_s)->AsCurrency(), M(12.5));
    desk->Receipt().Table().First();
    ui().Clear();
    desk->Links().CheckGifts();
    EXPECT_TRUE(ui().Records(UiRecord::Confirm).isEmpty());

    // Two lots of the gift: the picker is asked; cancelled, nothing and no message.
    GiftLot(5);
    Fresh();
    AddRow(LP, 5);
    // Returning false means the picker was cancelled. With two gift lots in stock the desk cannot
    // pick one by itself.
    desk->Rows().ChooseLots = [](TLotPicker &) { return false; };
    ui().Clear();
    ui().PushAnswer(1);
    desk->Links().CheckGifts();
    EXPECT_EQ(Gifts(), 0);
    EXPECT_TRUE(Hints().isEmpty());
}

TEST_F(retail_gifts, RuleWithAPercentPricesTheGiftFromItsListPrice)
{
    GiftLot(3);
    Rule(RationalInit(1), RationalInit(1), false, 0, 30);
    AddRow(LP, 1);
    ui().PushAnswer(1);
    desk->Links().CheckGifts();
    desk->Receipt().Table().Last();
    // The rule has no price of its own, so the percent counts: 50 less 30 % is 35.
    EXPECT_EQ(desk->Receipt().Table().FieldByName(u"PRICE"_s)->AsCurrency(), M(35));
}

TEST_F(retail_gifts, SavedGiftIsLinkedAndTheTotalIsTheSumOfTheRows)
{
    Exec(u"update or insert into doc_reasons (id, code, name, is_out, is_cash_reason) values (5, 'R5', 'Продажа', 1, 1) "
         "matching (id)"_s);
    // The receipt needs a reason that exists in doc_reasons, so row 5 is written first and then
    // made the default.
    dm()->Ini()->SetDefaultOsnov(u"Default"_s, QString(), 5);
    GiftLot(3);
    const qint64 rule = Rule(RationalInit(2), RationalInit(1), false, 7.5);
    desk->Register().SetCheckNotKassa(true);
    AddRow(LP, 2);
    ui().PushAnswer(1);
    desk->Links().CheckGifts();
    ASSERT_EQ(Gifts(), 1);
    desk->Discounts().DoNacenka(-10, -10, kNone, kNone, kNone);
    const Currency total = desk->Receipt().ShowSumma(true);
    // The discount touches the two bought packs and not the gift. Discounting the gift too would
    // give 186.75 instead of 187.50.
    EXPECT_EQ(total, M(2 * 90 + 7.5));
    // Remembered so that the queries below look at the new invoice alone.
    const qint64 last = Value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
    ASSERT_TRUE(desk->Save().SaveInvoice()) << Alerts().join(u'\n').toStdString();

    const QString db = path();
    // The desk works on the data module, so it has to go before CloseDM. The path is copied
    // earlier for the same reason.
    desk.reset();
    CloseDM();
    // Isql reads the file after the program has closed it, so it sees what was really committed.
    // The joins count a link only if the gift row and its parent row exist in the same invoice.
    // arg(last) fills both places marked %2.
    const QString out = testdb::Isql(
        db, u"set list on; select count(*) as links from out_invoices_rows_gifts g join out_invoices_rows r on "
            "r.id = g.id_out_invoices_rows join out_invoices_rows p on p.id = g.id_out_invoices_rows_parent "
            "where g.id_goods_gifts = %1 and r.id_out_invoices > %2 and p.id_out_invoices = r.id_out_invoices;"
            "select sum(summary_price) as total from out_invoices where id > %2;"_s.arg(rule).arg(last));
    // The word boundary keeps a count such as 10 from passing as 1.
    EXPECT_TRUE(out.contains(QRegularExpression(u"LINKS\\s+1\\b"_s))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(u"TOTAL\\s+187\\.5"_s))) << out.toStdString();
}
