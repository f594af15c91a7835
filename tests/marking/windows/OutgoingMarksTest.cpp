// The outgoing marks list on the seeded database: the document-type rule of "Показать все типы
// расходных документов", a 64-bit invoice ID, the last exchange document and the receiver's
// registration flag.
#include "MarksListsFixture.h"

#include <functional>
#include <limits>

namespace {
// A value-initialised second argument for the query builder, so no test here adds group SQL of its
// own.
MarksGroupsSQLFunc none() { return {}; }
} // namespace

class OutgoingMarks : public MarksLists
{
protected:
    // Filled in SetUp. GoogleTest builds a new fixture object for each test, so no test sees the
    // IDs of another.
    qint64 buyer = 0, sale = 0;
    void SetUp() override
    {
        MarksLists::SetUp();
        // The last value, 1, is mdlp_notregistered. The list has to hand it back as
        // RECEIVER_MDLP_NOTREG, and the UUID as RECEIVER_ID.
        buyer = seed().Id(QStringLiteral("insert into orgs (name, mdlp_sys_id, mdlp_storage_id, mdlp_notregistered) values "
                                         "('B', '55555555-5555-4555-8555-555555555555', 'B-PLACE', 1) returning id"));
        sale = Reason(QStringLiteral("SALE"), 0);
    }
    // Adds an invoice from storage S1 with one row of lot R1 and one mark, and returns its ID.
    // Zero stands for an absent organisation, reason or ID and goes through MarksSeed::Opt;
    // "returning id" gives the key whether it was passed in or generated.
    qint64 Out(qint64 org, qint64 why, qint64 id = 0)
    {
        const MarksSeed s = seed();
        const qint64 inv = s.Id(QStringLiteral("insert into out_invoices (id, number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) "
                                               "values (:id, 7, '2024-03-04', :s, :o, :r) returning id"),
                                {MarksSeed::Opt(id), Variant(S1), MarksSeed::Opt(org), MarksSeed::Opt(why)});
        const qint64 row = s.OutRow(inv, R1, goods);
        // The invoice ID ends the code, so each invoice gets its own SGTIN. The prefix has 16
        // characters and at most 11 digits follow, which keeps the code within 27: ID 3000000000
        // gives 16 + 10 = 26.
        s.OutMark(row, 0, QStringLiteral("04601234567890SX") + QString::number(inv).right(11));
        return inv;
    }
    QSet<qint64> Invoices(const OutgoingMarksFilter &f)
    {
        MemDataSet table;
        // An empty string from Load means success. This has to be EXPECT, because the ASSERT
        // macros return without a value and would not compile in a function that returns a set;
        // after a failed load the loop below still runs.
        EXPECT_EQ(Load(BuildOutgoingMarksQuery(f, none()), table, QString(), QStringLiteral("TCheckMarksOutExternalForm")), QString());
        QSet<qint64> ids;
        for (table.First(); !table.Eof(); table.Next())
            ids.insert(table.FieldByName(QStringLiteral("ID_OUT_INVOICES"))->AsLargeInt());
        return ids;
    }
};

TEST_F(OutgoingMarks, DocumentTypesAndTheWideInvoiceID)
{
    const qint64 plain = Out(buyer, sale);
    const qint64 transfer = Out(buyer, Reason(QStringLiteral("TR"), 1));
    const qint64 noOrg = Out(0, sale);
    const qint64 registrar = Out(buyer, Reason(QStringLiteral("RR"), 0, 1));
    const qint64 noReason = Out(buyer, 0);
    // Above 2147483647, so the ID survives only if every step, from the insert to the filter and
    // the reading of the field, keeps 64 bits.
    const qint64 wide = Out(buyer, sale, 3000000000LL);

    OutgoingMarksFilter f;
    // By default the transfer, the invoice without a receiver and the "RR" one stay hidden; only
    // the two plain sales are listed.
    EXPECT_EQ(Invoices(f), (QSet<qint64>{plain, wide}));
    f.ShowAllTypes = true;
    // Showing all types brings those three back, but an invoice without a reason stays out even
    // now.
    EXPECT_EQ(Invoices(f), (QSet<qint64>{plain, transfer, noOrg, registrar, wide}));
    EXPECT_FALSE(Invoices(f).contains(noReason));
    // ShowAllTypes is still on, so the ID alone narrows five invoices down to one.
    f.IdInvoice = QStringLiteral("3000000000");
    EXPECT_EQ(Invoices(f), QSet<qint64>{wide});
    // The filter holds text. Input that is not a number must give an empty list: neither a load
    // error, which Invoices would report, nor every row.
    f.IdInvoice = QStringLiteral("1 or 1=1");
    EXPECT_TRUE(Invoices(f).isEmpty());
}

TEST_F(OutgoingMarks, LastDocumentAndReceiverColumns)
{
    const qint64 inv = Out(buyer, sale);
    // Out makes a single mark per invoice, so this query has one row to return.
    const qint64 mark = seed().Value(QStringLiteral("select m.id from out_invoices_marks m join out_invoices_rows r on r.id = "
                                                    "m.id_out_invoices_rows where r.id_out_invoices = :i"),
                                     {Variant(inv)})
                            .toInt64();
    // Both records carry the same result, 2, and differ in type, so the type column shows which
    // one was taken: the later record, 21, must win with 415.
    for (const auto &[id, type] : {std::pair{20, "601"}, std::pair{21, "415"}})
        seed().Exec(QStringLiteral("insert into out_invoices_marks_io (id, id_out_invoices_marks, io_type, doc_type, oper_result) "
                                   "values (:id, :m, 1, :t, 2)"),
                    {Variant(id), Variant(mark), Variant(type)});
    MemDataSet table;
    ASSERT_EQ(Load(BuildOutgoingMarksQuery({}, none()), table), QString());
    // Moves the cursor to the mark's row; the Cell calls below read the current row.
    ASSERT_TRUE(table.Locate(QStringLiteral("ID"), Variant(mark), 0));
    EXPECT_EQ(Cell(table, "IO_LAST_DOC_TYPE"), QStringLiteral("415"));
    EXPECT_EQ(Cell(table, "IO_LAST_DOC_TYPE_NAME"), QStringLiteral("Отгрузка ЛП со склада"));
    EXPECT_EQ(Cell(table, "IO_LAST_OPER_RESULT_NAME"), QStringLiteral("Отказано"));
    EXPECT_EQ(Cell(table, "RECEIVER_ID"), QStringLiteral("55555555-5555-4555-8555-555555555555"));
    EXPECT_EQ(Cell(table, "SENDER_ID"), QStringLiteral("11111111-1111-4111-8111-111111111111"));
    EXPECT_EQ(Cell(table, "RECEIVER_MDLP_NOTREG"), QStringLiteral("1"));
    EXPECT_EQ(Cell(table, "IO_STATUS_TEXT"), QString()); // 0: nothing exchanged
}

TEST_F(OutgoingMarks, RowAndMarkFiltersKeepTheirRowsTheDocumentsOrderAndEachRowsQuantities)
{
    // An older document: a marked lot's row with two marks, an unmarked lot's row without and one
    // with a mark. A newer one: a marked lot's row without marks and one of a fractional quantity
    // with two marks.
    const MarksSeed s = seed();
    // The two documents have the same storage, receiver and reason, so their IDs are what sets
    // their order. The ordering check in the loop relies on b being the greater.
    const qint64 a = s.OutInvoice(S1, buyer, sale), b = s.OutInvoice(S1, buyer, sale);
    ASSERT_LT(a, b);
    // R1 and R2 are the marked lots and R3 the unmarked one. Row a2, an unmarked lot without
    // marks, is expected in no case at all.
    const qint64 a1 = s.OutRow(a, R1, goods), a2 = s.OutRow(a, R3, goods), a3 = s.OutRow(a, R3, goods);
    const qint64 b1 = s.OutRow(b, R2, goods), b2 = s.OutRow(b, R1, goods);
    // Makes the quantity 3/2, which the list has to show as a fraction in QUANTITY_STRING and as
    // 1.5 in QUANTITY_DBL.
    s.Exec(QStringLiteral("update out_invoices_rows set quantity = 3, quantity_dnmr = 2 where id = :r"), {Variant(b2)});
    // ma2 alone gets 5 and a final 1; the "confirmed marks" and "reverse acceptance" cases both
    // single it out.
    const qint64 ma1 = s.OutMark(a1, 0, QStringLiteral("04601234567890SA1")), ma2 = s.OutMark(a1, 5, QStringLiteral("04601234567890SA2"), QString(), 1);
    const qint64 ma3 = s.OutMark(a3, 1, QStringLiteral("04601234567890SA3"));
    const qint64 mb1 = s.OutMark(b2, 0, QStringLiteral("04601234567890SB1")), mb2 = s.OutMark(b2, 0, QStringLiteral("04601234567890SB2"));
    // Names a list line by row and mark, so two marks of one row count as two lines. A line
    // without a mark has nothing after the colon: row 7 gives "7:".
    const auto key = [](qint64 row, qint64 mark) { return QString::number(row) + QLatin1Char(':') + (mark ? QString::number(mark) : QString()); };
    struct Case
    {
        const char *name;
        std::function<void(OutgoingMarksFilter &)> set;
        // The complete expected list, so an extra line fails the case just as a missing one does.
        QSet<QString> rows;
    } cases[] = {
        {"every marked lot's row and every mark", [](OutgoingMarksFilter &) {},
         {key(a1, ma1), key(a1, ma2), key(a3, ma3), key(b1, 0), key(b2, mb1), key(b2, mb2)}},
        {"marks only", [](OutgoingMarksFilter &f) { f.IsMarking = 1; }, {key(a1, ma1), key(a1, ma2), key(a3, ma3), key(b2, mb1), key(b2, mb2)}},
        {"marked lots", [](OutgoingMarksFilter &f) { f.IsMarking = 2; }, {key(a1, ma1), key(a1, ma2), key(b1, 0), key(b2, mb1), key(b2, mb2)}},
        {"marks of unmarked lots", [](OutgoingMarksFilter &f) { f.IsMarking = 3; }, {key(a3, ma3)}},
        {"marked lots without marks", [](OutgoingMarksFilter &f) { f.IsMarking = 5; }, {key(b1, 0)}},
        {"confirmed marks", [](OutgoingMarksFilter &f) { f.IOStatus = 4; }, {key(a1, ma2)}},
        {"reverse acceptance", [](OutgoingMarksFilter &f) { f.SentType = 3; }, {key(a1, ma2)}},
        {"one SGTIN", [](OutgoingMarksFilter &f) { f.SGTIN = QStringLiteral("04601234567890SA3"); }, {key(a3, ma3)}},
        {"a goods code", [](OutgoingMarksFilter &f) { f.CodeGoods = QStringLiteral("G1"); },
         {key(a1, ma1), key(a1, ma2), key(a3, ma3), key(b1, 0), key(b2, mb1), key(b2, mb2)}},
        {"another goods code", [](OutgoingMarksFilter &f) { f.CodeGoods = QStringLiteral("G2"); }, {}},
        {"one document", [b](OutgoingMarksFilter &f) { f.IdInvoice = QString::number(b); }, {key(b1, 0), key(b2, mb1), key(b2, mb2)}},
    };
    // Takes the expected text from the database's own function, so the test does not fix how 3/2
    // is written.
    const QString fraction = s.Value(QStringLiteral("select get_rational_norm_string(3, 2) from rdb$database")).toString();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new filter for each case, so no setting carries over from the one before.
        OutgoingMarksFilter f;
        c.set(f);
        MemDataSet table;
        ASSERT_EQ(Load(BuildOutgoingMarksQuery(f, none()), table, QString(), QStringLiteral("TCheckMarksOutExternalForm")), QString());
        QSet<QString> rows;
        // Starts at the maximum so the first line passes. Equal IDs are allowed because a document
        // spans several lines: b, b, b, a, a, a for the full list.
        qint64 last = std::numeric_limits<qint64>::max();
        for (table.First(); !table.Eof(); table.Next()) {
            const qint64 row = table.FieldByName(QStringLiteral("ID_OUT_INVOICES_ROWS"))->AsLargeInt();
            rows.insert(key(row, table.FieldByName(QStringLiteral("ID"))->AsLargeInt()));
            const qint64 doc = table.FieldByName(QStringLiteral("ID_OUT_INVOICES"))->AsLargeInt();
            EXPECT_LE(doc, last) << "the newest document first";
            last = doc;
            // The quantity belongs to the row, not to the mark: both lines of b2 show the whole
            // 3/2 instead of a share each.
            EXPECT_EQ(Cell(table, "QUANTITY_STRING"), row == b2 ? fraction : QStringLiteral("1"));
            // 1.5 and 1.0 are exact in binary, so comparing for equality is sound here.
            EXPECT_EQ(table.FieldByName(QStringLiteral("QUANTITY_DBL"))->AsFloat(), row == b2 ? 1.5 : 1.0);
            EXPECT_EQ(Cell(table, "NAME_STORAGE"), QStringLiteral("S1"));
        }
        EXPECT_EQ(rows, c.rows);
    }
}
