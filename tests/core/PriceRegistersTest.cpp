// Price registers, average purchase prices, barcode percents, extra lot prices, the database
// variables of the price checks and the money lists.
#include "StockFixture.h"
#include "StockService.h"

#include "FormatSettings.h"
#include "TaxSummaryUnit.h"
#include "zvVariants.h"
#include "zvWaitUnit1.h"
#include "ThrowsWithText.h"

using core_PriceRegisters = StockTest;

// Plain TEST without the database fixture: the list functions are static and take their number
// format from the process-wide settings. The test changes those settings twice, so the order of
// its steps matters.
TEST(core_MoneyLists, NormalisedReadAndIndexed)
{
    FormatSettings fs = RussianFormatSettings();
    // A dot as decimal separator, so the comma in the input and the dot in the output show that
    // reading accepts either sign while writing follows the settings.
    fs.DecimalSeparator = QLatin1Char('.');
    SetProcessFormatSettings(fs);
    // 10,5 is padded to two decimals, 3.14159 is rounded to four, and the zero and the unreadable
    // entry are dropped.
    EXPECT_EQ(TStockService::CheckCurrencyList(QStringLiteral("10,5;0;abc;3.14159"), {}, {}), QStringLiteral("10.50;3.1416"));
    // The second argument adds a separator to the ones already understood, since | and ; still
    // split here; the third joins the result. 0,00001 becomes zero at four decimals and is dropped
    // like a written 0.
    EXPECT_EQ(TStockService::CheckCurrencyList(QStringLiteral("1/2|3;0,00001"), QStringLiteral("/"), QStringLiteral(", ")),
              QStringLiteral("1.00, 2.00, 3.00"));
    EXPECT_EQ(TStockService::CheckCurrencyList(QString()), QString());
    struct Case
    {
        const char *list;
        int index;
        const char *want;
    };
    // Indexes count from 1 at the front and from -1 at the back, so -3 is the first of three.
    // Index 0 and positions past either end give 0. Zero entries are removed before counting,
    // which makes 2,25 the second value of 1;0;2,25.
    const Case cases[] = {{"1;2;3", -1, "3"}, {"1;2;3", 2, "2"},  {"1;2;3", 4, "0"},   {"1;2;3", 0, "0"},
                          {"1;2;3", -3, "1"}, {"1;2;3", -4, "0"}, {"1;0;2,25", 2, "2.25"}, {"", 1, "0"}};
    for (const Case &c : cases)
        EXPECT_EQ(TStockService::GetCurrencyFromList(QString::fromLatin1(c.list), c.index).toPlainString(), QString::fromLatin1(c.want))
            << c.list << " " << c.index;
    // The size follows the same rule as the index: the zero is not counted, so two entries remain
    // of three.
    EXPECT_EQ(TStockService::GetCurrencyListSize(QStringLiteral("1;0;2")), 2);
    EXPECT_EQ(TStockService::GetCurrencyListSize(QString()), 0);
    // With a comma in the settings the normalised list is written with a comma, while
    // toPlainString of a single value keeps the dot.
    fs.DecimalSeparator = QLatin1Char(',');
    SetProcessFormatSettings(fs);
    EXPECT_EQ(TStockService::CheckCurrencyList(QStringLiteral("10.5")), QStringLiteral("10,50"));
    EXPECT_EQ(TStockService::GetCurrencyFromList(QStringLiteral("10.5;7"), 1).toPlainString(), QStringLiteral("10.5"));
    // The settings outlive this test, so they are put back for whatever runs next in the process.
    SetProcessFormatSettings(RussianFormatSettings());
}

TEST_F(core_PriceRegisters, RegisterPriorityBarcodesAndLotPrices)
{
    // The priority matters when both prices are set: for 100 and 120 the result is 120 at priority
    // 0 and 100 at priority 1. A zero first price counts as absent, so 120 comes back under both
    // settings, and two zeros give zero.
    for (int priority : {0, 1}) {
        dm()->Ini()->SetMaxOutPriceFromRegistryPriority(priority);
        EXPECT_EQ(dm()->Stock().CheckPriceRegistry(Currency(), Currency::fromInt(120)), Currency::fromInt(120));
        EXPECT_EQ(dm()->Stock().CheckPriceRegistry(Currency::fromInt(100), Currency::fromInt(120)),
                  Currency::fromInt(priority == 0 ? 120 : 100));
        EXPECT_EQ(dm()->Stock().CheckPriceRegistry(Currency(), Currency()), Currency());
    }

    const qint64 s = Org();
    const QString ins = QStringLiteral("insert into discount_barcode (barcode, id_storage, percent, isenabled, date_from, date_to) "
                                       "values ('4601', :s, :p, :e, :f, :t)");
    const Variant yesterday = Variant::fromDateTime(Today() - 1), today = Variant::fromDateTime(Today());
    // The row holds the bound values in the order of the insert: storage, percent, enabled flag,
    // first and last date. The storage field is the one asked for in the lookup, and a wanted 0
    // means that no row applies.
    struct Case
    {
        const char *what;
        fb::VarArr row;
        qint64 storage;
        double want;
    };
    // A null storage makes a row valid everywhere, but a row of one storage is not found when
    // asking for storage 0. Both dates are inclusive, so a row running from today to today still
    // counts, and null dates leave that side open.
    const Case cases[] = {
        {"all storages", {Variant::null(), 5, 1, Variant::null(), Variant::null()}, 0, 5},
        {"valid today", {Variant::null(), 6, 1, today, today}, 0, 6},
        {"storage row not for storage 0", {s, 7, 1, Variant::null(), Variant::null()}, 0, 0},
        {"storage row for its storage", {s, 7, 1, Variant::null(), Variant::null()}, s, 7},
        {"disabled", {Variant::null(), 8, 0, Variant::null(), Variant::null()}, 0, 0},
        {"ended yesterday", {Variant::null(), 9, 1, Variant::null(), yesterday}, 0, 0},
    };
    for (const Case &c : cases) {
        // Each case needs the table to itself; a row left from an earlier case could answer for
        // the present one.
        Exec(QStringLiteral("delete from discount_barcode"));
        Exec(ins, c.row);
        // The blanks around the code are deliberate: the stored barcode is 4601, so a hit proves
        // that the lookup trims its argument.
        EXPECT_EQ(dm()->Stock().GetRosnPercentByBarcode(QStringLiteral(" 4601 "), c.storage), c.want) << c.what;
    }
    EXPECT_EQ(dm()->Stock().GetRosnPercentByBarcode(QStringLiteral("  "), 0), 0);

    // The second argument is the rate to fall back on. 4601 has its own rate and returns 10; a
    // blank barcode and the null rate of 4602 both return the given 18.
    Exec(QStringLiteral("insert into producers_barcodes (barcode, nds) values ('4601', 10)"));
    Exec(QStringLiteral("insert into producers_barcodes (barcode, nds) values ('4602', null)"));
    EXPECT_EQ(dm()->Stock().GetNDSFromProducerBarcodes(QStringLiteral(" "), 18), 18);
    EXPECT_EQ(dm()->Stock().GetNDSFromProducerBarcodes(QStringLiteral("4601"), 18), 10);
    EXPECT_EQ(dm()->Stock().GetNDSFromProducerBarcodes(QStringLiteral("4602"), 18), 18);
    EXPECT_EQ(dm()->Stock().GetNDSFromProducerBarcodes(QStringLiteral(" 4601"), 18), 18) << "the barcode is not trimmed";

    // With an alias the result is a further column for a select list, including the leading comma
    // and the cast; without one it is the bare subselect.
    EXPECT_EQ(TStockService::GetAdvPricesInSQL(QStringLiteral("a.id_cards"), QStringLiteral("ADV")),
              QStringLiteral(",cast((select list(price,';') from cards_prices_in where id_cards =a.id_cards) as varchar(200)) as ADV"));
    EXPECT_EQ(TStockService::GetAdvPricesInSQL(QStringLiteral("c.id")), QStringLiteral("select list(price,';') from cards_prices_in where id_cards =c.id"));
    const qint64 g = Goods();
    const qint64 card = Card(g), bare = Card(g);
    Exec(QStringLiteral("insert into cards_prices_in (id_cards, price) values (:c, 10)"), {card});
    Exec(QStringLiteral("insert into cards_prices_in (id_cards, price) values (:c, 12)"), {card});
    // LIST without an ordered source promises no order, so the test compares the sum, 10 + 12 =
    // 22, instead of the text. The size is asserted first because both elements are then indexed.
    const QStringList prices = dm()->Stock().GetAdvPricesIn(card).split(QLatin1Char(';'));
    ASSERT_EQ(prices.size(), 2);
    EXPECT_EQ(prices[0].toDouble() + prices[1].toDouble(), 22);
    EXPECT_EQ(dm()->Stock().GetAdvPricesIn(bare), QString());
}

TEST_F(core_PriceRegisters, RegistryPriceRecord)
{
    // At this point the procedure returns no row, and the record must come back with zero and
    // empty fields.
    RegistryPriceREC empty = dm()->Stock().GetRegistryPrice(1, 0, QStringLiteral("4601"), QString(), Today(), 1);
    EXPECT_TRUE(empty.Price.isZero() && empty.Name.isEmpty() && empty.ID == 0 && !empty.ISPRIMARY_PACK);

    // A register that finds one row, echoing its arguments where it can (the module lets go
    // of the procedure it used meanwhile).
    dm()->Disconnect();
    // The coalesce calls reveal which arguments arrived as null. The price has five decimals to
    // show the rounding, and id_quelt is too large for 32 bits.
    Exec(QStringLiteral(
        "alter procedure get_registry_price (id_goods bigint, id_producers bigint, barcode varchar(50), gtin varchar(50), "
        "curr_date timestamp, isliveneed smallint) returns (price numeric(18,5), name varchar(500), form varchar(500), "
        "name_producer varchar(500), name_producer_country varchar(250), name_owner varchar(500), name_owner_country varchar(250), "
        "name_packer varchar(500), name_packer_country varchar(250), name_issuing_control varchar(500), "
        "name_issuing_control_country varchar(250), mnn varchar(500), id bigint, code varchar(100), place_cap integer, "
        "reg_date timestamp, reg_number varchar(100), order_number varchar(100), name_source varchar(250), input_date timestamp, "
        "isprimary_pack smallint, id_quelt bigint) as begin "
        "price = 123.45678; name = coalesce(barcode, 'null barcode'); form = coalesce(gtin, 'null gtin'); "
        "name_producer = coalesce(id_producers, 'null producer'); name_producer_country = 'RU'; name_owner = 'O'; "
        "name_owner_country = 'OC'; name_packer = 'P'; name_packer_country = 'PC'; name_issuing_control = 'I'; "
        "name_issuing_control_country = 'IC'; mnn = 'M'; id = id_goods; code = 'C'; place_cap = isliveneed; "
        "reg_date = curr_date; reg_number = 'RN'; order_number = 'ON'; name_source = 'NS'; input_date = '2020-01-02'; "
        "isprimary_pack = 1; id_quelt = 9000000000; suspend; end"));
    dm()->Connect(false);
    // Producer 0 and the blank gtin must reach the procedure as null, and the barcode without its
    // blanks. Noon is added to the date to see whether the time of day survives.
    const RegistryPriceREC r = dm()->Stock().GetRegistryPrice(77, 0, QStringLiteral(" 4601 "), QStringLiteral("  "),
                                                      Today() + dt::EncodeTime(12, 0, 0, 0), 3);
    // Currency keeps four decimals as a scaled integer: 123.45678 times 10000 is 1234567.8,
    // rounded to 1234568.
    EXPECT_EQ(r.Price.raw(), 1234568);
    EXPECT_EQ(r.Name, QStringLiteral("4601"));
    EXPECT_EQ(r.Form, QStringLiteral("null gtin"));
    EXPECT_EQ(r.Name_producer, QStringLiteral("null producer"));
    // Each text column returns a different value, so two fields read from each other's column
    // would change the joined string.
    const QStringList texts = {r.Name_producer_country, r.Name_owner, r.Name_owner_country, r.Name_packer,
                               r.Name_packer_country, r.Name_issuing_control, r.name_issuing_control_country, r.MNN,
                               r.CODE, r.REG_NUMBER, r.ORDER_NUMBER, r.NAME_SOURCE};
    EXPECT_EQ(texts.join(QLatin1Char(',')), QStringLiteral("RU,O,OC,P,PC,I,IC,M,C,RN,ON,NS"));
    EXPECT_EQ(r.ID, 77);
    EXPECT_EQ(r.PLACE_CAP, 3);
    // Dates are counted in days, so noon adds 0.5; the time part was passed through unchanged.
    EXPECT_DOUBLE_EQ(r.REG_DATE, Today() + 0.5);
    EXPECT_DOUBLE_EQ(r.INPUT_DATE, dt::EncodeDate(2020, 1, 2));
    EXPECT_TRUE(r.ISPRIMARY_PACK);
    EXPECT_EQ(r.id_quelt, 9000000000LL);
}

TEST_F(core_PriceRegisters, DatabaseVariablesOfThePriceChecks)
{
    // The values are read before anything is set, which fixes the defaults at zero and false.
    EXPECT_EQ(dm()->Stock().RegistryPricesAlgorithm(), 0);
    EXPECT_FALSE(dm()->Stock().CheckReestrOnlyForLiveneed());
    EXPECT_EQ(dm()->Stock().GoodsPricesOnlyStorage(), 0);
    EXPECT_EQ(dm()->Stock().GoodsPricesCardsPriority(), 0);
    EXPECT_EQ(dm()->Stock().BadSeriesFindPercent(), 0);
    // The values differ from one another so that a setter writing to another variable's column
    // would show. The storage ID exceeds 32 bits and must not be cut.
    dm()->Stock().SetRegistryPricesAlgorithm(3);
    dm()->Stock().SetCheckReestrOnlyForLiveneed(true);
    dm()->Stock().SetGoodsPricesOnlyStorage(5000000000LL);
    dm()->Stock().SetGoodsPricesCardsPriority(2);
    dm()->Stock().SetBadSeriesFindPercent(50);
    EXPECT_EQ(dm()->Stock().RegistryPricesAlgorithm(), 3);
    EXPECT_TRUE(dm()->Stock().CheckReestrOnlyForLiveneed());
    EXPECT_EQ(dm()->Stock().GoodsPricesOnlyStorage(), 5000000000LL);
    EXPECT_EQ(dm()->Stock().GoodsPricesCardsPriority(), 2);
    EXPECT_EQ(dm()->Stock().BadSeriesFindPercent(), 50);
    // Reads the column itself: the flag is stored as the number 1.
    EXPECT_EQ(Value(QStringLiteral("select checkreestronlyforliveneed from db_vars")).toInt(), 1);
    // Storage 0 stands for no storage: it is written as null, and the getter turns that null back
    // into 0.
    dm()->Stock().SetGoodsPricesOnlyStorage(0);
    EXPECT_TRUE(Value(QStringLiteral("select goods_prices_only_storage from db_vars")).isNull());
    EXPECT_EQ(dm()->Stock().GoodsPricesOnlyStorage(), 0);
}

TEST_F(core_PriceRegisters, AveragePurchasePrices)
{
    const qint64 s = Org();
    const qint64 g = Goods(), g2 = Goods(), g3 = Goods();
    const qint64 in = Id(QStringLiteral("insert into doc_reasons (code, invoice_type) values ('IN', 0) returning id"));
    const qint64 ret = Id(QStringLiteral("insert into doc_reasons (code, invoice_type) values ('RET', 2) returning id"));
    // Each row is a quantity of 10 with its total. Today's two purchases of g give 2200 / 20 =
    // 110. The invoice of type 2 must stay out; with its 9000 the average would be 11200 / 30.
    InRow(InInvoice(s, Today(), in), g, 10, 0, 1000);
    InRow(InInvoice(s, Today(), in), g, 10, 0, 1200);
    InRow(InInvoice(s, Today(), ret), g, 10, 0, 9000);
    InRow(InInvoice(s, Today() - 1, in), g, 10, 0, 5000);
    InRow(InInvoice(s, Today() - 1, in), g3, 10, 0, 5000);
    // g2 starts with an old average and no purchases, so the recalculation has something to reset.
    // g3 starts without a register row.
    Exec(QStringLiteral("insert into goods_registries (id_goods, id_storage, price_avg) values (:g, :s, 50)"), {g2, s});

    TMyWait wait(QStringLiteral("Пересчет"));
    // The recalculation may use the wait window for its own messages, but must put both texts
    // back, also when it fails.
    wait.SetAdvancedText(QStringLiteral("вторая строка"));
    dm()->Stock().CheckAVGPrices(1, &wait);
    EXPECT_EQ(wait.Text(), QStringLiteral("Пересчет"));
    EXPECT_EQ(wait.AdvancedText(), QStringLiteral("вторая строка"));
    auto avg = [&](qint64 goods) {
        return Value(QStringLiteral("select price_avg from goods_registries where id_goods = :g and id_storage = :s"), {goods, s});
    };
    EXPECT_EQ(AsCurrency(avg(g)).toPlainString(), QStringLiteral("110"));
    EXPECT_EQ(AsCurrency(avg(g2)).toPlainString(), QStringLiteral("0")) << "no purchase in the period";
    EXPECT_TRUE(avg(g3).isNull()) << "bought only before the period";

    // Two days take in yesterday: g becomes 7200 / 30 = 240 and g3 5000 / 10 = 500. The wait
    // window is optional.
    dm()->Stock().CheckAVGPrices(2, nullptr);
    EXPECT_EQ(AsCurrency(avg(g)).toPlainString(), QStringLiteral("240"));
    EXPECT_EQ(AsCurrency(avg(g3)).toPlainString(), QStringLiteral("500")) << "a row written in this run is kept";

    // Another workstation holds a row that must be zeroed: nothing is committed, nothing stays open.
    Exec(QStringLiteral("update goods_registries set price_avg = 50 where id_goods = :g"), {g2});
    fb::Database *other = Other();
    std::unique_ptr<fb::Transaction> holder(uib::NewUIBTransaction(nullptr, other, true, false));
    holder->StartTransaction();
    // The lock lasts as long as the holder's transaction, which therefore stays open through all
    // the checks below.
    uib::UIBQueryValue(QStringLiteral("select id from goods_registries where id_goods = :g with lock"), {g2}, holder.get());
    EXPECT_TRUE(ThrowsWithText([&] { dm()->Stock().CheckAVGPrices(1, &wait); }, QStringLiteral("update conflicts with concurrent update")));
    EXPECT_EQ(wait.AdvancedText(), QStringLiteral("вторая строка"));
    // A one-day run alone would have set g back to 110; the unchanged 240 shows that the failure
    // undid the whole run.
    EXPECT_EQ(AsCurrency(avg(g)).toPlainString(), QStringLiteral("240")) << "the first change was rolled back";
    const qint64 att = dm()->GetDB()->AttachmentID();
    // The monitoring table lists the open transactions of the module's own connection; none may be
    // left behind by the exception.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from mon$transactions where mon$attachment_id = :a"), {att}).toInt64(), 0);
    holder->Rollback();
}
