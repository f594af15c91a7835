// The price-list loader against the real schema: loads and merges of supplier files, the
// refusals that store nothing, the roll-back of a failed load, conversions, the header lock,
// spreadsheets and data packets, and the key set.
#include "PriceFixture.h"

#include "DataSetLoading.h"
#include "StringList.h"
#include "WorkScope.h"

#include <QFileInfo>

namespace {

// The column names match the loader's default field names, such as price and amount, so files with
// this header need no mapping in the tests.
const QString kHeaderLine = QStringLiteral("code;name_goods;name_producer;price;price_first;nds;amount");

// Builds the standard supplier file, in which only the price of A2 can vary. Decimal commas occur
// in a price and in a quantity, and A3 has neither producer nor amount, so the empty cases are
// covered too.
QStringList ThreeRows(const QString &secondPrice = QStringLiteral("200"))
{
    return {kHeaderLine, QStringLiteral("A1;Аспирин 500;Байер;110,50;90;10;5"),
            QStringLiteral("A2;Но-шпа;Хиноин;") + secondPrice + QStringLiteral(";150;10;12,5"),
            QStringLiteral("A3;Цитрамон;;50;40;10;")};
}

} // namespace

TEST_F(purchasing, LoadMergesKeepingIdsPricesInPlaceAndArchivingVanishedRows)
{
    const qint64 h = Header(Supplier());
    auto l = Loader(h);
    // Pairs each code with its row ID. Comparing these lists after later loads shows whether a row
    // was updated in place or deleted and inserted again.
    const QString idsSql = QStringLiteral("select code || '=' || id from prices_rows where id_prices_headers = :h order by code");

    l->LoadFromTXT(File(QStringLiteral("p.csv"), ThreeRows()), QStringLiteral(";"));
    EXPECT_EQ(l->ResultCntAdd(), 3);
    EXPECT_EQ(l->ResultCnt(), 3);
    EXPECT_EQ(l->ResultString(), QStringLiteral("Работа завершена"));
    const QStringList ids = Rows(idsSql, {h});
    ASSERT_EQ(ids.size(), 3);
    // DT_UPDATE has not been assigned here, so both stamps carry the same moment. The last step of
    // the test assigns it and separates the two.
    EXPECT_EQ(Rows(QStringLiteral("select update_org, update_internal from prices_headers_upd where id = :h"), {h}),
              Rows(QStringLiteral("select cast('2024-03-10 09:30:00' as timestamp), cast('2024-03-10 09:30:00' as timestamp) "
                                  "from rdb$database")));
    // Quantities are stored as a fraction: 5 is 5 with a null denominator, and 12,5 is 25/2. A3
    // has an empty amount and no registry row, so the inner join leaves it out.
    EXPECT_EQ(Rows(QStringLiteral("select r.code, g.balance, g.balance_dnmr from prices_rows r join prices_rows_registries g "
                                  "on g.id = r.id where r.id_prices_headers = :h order by r.code"),
                   {h}),
              (QStringList{QStringLiteral("A1|5|null"), QStringLiteral("A2|25|2")}));
    EXPECT_EQ(Rows(QStringLiteral("select name_original, name_producer_original, cast(price as varchar(20)) as p, "
                                  "cast(price_first as varchar(20)) as pf, nds from prices_rows where code = 'A1'")),
              QStringList{QStringLiteral("Аспирин 500|Байер|110.5000|90.0000|10")});

    // One reload of the same list and the counters it should report. logs1 differs from the
    // others: it is the size of the whole log table after the step, not the growth in that step.
    struct Step
    {
        const char *what;
        QStringList file;
        int added, deleted, prices, quantities, logs1;
    };
    // The steps build on each other, so their order matters. The second changes A2 from 200 to 210
    // and adds one log row; the third keeps 210, so dropping A3 is its only change and the log
    // stays at 1.
    const Step steps[] = {
        {"unchanged reload", ThreeRows(), 0, 0, 0, 0, 0},
        {"second price changed", ThreeRows(QStringLiteral("210")), 0, 0, 1, 0, 1},
        {"third row dropped", ThreeRows(QStringLiteral("210")).mid(0, 3), 0, 1, 0, 0, 1},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        // The same loader object serves every step. Its counters describe the latest call only: 3
        // rows were added by the first load, yet the unchanged reload must report 0.
        l->LoadFromTXT(File(QStringLiteral("p.csv"), s.file), QStringLiteral(";"));
        EXPECT_EQ(l->ResultCntAdd(), s.added);
        EXPECT_EQ(l->ResultCntDel(), s.deleted);
        EXPECT_EQ(l->ResultCntPrices(), s.prices);
        EXPECT_EQ(l->ResultCntBalances(), s.quantities);
        EXPECT_EQ(Value(QStringLiteral("select count(*) from prices_rows_logs1")).toInt64(), s.logs1);
        // The file's size includes the header line, so size minus one is the number of rows
        // expected: 4 lines keep three IDs, 3 lines keep two.
        EXPECT_EQ(Rows(idsSql, {h}), ids.mid(0, s.file.size() - 1)); // no row changes its ID
    }
    EXPECT_EQ(Value(QStringLiteral("select cast(price as varchar(20)) from prices_rows where code = 'A2'")).toString(),
              QStringLiteral("210.0000"));
    // The archive holds the dropped row under its old ID; mid(2) is the pair for A3.
    EXPECT_EQ(Rows(QStringLiteral("select code || '=' || id from prices_rows_del")), ids.mid(2));

    // An explicit date replaces only the supplier's stamp, update_org. update_internal still shows
    // the moment of the load.
    l->DT_UPDATE = dt::EncodeDate(2024, 3, 1);
    l->LoadFromTXT(File(QStringLiteral("p.csv"), ThreeRows(QStringLiteral("210")).mid(0, 3)), QStringLiteral(";"));
    EXPECT_EQ(Rows(QStringLiteral("select cast(update_org as date), update_internal from prices_headers_upd where id = :h"), {h}),
              Rows(QStringLiteral("select date '2024-03-01', cast('2024-03-10 09:30:00' as timestamp) from rdb$database")));
}

TEST_F(purchasing, RefusalsStoreNothing)
{
    const qint64 org = Supplier();
    const qint64 h = Header(org);
    Loader(h)->LoadFromTXT(File(QStringLiteral("p.csv"), ThreeRows()), QStringLiteral(";"));
    const qint64 other = Header(Supplier(QStringLiteral("Другой")));
    const qint64 sameOrg = Header(org);
    // Snapshot of what a load could alter: row IDs with prices, the stamps of the headers and the
    // number of archived rows. Comparing it after each refusal catches a partial store as well as
    // a complete one.
    auto state = [&] {
        return Rows(QStringLiteral("select id || ':' || cast(price as varchar(20)) from prices_rows order by id"))
               + Rows(QStringLiteral("select id || ':' || update_internal from prices_headers_upd order by id"))
               + Rows(QStringLiteral("select count(*) from prices_rows_del"));
    };
    const QStringList before = state();
    // Its second price, 300, differs from the stored 200. If a refused load stored this file after
    // all, the snapshot would change.
    const QString good = File(QStringLiteral("refuse.csv"), ThreeRows(QStringLiteral("300")));
    const QString dup = File(QStringLiteral("dup.csv"), {kHeaderLine, QStringLiteral("A0;a;;1;1;10;"), QStringLiteral("A1;b;;1;1;10;"),
                                                          QStringLiteral("A2;c;;1;1;10;"), QStringLiteral("A3;d;;1;1;10;"),
                                                          QStringLiteral("A1;e;;1;1;10;")});
    const QString longCode = File(QStringLiteral("long.csv"), {kHeaderLine, QStringLiteral("A0;a;;1;1;10;"), QString(),
                                                               QStringLiteral("A1;b;;1;1;10;"),
                                                               QString(40, QLatin1Char('X')) + QStringLiteral(";c;;1;1;10;")});
    const QString huge = File(QStringLiteral("huge.csv"), {kHeaderLine, QStringLiteral("A0;a;;1;1;10;"),
                                                           QStringLiteral("A1;b;;900000000000000;1;10;")});
    // One refusal: setup spoils a working loader or leaves it alone, and file is what it then
    // tries to load. Faults in the settings are paired with the good file, so the file cannot be
    // the cause.
    struct Case
    {
        const char *what;
        std::function<void(TPriceLoader &)> setup;
        QString file;
        QString message; // the whole message, or its part after "…: " when partial
        bool whole;
    };
    const Case cases[] = {
        {"no lists", [](TPriceLoader &l) { l.SetPricesCount(0); }, good,
         QStringLiteral("Количество загружаемых прайс-листов = 0. Должно быть не меньше 1."), false},
        {"ID 0", [](TPriceLoader &l) { l.SetID_Price(0); }, good,
         QStringLiteral("Не указан внутренний код ID  прайс-листа № 0"), false},
        {"no such header", [](TPriceLoader &l) { l.SetID_Price(999); }, good,
         QStringLiteral("Не найден прайс-лист с таким ID: 999 (№ 0)"), false},
        {"two suppliers",
         [&](TPriceLoader &l) {
             // The index has to move first, because the ID and price setters act on the current
             // list. Setting it to 1 creates the second list, which here gets a header of another
             // supplier.
             l.SetCurrentPrice(1);
             l.SetID_Price(other);
             l.SetField_Price(QStringLiteral("price"));
         },
         good,
         QStringLiteral("Все прайс-листы в списке должны иметь одного поставщика \r(ID: %1,№ 1,ID_ORG = ").arg(other), false},
        {"no name and no code",
         [](TPriceLoader &l) {
             // Both fields are cleared, so the rows have nothing left to be recognised by.
             l.Field_Name_Goods.clear();
             l.Field_Code_Goods.clear();
         },
         good, QStringLiteral("Не указано ни имя поля, которое обозначает наименования товаров"), false},
        {"no price", [](TPriceLoader &l) { l.SetField_Price(QString()); }, good,
         QStringLiteral("Не указано имя поля, которое обозначает цену товаров, или поля \"цена без НДС\" и \"НДС\""), false},
        {"repeated code", [](TPriceLoader &) {}, dup,
         QStringLiteral("Файл \"dup.csv\", строка 6: Поле code указано как уникальный код прайс-листа, но обнаружены повторы "
                        "(\"A1\"). Импорт отменен."),
         true},
        {"code too long", [](TPriceLoader &) {}, longCode,
         QStringLiteral("Файл \"long.csv\", строка 5: Значение поля \"code\" длиннее 30 символов"), true},
        {"price out of range", [](TPriceLoader &) {}, huge,
         QStringLiteral("Файл \"huge.csv\", строка 3: Число в поле \"price\" вне допустимого диапазона"), true},
        {"missing file", [](TPriceLoader &) {}, FilePath(QStringLiteral("absent.csv")),
         QStringLiteral("Файл \"absent.csv\": "), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new loader for each case, since setup changes its lists and fields for good.
        auto l = Loader(h);
        c.setup(*l);
        const QString message = Refusal([&] { l->LoadFromTXT(c.file, QStringLiteral(";")); });
        // Faults at a known line are compared in full, so the line number is checked too. The
        // others must start with the file name and contain the given text. For the absent file
        // that text is just the prefix, which leaves the wording of the reason open.
        if (c.whole)
            EXPECT_EQ(message, c.message);
        else {
            EXPECT_TRUE(message.startsWith(QStringLiteral("Файл \"") + QFileInfo(c.file).fileName() + QStringLiteral("\": ")))
                << message.toStdString();
            EXPECT_TRUE(message.contains(c.message)) << message.toStdString();
        }
        EXPECT_EQ(state(), before);
    }
    // The same supplier's second list is no refusal.
    auto l = Loader(h);
    // Creates list 1 and makes it current. Its price field starts out empty, so it needs its own
    // mapping besides the header ID.
    l->SetCurrentPrice(1);
    l->SetID_Price(sameOrg);
    l->SetField_Price(QStringLiteral("price"));
    l->LoadFromTXT(good, QStringLiteral(";"));
    // The three rows arrive in the second list too, so what the "two suppliers" case tripped on
    // was the supplier and not the number of lists.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from prices_rows where id_prices_headers = :h"), {sameOrg}).toInt64(), 3);
}

TEST_F(purchasing, ContinuedRecordIsReportedAtItsFirstLine)
{
    const qint64 h = Header(Supplier());
    auto l = Loader(h);
    const QString file = File(QStringLiteral("cont.csv"), {kHeaderLine, QStringLiteral("A1;Аспирин;;1;1;10;"), QString(),
                                                           QStringLiteral("A2;Но;;900000000000000;1;10;"), QStringLiteral(";шпа;;;;;")});
    EXPECT_EQ(Refusal([&] { l->LoadFromTXT(file, QStringLiteral(";"), true, QString(), ConversionTypes::ctNone, true, 1); }),
              QStringLiteral("Файл \"cont.csv\", строка 4: Число в поле \"price\" вне допустимого диапазона"));
    // A1 is valid and comes before the faulty record, but it is not kept either: the load stores
    // the whole file or nothing.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from prices_rows")).toInt64(), 0);
}

TEST_F(purchasing, FailedLoadRollsBackReleasesTheLockAndLeavesRowsAsTheyWere)
{
    const qint64 h = Header(Supplier());
    Loader(h)->LoadFromTXT(File(QStringLiteral("p.csv"), ThreeRows()), QStringLiteral(";"));
    const QString rowsSql = QStringLiteral("select id || ':' || code || ':' || cast(price as varchar(20)) from prices_rows order by id");
    const QStringList before = Rows(rowsSql);
    Exec(QStringLiteral("create exception test_stamp_refused 'stamp refused'"));
    // Makes any update of prices_headers_upd fail. The first load has already run, so the header
    // has its stamp row and the next load has to update it. The failure thus comes from the
    // database and not from the loader's own checks.
    Exec(QStringLiteral("create trigger test_refuse_stamp for prices_headers_upd active before update position 0 as "
                        "begin exception test_stamp_refused; end"));

    // Against the stored rows this file changes A1, adds B7 and leaves out A2 and A3, so a missing
    // roll-back would show in the price, in the set of rows or in the archive.
    const QString changed = File(QStringLiteral("changed.csv"), {kHeaderLine, QStringLiteral("A1;Аспирин 500;Байер;999;90;10;5"),
                                                                 QStringLiteral("B7;Новый;;5;4;10;")});
    const QString message = Refusal([&] { Loader(h)->LoadFromTXT(changed, QStringLiteral(";")); });
    EXPECT_TRUE(message.contains(QStringLiteral("stamp refused"))) << message.toStdString();
    EXPECT_EQ(Rows(rowsSql), before);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from prices_rows_del")).toInt64(), 0);

    Exec(QStringLiteral("drop trigger test_refuse_stamp"));
    auto l = Loader(h);
    // The same file and header once the trigger is gone. This load needs the header lock again, so
    // it can succeed only if the failed one released it.
    l->LoadFromTXT(changed, QStringLiteral(";"));
    EXPECT_EQ(l->ResultCntAdd(), 1);
    // A2 and A3 are missing from the file; with B7 added, A1 and B7 remain.
    EXPECT_EQ(l->ResultCntDel(), 2);
    const QStringList after = Rows(rowsSql);
    ASSERT_EQ(after.size(), 2);

    // The test's own connection is closed and the rows are read by a separate tool. It sees
    // committed data only, so this proves that the load was committed and not merely visible
    // inside its own transaction.
    CloseDM();
    const QString shown = testdb::Isql(path(), QStringLiteral("set list on; select list(code || '=' || cast(price as varchar(20)), ',') "
                                                              "as r from (select code, price from prices_rows order by code);"));
    EXPECT_TRUE(shown.contains(QStringLiteral("A1=999.0000,B7=5.0000"))) << shown.toStdString();
}

TEST_F(purchasing, ConversionsReadBackFromStoredRows)
{
    const qint64 org = Supplier();
    // One conversion: a small file, the change to the field mapping, and an SQL expression that
    // turns each stored row into a text. Casting the prices to varchar makes the stored decimals
    // part of the comparison.
    struct Case
    {
        const char *what;
        QStringList file;
        std::function<void(TPriceLoader &)> mapping;
        QString select; // one text per stored row, in code order
        QStringList want;
    };
    // Switches the loader from the price with VAT to the price without it. With the rate "10" the
    // stored price is 100 plus 10 percent, 110.0000. With "10%" the price stays 100.0000, while
    // the rate is stored as 10 in both cases.
    auto withoutNds = [](TPriceLoader &l) {
        l.SetField_Price(QString());
        l.Field_price_without_nds = QStringLiteral("pwn");
    };
    // In short: a field setting of "20" that names no column is taken as the rate for each row.
    // Place capacities 0 and 1 become null, shown as -1, and 2 is kept. A shelf life "abc" becomes
    // null, and 01.02.2026 is read as day, month, year. 1,1234567 rounds to 1.123457 and is stored
    // as 1123457/1000000. A price that is empty or not a number skips the row, so only C remains.
    const Case cases[] = {
        {"price without VAT plus the rate", {QStringLiteral("code;name_goods;pwn;nds"), QStringLiteral("A;x;100;10")}, withoutNds,
         QStringLiteral("cast(price as varchar(20)) || '/' || nds"), {QStringLiteral("110.0000/10")}},
        {"a rate with % adds no VAT but is stored",
         {QStringLiteral("code;name_goods;pwn;nds"), QStringLiteral("A;x;100;10%")}, withoutNds,
         QStringLiteral("cast(price as varchar(20)) || '/' || nds"), {QStringLiteral("100.0000/10")}},
        {"constant rate", {QStringLiteral("code;name_goods;price"), QStringLiteral("A;x;5"), QStringLiteral("B;y;6")},
         [](TPriceLoader &l) { l.Field_NDS = QStringLiteral("20"); }, QStringLiteral("nds"),
         {QStringLiteral("20"), QStringLiteral("20")}},
        {"producer price from the gross one",
         {QStringLiteral("code;name_goods;price;pfw;nds"), QStringLiteral("A;x;200;110;10")},
         [](TPriceLoader &l) {
             l.Field_Price_first.clear();
             l.Field_price_first_with_nds = QStringLiteral("pfw");
         },
         QStringLiteral("cast(price_first as varchar(20))"), {QStringLiteral("99.0000")}},
        {"place capacities",
         {QStringLiteral("code;name_goods;price;pc"), QStringLiteral("A;x;1;0"), QStringLiteral("B;y;1;1"), QStringLiteral("C;z;1;2")},
         [](TPriceLoader &l) { l.Field_PLACE_CAP = QStringLiteral("pc"); }, QStringLiteral("coalesce(place_cap, -1)"),
         {QStringLiteral("-1"), QStringLiteral("-1"), QStringLiteral("2")}},
        {"unmapped currency rate", {QStringLiteral("code;name_goods;price"), QStringLiteral("A;x;1")}, [](TPriceLoader &) {},
         QStringLiteral("cast(ex_rate as varchar(20))"), {QStringLiteral("1.00000")}},
        {"shelf life that is no date", {QStringLiteral("code;name_goods;price;sl"), QStringLiteral("A;x;1;abc"), QStringLiteral("B;y;1;01.02.2026")},
         [](TPriceLoader &l) { l.Field_SHELF_LIFE = QStringLiteral("sl"); }, QStringLiteral("coalesce(cast(shelf_life as varchar(20)), 'null')"),
         {QStringLiteral("null"), QStringLiteral("2026-02-01")}},
        {"quantity rounded to 6 decimals", {QStringLiteral("code;name_goods;price;amount"), QStringLiteral("A;x;1;1,1234567")},
         [](TPriceLoader &) {}, QStringLiteral("(select balance || '/' || balance_dnmr from prices_rows_registries g where g.id = r.id)"),
         {QStringLiteral("1123457/1000000")}},
        {"an empty price stores no row", {QStringLiteral("code;name_goods;price"), QStringLiteral("A;x;"), QStringLiteral("B;y;abc"), QStringLiteral("C;z;3")},
         [](TPriceLoader &) {}, QStringLiteral("code"), {QStringLiteral("C")}},
        {"names first letter upper, the form added",
         {QStringLiteral("code;name_goods;form;name_country;price"), QStringLiteral("A;аспирин;таб. №10;россия;1")},
         [](TPriceLoader &l) {
             // The form is appended to the name after a space. Capitalising touches only the first
             // letter of the name, so "таб." keeps its small letter.
             l.Field_Form_Goods = QStringLiteral("form");
             l.Field_Name_country = QStringLiteral("name_country");
         },
         QStringLiteral("name_original || '|' || name_country_original"), {QStringLiteral("Аспирин таб. №10|Россия")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new header for each case: the rows of one case are neither merged with those of
        // another nor picked up by the select below.
        const qint64 h = Header(org);
        auto l = Loader(h);
        // These case files have no columns for the producer or the producer's price under the
        // default names. Clearing comes before c.mapping, so what a case sets stays in force.
        l->Field_Name_producer.clear();
        l->Field_Price_first.clear();
        c.mapping(*l);
        l->LoadFromTXT(File(QStringLiteral("c.csv"), c.file), QStringLiteral(";"));
        EXPECT_EQ(Rows(QStringLiteral("select ") + c.select + QStringLiteral(" from prices_rows r where id_prices_headers = :h order by code"), {h}),
                  c.want);
    }

    // Two lists from the price columns p1 and p2: one row per list, none where the price is 0.
    const qint64 h1 = Header(org), h2 = Header(org);
    auto l = Loader(h1);
    l->Field_Price_first.clear();
    l->Field_Name_producer.clear();
    l->SetField_Price(QStringLiteral("p1"));
    l->SetField_Quantity(QString());
    // From here on the setters fill the second list. The name and code fields are not set again,
    // as they belong to the loader and serve both lists.
    l->SetCurrentPrice(1);
    l->SetID_Price(h2);
    l->SetField_Price(QStringLiteral("p2"));
    l->LoadFromTXT(File(QStringLiteral("two.csv"), {QStringLiteral("code;name_goods;p1;p2"), QStringLiteral("A;x;10;11"),
                                                    QStringLiteral("B;y;20;0")}),
                   QStringLiteral(";"));
    // From row B, p1 gives 20 for the first list, while the 0 in p2 leaves the second list without
    // that row. The result is three rows and not four.
    EXPECT_EQ(Rows(QStringLiteral("select id_prices_headers || ':' || code || ':' || cast(price as varchar(20)) from prices_rows "
                                  "where id_prices_headers in (:a, :b) order by id_prices_headers, code"),
                   {h1, h2}),
              (QStringList{QStringLiteral("%1:A:10.0000").arg(h1), QStringLiteral("%1:B:20.0000").arg(h1),
                           QStringLiteral("%1:A:11.0000").arg(h2)}));
    // The load works through both lists but leaves the caller's current index where it was.
    EXPECT_EQ(l->CurrentPrice(), 1);
}

TEST_F(purchasing, LockedHeaderFailsAtOnceOtherHeadersLoadSideBySide)
{
    const qint64 org = Supplier();
    const qint64 h1 = Header(org), h2 = Header(org);
    // A second connection plays the other workstation. Its transaction stays open until Commit
    // below, and that is what keeps header h1 locked.
    fb::Database *other = Other();
    fb::Transaction tr(nullptr, other);
    tr.Params = QStringList{QStringLiteral("write"), QStringLiteral("nowait"), QStringLiteral("read_committed"),
                            QStringLiteral("rec_version")};
    tr.StartTransaction();
    // In Firebird a select "with lock" holds the row until the transaction ends, so h1 is taken
    // before either load starts.
    uib::UIBExecSQLTr(QStringLiteral("select id from prices_headers where id = :h with lock"), {h1}, &tr);
    // The other workstation loads h1 meanwhile.
    uib::UIBExecSQLTr(QStringLiteral("insert into temp_prices (id_prices_headers, name_goods, price, price_first, nds, ex_rate) "
                                     "values (:h, 'Другой товар', 7, 6, 10, 1)"),
                      {QString::number(h1)}, &tr);
    fb::Statement merge(nullptr, &tr);
    merge.SetSQL(QStringLiteral("select * from load_price_from_prices(50)"));
    merge.Execute();
    // A selectable procedure does its work as its rows are fetched, so the loop has to run to the
    // end although the rows themselves are not used.
    while (!merge.Eof())
        merge.Next();

    // Read once and loaded twice: the refused load of h1 must leave the data set usable for h2.
    MemDataSet source;
    ASSERT_TRUE(ReadTXT(&source, File(QStringLiteral("p.csv"), ThreeRows()), QStringLiteral(";")));
    const QString message = Refusal([&] { Loader(h1)->LoadFromDataset(&source); });
    // Only the start is compared; what follows the line break is left open.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Не могу заблокировать прайс %1. Вероятно, он заблокирован другими для импорта\r").arg(h1)))
        << message.toStdString();
    // Runs while h1 is still locked, which shows that the lock covers one header and not the whole
    // table.
    Loader(h2)->LoadFromDataset(&source);
    tr.Commit();
    // h1 holds just the row of the other workstation, so the refused load added nothing. h2 has
    // its three rows.
    EXPECT_EQ(Rows(QStringLiteral("select id_prices_headers, count(*) from prices_rows group by 1 order by 1")),
              (QStringList{QStringLiteral("%1|1").arg(h1), QStringLiteral("%1|3").arg(h2)}));
}

TEST_F(purchasing, SpreadsheetAndPacketLoadAlikeAndNameTheSheetRow)
{
    const qint64 org = Supplier();
    // The cells mix types on purpose: A1 has real numbers, while the price and amount of A2 are
    // texts, one with a decimal comma. Both kinds must be stored like the values from the text
    // file.
    const QString rows = QStringLiteral("[('code','name_goods','name_producer','price','price_first','nds','amount'),"
                                        "('A1','Аспирин 500','Байер',110.5,90,10,5),('A2','Но-шпа','Хиноин','200',150,10,'12,5')]");
    const qint64 fromSheet = Header(org), fromPacket = Header(org);
    Loader(fromSheet)->LoadFromXLS(Xlsx(QStringLiteral("p.xlsx"), rows));
    MemDataSet packet;
    // mid(0, 3) keeps the header, A1 and A2, the same two rows as in the sheet.
    ASSERT_TRUE(ReadTXT(&packet, File(QStringLiteral("p.csv"), ThreeRows().mid(0, 3)), QStringLiteral(";")));
    // The packet is written from a data set read from text, so the XML holds the same supplier
    // data in another container.
    packet.SaveToFile(FilePath(QStringLiteral("p.xml")));
    Loader(fromPacket)->LoadFromXML(FilePath(QStringLiteral("p.xml")));
    // The left join keeps a row whose quantity was not stored, so such a loss shows up as a
    // difference and not as a missing line.
    const QString sql = QStringLiteral("select r.code, r.name_original, cast(r.price as varchar(20)) as p, cast(r.price_first as varchar(20)) as pf, "
                                       "r.nds, g.balance, g.balance_dnmr from prices_rows r left join prices_rows_registries g "
                                       "on g.id = r.id where r.id_prices_headers = :h order by r.code");
    const QStringList sheet = Rows(sql, {fromSheet});
    // Checked apart from the comparison below, which two empty lists would also pass.
    EXPECT_EQ(sheet.size(), 2);
    EXPECT_EQ(sheet, Rows(sql, {fromPacket}));

    // The names take sheet row 1, so A3, with the price that is too large, is in row 4. The
    // message counts as the user sees it in the spreadsheet.
    const QString bad = Xlsx(QStringLiteral("bad.xlsx"),
                             QStringLiteral("[('code','name_goods','price'),('A1','x',1),('A2','y',2),('A3','z','900000000000000')]"));
    auto l = Loader(fromSheet);
    // This sheet has only code, name and price, so the mappings for the other columns are cleared.
    l->Field_Name_producer.clear();
    l->Field_Price_first.clear();
    l->SetField_Quantity(QString());
    EXPECT_EQ(Refusal([&] { l->LoadFromXLS(bad); }),
              QStringLiteral("Файл \"bad.xlsx\", строка 4: Число в поле \"price\" вне допустимого диапазона"));
}

TEST_F(purchasing, KeySetMarksUsedRowsAndDeletesTheRest)
{
    const qint64 h = Header(Supplier());
    auto l = Loader(h);
    l->LoadFromTXT(File(QStringLiteral("p.csv"), ThreeRows()), QStringLiteral(";"));
    // A loader on which CurrentKeysInit was not called. Marking and deleting both refuse; deleting
    // without a key set could not tell used rows from unused ones.
    TPriceLoader fresh;
    EXPECT_EQ(Refusal([&] { fresh.CurrentKeysCheck(Variant(QStringLiteral("A1"))); }),
              QStringLiteral("Список ключей не проинициализирован:  CurrentKeysInit"));
    EXPECT_EQ(Refusal([&] { fresh.CurrentKeysDeleteNotUsed(); }),
              QStringLiteral("Список ключей не проинициализирован:  CurrentKeysInit"));
    // Key fields are separated by semicolons and checked one by one, so the message names x and
    // not the whole list.
    EXPECT_EQ(Refusal([&] { l->CurrentKeysInit(QStringLiteral("code;x"), QString()); }),
              QStringLiteral("Неизвестное поле ключа: x"));
    // The condition limits the set to A1 at 110.5 and A2 at 200. A3 at 50 stays outside, which
    // protects it from the deletion below.
    EXPECT_EQ(l->CurrentKeysInit(QStringLiteral("code"), QStringLiteral("price > 100")), 2);
    // One value is expected for each key field; an array of two does not fit a set built on code
    // alone.
    EXPECT_EQ(Refusal([&] { l->CurrentKeysCheck(Variant::arrayOf({QStringLiteral("A1"), QStringLiteral("x")})); }),
              QStringLiteral("Несоответствие количества ключевых полей в функции. Проинициализировано 1, передано 2"));
    l->CurrentKeysCheck(Variant(QStringLiteral("A2")));
    l->CurrentKeysCheck(Variant(QStringLiteral("A3"))); // not in the set: ignored
    // Deletes the members of the set that were not marked. A2 was marked and A3 is not a member,
    // so only A1 goes, and it moves to the archive like a row that vanished from a file.
    EXPECT_EQ(l->CurrentKeysDeleteNotUsed(), 1);
    EXPECT_EQ(Rows(QStringLiteral("select code from prices_rows order by code")), (QStringList{QStringLiteral("A2"), QStringLiteral("A3")}));
    EXPECT_EQ(Rows(QStringLiteral("select code from prices_rows_del")), QStringList{QStringLiteral("A1")});
}

TEST_F(purchasing, ListsGrowShrinkAndRefuseOutsideTheirRange)
{
    // Built without the fixture's Loader() helper, to show the state a new loader starts in: one
    // list, index 0.
    TPriceLoader l;
    EXPECT_EQ(l.PricesCount(), 1);
    EXPECT_EQ(l.CurrentPrice(), 0);
    l.InitFieldsToDefault();
    EXPECT_EQ(l.Field_Price(), QStringLiteral("price"));
    EXPECT_EQ(l.Field_Quantity(), QStringLiteral("amount"));
    // Given to list 0 so that the steps below can show that growing, shrinking and clearing leave
    // it alone.
    l.SetID_Price(5);
    l.SetCurrentPrice(2); // grows the count; the new lists are empty
    EXPECT_EQ(l.PricesCount(), 3);
    EXPECT_EQ(l.ID_Price(), 0);
    EXPECT_EQ(l.Field_Price(), QString());
    // Drops list 2, which was current, so the index moves to 1, the last one left.
    l.SetPricesCount(2); // the current index falls outside: the last list
    EXPECT_EQ(l.CurrentPrice(), 1);
    l.SetCurrentPrice(0);
    EXPECT_EQ(l.ID_Price(), 5);

    l.InitImportCDS();
    QStringList names;
    for (Field *f : l.ImportCDS()->FieldList())
        names << f->FieldName() + QLatin1Char('/') + QString::number(f->Size());
    // Pins the field count of the import data set and its first names and sizes. The code field
    // takes 50 characters here, while the load refuses codes over 30, so the shorter limit is
    // checked separately.
    EXPECT_EQ(names.size(), 34);
    EXPECT_EQ(names.mid(0, 3), (QStringList{QStringLiteral("code/50"), QStringLiteral("code_goods/50"), QStringLiteral("name_goods/300")}));
    EXPECT_TRUE(l.ImportCDS()->Active());
    // Forgets the field mapping but not the header ID, so a loader can be given new fields for the
    // same list.
    l.ClearFields();
    EXPECT_EQ(l.Field_Price(), QString());
    EXPECT_EQ(l.Field_Name_Goods, QString());
    EXPECT_EQ(l.ID_Price(), 5);

    // With no list there is nothing for the index to refer to, so reading the ID and setting a
    // price field both throw instead of touching a list that does not exist.
    l.SetPricesCount(0);
    EXPECT_THROW(l.ID_Price(), ERangeError);
    EXPECT_THROW(l.SetField_Price(QStringLiteral("p")), ERangeError);
}

// With nothing staged, the merge empties every untagged header of TEMP_IDS, each once however
// often it is named; a tagged header and a header not named keep their rows.
TEST_F(purchasing, MergeDeletesTheUnmatchedRowsOfEachNamedHeaderOnce)
{
    const qint64 org = Supplier();
    const qint64 a = Header(org), b = Header(org), tagged = Header(org), other = Header(org);
    // Three rows in each of four headers, 12 in total. Half of them should be deleted.
    for (const qint64 h : {a, b, tagged, other})
        for (const char *code : {"K1", "K2", "K3"})
            Exec(QStringLiteral("insert into prices_rows (id_prices_headers, code, name_original, price, price_first, nds) "
                                "values (:h, :c, 'Товар', 10, 8, 10)"),
                 {h, QString::fromLatin1(code)});
    QStringList progress;
    Variant deleted;
    {
        // One transaction carries both the header IDs and the merge, so the procedure sees the IDs
        // before anything is committed.
        fb::WorkScope scope(db(), true);
        fb::Transaction *tr = scope.transaction();
        fb::Statement ids(nullptr, tr);
        ids.SetSQL(QStringLiteral("insert into temp_ids (id, tagvalue) values (:id, :tag)"));
        // b is named twice to check that a duplicate does not count twice. The tagged header is in
        // the table as well, but its tag keeps the merge away from it.
        for (const auto &[id, tag] : std::vector<std::pair<qint64, Variant>>{
                 {a, Variant::null()}, {b, Variant::null()}, {b, Variant::null()}, {tagged, Variant(QStringLiteral("другое"))}}) {
            ids.SetParam(0, id);
            ids.SetParam(1, tag);
            ids.Execute();
        }
        fb::Statement merge(nullptr, tr);
        merge.SetSQL(QStringLiteral("select * from load_price_from_prices(1)"));
        // Fetching to the end drives the procedure through its work. The deleted count is
        // overwritten on each row, so the value of the last row is the one checked.
        for (merge.Execute(); !merge.Eof(); merge.Next()) {
            progress << merge.Value(QStringLiteral("result")).toString();
            deleted = merge.Value(QStringLiteral("result_cnt_del"));
        }
        // The statement is closed without ending the transaction, which is left to scope.Commit()
        // in the next step.
        merge.Close(fb::EndAction::StayIn);
        scope.Commit();
    }
    // Two headers with three rows each make 6; counting b twice would make 9.
    EXPECT_EQ(deleted.toInt64(), 6);
    EXPECT_EQ(progress.filter(QStringLiteral("Проверка удалений: ")).size(), 6);
    // The rows left belong to the tagged header and to the one not named, three each.
    EXPECT_EQ(Rows(QStringLiteral("select id_prices_headers, code from prices_rows order by id_prices_headers, code")),
              (QStringList{QString::number(tagged) + QStringLiteral("|K1"),
                           QString::number(tagged) + QStringLiteral("|K2"), QString::number(tagged) + QStringLiteral("|K3"),
                           QString::number(other) + QStringLiteral("|K1"), QString::number(other) + QStringLiteral("|K2"),
                           QString::number(other) + QStringLiteral("|K3")}));
    // The deleted rows went to the archive, one entry for each, so the second mention of b
    // archived nothing again.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from prices_rows_del")).toInt64(), 6);
}
