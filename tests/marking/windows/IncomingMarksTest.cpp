// The incoming marks list on the seeded database: the default list and its oracle, the last
// exchange document, the filters, the links to outgoing and transfer invoices, the reload's
// current row, the SSCC selection and a statement the server rejects.
#include "AppDataFolderUnit.h"
#include "LogFileUnit.h"
#include "MarksListRules.h"
#include "MarksListsFixture.h"

#include <QFile>

namespace {
// Loads the incoming marks list with various filters and compares its keys with sets written out
// by hand and, for the filter tests, its row count with an independent statement. This text is the
// start of that statement: it ends in "where", and the caller appends a condition. The left joins
// make an invoice row with n marks count n times and one without marks once, just as the list
// shows them. The remaining tests follow the list through links to other invoices, reloads, a
// refused statement and the document names.
const char *oracleBase = "select count(*) from in_invoices_rows ir join in_invoices i on i.id = ir.id_in_invoices "
                         "left join cards on cards.id = ir.id_cards left join in_invoices_marks im on im.id_in_invoices_rows = ir.id "
                         "left join goods g on g.id = ir.id_goods where ";
} // namespace

TEST_F(MarksLists, DefaultFiltersListEveryMarkAndTheMarkedLotWithoutMarks)
{
    MemDataSet table;
    ASSERT_EQ(Load(IncomingMarksFilter{}, table), QString());
    // A key is the incoming row with its mark, or the row alone where the lot has no marks, as for
    // R2. R3, an unmarked lot without marks, stays out.
    EXPECT_EQ(Keys(table), (QSet<QString>{Key(R1, M1), Key(R1, M2), Key(R1, M3), Key(R2)}));
    EXPECT_EQ(table.RecordCount(),
              Count(QString::fromLatin1(oracleBase) + QStringLiteral("(cards.ismarking = 1 or im.id is not null)")));

    // Find makes the row current, and the cells below are read from it; hence an ASSERT.
    ASSERT_TRUE(Find(table, Key(R1, M2)));
    EXPECT_EQ(Cell(table, "IO_LAST_DOC_TYPE"), QStringLiteral("416")); // the largest history ID, not the latest date
    EXPECT_EQ(Cell(table, "IO_LAST_DOC_TYPE_NAME"), QStringLiteral("Приемка ЛП на склад"));
    EXPECT_EQ(Cell(table, "IO_STATUS_TEXT"), QStringLiteral("Запрос отправлен"));
    EXPECT_EQ(Cell(table, "IO_LAST_IO_TYPE_NAME"), QStringLiteral("Исходящий"));
    EXPECT_EQ(Cell(table, "IO_LAST_OPER_RESULT_NAME"), QStringLiteral("Принято"));
    EXPECT_EQ(Cell(table, "RECEIVER_ID"), QStringLiteral("11111111-1111-4111-8111-111111111111"));
    EXPECT_EQ(Cell(table, "RECEIVER_STORAGE_ID"), QStringLiteral("S1-PLACE"));
    EXPECT_EQ(Cell(table, "SENDER_STORAGE_ID"), QStringLiteral("SUP-PLACE"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("ID_PARENT_ORG"))->AsLargeInt(), H);
    EXPECT_EQ(Cell(table, "QUANTITY_STRING"), QStringLiteral("5"));

    ASSERT_TRUE(Find(table, Key(R2)));
    // R2 has no mark, so the columns of the mark and of its last document must be empty, the names
    // worked out from codes included.
    for (const char *c : {"ID_IN_INVOICES_MARKS", "SGTIN", "BOXNUMBER", "BARCODE", "IO_LAST_ID", "IO_LAST_DOC_TYPE",
                          "IO_LAST_DOC_TYPE_NAME", "IO_LAST_DOCUMENT_ID", "IO_STATUS_TEXT"}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(Cell(table, c), QString());
    }

    IncomingMarksFilter empty;
    empty.IOStatus = 1; // "Пусто"
    ASSERT_EQ(Load(empty, table), QString());
    // M2 has a state and drops out. R2 drops out too: an empty state is asked of an existing mark,
    // not of a row that has none.
    EXPECT_EQ(Keys(table), (QSet<QString>{Key(R1, M1), Key(R1, M3)}));
}

TEST_F(MarksLists, FiltersAgreeWithTheOracle)
{
    const qint64 I9 = Invoice(S1, SUP, reason, 9, QStringLiteral("2024-04-10"));
    const qint64 other = seed().Goods(QStringLiteral("G2"));
    // The lot is not marked by the supplier but gets a mark below, the one combination the seeded
    // rows lack; case "marking 3" depends on it.
    const qint64 R9 = Row(I9, other, 0);
    // The box number holds the first 17 characters of sscc3, so a search by 17 characters finds M3
    // and M9, while all 18 find M3 only.
    const qint64 M9 = Mark(R9, QStringLiteral("04601234567890XYZ"), QStringLiteral("04600000000000001"), QStringLiteral("X9"), 6);
    // The fixture's Mark takes no sent type, so it is set afterwards; the other marks keep theirs
    // empty.
    seed().Exec(QStringLiteral("update in_invoices_marks set sent_type = 1 where id = :m"), {Variant(M9)});

    struct Case
    {
        const char *name;
        // Each case changes a fresh default filter, so nothing is carried from one case to the
        // next.
        std::function<void(IncomingMarksFilter &)> set;
        QString oracle;
        QSet<QString> keys;
    };
    // The list's default condition. Oracles for invoice, goods and period add it; those that test
    // the mark itself do without it, as they already require a mark, and the marking cases replace
    // it.
    const QString marked = QStringLiteral("(cards.ismarking = 1 or im.id is not null)");
    // The length typed picks the comparison: 26 characters of an SGTIN are searched as a part, 27
    // must be equal, and a text with % becomes a pattern with one more % at its end. For boxes the
    // limit is 18. IOStatus 6 expects nothing although M3 is a box without an SGTIN: M3 has no
    // state, and in SQL "not null in (7,8)" is unknown, which does not pass the where clause.
    const std::vector<Case> cases = {
        {"SGTIN of 26: containing", [&](auto &f) { f.SGTIN = sgtin1.left(26); }, QStringLiteral("im.sgtin containing '") + sgtin1.left(26) + "'", {Key(R1, M1)}},
        {"SGTIN middle part", [](auto &f) { f.SGTIN = QStringLiteral("4601234567890"); }, QStringLiteral("im.sgtin containing '4601234567890'"), {Key(R1, M1), Key(R1, M2), Key(R9, M9)}},
        {"SGTIN of 27: equal", [&](auto &f) { f.SGTIN = sgtin1; }, QStringLiteral("im.sgtin = '") + sgtin1 + "'", {Key(R1, M1)}},
        {"SGTIN with %", [](auto &f) { f.SGTIN = QStringLiteral("%ABCDEFGHIJKL"); }, QStringLiteral("im.sgtin like '%ABCDEFGHIJKL%'"), {Key(R1, M1)}},
        {"SSCC of 17: containing", [&](auto &f) { f.SSCC = sscc3.left(17); }, QStringLiteral("im.boxnumber containing '") + sscc3.left(17) + "'", {Key(R1, M3), Key(R9, M9)}},
        {"SSCC of 18: equal", [&](auto &f) { f.SSCC = sscc3; }, QStringLiteral("im.boxnumber = '") + sscc3 + "'", {Key(R1, M3)}},
        {"Не разагрегированные SSCC", [](auto &f) { f.IOStatus = 6; }, QStringLiteral("not im.io_status in (7,8) and im.boxnumber is not null and im.sgtin is null"), {}},
        {"Запрос", [](auto &f) { f.IOStatus = 2; }, QStringLiteral("im.io_status in (1,2)"), {Key(R1, M2)}},
        {"Подтверждено", [](auto &f) { f.IOStatus = 4; }, QStringLiteral("im.io_status in (5,6)"), {Key(R9, M9)}},
        {"Обратный акцепт", [](auto &f) { f.SentType = 3; }, QStringLiteral("im.sent_type = 1"), {Key(R9, M9)}},
        {"Пустой тип", [](auto &f) { f.SentType = 1; }, QStringLiteral("im.id is not null and im.sent_type is null"), {Key(R1, M1), Key(R1, M2), Key(R1, M3)}},
        {"marking 1", [](auto &f) { f.IsMarking = 1; }, QStringLiteral("im.id is not null"), {Key(R1, M1), Key(R1, M2), Key(R1, M3), Key(R9, M9)}},
        {"marking 2", [](auto &f) { f.IsMarking = 2; }, QStringLiteral("cards.ismarking = 1"), {Key(R1, M1), Key(R1, M2), Key(R1, M3), Key(R2)}},
        {"marking 3", [](auto &f) { f.IsMarking = 3; }, QStringLiteral("im.id is not null and cards.ismarking = 0"), {Key(R9, M9)}},
        {"marking 4", [](auto &f) { f.IsMarking = 4; }, QStringLiteral("im.id is not null and cards.ismarking = 1"), {Key(R1, M1), Key(R1, M2), Key(R1, M3)}},
        {"marking 5", [](auto &f) { f.IsMarking = 5; }, QStringLiteral("im.id is null and cards.ismarking = 1"), {Key(R2)}},
        {"period", [](auto &f) { f.MinDate = dt::EncodeDate(2024, 4, 1); }, QStringLiteral("i.date_doc >= '2024-04-01' and ") + marked, {Key(R9, M9)}},
        {"goods code", [](auto &f) { f.CodeGoods = QStringLiteral("G2"); }, QStringLiteral("g.code = 'G2' and ") + marked, {Key(R9, M9)}},
        {"goods ID", [&](auto &f) { f.IdGoods = QString::number(other); }, QStringLiteral("ir.id_goods = ") + QString::number(other) + " and " + marked, {Key(R9, M9)}},
        {"invoice ID", [&](auto &f) { f.IdInvoice = QString::number(I9); }, QStringLiteral("i.id = ") + QString::number(I9) + " and " + marked, {Key(R9, M9)}},
        {"invoice number", [](auto &f) { f.NumDoc = QStringLiteral("9"); }, QStringLiteral("i.number_doc = 9 and ") + marked, {Key(R9, M9)}},
        {"storage by name", [](auto &f) { f.StorageText = QStringLiteral("S1"); }, marked, {Key(R1, M1), Key(R1, M2), Key(R1, M3), Key(R2), Key(R9, M9)}},
        {"supplier by name, none", [](auto &f) { f.OrgText = QStringLiteral("nobody"); }, QStringLiteral("1=0"), {}},
        {"head organisation", [&](auto &f) { f.MainOrgID = H2; }, QStringLiteral("1=0"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IncomingMarksFilter f;
        c.set(f);
        MemDataSet table;
        ASSERT_EQ(Load(f, table), QString());
        EXPECT_EQ(Keys(table), c.keys);
        // A set merges equal keys, so a row listed twice by a join would go unnoticed above; the
        // count reveals it.
        EXPECT_EQ(table.RecordCount(), Count(QString::fromLatin1(oracleBase) + c.oracle));
    }
}

TEST_F(MarksLists, TypedIdsAreNumbersAndNeverReachTheStatementText)
{
    // A dump left by an earlier load could satisfy the checks below, so it goes first.
    QFile::remove(GetSQLLogFileName(QStringLiteral("TCheckMarksInStoragesForm")));
    // The flag has to be there before the load, which writes the dump read below. Nothing is
    // written into it.
    QFile flag(GetProgramDir() + QStringLiteral("DEBUG.flag"));
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    IncomingMarksFilter f;
    // The text is not a number as a whole, so it becomes 0 rather than 1, and no goods have that
    // ID.
    f.IdGoods = QStringLiteral("1 or 1=1");
    // Pasted between quotes, this text would end the literal and add a condition that is true for
    // every row.
    f.NameGoods = QStringLiteral("x' or 'a'='a");
    MemDataSet table;
    ASSERT_EQ(Load(f, table), QString());
    EXPECT_TRUE(table.IsEmpty());
    QFile dump(GetSQLLogFileName(QStringLiteral("TCheckMarksInStoragesForm")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray sql = dump.readAll();
    // The ID is visible in the statement as the number it was turned into, which also shows that
    // the dump belongs to this load.
    EXPECT_TRUE(sql.contains("and ir.id_goods = 0"));
    EXPECT_FALSE(sql.contains("1 or 1=1"));
    EXPECT_FALSE(sql.contains("'a'='a"));
}

TEST_F(MarksLists, LinksFindTheFirstOutgoingInvoiceAndTheTransfer)
{
    const MarksSeed s = seed();
    const qint64 buyer = s.Id(QStringLiteral("insert into orgs (name) values ('B') returning id"));
    const qint64 sale = Reason(QStringLiteral("SALE"), 0);
    auto outInvoice = [&](int number, const QString &date) {
        return s.Id(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) "
                                   "values (:n, :d, :s, :o, :r) returning id"),
                    {Variant(number), Variant(date), Variant(S1), Variant(buyer), Variant(sale)});
    };
    // O1 is inserted first but carries the later date, 10 March against 2 March for O2. The link
    // must lead to O1, so "first" goes by ID and not by date.
    const qint64 O1 = outInvoice(21, QStringLiteral("2024-03-10"));
    const qint64 O2 = outInvoice(22, QStringLiteral("2024-03-02"));
    for (qint64 o : {O1, O2}) {
        const qint64 row = s.OutRow(o, R1, goods);
        // The same scanned code without its group separators.
        s.Exec(QStringLiteral("insert into out_invoices_marks (id_out_invoices_rows, barcode) values (:r, :b)"),
               {Variant(row), Variant(QString(barcode1).remove(QChar(29)))});
    }
    // A transfer: an outgoing row of R1 whose goods came in again as incoming row RT with M1's SGTIN.
    const qint64 OT = outInvoice(23, QStringLiteral("2024-03-11"));
    const qint64 otRow = s.OutRow(OT, R1, goods);
    // The receiving side of the transfer: an invoice at H without a supplier, under a reason of
    // the transfer kind.
    const qint64 IT = Invoice(H, 0, Reason(QStringLiteral("TR"), 1), 31);
    const qint64 RT = Row(IT, goods, 1);
    const qint64 MT = Mark(RT, sgtin1, QString(), QStringLiteral("T1"), 0);
    // This record ties the incoming row to the outgoing one. The transfer is found through it
    // together with the SGTIN that MT shares with M1.
    s.Exec(QStringLiteral("insert into in_invoices_rows_join (id_in_invoices_rows, id_out_invoices_rows) values (:i, :o)"),
           {Variant(RT), Variant(otRow)});

    IncomingMarksFilter f;
    // Limits the list to the original invoice; otherwise the transfer's own mark MT would be
    // listed as well.
    f.IdInvoice = QString::number(I1);
    // Only rows with marks, which is why R2 is absent from the sets below.
    f.IsMarking = 1;
    // The two links are asked for by separate flags, and the status filters further down work on
    // what they find.
    f.FindOutInvoice = true;
    f.FindInTransferInvoice = true;
    MemDataSet table;
    ASSERT_EQ(Load(f, table), QString());
    ASSERT_TRUE(Find(table, Key(R1, M1)));
    EXPECT_EQ(table.FieldByName(QStringLiteral("ID_OUT_INVOICES"))->AsLargeInt(), O1);
    // The server itself turns the date into text here, so the expectation does not depend on its
    // date format. The space after the bracket belongs to the text.
    EXPECT_EQ(Cell(table, "OUT_INVOICE_TEXT"),
              QStringLiteral("№ 21 от ") + s.Value(QStringLiteral("select cast(date_doc as varchar(20)) from out_invoices "
                                                                "where id = :i"), {Variant(O1)}).toString()
                  + QStringLiteral(" (SALE) "));
    EXPECT_EQ(table.FieldByName(QStringLiteral("ID_IN_TR_INVOICES"))->AsLargeInt(), IT);
    EXPECT_EQ(table.FieldByName(QStringLiteral("ID_IN_TR_INVOICES_MARKS"))->AsLargeInt(), MT);
    ASSERT_TRUE(Find(table, Key(R1, M2)));
    EXPECT_EQ(Cell(table, "ID_OUT_INVOICES"), QString()); // not the previous row's link
    EXPECT_EQ(Cell(table, "ID_IN_TR_INVOICES"), QString());

    f.StatusOutInvoice = 2; // "Нет расхода"
    ASSERT_EQ(Load(f, table), QString());
    // M2 and M3 were sold on no invoice. The transfer's outgoing row also comes from R1 but has no
    // marks, so it does not count for them.
    EXPECT_EQ(Keys(table), (QSet<QString>{Key(R1, M2), Key(R1, M3)}));
    f.StatusOutInvoice = 1;
    f.StatusInTransferInvoice = 1;
    ASSERT_EQ(Load(f, table), QString());
    // Both conditions apply together, and M1 alone has an outgoing invoice and a transfer.
    EXPECT_EQ(Keys(table), (QSet<QString>{Key(R1, M1)}));
}

TEST_F(MarksLists, ReloadKeepsTheCurrentRowAndSelectsTheSSCCToUnpack)
{
    MemDataSet table;
    ASSERT_EQ(Load(IncomingMarksFilter{}, table), QString());
    // Kept for the load with an unknown key, after which the first row must be this one again;
    // that needs the same order of rows in each load.
    const QString firstLoaded = Cell(table, "ID");
    // The third argument is the key of the row to make current once the table is filled.
    ASSERT_EQ(Load(BuildIncomingMarksQuery({}), table, Key(R1, M2)), QString());
    EXPECT_EQ(Cell(table, "ID"), Key(R1, M2));
    // Built like a real key, row and mark, but not present in the list.
    ASSERT_EQ(Load(BuildIncomingMarksQuery({}), table, QStringLiteral("999999:1")), QString());
    table.Next();
    const QString second = Cell(table, "ID");
    table.First();
    const QString first = Cell(table, "ID");
    EXPECT_NE(first, second);
    EXPECT_EQ(first, firstLoaded); // an unknown row: the first one

    ASSERT_TRUE(Find(table, Key(R1, M1)));
    // M3 is the only mark with a box number and no SGTIN. The table stands on M1 here, so the walk
    // has to pass over other rows to reach it.
    EXPECT_EQ(MarksSSCCToUnpack(table), QStringList{Key(R1, M3)});
    EXPECT_EQ(Cell(table, "ID"), Key(R1, M1)); // the walk returns to its row
    // State 7 takes the box off the selection. An empty state, as M3 had until now, does not.
    seed().Exec(QStringLiteral("update in_invoices_marks set io_status = 7 where id = :m"), {Variant(M3)});
    ASSERT_EQ(Load(IncomingMarksFilter{}, table), QString());
    EXPECT_TRUE(MarksSSCCToUnpack(table).isEmpty());
    table.Close();
    // A closed table gives an empty list, not an error.
    EXPECT_TRUE(MarksSSCCToUnpack(table).isEmpty());
}

TEST_F(MarksLists, RejectedStatementLeavesTheTableClosed)
{
    MarksQuery q = BuildIncomingMarksQuery({});
    // The statement stays well formed and names a table the database does not have, so the refusal
    // comes from the server.
    q.SQL.replace(QStringLiteral("in_invoices_marks_io"), QStringLiteral("no_such_table"));
    MemDataSet table;
    // The load reports a failure through its returned text; an empty text means success.
    EXPECT_NE(Load(q, table), QString());
    EXPECT_FALSE(table.Active());
}

TEST_F(MarksLists, LastDocumentNamesFromBothTables)
{
    struct Case
    {
        const char *code;
        const char *name;
    };
    // The code must match as a whole: 6010 begins with 601 and still has no name. An unknown or
    // empty code gives an empty name.
    for (const Case &c : {Case{"416", "Приемка ЛП на склад"}, Case{"601", "Уведомление об отгрузке"}, Case{"20521", "Подключение регистратора выбытия"},
                          Case{"6010", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(MarksLastDocTypeName(QString::fromUtf8(c.code)), QString::fromUtf8(c.name));
    }
    // 619's name is longer than the column.
    EXPECT_EQ(MarksLastDocTypeName(QStringLiteral("619")).length(), 50);
    // The full name has 59 characters and 50 remain; being its beginning, they show that the cut
    // is made at the end.
    EXPECT_TRUE(QStringLiteral("Уведомление Получателя об отгрузке лекарственных препаратов").startsWith(MarksLastDocTypeName(QStringLiteral("619"))));
}
