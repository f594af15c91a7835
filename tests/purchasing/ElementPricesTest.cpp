// The price-list element over the real schema: its two list statements with their macros, the
// header and row values it writes, its refusals and the supplier's quantity of a row.
#include "PriceFixture.h"

#include "ElementPricesUnit.h"
#include "SqlText.h"

// The detail rows are loaded through the text loader and then read back through both list
// statements, first with macro defaults and then with macros set. The expected row counts rest on
// three rows: two under the first header and one under the second.
TEST_F(purchasing, ElementListsRunWithMacrosAndFilters)
{
    const qint64 h = Header(Supplier(), QStringLiteral("K1"), 1);
    // The last argument 0 makes this header not ready, so its trimmed can_use_text is empty and
    // the list shows "K2|", where the ready one shows "K1|Готов".
    const qint64 notReady = Header(Supplier(QStringLiteral("Второй")), QStringLiteral("K2"), 0);
    // A2 has an empty amount and an empty producer. The empty amount must come back as a null
    // BALANCE_TXT, not as 0.
    Loader(h)->LoadFromTXT(File(QStringLiteral("p.csv"), {QStringLiteral("code;name_goods;name_producer;price;price_first;nds;amount"),
                                                          QStringLiteral("A1;Аспирин;Байер;10;9;10;7"),
                                                          QStringLiteral("A2;Вата;;5;4;10;")}),
                           QStringLiteral(";"));
    Id(QStringLiteral("insert into goods (name) values ('Вата') returning id"));
    // The update changes no value. It follows the insert of the goods because the check further
    // down expects A2 to show Вата as its NAME_GOODS, while A1, with no goods of its name, stays
    // null.
    Exec(QStringLiteral("update prices_rows set id = id"));
    // This row lies under the other header, so it separates the unfiltered count of 3 from the
    // count of 2 for one id_master.
    Id(QStringLiteral("insert into prices_rows (id_prices_headers, name_original) values (:h, 'Чужое') returning id"), {notReady});

    TElementPrices e;
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended);
        e.SetExtendedSQL(extended);
        const sqltext::MacroValues none;
        EXPECT_EQ(Rows(QStringLiteral("select code, trim(can_use_text) from (") + e.SQLText() + QStringLiteral(") order by code")),
                  (QStringList{QStringLiteral("K1|Готов"), QStringLiteral("K2|")}));
        // DetailCount is asked for in the extended statement alone; the counts 2 and 1 follow the
        // order K1, K2.
        if (extended)
            EXPECT_EQ(Rows(QStringLiteral("select DetailCount from (") + e.SQLText() + QStringLiteral(") order by code")),
                      (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
        // id_master at its default: the rows of every header.
        EXPECT_EQ(Columns(none.Expand(e.SQLTextDetail()), {QStringLiteral("ID")}).size(), 3);
        sqltext::MacroValues one;
        one.Set(QStringLiteral("id_master"), QString::number(h));
        EXPECT_EQ(Columns(one.Expand(e.SQLTextDetail()), {QStringLiteral("ID")}).size(), 2);
    }
    // The condition is appended straight to the expanded text, so the detail statement has to end
    // inside its where clause. Excluding Чужое leaves the two loaded rows.
    EXPECT_EQ(Columns(sqltext::MacroValues().Expand(e.SQLTextDetail()) + QStringLiteral(" and a.name_original <> 'Чужое' order by a.code"),
                      {QStringLiteral("CODE"), QStringLiteral("BALANCE_TXT"), QStringLiteral("NAME_ORGS"), QStringLiteral("NAME_GOODS")})
                  .join(QLatin1Char(';')),
              QStringLiteral("A1|7|Поставщик|null;A2|null|Поставщик|Вата"));

    // Each registration filter of the row list, over the three rows.
    const QStringList want = {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"),
                              QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("3")};
    const auto &filters = PriceRowsRegistrationFilters();
    // An ASSERT, because the loop indexes the expected counts by filter position; a filter added
    // or moved needs the same change in that list.
    ASSERT_EQ(filters.size(), size_t(want.size()));
    for (size_t i = 0; i < filters.size(); ++i) {
        SCOPED_TRACE(filters[i].Caption.toStdString());
        sqltext::MacroValues m;
        // A filter with an empty condition leaves the macro unset, so the statement runs with its
        // default.
        if (!filters[i].Condition.isEmpty())
            m.Set(QStringLiteral("filter_registered"), filters[i].Condition);
        EXPECT_EQ(QString::number(Columns(m.Expand(e.SQLTextDetail()), {QStringLiteral("ID")}).size()), want[int(i)]);
    }
}

// Values go in as a struct and are checked by selecting the stored row, so the test covers the
// conversions on the way: unset members become null and the file mask becomes a LIKE pattern.
TEST_F(purchasing, ElementWritesHeadersRowsAndQuantities)
{
    const qint64 org = Supplier();
    TElementPrices e;
    TPricesHeaderValues hv;
    hv.ID_ORGS = org;
    hv.CAN_USE = true;
    hv.DISCOUNT = -2.5;
    hv.import_filepattern = QStringLiteral("*.csv");
    // The order matters: clear the old values, set the new ones, insert, and only then read the
    // new id.
    e.ClearValues();
    e.SetHeaderValues(hv);
    e.Insert();
    const qint64 h = e.IDInt();
    // The coalesce calls make nulls visible as text. The mask *.csv is stored as %.csv, and the
    // discount prints with a decimal comma.
    EXPECT_EQ(Rows(QStringLiteral("select id_orgs, can_use, cast(discount as numeric(9,2)) as d, coalesce(code, 'null') as c1, "
                                  "coalesce(comments, 'null') as c2, import_filepattern, coalesce(import_filename, 'null') as c3 "
                                  "from prices_headers where id = :h"),
                   {h}),
              QStringList{QStringLiteral("%1|1|-2,5|null|null|%.csv|null").arg(org)});

    // This element never had a header. The row has a name, so the missing header is the one reason
    // left for the refusal.
    TElementPrices noHeader;
    TPriceRowValues rv;
    rv.NAME_ORIGINAL = QStringLiteral("Аспирин");
    EXPECT_EQ(Refusal([&] { noHeader.SetRowValues(rv); }),
              QStringLiteral("Сохранить не получится, поскольку нет ссылки на шапку прайс-листа"));
    // The reverse case: e stands on the header inserted above, so only the missing name can be
    // refused.
    TPriceRowValues unnamed;
    EXPECT_EQ(Refusal([&] { e.SetRowValues(unnamed); }), QStringLiteral("Не указан товар"));

    rv.FormPos = 4;
    rv.PRICE = 12.5;
    rv.NDS = QStringLiteral("10");
    rv.ISLIVENEED = true;
    e.ClearValuesDetail();
    e.SetRowValues(rv);
    e.InsertDetail();
    const qint64 row = e.IDIntDetail();
    // The marking flag was not set and is stored as 0, whereas the unset rate, minimum, place
    // capacity, shelf life and units are stored as null.
    EXPECT_EQ(Rows(QStringLiteral("select id_prices_headers, formpos, nds, isliveneed, ismarking, coalesce(ex_rate, -1) as c1, "
                                  "coalesce(min_amount, -1) as c2, coalesce(place_cap, -1) as c3, "
                                  "coalesce(cast(shelf_life as varchar(10)), 'null') as c4, coalesce(units, 'null') as c5 "
                                  "from prices_rows where id = :id"),
                   {row}),
              QStringList{QStringLiteral("%1|4|10|1|0|-1|-1|-1|null|null").arg(h)});

    // 7/3 has no finite decimal form, so getting 7 and 3 back shows that the quantity is kept as a
    // fraction and not rounded.
    e.SetBalance(TRational{7, 3});
    const TRational b = e.Balance();
    EXPECT_EQ(b.Numerator, 7);
    EXPECT_EQ(b.Denominator, 3);
}
