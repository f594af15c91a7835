// Filling a row from its lot, its goods and the registers: the first receipt of a lot, the
// rejected-series entry keyed by its lot, storage attributes over storage-less ones, the
// additional purchase prices, and the supplier fields refreshed over all rows.
#include "InInvoiceFixture.h"

using incoming_Fill = InInvoiceTest;

// Two lots of the same goods each get a receipt row of their own. A row appended to a third
// invoice is then given just its ID and lot, and SetRecord has to fill in everything the checks
// read.
TEST_F(incoming_Fill, ARowFromALotTakesItsFirstReceipt)
{
    // Number 5 and 1 February differ from the opened invoice's number 9 and 10 March, so the
    // DATE_DOC_SUP and NUMBER_DOC_SUP checks can pass only if the values come from this header.
    const qint64 first = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) "
                            "values (5, :d, :s, :o, :r) returning id",
                            {Variant::fromDateTime(dt::EncodeDate(2024, 2, 1)), S1, P1, R01});
    const qint64 lot = Lot(G1), lot2 = Lot(G1);
    const qint64 receipt = Row(first, G1, 8, 12, 10, lot);
    // Lot and receipt row refer to each other: the row is inserted with the lot's ID, so the lot
    // can be pointed back at the row only afterwards, by an update.
    Exec("update cards set id_in_invoices_rows = :r, seria = 'S-1' where id = :l", {receipt, lot});
    // Both additional prices belong to the one lot, and the row has to show them joined in a
    // single field, 12.5 before 13.
    Exec("insert into cards_prices_in (id_cards, price) values (:l, 12.5)", {lot});
    Exec("insert into cards_prices_in (id_cards, price) values (:l, 13)", {lot});
    const qint64 letter = Id("insert into bad_s_letters (name) values ('Письмо') returning id");
    const qint64 series = Id("insert into bad_series (id_bad_s_letters, seria, name) values (:l, 'S-1', 'Брак') returning id", {letter});
    const qint64 entry = Id("insert into cards_bs (id_cards, id_bad_series, bs_type, bs_typename) values (:c, :s, 2, 'Забраковано') returning id",
                            {lot, series});
    // An entry whose own ID is the other lot's ID must not reach that lot.
    Exec("insert into cards_bs (id, id_cards, id_bad_series, bs_type) values (:i, :c, :s, 3)", {lot2, lot, series});
    // The second lot is received at quantity 1 and price 1, and has no rejected-series entry of
    // its own.
    const qint64 receipt2 = Row(first, G1, 1, 1, 10, lot2);
    Exec("update cards set id_in_invoices_rows = :r where id = :l", {receipt2, lot2});

    const qint64 transfer = Invoice(9);
    Doc().OpenInvoice(transfer, 0);
    ASSERT_TRUE(Doc().IsOpened()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    for (const qint64 source : {receipt, receipt2}) {
        SCOPED_TRACE(source);
        // The row must be in append state with its keys set before SetRecord runs, because the
        // fill works on the current row and starts from those keys.
        Doc().TaThis.Append();
        F("ID")->SetAsLargeInt(source);
        F("ID_CARDS")->SetAsLargeInt(source == receipt ? lot : lot2);
        Doc().SetRecord();
        if (source == receipt) {
            EXPECT_DOUBLE_EQ(F("PRICE_SUP")->AsFloat(), 12);
            EXPECT_EQ(F("NDS_SUP")->AsInteger(), 10);
            EXPECT_EQ(F("DATE_DOC_SUP")->AsDateTime(), dt::EncodeDate(2024, 2, 1));
            EXPECT_EQ(F("NUMBER_DOC_SUP")->AsInteger(), 5);
            EXPECT_EQ(F("NAME_ORGS_SUP")->AsString(), QStringLiteral("Поставщик 1"));
            EXPECT_EQ(F("QUANTITY_SUP")->AsLargeInt(), 8);
            EXPECT_EQ(F("CODE_DOC_REASONS_SUP")->AsString(), QStringLiteral("01"));
            EXPECT_EQ(F("SERIA")->AsString(), QStringLiteral("S-1"));
            // ID_BS is the rejected series itself, not the cards_bs entry that links it to the
            // lot. The lot also owns the kind 3 entry inserted above, yet kind 2 is the one
            // expected.
            EXPECT_EQ(F("ID_BS")->AsLargeInt(), series);
            EXPECT_EQ(F("type_bs")->AsInteger(), 2);
            // Two decimals at least, in the workstation's number format.
            EXPECT_EQ(F("AdvPricesIn")->AsString(), QStringLiteral("12,50;13,00"));
        } else {
            // The entry whose own ID equals this lot's ID belongs to the first lot. A lookup by
            // cards_bs.id instead of id_cards would show kind 3 here.
            EXPECT_TRUE(F("ID_BS")->IsNull()) << "entry " << entry;
            EXPECT_TRUE(F("type_bs")->IsNull());
        }
        EXPECT_EQ(F("CODE_GOODS")->AsString(), QStringLiteral("G1"));
        // The row is dropped unposted, so the second lot is not filled beside the first one's row.
        Doc().TaThis.Cancel();
    }
}

// G1 has attributes both for S1 and without a storage, while G2 has storage-less ones alone. This
// covers the preference and the fallback in one pass.
TEST_F(incoming_Fill, StorageAttributesWinOverStoragelessOnes)
{
    Exec("insert into goods_attributes (id_goods, id_storage, max_price, box) values (:g, :s, 50, 'A1')", {G1, S1});
    // Matching on both columns updates a storage-less row if the goods already have one and
    // inserts it otherwise, so the statement works in either state.
    Exec("update or insert into goods_attributes (id_goods, id_storage, max_price, box) values (:g, null, 40, 'B2') "
         "matching (id_goods, id_storage)", {G1});
    Exec("update or insert into goods_attributes (id_goods, id_storage, max_price) values (:g, null, 30) "
         "matching (id_goods, id_storage)", {G2});
    // The storage decides which attribute row applies, so it is set before the invoice is created
    // and any row is filled.
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    struct C
    {
        qint64 goods;
        double max;
        // For G1 the S1 values 50 and A1 must beat 40 and B2. G2 falls back to 30, and since its
        // row was written without a box, an empty string is expected.
        const char *box;
    } cases[] = {{G1, 50, "A1"}, {G2, 30, ""}};
    for (const C &c : cases) {
        SCOPED_TRACE(c.goods);
        Doc().TaThis.Append();
        F("ID_GOODS")->SetAsLargeInt(c.goods);
        Doc().SetRecord();
        EXPECT_DOUBLE_EQ(F("GOODS_MAX_PRICE")->AsFloat(), c.max);
        EXPECT_EQ(F("BOX")->AsString(), QString::fromLatin1(c.box));
        // G2 was created with divisor 10. G1 was created without one and is expected to read as 1.
        EXPECT_EQ(F("GOODS_DNMR")->AsInteger(), c.goods == G2 ? 10 : 1);
        Doc().TaThis.Cancel();
    }
}

TEST_F(incoming_Fill, SupplierFieldsFollowTheHeaderExceptAFirstReceipt)
{
    const qint64 inv = Invoice();
    const qint64 lot = Lot(G1);
    const qint64 saved = Row(inv, G1, 2, 10, 10, lot);
    // This makes the saved row the first receipt of its own lot, which is what sets it apart from
    // the row appended below.
    Exec("update cards set id_in_invoices_rows = :r where id = :l", {saved, lot});
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened());
    Doc().TaThis.Append();
    F("ID_GOODS")->SetAsLargeInt(G2);
    F("PRICE")->SetAsString(QStringLiteral("7"));
    // Posting puts the row into the dataset before the header changes, so the refresh has to reach
    // it as an existing row.
    Doc().TaThis.Post();
    const qint64 p2 = Id("insert into orgs (name) values ('Поставщик 2') returning id");
    // The supplier changes on the open document alone; the test does not write it to in_invoices,
    // where the invoice still belongs to P1.
    Doc().IDOrg = p2;
    Doc().NameOrg = QStringLiteral("Поставщик 2");
    Doc().SetRecordF(true);
    ASSERT_TRUE(Doc().FindRecord(QStringLiteral("ID_GOODS"), QString::number(G2)));
    EXPECT_EQ(F("ID_ORGS_SUP")->AsLargeInt(), p2);
    EXPECT_EQ(F("NAME_ORGS_SUP")->AsString(), QStringLiteral("Поставщик 2"));
    // Without a lot there is no receipt to take a price from, so the supplier price equals the
    // row's own price, 7.
    EXPECT_DOUBLE_EQ(F("PRICE_SUP")->AsFloat(), 7);
    ASSERT_TRUE(Doc().FindRecord(QStringLiteral("ID"), QString::number(saved)));
    EXPECT_EQ(F("ID_SUP")->AsLargeInt(), saved);
    EXPECT_EQ(F("ID_ORGS_SUP")->AsLargeInt(), P1) << "the saved row is its lot's first receipt";
}

TEST_F(incoming_Fill, TheRejectedSeriesSearchRunsWhenSwitchedOn)
{
    // The switch is written before the first Doc() call, so it is in place when the document is
    // created and when the row is filled.
    FDM->Ini()->WriteString(QStringLiteral("badseries"), QStringLiteral("autoscanbadseries"), QStringLiteral("1"));
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    Doc().TaThis.Append();
    F("ID_GOODS")->SetAsLargeInt(G1);
    // The test adds no rejected series, so X has nothing to match and the search runs through to
    // an empty result.
    F("SERIA")->SetAsString(QStringLiteral("X"));
    EXPECT_NO_THROW(Doc().SetRecord());
    EXPECT_TRUE(F("type_bs")->IsNull()) << "no match leaves the row as it was";
}

TEST_F(incoming_Fill, GroupFieldsHoldTheGoodsGroupsOfEachCategory)
{
    // Categories and groups are inserted before Doc() is first called, because the dataset has one
    // field per category and those fields must exist by the time a row is filled.
    const qint64 form = Id("insert into goods_groups_cat (name) values ('Форма') returning id");
    const qint64 brand = Id("insert into goods_groups_cat (name) values ('Марка') returning id");
    const qint64 tablets = Id("insert into goods_groups (name, id_goods_groups_cat) values ('Таблетки', :c) returning id", {form});
    const qint64 drops = Id("insert into goods_groups (name, id_goods_groups_cat) values ('Капли', :c) returning id", {form});
    const qint64 own = Id("insert into goods_groups (name, id_goods_groups_cat) values ('Своя', :c) returning id", {brand});
    Exec("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gg)", {G1, tablets});
    Exec("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gg)", {G1, own});
    Exec("insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gg)", {G2, drops});
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    // The field name ends in the category's ID, so a category with ID 3 is read from
    // goods_groups_3.
    const QString formField = QStringLiteral("goods_groups_") + QString::number(form);
    const QString brandField = QStringLiteral("goods_groups_") + QString::number(brand);
    struct C
    {
        qint64 goods;
        // G2 is linked to no group of the second category, so its field must be empty and must not
        // keep the group shown for G1.
        QString form, brand;
    } cases[] = {{G1, QStringLiteral("Таблетки"), QStringLiteral("Своя")}, {G2, QStringLiteral("Капли"), QString()}};
    for (const C &c : cases) {
        SCOPED_TRACE(c.goods);
        Doc().TaThis.Append();
        F("ID_GOODS")->SetAsLargeInt(c.goods);
        Doc().SetRecord();
        EXPECT_EQ(Doc().TaThis.FieldByName(formField)->AsString(), c.form);
        EXPECT_EQ(Doc().TaThis.FieldByName(brandField)->AsString(), c.brand);
        // The row is posted, so G2 is filled while G1's row is already in the dataset.
        Doc().TaThis.Post();
    }
}

// An opening fills its rows from their lots read together; each row must show exactly what
// filling it alone shows: lots with none, one, two and three rejected-series entries, lots first
// received here, from another supplier under another reason or nowhere, two rows of one lot,
// and a row without a lot.
TEST_F(incoming_Fill, OpenedRowsShowWhatFillingEachRowAloneShows)
{
    const qint64 p2 = Id("insert into orgs (name) values ('Поставщик 2') returning id");
    const qint64 maker = Id("insert into producers (name) values ('Завод') returning id");
    const qint64 letter = Id("insert into bad_s_letters (name, descr) values ('Письмо', 'Изъять') returning id");
    const qint64 bad = Id("insert into bad_series (id_bad_s_letters, seria, name) values (:l, 'A', 'Брак') returning id", {letter});
    // This series names a producer, the same one every lot below gets, while the other series
    // names none.
    const qint64 fake = Id("insert into bad_series (id_bad_s_letters, seria, name, name_producers) values (:l, 'B', 'Подделка', 'Завод') "
                           "returning id",
                           {letter});
    const qint64 earlier = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) "
                              "values (4, :d, :s, :o, :r) returning id",
                              {Variant::fromDateTime(dt::EncodeDate(2024, 2, 1)), S1, p2, R02});
    const qint64 inv = Invoice();
    const qint64 fund = Id("insert into orgs (name) values ('Фонд') returning id");
    Exec("update in_invoices set id_orgs_source_of_finance = :f where id = :i", {fund, inv});
    // Where a lot was first received: in this row, in the earlier invoice of another supplier
    // and reason (at another price and VAT), nowhere; or the row takes the previous row's lot.
    enum First { Here, Earlier, Nowhere, PreviousLot, NoLot };
    struct C
    {
        const char *seria;
        qint64 goods;
        std::vector<std::pair<qint64, int>> entries; // rejected series and kind
        First first;
    } cases[] = {
        {"A", G1, {{bad, 2}}, Here},
        {"B", G2, {{fake, 3}, {bad, 2}}, Earlier},
        {"C", G1, {}, Here},
        {"D", G2, {{bad, 1}, {fake, 4}, {bad, 5}}, Earlier},
        {"E", G1, {}, Nowhere},
        {"E", G1, {}, PreviousLot},
        {nullptr, G1, {}, NoLot},
    };
    // The lot outlives each pass because a PreviousLot case reuses it, so that case must directly
    // follow the one whose lot it shares. NoLot resets it to 0, which Row stores as null.
    qint64 lot = 0;
    for (const C &c : cases) {
        if (c.first == NoLot) {
            lot = 0;
        } else if (c.first != PreviousLot) {
            lot = Id("insert into cards (id_goods, seria, barcode, id_producers) values (:g, :s, :b, :p) returning id",
                     {c.goods, c.seria, QStringLiteral("46%1").arg(c.seria), maker});
            // Entries go in as listed, so lot B gets kind 3 before kind 2, and lot D gets 1, 4, 5.
            for (const auto &[series, kind] : c.entries)
                Exec("insert into cards_bs (id_cards, id_bad_series, bs_type, bs_typename) values (:c, :s, :k, :n)",
                     {lot, series, kind, QStringLiteral("Вид %1").arg(kind)});
        }
        const qint64 row = Row(inv, c.goods, 3, 11, 10, lot);
        // Here links the lot to the row just added. Earlier first adds a row to the earlier
        // invoice, with quantity 5, price 9 and VAT 20, and links that one. The other cases leave
        // the lot's link alone.
        if (c.first == Here || c.first == Earlier)
            Exec("update cards set id_in_invoices_rows = :r where id = :l",
                 {c.first == Earlier ? Row(earlier, c.goods, 5, 9, 20, lot) : row, lot});
    }
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    MemDataSet &rows = Doc().TaThis;
    // Seven cases give seven rows; the receipts added to the earlier invoice must not be among
    // them.
    ASSERT_EQ(rows.RecordCount(), int(std::size(cases)));
    int withEntry = 0;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        SCOPED_TRACE(F("SERIA")->AsString().toStdString());
        withEntry += !F("ID_BS")->IsNull();
        // Values are copied before SetRecord overwrites the row, as they are the only record of
        // what the opening produced.
        std::vector<Variant> opened;
        for (int i = 0; i < rows.FieldCount(); ++i)
            opened.push_back(rows.Fields(i)->Value());
        rows.Edit();
        Doc().SetRecord();
        for (int i = 0; i < rows.FieldCount(); ++i) {
            const Field *f = rows.Fields(i);
            EXPECT_TRUE(f->Value().identical(opened[size_t(i)]))
                << f->FieldName().toStdString() << ": opened " << opened[size_t(i)].toString().toStdString() << ", alone "
                << f->Value().toString().toStdString();
        }
        // Dropping the edit keeps the refilled values out of the dataset, so later rows and the
        // checks after the loop see the opened state.
        rows.Cancel();
    }
    // Lots A, B and D have entries, one, two and three of them, but each counts once.
    EXPECT_EQ(withEntry, 3) << "the rows whose lots have entries show one";
    // The comparison would also pass if both ways of filling were wrong alike, so one row is
    // checked against fixed values.
    ASSERT_TRUE(Doc().FindRecord(QStringLiteral("SERIA"), QStringLiteral("B")));
    EXPECT_EQ(F("NAME_ORGS_SUP")->AsString(), QStringLiteral("Поставщик 2"));
    // The earlier invoice was inserted without a source of finance, so this name can come only
    // from the opened invoice.
    EXPECT_EQ(F("NAME_SOURCE_OF_FINANCE")->AsString(), QStringLiteral("Фонд"));
}
