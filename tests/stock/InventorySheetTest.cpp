// The inventory sheet model on a real database: creating a sheet with its rows, the list of
// sheets, loading a sheet into its two tables, the states and the deletion.
#include "InventoryFixture.h"
#include "ThrowsWithText.h"
#include "InventorySheet.h"

#include "Exceptions.h"

// The tests act through the model and then read the tables with plain SQL, or the other way round,
// so an error in the model cannot hide behind its own reading.
class stock_Sheet : public InventoryTest
{
protected:
    std::unique_ptr<TInventorySheet> sheet;
    void SetUp() override
    {
        // The base set-up has to come first, because the model is built on dm.
        InventoryTest::SetUp();
        sheet = std::make_unique<TInventorySheet>(dm.get());
    }
    void TearDown() override
    {
        // The model holds the pointer taken from dm, so it is released before the base class tears
        // its own state down.
        sheet.reset();
        InventoryTest::TearDown();
    }
    qint64 create(const InventoryParams &p) { return sheet->Create(p); }
    // Everything but the storage keeps its default, which means a sheet with rows, no balance date
    // and no name. Tests set further fields on the returned copy.
    InventoryParams paramsOf(qint64 storage)
    {
        InventoryParams p;
        p.IDStorage = storage;
        return p;
    }
    // lot -> "balance/denominator" of the sheet's rows.
    std::map<qint64, QString> balances(qint64 id)
    {
        // Fits only sheets whose rows all have a lot: in SQL a null operand makes the whole
        // concatenation null, and then there would be no second part to read. Two rows of one lot
        // would collapse into one entry.
        std::map<qint64, QString> out;
        for (const Variant &row : uib::UIBQueryValuesRowsDB(
                 QStringLiteral("select id_in_invoices_rows || ':' || balance || '/' || balance_dnmr from inventories_rows "
                                "where id_inventories = :id"),
                 {Variant(id)}, db())) {
            const QStringList parts = row.toString().split(QLatin1Char(':'));
            out[parts[0].toLongLong()] = parts[1];
        }
        return out;
    }
    QStringList hints()
    {
        // Returns the hints in the order the port recorded them, as "header: text". They pile up
        // until port->Clear(), so a test that compares the whole list has to clear first.
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            out << r.Header + QStringLiteral(": ") + r.Text;
        return out;
    }
    // Relies on a lot standing at most once in a sheet, as creation leaves it.
    qint64 id_of(qint64 sheetId, qint64 lot)
    {
        return id(QStringLiteral("select id from inventories_rows where id_inventories = :s and id_in_invoices_rows = :l"),
                  {Variant(sheetId), Variant(lot)});
    }
    // Counts the sheets of all storages, so the tests that expect 0 or 1 depend on starting
    // without any sheet.
    qint64 headerCount() { return value(QStringLiteral("select count(*) from inventories")).toInt64(); }
};

TEST_F(stock_Sheet, CreatingCopiesTheStoragesLotsWithABalance)
{
    InventoryParams p = paramsOf(S);
    // A name made of blanks alone must be stored as Null, which the loop over the header columns
    // checks below.
    p.Name = QStringLiteral("  ");
    const qint64 id = create(p);
    ASSERT_NE(id, 0);
    EXPECT_EQ(sheet->ID(), id);

    const fb::VarArr h = uib::UIBQueryValuesDB(
        QStringLiteral("select doc_status, date_doc, name, comments, create_empty, id_orgs_source_of_finance, date_balances, id_storage "
                       "from inventories where id = :id"),
        {Variant(id)}, db());
    ASSERT_EQ(h.size(), 8u);
    EXPECT_EQ(h[0].toInt64(), 0);
    // The parameters carry no DateDoc from the test, so 10 March 2024 is the default date and not
    // a value passed in.
    EXPECT_EQ(h[1].toDateTime(), dt::EncodeDate(2024, 3, 10));
    // These are the name, the comments, the source of finance and the balance date. An optional
    // value that was not given is stored as Null, not as an empty text or zero.
    for (int i : {2, 3, 5, 6}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(h[i].isNull());
    }
    EXPECT_EQ(h[4].toInt64(), 0);
    EXPECT_EQ(h[7].toInt64(), S);

    // Lot L2 is sold out and T's lot belongs to another storage.
    EXPECT_EQ(balances(id), (std::map<qint64, QString>{{L1, QStringLiteral("2/1")}, {L3, QStringLiteral("7/2")}}));
    // The lot alone identifies the row here, because the test has made just one sheet.
    const fb::VarArr r = uib::UIBQueryValuesDB(
        QStringLiteral("select balance_real, price, price_in, nds, nds_in, date_doc, number_doc, seria, name_producer, name_country, "
                       "code_goods, name, units, box_type, place_cap, quantity_in, quantity_in_dnmr, id_cards, id_goods, barcode "
                       "from inventories_rows where id_in_invoices_rows = :l"),
        {Variant(L1)}, db());
    ASSERT_EQ(r.size(), 20u);
    // A new row is uncounted, and that is Null. Zero would mean that somebody counted and found
    // nothing.
    EXPECT_TRUE(r[0].isNull());
    // The sheet's price is the lot's selling price and price_in its purchase price; the two tax
    // rates below pair up in the same way, 20 and 10. The text form uses a decimal comma.
    EXPECT_EQ(r[1].toString(), QStringLiteral("100,5"));
    EXPECT_EQ(r[2].toString(), QStringLiteral("80"));
    EXPECT_EQ(r[3].toInt64(), 20);
    EXPECT_EQ(r[4].toInt64(), 10);
    EXPECT_EQ(r[5].toDateTime(), dt::EncodeDate(2024, 3, 1));
    EXPECT_EQ(r[6].toInt64(), 11);
    EXPECT_EQ(r[7].toString(), QStringLiteral("A101"));
    EXPECT_EQ(r[8].toString(), QStringLiteral("Фармстандарт"));
    EXPECT_EQ(r[9].toString(), QStringLiteral("Россия"));
    EXPECT_EQ(r[10].toString(), QStringLiteral("G1"));
    EXPECT_EQ(r[11].toString(), QStringLiteral("Анальгин таб. 500мг №10"));
    EXPECT_EQ(r[12].toString(), QStringLiteral("уп"));
    EXPECT_EQ(r[13].toInt64(), 1);
    EXPECT_EQ(r[14].toInt64(), 4);
    EXPECT_EQ(r[15].toInt64(), 2);
    // The test knows no fixed ID for the card, so it only checks that the link was copied.
    EXPECT_FALSE(r[17].isNull());
    EXPECT_EQ(r[18].toInt64(), G1);
    EXPECT_EQ(r[19].toString(), QStringLiteral("4601234567890"));

    // The generation runs under its wait text.
    bool waited = false;
    // Other waits may be recorded as well, so one match anywhere is enough, and the flag stays set
    // once found.
    for (const UiRecord &w : port->Records(UiRecord::Wait))
        waited = waited || w.Text == QStringLiteral("Идет формирование новой инвентарной ведомости");
    EXPECT_TRUE(waited);
}

TEST_F(stock_Sheet, CreationOptionsChooseTheRows)
{
    // An "at" of 0 stands for no balance date. Between 4 and 5 March the last 1/1 of L2 goes and
    // L3 falls from 11/2 to 7/2, so L2 drops out of the later sheet. On 1 March L3 has not arrived
    // yet.
    struct Case { const char *what; bool empty; DateTime at; std::map<qint64, QString> rows; };
    const std::vector<Case> cases = {
        {"empty sheet", true, 0, {}},
        {"before the sale", false, dt::EncodeDate(2024, 3, 4),
         {{L1, QStringLiteral("2/1")}, {L2, QStringLiteral("1/1")}, {L3, QStringLiteral("11/2")}}},
        {"after the sale", false, dt::EncodeDate(2024, 3, 5), {{L1, QStringLiteral("2/1")}, {L3, QStringLiteral("7/2")}}},
        {"before the third lot came", false, dt::EncodeDate(2024, 3, 1), {{L1, QStringLiteral("2/1")}, {L2, QStringLiteral("1/1")}}},
    };
    // Every pass adds another sheet to the same database. The checks select by the new ID, so the
    // earlier sheets do not disturb them.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InventoryParams p = paramsOf(S);
        p.CreateEmpty = c.empty;
        p.DateBalances = c.at;
        // The document date differs both from the default of 10 March and from every balance date,
        // so a mix-up of the two dates would show.
        p.DateDoc = dt::EncodeDate(2024, 3, 9);
        // The blanks around the name are trimmed before it is stored.
        p.Name = QStringLiteral(" №7 ");
        p.Comments = QStringLiteral("годовая");
        const qint64 id = create(p);
        EXPECT_EQ(balances(id), c.rows);
        const fb::VarArr h = uib::UIBQueryValuesDB(
            QStringLiteral("select create_empty, date_balances, date_doc, name, comments from inventories where id = :id"), {Variant(id)}, db());
        EXPECT_EQ(h[0].toInt64(), c.empty ? 1 : 0);
        // A stored Null is read as 0.0, which matches the cases without a balance date.
        EXPECT_EQ(h[1].isNull() ? 0.0 : h[1].toDateTime(), c.at);
        EXPECT_EQ(h[2].toDateTime(), dt::EncodeDate(2024, 3, 9));
        EXPECT_EQ(h[3].toString(), QStringLiteral("№7"));
        EXPECT_EQ(h[4].toString(), QStringLiteral("годовая"));
    }
}

// Every copied column of every row, in the order of the row IDs, against the lots' own select
// (GET_BALANCES of the lot at the date, the register's balance without one) in lot order. A
// second storage lot with other goods, prices, rates, invoice and a producer without a country
// makes each copied column tell its source apart.
TEST_F(stock_Sheet, RowsCopyEveryColumnOfTheirLotsInLotOrderWithOrWithoutADate)
{
    // The type of box, the unit and the code all differ from those of the fixture's goods item.
    const qint64 goods = id(QStringLiteral("insert into goods (code, name, units, box_type) values ('G2', 'Цитрамон таб. №6', 'шт', 2) "
                                           "returning id"));
    const qint64 bare = id(QStringLiteral("insert into producers (name) values ('Без страны') returning id"));
    const qint64 lot = receive(S, dt::EncodeDate(2024, 3, 3), 21, goods, 7, 3, QStringLiteral("B201"), bare);
    // The two prices and the two rates are four different numbers, so swapping a purchase column
    // with a selling one changes the result. The null place_cap checks that a Null is copied as a
    // Null.
    exec(QStringLiteral("update in_invoices_rows set price = 12.34, price_out = 15.6, nds = 0, nds_out = 18, place_cap = null where id = :l"),
         {Variant(lot)});
    exec(QStringLiteral("update cards set barcode = '4600000000021', shelf_life = '2027-05-31' where id = "
                        "(select id_cards from in_invoices_rows where id = :l)"),
         {Variant(lot)});
    sell(S, dt::EncodeDate(2024, 3, 4), lot, 1, 3);
    // Must follow both the receipt and the sale: the undated case takes its balances from the
    // register, while the dated ones work them out for the day.
    updateRegister();

    // This list and the next one must keep the same columns in the same order, since the rows are
    // compared by position. Sorting by the sheet row's ID shows the order in which the rows were
    // written.
    const QString stored = QStringLiteral(
        "select id_in_invoices_rows, id_cards, id_goods, code_goods, name, units, box_type, seria, shelf_life, barcode, place_cap,\n"
        "  price, nds, price_in, nds_in, date_doc, number_doc, id_producers, name_producer, id_countries, name_country,\n"
        "  quantity_in, quantity_in_dnmr, balance, balance_dnmr, balance_real, balance_real_dnmr\n"
        "from inventories_rows where id_inventories = :id order by id");
    // Selling values come first here: the sheet's price is r.price_out and its price_in is
    // r.price. A denominator of 0 or Null becomes 1, and the two nulls stand for the count not
    // made yet. With a null date the coalesce compares date_doc with itself, so no invoice is cut
    // off.
    const QString lots = QStringLiteral(
        "select r.id, r.id_cards, r.id_goods, g.code, g.name, g.units, g.box_type, c.seria, c.shelf_life, c.barcode, r.place_cap,\n"
        "  r.price_out, r.nds_out, r.price, r.nds, h.date_doc, h.number_doc, c.id_producers, p.name, p.id_countries, cn.name,\n"
        "  r.quantity, r.quantity_dnmr, b.balance, coalesce(nullif(b.balance_dnmr, 0), 1), null, null\n"
        "from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id\n"
        "  left join get_balances(r.id, :d) b on 1 = 1\n"
        "  left join goods g on g.id = r.id_goods left join cards c on c.id = r.id_cards\n"
        "  left join producers p on p.id = c.id_producers left join countries cn on cn.id = p.id_countries\n"
        "where h.id_storage = :s and h.date_doc <= coalesce(:d2, h.date_doc) and b.balance <> 0 order by r.id");
    // Turns each record into one line of text, so that a difference shows the whole row. Null is
    // written as <null> to keep it apart from an empty string.
    const auto rowsOf = [&](const QString &sql, const fb::VarArr &params) {
        MemDataSet rows;
        uib::UIBReadQueryDB(&rows, sql, params, db());
        QStringList out;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            QStringList cells;
            for (int i = 0; i < rows.FieldCount(); ++i)
                cells << (rows.Fields(i)->IsNull() ? QStringLiteral("<null>") : rows.Fields(i)->AsString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    };
    // The fixed number of rows keeps two empty lists from passing as equal. Without a date L1, L3
    // and the new lot have a balance; on 4 March L2 is still there too, which makes 4; on 2 March
    // the new lot is missing, which leaves L1, L2 and L3.
    struct Case { const char *what; DateTime at; int rows; };
    const std::vector<Case> cases = {
        {"the register", 0, 3},
        {"after the new lot's sale", dt::EncodeDate(2024, 3, 4), 4},
        {"after every sale", dt::EncodeDate(2024, 3, 5), 3},
        {"before the new lot came", dt::EncodeDate(2024, 3, 2), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InventoryParams p = paramsOf(S);
        p.DateBalances = c.at;
        const qint64 sheetId = create(p);
        // In the statement "no date" has to be Null. A zero date would be taken as a real day and
        // filter out the invoices.
        const Variant at = c.at == 0 ? Variant::null() : Variant::fromDateTime(c.at);
        // The values go in the order in which the parameters appear: :d, :s, :d2.
        const QStringList want = rowsOf(lots, {at, Variant(S), at});
        EXPECT_EQ(want.size(), c.rows);
        EXPECT_EQ(rowsOf(stored, {Variant(sheetId)}), want);
    }
}

TEST_F(stock_Sheet, AFailingGenerationLeavesNoHeader)
{
    // The error is raised inside the database, on the first row insert. By then the header must
    // exist, since the rows refer to it, so this tests that the header is taken back together with
    // the rows.
    exec(QStringLiteral("create exception E_TEST_GENERATION 'generation fails'"));
    exec(QStringLiteral("create trigger test_inventories_rows_fail for inventories_rows active before insert position 9 as "
                        "begin exception E_TEST_GENERATION; end"));
    // The database's own message has to reach the caller.
    EXPECT_TRUE(ThrowsWithText([&] { create(paramsOf(S)); }, QStringLiteral("generation fails")));
    EXPECT_EQ(headerCount(), 0);
    // The model must not keep the ID of a header that was taken back.
    EXPECT_EQ(sheet->ID(), 0);
    // An empty sheet writes no row, so it is made.
    InventoryParams p = paramsOf(S);
    // The failing trigger is still active, so success here also proves that the option inserts no
    // row.
    p.CreateEmpty = true;
    EXPECT_NE(create(p), 0);
    // Just the empty sheet is counted; the failed attempt has left nothing behind.
    EXPECT_EQ(headerCount(), 1);
}

TEST_F(stock_Sheet, AStorageIsRequired)
{
    // CheckParams reports by its return value, where an empty text means the parameters are fine,
    // and Create throws that same text. A caller can thus check first and show the message itself.
    EXPECT_EQ(TInventorySheet::CheckParams(paramsOf(0)), QStringLiteral("Необходимо указать склад/торговую точку"));
    EXPECT_TRUE(TInventorySheet::CheckParams(paramsOf(S)).isEmpty());
    EXPECT_TRUE(ThrowsWithText([&] { create(paramsOf(0)); }, QStringLiteral("Необходимо указать склад/торговую точку")));
    EXPECT_EQ(headerCount(), 0);
}

TEST_F(stock_Sheet, ListNamesStatusesNewestFirstAndFiltersByStorage)
{
    // The days rise with the entries, so the newest-first list must come out in reverse. Null and
    // 5 are included as statuses without a name of their own.
    struct Row { qint64 storage; int day; Variant status; };
    const std::vector<Row> rows = {
        {S, 1, Variant::null()}, {S, 2, 0}, {S, 3, 1}, {S, 4, 2}, {S, 5, 5},
        {T, 6, 1},
    };
    // Plain inserts are used so that a Null and an unknown status can be stored.
    for (const Row &r : rows)
        exec(QStringLiteral("insert into inventories (id_storage, date_doc, doc_status) values (:s, :d, :st)"),
             {Variant(r.storage), Variant::fromDateTime(dt::EncodeDate(2024, 3, r.day)), r.status});
    MemDataSet list;
    sheet->List(list, S);
    QStringList names;
    for (list.First(); !list.Eof(); list.Next()) {
        names << list.FieldByName(QStringLiteral("DOC_STATUS_NAME"))->AsString();
        EXPECT_EQ(list.FieldByName(QStringLiteral("NAME_STORAGE"))->AsString(), QStringLiteral("Аптека №1"));
    }
    // Read from 5 March back to 1 March, the statuses are 5, 2, 1, 0 and Null. Null is shown like
    // 0, and an unknown status shows its number instead of failing.
    EXPECT_EQ(names, (QStringList{QStringLiteral("5: неизвестный статус"), QStringLiteral("Редактируется"), QStringLiteral("Закрыта"),
                                  QStringLiteral("Создается"), QStringLiteral("Создается")}));
    MemDataSet all;
    // Storage 0 switches the filter off: five sheets of S and one of T. The one of T has the
    // latest date and so comes first.
    sheet->List(all, 0);
    EXPECT_EQ(all.RecordCount(), 6);
    all.First();
    EXPECT_EQ(all.FieldByName(QStringLiteral("CODE_STORAGE"))->AsString(), QStringLiteral("A2"));
    // Only the presence of these columns is checked here, not their values.
    for (const char *column : {"ID", "DATE_DOC", "NAME", "COMMENTS", "ID_ORGS_SOURCE_OF_FINANCE", "NAME_SOURCE_OF_FINANCE", "NAME_DB_USER",
                               "DATE_BALANCES", "CREATE_EMPTY"}) {
        SCOPED_TRACE(column);
        EXPECT_NE(all.FindField(QString::fromLatin1(column)), nullptr);
    }
}

TEST_F(stock_Sheet, LoadingFillsTheRowsAndMarksTables)
{
    const qint64 id = create(paramsOf(S));
    const qint64 row1 = id_of(id, L1), row3 = id_of(id, L3);
    // The first mark has both parts at 1. The second has a balance part of 0 and no counted part,
    // so L3 must show two marks but only one in each of the other two counts.
    exec(QStringLiteral("insert into inventories_marks (id_inventories_rows, barcode, balance_part, balance_part_dnmr, balance_real_part) "
                        "values (:r, 'm1', 1, 1, 1)"), {Variant(row3)});
    exec(QStringLiteral("insert into inventories_marks (id_inventories_rows, barcode, balance_part, balance_part_dnmr) values (:r, 'm2', 0, 1)"),
         {Variant(row3)});
    exec(QStringLiteral("update inventories_rows set balance_real = 5, balance_real_dnmr = 2 where id = :r"), {Variant(row1)});
    // The item gets a common box, with a null storage, and one for S. The rows must show the
    // latter.
    exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, null, 'Общий')"), {Variant(G1)});
    exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, :s, 'A-12')"), {Variant(G1), Variant(S)});
    ASSERT_TRUE(sheet->Load(id));
    EXPECT_EQ(sheet->Table.RecordCount(), 2);
    // Loading leaves the cursor on the first row, with record numbers starting at 1.
    EXPECT_EQ(sheet->Table.RecNo(), 1);
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("ID"))->Value().toInt64(), row1);
    // A fraction is shown as the whole part with the rest in brackets: 7/2 becomes "3 (1/2)", the
    // counted 5/2 becomes "2 (1/2)" and 2/1 is plain "2". An uncounted row shows an empty text.
    struct Expect { qint64 row; QString balance, counted; int marks, inBalance, realInBalance; };
    for (const Expect &e : {Expect{row1, QStringLiteral("2"), QStringLiteral("2 (1/2)"), 0, 0, 0},
                            Expect{row3, QStringLiteral("3 (1/2)"), QString(), 2, 1, 1}}) {
        SCOPED_TRACE(e.row);
        bool found = false;
        for (sheet->Table.First(); !sheet->Table.Eof(); sheet->Table.Next()) {
            if (sheet->Table.FieldByName(QStringLiteral("ID"))->Value().toInt64() != e.row)
                continue;
            found = true;
            EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("BALANCE_STRING"))->AsString(), e.balance);
            EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("BALANCE_REAL_STRING"))->AsString(), e.counted);
            EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("BOX"))->AsString(), QStringLiteral("A-12"));
            EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("MarksCount"))->Value().toInt64(), e.marks);
            EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("MarksInBalanceCount"))->Value().toInt64(), e.inBalance);
            EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("RealMarksInBalanceCount"))->Value().toInt64(), e.realInBalance);
            // Loading leaves these two fields Null, even for the row that has been counted and the
            // row that has marks.
            EXPECT_TRUE(sheet->Table.FieldByName(QStringLiteral("BALANCE_REAL_ADV_STRING"))->IsNull());
            EXPECT_TRUE(sheet->Table.FieldByName(QStringLiteral("RealMarksCount"))->IsNull());
            // The table's names differ from the columns': PRICE_OUT is the row's price and NDS_SUP
            // its nds_in.
            EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("PRICE_OUT"))->AsString(), QStringLiteral("100,5"));
            EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("NDS_SUP"))->Value().toInt64(), 10);
            // The calculated fields, for the current row and for a row a grid paints.
            EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("RECNOM"))->Value().toInt64(), sheet->Table.RecNo());
            // RecNo counts from 1 but SetDisplayRecord from 0. On record 1 the other one is 2, so
            // 1 is passed and RECNOM must read 2 although the cursor has not moved.
            const int other = sheet->Table.RecNo() == 1 ? 2 : 1;
            sheet->Table.SetDisplayRecord(other - 1);
            EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("RECNOM"))->Value().toInt64(), other);
            // -1 returns the fields to the current record. Without it the following pass would
            // read its values from the painted row.
            sheet->Table.SetDisplayRecord(-1);
        }
        // Without this flag a row that is not in the table would pass unnoticed, as none of the
        // checks in the loop would run.
        EXPECT_TRUE(found);
    }
    EXPECT_EQ(sheet->TableMarks.RecordCount(), 2);
    sheet->TableMarks.First();
    // IDPrimary is the number of the mark within the table and not its database ID; ID_PARENT is
    // the link to the row.
    EXPECT_EQ(sheet->TableMarks.FieldByName(QStringLiteral("IDPrimary"))->Value().toInt64(), 1);
    EXPECT_EQ(sheet->TableMarks.FieldByName(QStringLiteral("ID_PARENT"))->Value().toInt64(), row3);
    EXPECT_EQ(sheet->TableMarks.FieldByName(QStringLiteral("REAL_BALANCE_PART"))->Value().toInt64(), 1);
    // The status box has an empty item at 0, so the item is the stored status plus one: a new
    // sheet with status 0 shows item 1.
    EXPECT_EQ(sheet->StatusItem(), 1);
    EXPECT_EQ(sheet->ID_Storage(), S);
}

// The box shown is the one of the sheet's own storage, else the common one, whether the whole
// sheet is loaded or one row is read again; another storage's box is never taken.
TEST_F(stock_Sheet, BoxIsTheSheetStoragesElseTheCommonOne)
{
    const qint64 ofS = create(paramsOf(S)), ofT = create(paramsOf(T));
    const qint64 rowT = id_of(ofT, LT);
    exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, null, 'Общий')"), {Variant(G1)});
    exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, :s, 'A-12')"), {Variant(G1), Variant(S)});
    // Walks the whole table and leaves the cursor behind the last row, so a test that reads a
    // field afterwards has to locate its row again.
    const auto boxes = [&] {
        QStringList out;
        for (sheet->Table.First(); !sheet->Table.Eof(); sheet->Table.Next())
            out << sheet->Table.FieldByName(QStringLiteral("BOX"))->AsString();
        return out.join(QLatin1Char(','));
    };
    ASSERT_TRUE(sheet->Load(ofS));
    // Both rows of S are lots of the same goods item, hence the same box twice.
    EXPECT_EQ(boxes(), QStringLiteral("A-12,A-12"));
    ASSERT_TRUE(sheet->Load(ofT));
    // T has no box of its own yet, so it falls back to the common one, although the item does have
    // one for S.
    EXPECT_EQ(boxes(), QStringLiteral("Общий"));
    exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, :s, 'B-7')"), {Variant(G1), Variant(T)});
    // Reading one row again must use the storage of the loaded sheet, now T, whose new box
    // replaces the common one without a full load.
    sheet->RefreshRow(rowT);
    EXPECT_EQ(boxes(), QStringLiteral("B-7"));
    // Loading S again after the refresh shows that the storage of T has not stuck in the model.
    ASSERT_TRUE(sheet->Load(ofS));
    EXPECT_EQ(boxes(), QStringLiteral("A-12,A-12"));
    exec(QStringLiteral("update goods_attributes set box = 'A-13' where id_goods = :g and id_storage = :s"), {Variant(G1), Variant(S)});
    sheet->RefreshRow(id_of(ofS, L1));
    // The box is read from the current record, so the cursor must first be put on the refreshed
    // row. Just L1 was read again, and just L1 is checked.
    ASSERT_TRUE(sheet->LocateRow(id_of(ofS, L1)));
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("BOX"))->AsString(), QStringLiteral("A-13"));
    ASSERT_TRUE(sheet->Load(ofT));
    EXPECT_EQ(boxes(), QStringLiteral("B-7"));
}

TEST_F(stock_Sheet, ARemovedSheetLoadsNothingAndSaysSo)
{
    const qint64 id = create(paramsOf(S));
    ASSERT_TRUE(sheet->Load(id));
    // The sheet is deleted while the model still has it loaded.
    sheet->Delete(id);
    // A sheet that is gone is an expected case: Load answers false with a hint instead of
    // throwing, and leaves the model closed with ID 0 rather than showing the old rows.
    EXPECT_FALSE(sheet->Load(id));
    EXPECT_FALSE(sheet->IsOpened());
    EXPECT_EQ(sheet->ID(), 0);
    // Only the latest hint matters here, whatever was recorded before it.
    EXPECT_EQ(hints().last(), QStringLiteral("Инвентарная ведомость: Не найдена инвентарная ведомость с ID = ") + QString::number(id));
    EXPECT_EQ(value(QStringLiteral("select count(*) from inventories_rows where id_inventories = :id"), {Variant(id)}).toInt64(), 0);
}

TEST_F(stock_Sheet, StatusBoxRules)
{
    const QString refusedCreating = QStringLiteral("Инвентарная ведомость: Нельзя перевести ведомость в статус \"создается\" из других статусов");
    const QString refusedEditing =
        QStringLiteral("Инвентарная ведомость: Нельзя перевести ведомость в статус \"изменение\", если она не была в статусе \"закрыта\"");
    // "stored" and "after" are database statuses, while "chosen" and "shown" are items of the box,
    // one higher. For "close, Cancel" item 2 asks for status 1, the answer is no, so status 0
    // stays and the box goes back to item 1. In every case the item shown is the final status plus
    // one. An answer of 0 means that no question is expected.
    struct Case { const char *what; int stored; int chosen; int answer; int shown; int after; QString hint; bool asked; };
    const std::vector<Case> cases = {
        {"close, OK", 0, 2, mrConfirmOk, 2, 1, {}, true},
        {"close, Cancel", 0, 2, mrConfirmNo, 1, 0, {}, true},
        {"reopen a closed sheet", 1, 3, 0, 3, 2, {}, false},
        {"reopen a sheet being created", 0, 3, 0, 1, 0, refusedEditing, false},
        {"back to creating from closed", 1, 1, 0, 2, 1, refusedCreating, false},
        {"back to creating from editing", 2, 1, 0, 3, 2, refusedCreating, false},
        {"the stored item again", 1, 2, 0, 2, 1, {}, false},
        {"the empty item", 2, 0, 0, 3, 2, {}, false},
        {"close an edited sheet", 2, 2, mrConfirmOk, 2, 1, {}, true},
    };
    const qint64 id = create(paramsOf(S));
    ASSERT_TRUE(sheet->Load(id));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The status is changed behind the loaded model without another Load, so the rules must go
        // by what the database holds now. A status kept from the case before would, for one,
        // refuse to reopen the closed sheet in the third case.
        exec(QStringLiteral("update inventories set doc_status = :s where id = :id"), {Variant(c.stored), Variant(id)});
        // Clearing first limits the hints and questions counted below to this case.
        port->Clear();
        // The answer has to be queued beforehand, because the question is asked and answered
        // inside ChooseStatusItem.
        if (c.answer)
            port->PushAnswer(c.answer);
        EXPECT_EQ(sheet->ChooseStatusItem(c.chosen), c.shown);
        EXPECT_EQ(value(QStringLiteral("select doc_status from inventories where id = :id"), {Variant(id)}).toInt64(), c.after);
        // Closing is the one change that asks. Choosing the stored item again, even the closed
        // one, must not ask.
        EXPECT_EQ(port->Records(UiRecord::Confirm).size(), c.asked ? 1 : 0);
        if (c.asked)
            EXPECT_EQ(port->Records(UiRecord::Confirm).first().Text, QStringLiteral("Перевести инвентарную ведомость в статус закрытой?"));
        // Cases without a hint expect no hint at all, so the empty item and a cancelled closing
        // must go back silently.
        EXPECT_EQ(hints(), c.hint.isEmpty() ? QStringList() : QStringList{c.hint});
    }
}

TEST_F(stock_Sheet, CheckStatusAllowsCountingOnlyWhileEditable)
{
    // Without a loaded sheet the answer is false, and the hint differs from the one for a sheet
    // that is open but closed for editing.
    EXPECT_FALSE(sheet->CheckStatus(true));
    EXPECT_EQ(hints(), QStringList{QStringLiteral("Инвентарная ведомость: Инвентаризация не открыта: нажмите «Открыть» и выберите или создайте ведомость")});
    const qint64 id = create(paramsOf(S));
    ASSERT_TRUE(sheet->Load(id));
    for (const int status : {0, 1, 2}) {
        SCOPED_TRACE(status);
        // Again no reload follows, so the check has to see a sheet that was closed elsewhere after
        // it was loaded here.
        exec(QStringLiteral("update inventories set doc_status = :s where id = :id"), {Variant(status), Variant(id)});
        port->Clear();
        EXPECT_EQ(sheet->CheckStatus(true), status != 1);
        EXPECT_EQ(hints(), status == 1 ? QStringList{QStringLiteral("Инвентарная ведомость: Инвентаризация не в статусе редактирования")}
                                       : QStringList());
    }
}

// A whole sheet's rows take their three mark counts from the marks the load reads: every
// row, and every other column too, as the statement that counts each row's marks itself gives
// them. Parts above 0 count (a fraction too); 0, below 0 and Null do not; another sheet's marks
// of the same lots never count.
TEST_F(stock_Sheet, RowsCountTheirMarksAsTheCountingStatementDoes)
{
    // Both sheets hold the same lots of the same storage, so marks matched by lot instead of by
    // row would be counted twice.
    const qint64 a = create(paramsOf(S)), b = create(paramsOf(S));
    const qint64 rowL1 = id_of(a, L1), rowL3 = id_of(a, L3);
    // A row without a lot, as for goods found that no invoice covers. It is inserted last, so it
    // is the third row of the sheet.
    const qint64 loose = id(QStringLiteral("insert into inventories_rows (id_inventories, name, balance_real) values (:s, 'Без партии', 1) "
                                           "returning id"),
                            {Variant(a)});
    struct Mark { qint64 row; Variant part, partDnmr, real; };
    const Variant null = Variant::null();
    // Of the five marks of L1, the parts 1 and 3/2 are above 0, which gives 2 in balance, and the
    // counted parts 1 and 2 give 2 as well. The other three parts are 0, -1 and Null. The last two
    // marks belong to the other sheet.
    const std::vector<Mark> marks = {
        {rowL1, Variant(1), null, null},     {rowL1, Variant(0), null, Variant(1)},  {rowL1, Variant(-1), null, Variant(0)},
        {rowL1, null, null, Variant(2)},     {rowL1, Variant(3), Variant(2), null},  {loose, Variant(2), null, Variant(1)},
        {id_of(b, L1), Variant(1), null, Variant(1)}, {id_of(b, L3), Variant(1), null, Variant(1)},
    };
    int n = 0;
    for (const Mark &m : marks)
        exec(QStringLiteral("insert into inventories_marks (id_inventories_rows, barcode, balance_part, balance_part_dnmr, balance_real_part) "
                            "values (:r, :b, :p, :d, :q)"),
             {Variant(m.row), Variant(QStringLiteral("m%1").arg(++n)), m.part, m.partDnmr, m.real});

    ASSERT_TRUE(sheet->Load(a));
    MemDataSet counted;
    // RowsSQL(true) is the statement that counts the marks itself. It is run apart from the model
    // and serves as the reference.
    uib::UIBReadQueryDB(&counted, sheet->RowsSQL(true), {Variant(a)}, db());
    // The two tables are walked side by side below, so their sizes have to agree first.
    ASSERT_EQ(sheet->Table.RecordCount(), 3);
    ASSERT_EQ(counted.RecordCount(), 3);
    struct Expect { qint64 row; int marks, inBalance, realInBalance; };
    const std::vector<Expect> want = {{rowL1, 5, 2, 2}, {rowL3, 0, 0, 0}, {loose, 1, 1, 1}};
    sheet->Table.First();
    counted.First();
    for (const Expect &e : want) {
        SCOPED_TRACE(e.row);
        ASSERT_EQ(sheet->Table.FieldByName(QStringLiteral("ID"))->Value().toInt64(), e.row);
        // The same fields are read as MarksCount and the like in another test; the lookup does not
        // depend on case.
        EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("MARKSCOUNT"))->Value().toInt64(), e.marks);
        EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("MARKSINBALANCECOUNT"))->Value().toInt64(), e.inBalance);
        EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("REALMARKSINBALANCECOUNT"))->Value().toInt64(), e.realInBalance);
        // The loop goes over the reference's columns and looks each up by name, so the model's
        // table may have fields of its own, such as RECNOM, and another column order.
        for (int i = 0; i < counted.FieldCount(); ++i) {
            const Field *f = counted.Fields(i);
            SCOPED_TRACE(f->FieldName().toStdString());
            const Field *g = sheet->Table.FieldByName(f->FieldName());
            EXPECT_EQ(g->DataType(), f->DataType());
            EXPECT_EQ(g->IsNull(), f->IsNull());
            EXPECT_EQ(g->AsString(), f->AsString());
        }
        sheet->Table.Next();
        counted.Next();
    }
    // Five marks of L1 and one of the loose row; the two of the other sheet are not loaded.
    EXPECT_EQ(sheet->TableMarks.RecordCount(), 6);

    // One row read again counts its marks in its own statement.
    exec(QStringLiteral("insert into inventories_marks (id_inventories_rows, barcode, balance_part) values (:r, 'm9', 1)"), {Variant(rowL3)});
    // Refreshing a row reads its marks again too: the count of L3 goes from 0 to 1 and the marks
    // table from 6 to 7.
    sheet->RefreshRow(rowL3);
    ASSERT_TRUE(sheet->LocateRow(rowL3));
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("MARKSCOUNT"))->Value().toInt64(), 1);
    EXPECT_EQ(sheet->Table.FieldByName(QStringLiteral("MARKSINBALANCECOUNT"))->Value().toInt64(), 1);
    EXPECT_EQ(sheet->TableMarks.RecordCount(), 7);
}

// A whole sheet reads each goods item's article, box, parts per package and code groups once
// and gives them to every row of the item: each row, of several items with several lots each,
// an item without any of them, a row without goods and one whose goods item is gone, has every
// column of the type, size and value the one statement that joins the goods to each row gives.
TEST_F(stock_Sheet, RowsOfManyGoodsTakeTheirGoodsColumnsAsTheRowsStatementGivesThem)
{
    // Groups match a goods code by its beginning. One that lies in a category has to be left out
    // even if its code fits, as "GA" in this category does for GA12.
    const qint64 cat = id(QStringLiteral("insert into goods_groups_cat (name) values ('Категория') returning id"));
    // Groups by code prefix, in an order unlike their codes'; one in a category and one without
    // a name, neither of which is listed.
    for (const auto &[code, name, inCat] : std::vector<std::tuple<const char *, const char *, bool>>{
             {"GA1", "Подгруппа", false}, {"G", "Лекарства", false}, {"GA", "Анальгетики", false}, {"GA", "В категории", true},
             {"GB", "Витамины", false}, {"G", nullptr, false}, {"X", "Прочее", false}})
        exec(QStringLiteral("insert into goods_groups (code, name, id_goods_groups_cat) values (:c, :n, :k)"),
             {Variant(QString::fromUtf8(code)), name ? Variant(QString::fromUtf8(name)) : Variant::null(),
              inCat ? Variant(cat) : Variant::null()});
    // GA12 starts with G, GA and GA1 and so belongs to three listed groups, GB7 to two and Z9 to
    // none. The parts per package differ as well: 10, an explicit Null, and the column's default
    // of 1 where it is not given.
    const qint64 g2 = id(QStringLiteral("insert into goods (code, name, units, article, dnmr) values ('GA12', 'Парацетамол', 'уп', 'P-500', 10) "
                                        "returning id"));
    const qint64 g3 = id(QStringLiteral("insert into goods (code, name, units, dnmr) values ('GB7', 'Аскорбинка', 'уп', null) returning id"));
    const qint64 g4 = id(QStringLiteral("insert into goods (code, name, units) values ('Z9', 'Бинт', 'шт') returning id"));
    // Three lots for each item, so that values read once per item have to reach several rows.
    for (int n = 0; n < 3; ++n) {
        receive(S, dt::EncodeDate(2024, 3, 3), 20 + n, g2, n + 1, 1, QStringLiteral("P%1").arg(n));
        receive(S, dt::EncodeDate(2024, 3, 3), 30 + n, g3, n + 2, 2, QStringLiteral("V%1").arg(n));
    }
    receive(S, dt::EncodeDate(2024, 3, 4), 40, g4, 1, 1, QStringLiteral("B1"));
    // The sheet is created without a balance date, so the register must know the new lots before
    // that.
    updateRegister();
    // The boxes cover each case: an own and a common one, a common one alone, and for the last
    // item only one of another storage, which must stay empty.
    exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, :s, 'A-12')"), {Variant(g2), Variant(S)});
    exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, null, 'Общий')"), {Variant(g2)});
    exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, null, 'Полка 3')"), {Variant(g3)});
    exec(QStringLiteral("insert into goods_attributes (id_goods, id_storage, box) values (:g, :t, 'Чужой')"), {Variant(g4), Variant(T)});
    const qint64 a = create(paramsOf(S));
    exec(QStringLiteral("insert into inventories_rows (id_inventories, name, balance_real) values (:s, 'Без товара', 1)"), {Variant(a)});
    // No goods item has this ID, so the row stands for one whose item has been deleted.
    exec(QStringLiteral("insert into inventories_rows (id_inventories, id_goods, name, balance_real) values (:s, :g, 'Удален', 1)"),
         {Variant(a), Variant(g4 + 1000)});

    ASSERT_TRUE(sheet->Load(a));
    MemDataSet joined;
    uib::UIBReadQueryDB(&joined, sheet->RowsSQL(true), {Variant(a)}, db());
    // Two lots of the fixture, six of the two items with three lots each, one of the last item and
    // the two rows inserted by hand make 11.
    ASSERT_EQ(joined.RecordCount(), 11);
    ASSERT_EQ(sheet->Table.RecordCount(), joined.RecordCount());
    QStringList groups;
    sheet->Table.First();
    // Both cursors move together, which works because both sides list the rows in the same order.
    for (joined.First(); !joined.Eof(); joined.Next(), sheet->Table.Next()) {
        SCOPED_TRACE(joined.FieldByName(QStringLiteral("NAME"))->AsString().toStdString());
        for (int i = 0; i < joined.FieldCount(); ++i) {
            const Field *f = joined.Fields(i);
            SCOPED_TRACE(f->FieldName().toStdString());
            const Field *g = sheet->Table.FieldByName(f->FieldName());
            // Stops the test before a column absent from the model's table is used through a null
            // pointer.
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->DataType(), f->DataType());
            // The size is compared too, since a field built from separately read goods data could
            // hold the right text and still be declared with another length.
            EXPECT_EQ(g->Size(), f->Size());
            EXPECT_EQ(g->IsNull(), f->IsNull());
            EXPECT_EQ(g->AsString(), f->AsString());
        }
        // The list's own order is the engine's; both sides share it, the sum below does not.
        QStringList names = sheet->Table.FieldByName(QStringLiteral("GOODS_GROUPS_CODE"))->AsString().split(QLatin1Char(';'));
        // An item without groups gives a list with one empty text, which joins back to an empty
        // one.
        names.sort();
        // The line reads article|box|parts|groups, so an empty value keeps its place.
        groups << sheet->Table.FieldByName(QStringLiteral("ARTICLE"))->AsString() + QLatin1Char('|') +
                      sheet->Table.FieldByName(QStringLiteral("BOX"))->AsString() + QLatin1Char('|') +
                      sheet->Table.FieldByName(QStringLiteral("DNMR"))->AsString() + QLatin1Char('|') + names.join(QLatin1Char(';'));
    }
    // Every kind of goods row is there with its own values.
    groups.sort();
    // The comparison above would also pass if both sides were wrong in the same way, so the values
    // are spelled out here. "||1|" is the item whose only box is at the other storage, the two
    // "|||" are the row without goods and the one whose item is gone, and the two with one group
    // are the fixture's lots.
    EXPECT_EQ(groups, (QStringList{QStringLiteral("P-500|A-12|10|Анальгетики;Лекарства;Подгруппа"),
                                   QStringLiteral("P-500|A-12|10|Анальгетики;Лекарства;Подгруппа"),
                                   QStringLiteral("P-500|A-12|10|Анальгетики;Лекарства;Подгруппа"), QStringLiteral("||1|"),
                                   QStringLiteral("||1|Лекарства"), QStringLiteral("||1|Лекарства"), QStringLiteral("|||"),
                                   QStringLiteral("|||"), QStringLiteral("|Полка 3||Витамины;Лекарства"),
                                   QStringLiteral("|Полка 3||Витамины;Лекарства"), QStringLiteral("|Полка 3||Витамины;Лекарства")}));
}
