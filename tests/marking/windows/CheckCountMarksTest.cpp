// The mark-count checks over one seeded database: each case is a filter and the rows it must
// (or must not) list, run through the lists' background load.
#include "CheckCountMarksQuery.h"
#include "MarksListsFixture.h"

// Turns a filter into a query, loads it into a memory table and compares the keys of the loaded
// rows with an expected set. Run covers that whole path; tests that read cells or count rows call
// the load themselves. The helpers add rows to what the base fixture has seeded: QRow gives each
// incoming row a lot of its own and Units hangs a number of SGTIN marks on it. Keys in these lists
// are plain row IDs, which K writes as text.
class CheckCountMarks : public MarksLists
{
protected:
    // An incoming row of quantity num/dnmr on a lot with the given supplier mark.
    qint64 QRow(qint64 invoice, int num, int dnmr, int ismarking = 1)
    {
        // A new lot for each row, so the supplier mark set for one case cannot change the result
        // of another.
        const qint64 card = seed().Id(QStringLiteral("insert into cards (id_goods, ismarking) values (:g, :m) returning id"),
                                      {Variant(goods), Variant(ismarking)});
        return seed().Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, nds, quantity, "
                                        "quantity_dnmr) values (:i, :g, :c, 10, :q, :d) returning id"),
                         {Variant(invoice), Variant(goods), Variant(card), Variant(num), Variant(dnmr)});
    }
    void Units(qint64 row, int n)
    {
        // The serial is row * 100 + k, filled with zeros to 12 digits: row 7 and k = 2 give
        // 000000000702. Serials of different rows stay apart as long as n is at most 100.
        for (int k = 0; k < n; ++k)
            Mark(row, QStringLiteral("04601234567890%1").arg(row * 100 + k, 12, 10, QLatin1Char('0')), QString(),
                 QString(), 0);
    }
    QSet<QString> Run(const CheckCountMarksFilter &f)
    {
        MemDataSet t;
        const QString error = Load(BuildCheckCountMarksQuery(f), t, QString(), QStringLiteral("TCheckCountMarksInForm"));
        // Without this check a rejected statement would look like an empty list and satisfy the
        // cases that expect no rows.
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return Keys(t);
    }
    static QString K(qint64 id) { return QString::number(id); }
};

TEST_F(CheckCountMarks, IncomingRowsMatchOrMissTheirQuantity)
{
    // Rows of one invoice each, so a case is told apart by its invoice ID.
    const qint64 IA = Invoice(S1, SUP, reason, 11), IB = Invoice(S1, SUP, reason, 12), IC = Invoice(S1, SUP, reason, 13),
                 IE = Invoice(S1, SUP, reason, 14);
    // Quantities are a number over a denominator: RA and RB are 3 whole units, RC is 1/2 of a
    // package.
    const qint64 RA = QRow(IA, 3, 1), RB = QRow(IB, 3, 1), RC = QRow(IC, 1, 2);
    Units(RA, 3);
    Units(RB, 2);
    // A box number without an SGTIN: RB now has 3 marks but only 2 SGTIN, which separates the two
    // kinds of mismatch.
    Mark(RB, QString(), QStringLiteral("046000000000000024"), QString(), 0);
    Units(RC, 1);
    // An invoice with a 64-bit ID beyond 2^32.
    const qint64 big = qint64(1) << 33;
    seed().Exec(QStringLiteral("insert into in_invoices (id, number_doc, date_doc, id_storage, id_orgs) values (:id, 15, "
                               "'2024-03-01', :s, :o)"),
                {Variant(big), Variant(S1), Variant(SUP)});
    const qint64 RBig = QRow(big, 2, 1);

    // The filter's codes for the mark count, named here to make the table of cases readable.
    enum { All = 0, NoMarks = 1, MarksDiffer = 2, SgtinDiffer = 4 };
    struct Case
    {
        const char *name;
        qint64 invoice;
        int isMarking, marksCount;
        QSet<QString> expected;
    };
    // Traced for IB: quantity 3 against 2 SGTIN + 1 SSCC = 3 marks is no mismatch, but against 2
    // SGTIN it is. For IC, 1/2 of a package with one mark counts as matching. In the third column
    // 0 takes all lots, 1 those marked by the supplier and 2 the unmarked ones.
    const Case cases[] = {
        {"3 units, 3 marks: no mismatch of marks", IA, 1, MarksDiffer, {}},
        {"3 units, 3 marks: no mismatch of SGTIN", IA, 1, SgtinDiffer, {}},
        {"2 SGTIN + 1 SSCC: SGTIN differ", IB, 1, SgtinDiffer, {K(RB)}},
        {"2 SGTIN + 1 SSCC: marks match", IB, 1, MarksDiffer, {}},
        {"half a package, one mark", IC, 1, MarksDiffer, {}},
        {"marked lots without marks", I1, 1, NoMarks, {K(R2)}},
        {"unmarked lots without marks", I1, 2, NoMarks, {K(R3)}},
        {"every row of the invoice", I1, 0, All, {K(R1), K(R2), K(R3)}},
        {"an ID of 2^33", big, 0, All, {K(RBig)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CheckCountMarksFilter f;
        f.IdInvoice = QString::number(c.invoice);
        f.IsMarking = c.isMarking;
        f.MarksCount = c.marksCount;
        EXPECT_EQ(Run(f), c.expected);
    }

    // An invoice without rows: once, without goods, 0 marks, under "Все".
    CheckCountMarksFilter f;
    f.IdInvoice = QString::number(IE);
    f.IsMarking = 0;
    f.MarksCount = 0;
    MemDataSet t;
    ASSERT_EQ(Load(BuildCheckCountMarksQuery(f), t), QString());
    // Cell reads the current row, so the number of rows is asserted before any cell is looked at.
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(Cell(t, "ID_IN_INVOICES"), K(IE));
    EXPECT_EQ(Cell(t, "ID_GOODS"), QString());
    EXPECT_EQ(Cell(t, "COUNT_MARKS"), QStringLiteral("0"));
    // ... and it is a row "Без марок" too once the supplier mark does not filter.
    f.MarksCount = NoMarks;
    ASSERT_EQ(Load(BuildCheckCountMarksQuery(f), t), QString());
    EXPECT_EQ(t.RecordCount(), 1);

    // The counts and identifiers of one row.
    f = CheckCountMarksFilter();
    f.IdInvoice = QString::number(IB);
    // A fresh filter asks for marked lots without marks, as the next test shows with R2. This row
    // has three marks and would not be listed.
    f.MarksCount = All;
    ASSERT_EQ(Load(BuildCheckCountMarksQuery(f), t), QString());
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(Cell(t, "COUNT_MARKS"), QStringLiteral("3"));
    EXPECT_EQ(Cell(t, "COUNT_SGTIN"), QStringLiteral("2"));
    EXPECT_EQ(Cell(t, "COUNT_SSCC"), QStringLiteral("1"));
    // For an incoming row the supplier's place is the sender and our storage the receiver; the
    // outgoing list below has them the other way round.
    EXPECT_EQ(Cell(t, "SENDER_STORAGE_ID"), QStringLiteral("SUP-PLACE"));
    EXPECT_EQ(Cell(t, "RECEIVER_STORAGE_ID"), QStringLiteral("S1-PLACE"));
    EXPECT_EQ(Cell(t, "RECEIVER_ID"), QStringLiteral("11111111-1111-4111-8111-111111111111"));
    EXPECT_EQ(Cell(t, "QUANTITY_STRING"), QStringLiteral("3"));
}

TEST_F(CheckCountMarks, TypedTextsAreBoundAndUnreadableIdsFindNothing)
{
    CheckCountMarksFilter f;
    f.NumDoc = QStringLiteral("987654"); // digits only in the window
    f.NumDocOrg = QStringLiteral("x' or '1'='1");
    // Not read as 12: a text that is not wholly a number becomes ID 0, which no invoice has.
    f.IdInvoice = QStringLiteral("12abc");
    f.StorageID = S1;
    f.OrgID = SUP;
    f.MainOrgID = H;
    f.MinDate = dt::EncodeDate(2024, 1, 1);
    f.MaxDate = dt::EncodeDate(2024, 12, 31);
    const MarksQuery q = BuildCheckCountMarksQuery(f);
    // Each typed text is looked for in the statement itself; the values may travel only as
    // parameters.
    for (const QString &typed : {f.NumDoc, f.NumDocOrg, f.IdInvoice})
        EXPECT_FALSE(q.SQL.contains(typed)) << typed.toStdString();
    EXPECT_EQ(q.Param(QStringLiteral("ID_INVOICE")).toInt64(), 0);
    EXPECT_TRUE(Run(f).isEmpty());

    // The same filter with the right texts finds the invoice's marked rows without marks.
    f.NumDoc = QStringLiteral("1");
    f.NumDocOrg.clear();
    f.IdInvoice = QString::number(I1);
    EXPECT_EQ(Run(f), QSet<QString>{K(R2)});
    // Only the storage changes, so the empty result shows that this condition takes effect.
    f.StorageID = H2;
    EXPECT_TRUE(Run(f).isEmpty());
}

TEST_F(CheckCountMarks, OutgoingReasonKindsLimitTheDocuments)
{
    const MarksSeed s = seed();
    // The second argument is the kind of reason that the ticks select by: 1 for transfers, 2 for
    // returns.
    const qint64 transfer = Reason(QStringLiteral("T"), 1), ret = Reason(QStringLiteral("R"), 2);
    // ON is the document without a reason; OP has the fixture's ordinary reason and falls under
    // the others.
    const qint64 OT = s.OutInvoice(S1, SUP, transfer), OR = s.OutInvoice(S1, SUP, ret), ON = s.OutInvoice(S1, SUP, 0),
                 OP = s.OutInvoice(S1, SUP, reason);
    const qint64 rowT = s.OutRow(OT, R1, goods), rowR = s.OutRow(OR, R1, goods), rowN = s.OutRow(ON, R1, goods),
                 rowP = s.OutRow(OP, R2, goods);
    // Only the transfer's row gets a mark, which the counts at the end of the test rely on.
    s.OutMark(rowT, 0, sgtin1);

    struct Case
    {
        const char *name;
        bool transfers, returns, cash, other;
        QSet<QString> expected;
    };
    // No tick and all ticks are not the same. Without ticks there is no condition on the reason,
    // so rowN is listed; with any tick the reason must be of a chosen kind, and a document without
    // one fits none of them.
    const Case cases[] = {
        {"none ticked: every document", false, false, false, false, {K(rowT), K(rowR), K(rowN), K(rowP)}},
        {"all ticked: not the one without a reason", true, true, true, true, {K(rowT), K(rowR), K(rowP)}},
        {"transfers only", true, false, false, false, {K(rowT)}},
        {"returns and the others", false, true, false, true, {K(rowR), K(rowP)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CheckCountMarksFilter f;
        f.Outgoing = true;
        // Both zeros lift the default limits on lots and mark counts, leaving the reason kinds
        // alone to decide.
        f.IsMarking = 0;
        f.MarksCount = 0;
        f.Transfers = c.transfers;
        f.Returns = c.returns;
        f.CashReceipts = c.cash;
        f.OtherReasons = c.other;
        EXPECT_EQ(Run(f), c.expected);
    }

    // Counts, the lot's mark and the counterparty's identifiers of an outgoing row.
    CheckCountMarksFilter f;
    f.Outgoing = true;
    f.IsMarking = 1;
    f.MarksCount = 0;
    f.Transfers = true;
    f.Returns = f.CashReceipts = f.OtherReasons = false;
    MemDataSet t;
    ASSERT_EQ(Load(BuildCheckCountMarksQuery(f), t), QString());
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(Cell(t, "ID_OUT_INVOICES"), K(OT));
    EXPECT_EQ(Cell(t, "COUNT_SGTIN"), QStringLiteral("1"));
    EXPECT_EQ(Cell(t, "ISMARKING"), QStringLiteral("1"));
    EXPECT_EQ(Cell(t, "RECEIVER_STORAGE_ID"), QStringLiteral("SUP-PLACE"));
    EXPECT_EQ(Cell(t, "SENDER_STORAGE_ID"), QStringLiteral("S1-PLACE"));
    // "Кол-во ед.<> кол-ву марок": quantity 1 with one mark matches, the others have none.
    f.Returns = f.OtherReasons = true;
    f.MarksCount = 2;
    // rowT has quantity 1 and one mark, so it drops out; rowR and rowP have 1 against 0. rowN is
    // missing because its document has no reason while kinds are ticked.
    EXPECT_EQ(Run(f), (QSet<QString>{K(rowR), K(rowP)}));
}
