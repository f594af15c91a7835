// The producer price register: its price look-up, its registration procedure, the import of the
// state register (rules and the whole run against a stand-in site) and the drug register pages.
#include "RegistryPricesFixture.h"

#include "GRLSFind.h"
#include "HttpStandIn.h"
#include "MemDataSet.h"
#include "RegistryImport.h"
#include "zvWaitUnit1.h"
#include "zvZIPUnit.h"

#include <QUrl>

#include "QStringPrinter.h"

namespace {

const QString rpPriceSql = QStringLiteral(
    "select price, order_number, id from get_registry_price(:g, :p, :b, :gtin, cast(:d as timestamp), :live)");

} // namespace

TEST_F(registers_RegistryPrices, PriceLookupByAlgorithm)
{
    const qint64 country = Id(QStringLiteral("insert into countries (name) values ('Россия') returning id"));
    const qint64 prod = Producer(QStringLiteral("Фарм"), V(country));
    const qint64 goods = Goods(QStringLiteral("Лек"));
    // Three rows share the barcode 111 and differ in their start dates. On 31 December 2024 the
    // second is the latest in force, so a lookup by registration must give 12, not 10 or 99.
    const qint64 oldG = Row(QStringLiteral("111"), QStringLiteral("2024-01-01"), QStringLiteral("10"));
    const qint64 newG = Row(QStringLiteral("111"), QStringLiteral("2024-06-01"), QStringLiteral("12"));
    Row(QStringLiteral("111"), QStringLiteral("2025-01-01"), QStringLiteral("99")); // not yet in force
    Exec(QStringLiteral("insert into registry_prices_reg (id_registry_prices, id_goods, id_producers) values (:r, :g, :p)"),
         {V(oldG), V(goods), V(prod)});
    Exec(QStringLiteral("insert into registry_prices_reg (id_registry_prices, id_goods, id_producers) values (:r, :g, :p)"),
         {V(newG), V(goods), V(prod)});
    const qint64 bar = Row(QStringLiteral("4600000000001"), QStringLiteral("2024-02-01"), QStringLiteral("20"));
    SetDbVar(QStringLiteral("checkreestronlyforliveneed"), V(0));

    struct Case
    {
        // The cases show what each value does: 0 finds nothing, 1 goes by registered goods and
        // producer, 2 by barcode. With 3 the registration comes first and the barcode is the
        // fallback; with 4 it is the other way round, so the unknown barcode 999 still ends in the
        // registered price.
        int Alg;
        // Goods without a producer finds no registration. A GTIN of 14 digits matches the 13-digit
        // barcode after its first digit, whether that is 0 or 1, and is used when the barcode is
        // blank or null.
        Variant G, P, B, Gtin;
        int Live;
        QString Expected; // price|order_number|id
    };
    // No match gives a price and an order number of 0 with a null ID, and not an empty result.
    const QString none = QStringLiteral("0|0|null");
    const QString byGoods = QStringLiteral("12|П-12|%1").arg(newG);
    const QString byBar = QStringLiteral("20|П-20|%1").arg(bar);
    const Case cases[] = {
        {0, V(goods), V(prod), S("4600000000001"), N(), 1, none},
        {1, V(goods), V(prod), S("4600000000001"), N(), 1, byGoods},
        {1, V(goods), N(), N(), N(), 1, none},
        {2, V(goods), V(prod), S("4600000000001"), N(), 1, byBar},
        {2, N(), N(), S("  "), S("04600000000001"), 1, byBar},
        {2, N(), N(), N(), S("14600000000001"), 1, byBar},
        {3, V(goods), V(prod), S("4600000000001"), N(), 1, byGoods},
        {3, N(), N(), S("4600000000001"), N(), 1, byBar},
        {4, V(goods), V(prod), S("4600000000001"), N(), 1, byBar},
        {4, V(goods), V(prod), S("999"), N(), 1, byGoods},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Alg);
        SetDbVar(QStringLiteral("registrypricesalgorithm"), V(c.Alg));
        EXPECT_EQ(Rows(rpPriceSql, {c.G, c.P, c.B, c.Gtin, S("2024-12-31"), V(c.Live)}), QStringList{c.Expected});
    }
    // Only vital drugs are looked up when the check says so.
    SetDbVar(QStringLiteral("registrypricesalgorithm"), V(2));
    SetDbVar(QStringLiteral("checkreestronlyforliveneed"), V(1));
    // The last argument says whether the goods is vital. With the check on, 0 blocks the lookup
    // even though the barcode matches, and 1 lets it through as before.
    EXPECT_EQ(Rows(rpPriceSql, {N(), N(), S("4600000000001"), N(), S("2024-12-31"), V(0)}), QStringList{none});
    EXPECT_EQ(Rows(rpPriceSql, {N(), N(), S("4600000000001"), N(), S("2024-12-31"), V(1)}), QStringList{byBar});
    // The empty date of the platform and Null mean today: every row is in force then.
    EXPECT_EQ(Rows(rpPriceSql, {V(goods), V(prod), S("111"), N(), S("1899-12-30"), V(1)}).value(0).section('|', 0, 0),
              QStringLiteral("99"));
}

// The price-only procedure gives the full look-up's PRICE for every setting and argument: each
// algorithm (and one unknown), vital drugs only or all, registrations, barcodes, GTINs, blanks,
// dates before, between and after the rows, the empty date and Null, a row without a price and
// one without a start date.
TEST_F(registers_RegistryPrices, PriceValueIsTheFullLookUpsPrice)
{
    const qint64 prod = Producer(QStringLiteral("Фарм"), N());
    const qint64 other = Producer(QStringLiteral("Другой"), N());
    const qint64 goods = Goods(QStringLiteral("Лек"));
    const qint64 oldG = Row(QStringLiteral("111"), QStringLiteral("2024-01-01"), QStringLiteral("10"));
    const qint64 newG = Row(QStringLiteral("111"), QStringLiteral("2024-06-01"), QStringLiteral("12"));
    Row(QStringLiteral("111"), QStringLiteral("2025-01-01"), QStringLiteral("99"));
    for (const qint64 r : {oldG, newG})
        Exec(QStringLiteral("insert into registry_prices_reg (id_registry_prices, id_goods, id_producers) values (:r, :g, :p)"),
             {V(r), V(goods), V(prod)});
    Row(QStringLiteral("4600000000001"), QStringLiteral("2024-02-01"), QStringLiteral("20"));
    // Row needs a price and a start date, so both special rows are inserted with one and have it
    // set to null afterwards.
    const qint64 noPrice = Row(QStringLiteral("4600000000002"), QStringLiteral("2024-02-01"), QStringLiteral("1"));
    Exec(QStringLiteral("update registry_prices set price = null where id = :id"), {V(noPrice)});
    const qint64 noStart = Row(QStringLiteral("4600000000003"), QStringLiteral("2024-02-01"), QStringLiteral("30"));
    Exec(QStringLiteral("update registry_prices set date_start = null where id = :id"), {V(noStart)});
    // Makes the row without a price reachable by registration as well, through the second
    // producer, and not only by its barcode.
    Exec(QStringLiteral("insert into registry_prices_reg (id_registry_prices, id_goods, id_producers) values (:r, :g, :p)"),
         {V(noPrice), V(goods), V(other)});

    struct Args
    {
        Variant G, P, B, Gtin;
    };
    // Covers a registered pair with a known and an unknown barcode, goods without a producer, a
    // blank barcode with a GTIN, both GTIN forms, and no argument at all.
    const Args args[] = {
        {V(goods), V(prod), S("4600000000001"), N()}, {V(goods), V(prod), S("999"), N()},
        {V(goods), N(), N(), N()},                    {N(), N(), S("  "), S("04600000000001")},
        {N(), N(), N(), S("14600000000002")},         {V(goods), V(other), S("4600000000002"), N()},
        {N(), N(), S("4600000000003"), N()},          {V(goods), V(prod), S("111"), S("0111")},
        {N(), N(), N(), N()},
    };
    const Variant dates[] = {S("2023-12-31"), S("2024-03-01"), S("2024-12-31"), S("1899-12-30"), N()};
    // Both queries take the same parameters in the same order, so one argument list serves for the
    // two.
    const QString full = QStringLiteral(
        "select price from get_registry_price(:g, :p, :b, :gtin, cast(:d as timestamp), :live)");
    const QString value = QStringLiteral(
        "select price from get_registry_price_value(:g, :p, :b, :gtin, cast(:d as timestamp), :live)");
    // Counts the combinations where the lookup gave something other than 0. A null price counts as
    // well, since it comes from a row that was found.
    int found = 0;
    // 5 is a setting none of the algorithms uses and the last value is an unset one; the two
    // procedures have to agree on these too.
    for (const Variant alg : {V(0), V(1), V(2), V(3), V(4), V(5), N()})
        for (const int liveOnly : {0, 1}) {
            SetDbVar(QStringLiteral("registrypricesalgorithm"), alg);
            SetDbVar(QStringLiteral("checkreestronlyforliveneed"), V(liveOnly));
            for (const Args &a : args)
                for (const Variant &d : dates)
                    for (const int live : {0, 1}) {
                        // Names the failing combination, which could not be told from the two
                        // compared results alone.
                        SCOPED_TRACE(QStringLiteral("alg %1 liveOnly %2 live %3 date %4 goods %5 barcode %6 gtin %7")
                                         .arg(alg.toString())
                                         .arg(liveOnly)
                                         .arg(live)
                                         .arg(d.toString(), a.G.toString(), a.B.toString(), a.Gtin.toString())
                                         .toStdString());
                        const fb::VarArr p = {a.G, a.P, a.B, a.Gtin, d, V(live)};
                        const QStringList expected = Rows(full, p);
                        EXPECT_EQ(Rows(value, p), expected);
                        if (expected != QStringList{QStringLiteral("0")})
                            ++found;
                    }
        }
    // The table reaches found rows, the row without a price among them.
    EXPECT_GT(found, 100);
    SetDbVar(QStringLiteral("registrypricesalgorithm"), V(2));
    SetDbVar(QStringLiteral("checkreestronlyforliveneed"), V(0));
    // A row that is found but has no price gives null, while no row at all gives 0; callers can
    // tell the two apart.
    EXPECT_EQ(Rows(value, {N(), N(), S("4600000000002"), N(), S("2024-12-31"), V(0)}), QStringList{QStringLiteral("null")});
}

TEST_F(registers_RegistryPrices, RegistrationAddsOnceAndCrossesProducers)
{
    const qint64 country = Id(QStringLiteral("insert into countries (name) values ('Россия') returning id"));
    const qint64 prod = Producer(QStringLiteral("Фармстандарт"), V(country));
    // The goods name is the register row's name and form put together, and its producer has the
    // name and country given there. That is what the procedure has to match.
    const qint64 g1 = Goods(QStringLiteral("Регин табл"), N(), V(prod));
    const qint64 r = Id(QStringLiteral("insert into registry_prices (name, form, name_producer, name_producer_country, "
                                       "price) values ('Регин', 'табл', 'Фармстандарт', 'Россия', 5) returning id"));
    SetDbVar(QStringLiteral("goods_with_producers"), V(1));
    const QString reg = QStringLiteral("select result_count from register_registry_prices(:id, :chk)");
    const int n = Exec(reg, {V(r), V(1)}).toInt();
    // Only a lower limit is checked; the exact number is kept in n for the repeat below.
    EXPECT_GE(n, 1);
    EXPECT_EQ(Rows(QStringLiteral("select distinct id_goods, id_producers from registry_prices_reg where id_registry_prices = :r"),
                   {V(r)}),
              QStringList{QStringLiteral("%1|%2").arg(g1).arg(prod)});
    // With the second argument 1, registrations that already exist are not added again, so a
    // repeat gives 0. With 0 that check is left out and the same n are added once more.
    EXPECT_EQ(Exec(reg, {V(r), V(1)}).toInt(), 0);
    EXPECT_EQ(Exec(reg, {V(r), V(0)}).toInt(), n);

    // This goods has no producer of its own. With goods_with_producers set to 0 the goods is found
    // by name alone and is joined with the producer and country found by the register row's names.
    const qint64 g2 = Goods(QStringLiteral("Бинпрод"));
    const qint64 r2 = Id(QStringLiteral("insert into registry_prices (name, name_producer, name_producer_country, price) "
                                        "values ('Бинпрод', 'Фармстандарт', 'Россия', 5) returning id"));
    SetDbVar(QStringLiteral("goods_with_producers"), V(0));
    // The procedure may add further registrations, so the test looks for the expected one among
    // the rows and does not compare the full list.
    EXPECT_GE(Exec(reg, {V(r2), V(1)}).toInt(), 1);
    EXPECT_TRUE(Rows(QStringLiteral("select id_goods, id_producers, id_countries from registry_prices_reg where "
                                    "id_registry_prices = :r"),
                     {V(r2)})
                    .contains(QStringLiteral("%1|%2|%3").arg(g2).arg(prod).arg(country)));
    // A deleted register row takes its registrations with it, and both are logged.
    Exec(QStringLiteral("delete from registry_prices where id = :r"), {V(r2)});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from registry_prices_reg where id_registry_prices = :r"), {V(r2)}).toInt(), 0);
    // A deletion is logged with the old ID filled and the new one null.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from registry_prices_logs where old_id = :r and new_id is null"), {V(r2)}).toInt(), 1);
    EXPECT_GE(Value(QStringLiteral("select count(*) from registry_prices_reg_logs where old_id_registry_prices = :r"), {V(r2)}).toInt(), 1);
}

// Plain text rules without a database, which is why the fixture is not used.
TEST(registers_RegistryImportRules, OwnerTextAndRegistrationCell)
{
    struct Case
    {
        const char *Text;
        QStringList Expected; // owner, producer, packer, control as "name (country)"
    };
    // Marks such as ВЛ. and ПР. say which role a part has, and two marks before one name fill both
    // roles. Without marks the parts go by position: owner, producer, packer, control. A single
    // unmarked part is owner and producer at once, while the packer and control stay empty. A
    // hyphen inside a name, as in Дельта-Фарм, does not split it, but one with spaces around it
    // can separate the country, as in "Эпсилон ГмбХ - Германия.", where the final dot is dropped
    // too.
    const Case cases[] = {
        {"ВЛ.-Альфа-Фарм АО, Россия; ПР.-Бета ООО, Беларусь",
         {"Альфа-Фарм АО (Россия)", "Бета ООО (Беларусь)", " ()", " ()"}},
        {"Гамма АО, Россия", {"Гамма АО (Россия)", "Гамма АО (Россия)", " ()", " ()"}},
        {"Дельта-Фарм, Россия", {"Дельта-Фарм (Россия)", "Дельта-Фарм (Россия)", " ()", " ()"}},
        {"ВЛ., ПР.-Эпсилон ГмбХ - Германия.; ПЕРВ.УП.-Зета, Индия; ВЫП.К.-Эта, Китай",
         {"Эпсилон ГмбХ (Германия)", "Эпсилон ГмбХ (Германия)", "Зета (Индия)", "Эта (Китай)"}},
        {"А, Россия; Б, Франция; В, Италия; Г, Чехия", {"А (Россия)", "Б (Франция)", "В (Италия)", "Г (Чехия)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        const TRegistryOwners o = SplitRegistryOwnerText(QString::fromUtf8(c.Text));
        QStringList got;
        for (const TRegistryParty *p : {&o.Owner, &o.Producer, &o.Packer, &o.IssuingControl})
            got << p->Name + QStringLiteral(" (") + p->Country + QLatin1Char(')');
        EXPECT_EQ(got, c.Expected);
    }
    const TRegistryRegCell a = SplitRegistryRegCell(QStringLiteral(" 15.03.2019 (123/20-19) "));
    EXPECT_EQ(a.DateText, QStringLiteral("15.03.2019"));
    EXPECT_EQ(a.OrderNumber, QStringLiteral("123/20-19"));
    // A cell without brackets has no order number and gets "?-" in its place; the import test
    // finds the same text in the table.
    EXPECT_EQ(SplitRegistryRegCell(QStringLiteral("15.03.2019")).OrderNumber, QStringLiteral("?-"));
}

TEST_F(registers_RegistryPrices, ImportFromSiteMakesTableEqualToFile)
{
    // Both variables are captured by reference: giving zip a new value later changes what the site
    // sends, and pageHits shows whether the page was requested.
    QByteArray zip;
    int pageHits = 0;
    HttpStandIn site([&](const HttpStandInRequest &r) {
        HttpStandInAnswer a;
        if (r.Target.startsWith("/PriceLims.aspx")) {
            ++pageHits;
            // The import has to take the file ID out of this link, up to the closing quote, and
            // ask for exactly the address served below.
            a.Body = "<a href='GetLimPrice.ashx?FileGUID=0a1b-2c3d'>файл</a>";
        } else if (r.Target == "/GetLimPrice.ashx?FileGUID=0a1b-2c3d") {
            a.Body = zip;
        } else {
            a.Status = 404;
            a.Reason = "Not Found";
        }
        return a;
    });
    // Points the import at the local server; this has to be done before the first call.
    GetAppIniFile()->WriteString(QStringLiteral("grls"), QStringLiteral("url"), site.Url(QString()));
    // Is not in the workbook, so the import has to remove it: that is the one deletion in the
    // first summary.
    const qint64 stale = Row(QStringLiteral("000"), QStringLiteral("2020-01-01"), QStringLiteral("1"));
    // The cells vary on purpose: a name in lower case that is stored with a capital, prices with a
    // comma and with a point, a registration cell without an order number and an empty start date.
    QList<RegistrySheetRow> current{
        {QStringLiteral("аспирин"), QStringLiteral("4601"), QStringLiteral("10,50"), QStringLiteral("15.03.2019 (123/20-19)"),
         QStringLiteral("01.04.2019")},
        {QStringLiteral("Бинт"), QStringLiteral("4602"), QStringLiteral("7.25"), QStringLiteral("16.03.2019"), QStringLiteral("")},
        {QString(), QStringLiteral("4603"), QStringLiteral("1"), QString(), QString()}, // no name: skipped
    };
    const QList<RegistrySheetRow> archive{
        {QStringLiteral("Йод"), QStringLiteral("4609"), QStringLiteral("3"), QStringLiteral("01.01.2018 (1)"),
         QStringLiteral("02.01.2018")}};
    // The entry in the archive is named differently from the workbook on disk, and the summary
    // must show the entry's name.
    zip = ZipBytesAsFile(FileBytes(Workbook(QStringLiteral("lp.xlsx"), {{QStringLiteral("Действующие"), current},
                                                                       {QStringLiteral("Архив"), archive}})),
                         QStringLiteral("lp2019.xlsx"));
    ASSERT_FALSE(zip.isEmpty());

    Ui->PushAnswer(1);
    ASSERT_TRUE(LoadRegistryFromRosminzdrav(true, nullptr));
    const QStringList infos = AlertTexts(mtInformation);
    ASSERT_EQ(infos.size(), 1);
    // Two named rows of the first sheet and one of the second make 3; the row without a name is
    // not counted.
    EXPECT_EQ(infos[0], QStringLiteral("Файл: lp2019.xlsx\rДобавлено: 3 строк\rУдалено строк: 1"));
    // The server's port can change from run to run, so the expected source text is built from its
    // address.
    const QString host = QUrl(site.Url(QString())).authority();
    EXPECT_EQ(Rows(QStringLiteral("select name, barcode, cast(price as varchar(20)), cast(reg_date as varchar(10)), order_number, "
                                  "cast(date_start as varchar(10)), name_owner, name_producer, name_source from "
                                  "registry_prices order by barcode")),
              (QStringList{QStringLiteral("Аспирин|4601|10.5000|2019-03-15|123/20-19|2019-04-01|Альфа АО|Альфа АО|") +
                               host + QStringLiteral("/PriceLims.aspx"),
                           QStringLiteral("Бинт|4602|7.2500|2019-03-16|?-|null|Альфа АО|Альфа АО|") + host +
                               QStringLiteral("/PriceLims.aspx"),
                           QStringLiteral("Йод|4609|3.0000|2018-01-01|1|2018-01-02|Альфа АО|Альфа АО|") + host +
                               QStringLiteral("/PriceLims.aspx")}));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from registry_prices where id = :id"), {V(stale)}).toInt(), 0);

    // The same file again: nothing added, nothing deleted.
    Ui->Clear();
    Ui->PushAnswer(1);
    // With the dialog, a file name already taken is accepted again. Rows equal to the stored ones
    // are left as they are, hence zero on both counts.
    ASSERT_TRUE(LoadRegistryFromRosminzdrav(true, nullptr));
    EXPECT_EQ(AlertTexts(mtInformation), QStringList{QStringLiteral("Файл: lp2019.xlsx\rДобавлено: 0 строк\rУдалено строк: 0")});

    // A changed price: one insert, one deletion; without the dialog the same name twice is refused.
    current[1].Price = QStringLiteral("8");
    // The second sheet now has another title, yet its row must still be read. Otherwise Йод would
    // be missing from the file and two deletions would be reported.
    zip = ZipBytesAsFile(FileBytes(Workbook(QStringLiteral("lp2.xlsx"), {{QStringLiteral("Действующие"), current},
                                                                        {QStringLiteral("Изменённые"), archive}})),
                         QStringLiteral("lp2020.xlsx"));
    Ui->Clear();
    ASSERT_TRUE(LoadRegistryFromRosminzdrav(false, nullptr));
    EXPECT_EQ(AlertTexts(mtInformation), QStringList{QStringLiteral("Файл: lp2020.xlsx\rДобавлено: 1 строк\rУдалено строк: 1")});
    EXPECT_EQ(Value(QStringLiteral("select cast(price as varchar(20)) from registry_prices where barcode = '4602'")).toString(), QStringLiteral("8.0000"));
    Ui->Clear();
    // The refusal comes as a custom alert and not as an error, and its text ends with the name of
    // the file.
    EXPECT_FALSE(LoadRegistryFromRosminzdrav(false, nullptr));
    ASSERT_EQ(AlertTexts(mtCustom).size(), 1);
    EXPECT_TRUE(AlertTexts(mtCustom)[0].endsWith(QStringLiteral("lp2020.xlsx уже принимался")));
    // Cancel in the first question ends the import without a request.
    Ui->Clear();
    // The hits of the earlier imports are kept, so the comparison below shows that cancelling
    // makes no new request for the page.
    const int hits = pageHits;
    Ui->PushAnswer(2);
    EXPECT_FALSE(LoadRegistryFromRosminzdrav(true, nullptr));
    EXPECT_EQ(pageHits, hits);
}

TEST_F(registers_RegistryPrices, ImportRefusalsAreAlerts)
{
    QByteArray page, zip;
    // An empty page or zip makes the server answer 500, so each case chooses by its two values how
    // far the import gets.
    HttpStandIn site([&](const HttpStandInRequest &r) {
        HttpStandInAnswer a;
        if (r.Target.startsWith("/PriceLims.aspx") && !page.isEmpty())
            a.Body = page;
        else if (r.Target.startsWith("/GetLimPrice.ashx") && !zip.isEmpty())
            a.Body = zip;
        else
            a.Status = 500;
        return a;
    });
    GetAppIniFile()->WriteString(QStringLiteral("grls"), QStringLiteral("url"), site.Url(QString()));
    const QList<RegistrySheetRow> rows{{QStringLiteral("Лек"), QStringLiteral("1"), QStringLiteral("2"),
                                        QStringLiteral("01.01.2020"), QStringLiteral("01.01.2020")}};
    // Equal to the standard headers except that "№ РУ" is called "Номер", so exactly one needed
    // column is missing.
    QStringList noRu{"МНН", "Торговое наименование лекарственного препарата", "Лекарственная форма, дозировка, упаковка (полная)",
                     "Владелец РУ/производитель/упаковщик/Выпускающий контроль", "Коли-\nчество в потреб. упаков-\nке",
                     "Предельная цена руб. без НДС", "Номер", "Дата регистрации цены\n(№ решения)", "Штрих-код (EAN13)",
                     "Код АТХ", "Цена указана для первич. упаковки", "Дата вступления в силу"};
    const QByteArray good = FileBytes(Workbook(QStringLiteral("g.xlsx"), {{QStringLiteral("Действующие"), rows},
                                                                          {QStringLiteral("Архив"), {}}}));
    const QByteArray missingColumn = FileBytes(
        Workbook(QStringLiteral("m.xlsx"), {{QStringLiteral("Действующие"), rows}, {QStringLiteral("Архив"), {}}}, noRu));
    // Starts as an archive with a text file; the entry is then replaced by a good workbook whose
    // name leads out of the folder.
    QByteArray escaping = ZipBytesAsFile(QByteArray("x"), QStringLiteral("readme.txt"));
    ZipReplaceEntry(escaping, QStringLiteral("../x.xlsx"), good);

    struct Case
    {
        const char *What;
        QByteArray Page, Zip;
        QString Error;
    };
    // The cases follow the import's steps, each failing one step later. A closing quote must
    // follow the ID, and an ID that contains a path is reported like a missing link. In the last
    // message the column is "_ РУ" because the sign № becomes an underscore in field names.
    const Case cases[] = {
        {"no page", QByteArray(), QByteArray(), QStringLiteral("Не могу получить данные с http-сервера")},
        {"no link", "<html>нет</html>", QByteArray(),
         QStringLiteral("Не найдена ссылка на файл FileGUID. Обратитесь в техподдержку или попробуйте закачать файл вручную")},
        {"no quote", "FileGUID=abc", QByteArray(),
         QStringLiteral("Не найдена закрывающая скобка в файле загрузки после FileGUID. Обратитесь в техподдержку или "
                        "попробуйте закачать файл вручную")},
        {"link with a path", "FileGUID=../../etc'", QByteArray(),
         QStringLiteral("Не найдена ссылка на файл FileGUID. Обратитесь в техподдержку или попробуйте закачать файл вручную")},
        {"no workbook in the archive", "FileGUID=ab'", ZipBytesAsFile("x", QStringLiteral("a.txt")),
         QStringLiteral("Не найден файл tempfile.zip")},
        {"missing column", "FileGUID=ab'", ZipBytesAsFile(missingColumn, QStringLiteral("m.xlsx")),
         QStringLiteral("Не найдено поле: \"_ РУ\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        page = c.Page;
        zip = c.Zip;
        // Drops the alerts of the case before, so the list compared below holds only those of this
        // case.
        Ui->Clear();
        EXPECT_FALSE(LoadRegistryFromRosminzdrav(false, nullptr));
        EXPECT_EQ(AlertTexts(mtError), QStringList{c.Error});
        // Checked after every case: a refused import must leave the table empty.
        EXPECT_EQ(Value(QStringLiteral("select count(*) from registry_prices")).toInt(), 0);
    }
    // An item named with "../" is taken by its plain name inside the private folder only.
    page = "FileGUID=ab'";
    zip = escaping;
    Ui->Clear();
    EXPECT_TRUE(LoadRegistryFromRosminzdrav(false, nullptr));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from registry_prices")).toInt(), 1);
    EXPECT_FALSE(QFile::exists(QDir::temp().filePath(QStringLiteral("x.xlsx"))));
}

TEST_F(registers_RegistryPrices, StopKeepsOldRows)
{
    const qint64 old = Row(QStringLiteral("5"), QStringLiteral("2020-01-01"), QStringLiteral("1"));
    MemDataSet rows;
    QStringList columns = RegistryImportColumns();
    // Each column may be defined only once in the data set, so repeated names are dropped first.
    columns.removeDuplicates();
    for (const QString &c : columns)
        rows.GetFieldDefs().Add(c, ftString, 300);
    rows.CreateDataSet();
    for (int i = 0; i < 3; ++i) {
        rows.Append();
        // The headers appear here as field names: cut to 31 characters, and in the next one the
        // point after "руб" is an underscore.
        rows.FieldByName(QStringLiteral("Торговое наименование лекарстве"))->SetAsString(QStringLiteral("Лек %1").arg(i));
        rows.FieldByName(QStringLiteral("Предельная цена руб_ без НДС"))->SetAsString(QStringLiteral("1"));
        rows.Post();
    }
    TMyWait wait(QStringLiteral("Импорт"), nullptr, nullptr, true);
    // Set before the import starts, so the stop must be seen before anything is written or the old
    // row is deleted.
    wait.SetStopped(true);
    TRegistryImportCounts n;
    EXPECT_FALSE(ImportRegistryRows(dm(), &rows, QStringLiteral("src"), &wait, n));
    EXPECT_EQ(AlertTexts(mtWarning), QStringList{QStringLiteral("Операция загрузки реестра цен остановлена")});
    // The old row is still the only one, so a stopped import neither adds rows nor removes the
    // ones missing from the file.
    EXPECT_EQ(Rows(QStringLiteral("select id from registry_prices")), QStringList{QString::number(old)});
    // Without Stop the rows go in and the old row goes; rows without any date are counted.
    TRegistryImportCounts m;
    // A null wait form is allowed and simply means there is nobody to stop the run. The counts go
    // into a fresh variable, so nothing from the stopped run is mixed in.
    EXPECT_TRUE(ImportRegistryRows(dm(), &rows, QStringLiteral("src"), nullptr, m));
    EXPECT_EQ(m.Added, 3);
    EXPECT_EQ(m.Deleted, 1);
    // The rows have just a name and a price, so all three are counted as having no date, yet they
    // are still added.
    EXPECT_EQ(m.EmptyDates, 3);
}

TEST_F(registers_RegistryPrices, ImportChoicesOfTheDialog)
{
    const QString off = QStringLiteral("Данная процедура на текущий момент отключена. Обратитесь в техподдержку, если интересует ");
    struct Case
    {
        int Choice;
        // The path is passed by reference and can be changed: blanks end up as an empty text, and
        // the quotes around a file name are removed.
        QString Path, PathAfter;
        TMsgDlgType Type;
        QString Text;   // the whole alert, or empty when only its start (Prefix) is known
        QString Prefix;
    };
    // Choices 1 to 3 answer with a notice that the procedure is switched off. Choice 0 runs a
    // script and uses the path: an empty one is a warning, a missing file an error.
    const Case cases[] = {
        {1, {}, {}, mtInformation, off + QStringLiteral("ручной импорт"), {}},
        {2, {}, {}, mtInformation, off + QStringLiteral("импорт из базы Фармнета"), {}},
        {3, {}, {}, mtInformation, off + QStringLiteral("импорт из базы Медзаказа"), {}},
        {0, QStringLiteral("  "), {}, mtWarning, QStringLiteral("Не указан скрипт импорта"), {}},
        {0, QStringLiteral("\"нет_такого.pas\""), QStringLiteral("нет_такого.pas"), mtError, {}, QStringLiteral("Скрипт ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Choice);
        Ui->Clear();
        // A copy, because the call writes to its argument and the case is const.
        QString path = c.Path;
        EXPECT_FALSE(RunLoadRegistryChoice(c.Choice, path));
        EXPECT_EQ(path, c.PathAfter);
        const QStringList shown = AlertTexts(c.Type);
        ASSERT_EQ(shown.size(), 1);
        // The script error is checked by its first word only; the other alerts must match in full.
        if (c.Text.isEmpty())
            EXPECT_TRUE(shown[0].startsWith(c.Prefix)) << shown[0].toStdString();
        else
            EXPECT_EQ(shown[0], c.Text);
    }
}
