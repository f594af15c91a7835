// The invoice distribution reports: incoming invoices passed on by transfers (per recipient)
// and incoming invoices generated from outgoing ones.
#include "DistributionFixture.h"
#include "Field.h"
#include "NaklAssignSklad.h"

#include <gtest/gtest.h>

// Builds one set of stock documents and checks both distribution reports against it. Each test
// builds a query from an input structure, lets a report thread fill the shared result, and
// compares the rows as short texts. A report lists a header row per invoice, followed by its
// detail rows: recipients of transfers in one report, generated incoming invoices in the other.
// The expected figures are hand-computed from SetUp, so a change to a quantity, price or date
// there shifts the expectations of several tests.
class stock_InvoiceAssign : public DistributionTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, because the steps below use inherited members such as the
        // storages, goods and reasons.
        DistributionTest::SetUp();
        SUP = org(QStringLiteral("Поставщик Фарм"), 0);
        RIN = reason(QStringLiteral("Приход"), 1, 0);
        RGEN = reason(QStringLiteral("Генерация прихода"), 1, 0);
        // incoming invoices at the donor: A 600 (rows 10 × 50 and 4 × 25), B 100, C 30 without transfers
        A = inInvoice(S0, today - 20, 101, Variant(SUP), Variant(RIN));
        const qint64 a1 = lot(A, G[1], 10, 1, 50), a2 = lot(A, G[2], 4, 1, 25);
        B = inInvoice(S0, today - 15, 102, Variant(SUP), Variant(RIN));
        const qint64 b1 = lot(B, G[3], 10, 1, 10);
        C = inInvoice(S0, today - 10, 103, Variant(SUP), Variant(RIN));
        lot(C, G[4], 1, 1, 30);
        // The invoice totals are written separately from the rows and must agree with them: A is
        // 10 × 50 + 4 × 25 = 600. The VAT is the part contained in a total at 10 %, so 600 gives
        // 600 × 10 / 110 = 54.55.
        for (const auto &[inv, sum] : {std::pair{A, 600}, std::pair{B, 100}, std::pair{C, 30}})
            exec(QStringLiteral("update in_invoices set summary_price = :s, summary_nds = :n where id = :i"),
                 {Variant(Currency::fromInt(sum)), Variant(Currency::fromDouble(sum * 10.0 / 110.0)), Variant(inv)});
        // three transfers of A to two points, one of B to S1 and an old one of B to S2 (the day
        // after B came in)
        const qint64 t1 = outInvoice(S0, today - 5, Variant(RT), Variant(S1), 1);
        // Transfers carry no price of their own here; the expected amounts value them at the
        // incoming price. This one gives S1 2 × 50 + 1 × 25 = 125 of A.
        outRow(t1, a1, 2);
        outRow(t1, a2, 1);
        outRow(outInvoice(S0, today - 4, Variant(RT), Variant(S2), 2), a1, 3);
        const qint64 t3 = outInvoice(S0, today - 3, Variant(RT), Variant(S1), 3);
        // The last argument divides the quantity: half a unit at 50 adds 25, which brings S1 to
        // 150 of A. This same transfer also carries goods of B, so one transfer counts towards two
        // incoming invoices.
        outRow(t3, a1, 1, 2);
        outRow(t3, b1, 5);
        outRow(outInvoice(S0, today - 14, Variant(RT), Variant(S2), 4), b1, 1);
        // an ordinary sale of A is no transfer
        outRow(outInvoice(S0, today - 2, Variant(R1), Variant(SUP), 5), a2, 1);

        // outgoing invoices to our storages with generated incoming invoices: O1 fully covered,
        // O2 a third; O3 to the supplier
        O1 = outInvoice(S0, today - 2, Variant(R1), Variant(S3), 11);
        // The sale prices differ from the lots' incoming prices (20 against 25, 30 against 10), so
        // a report that took the wrong price would show. O1 comes to 2 × 20 + 2 × 30 = 100.
        const qint64 o11 = outRow(O1, a2, 2, 1, 20), o12 = outRow(O1, b1, 2, 1, 30);
        GI1 = inInvoice(S3, today - 1, 201, Variant(S0), Variant(RGEN));
        // Each generated row has an incoming price and a sale price, 15 and 20 here. Only the sale
        // price makes GI1 match the 100 of O1; at incoming prices it is 80.
        join(lot(GI1, G[2], 2, 1, 15, 20), o11);
        join(lot(GI1, G[3], 2, 1, 25, 30), o12);
        O2 = outInvoice(S0, today - 1, Variant(R1), Variant(S2), 12);
        const qint64 o21 = outRow(O2, b1, 3, 1, 10);
        GI2 = inInvoice(S2, today, 202, Variant(S0), Variant(RGEN));
        // One of the three units sold is covered, so O2 has 10 assigned and 20 left.
        join(lot(GI2, G[3], 1, 1, 8, 10), o21);
        O3 = outInvoice(S0, today - 1, Variant(R1), Variant(SUP), 13);
        outRow(O3, b1, 1, 1, 10);
        for (const auto &[inv, sum] : {std::pair{O1, 100}, std::pair{O2, 30}, std::pair{O3, 10}})
            exec(QStringLiteral("update out_invoices set summary_price = :s, summary_nds = :n where id = :i"),
                 {Variant(Currency::fromInt(sum)), Variant(Currency::fromDouble(sum * 10.0 / 110.0)), Variant(inv)});
    }
    // Links a generated incoming row to the outgoing row it came from. The link is between rows,
    // not invoices, so every row that should count as covered needs its own call.
    void join(qint64 inRow, qint64 outRowId)
    {
        exec(QStringLiteral("insert into in_invoices_rows_join (id_in_invoices_rows, id_out_invoices_rows) values (:i, :o)"),
             {Variant(inRow), Variant(outRowId)});
    }
    // Hands a built query to a report thread and waits for the result. The thread must not be
    // touched by the caller afterwards, as it is gone once it ends. A failed ASSERT leaves only
    // this helper, so the calling test goes on.
    template <class Thread>
    void run(Thread *t, const TAssignQuery &q)
    {
        t->AddSQL(q.SQL);
        for (const auto &p : q.Params)
            t->SetParam(p.first, p.second);
        // The address of the list is passed, not a copy, and callers may pass a temporary query
        // that lives only until this function returns.
        t->IDArr().Add(&q.IDArr);
        runThread(t, result);
        ASSERT_TRUE(result.Active());
    }
    // Rows as "ID:recipient-or-generated=assigned/balance" texts, in the result's order.
    QStringList rows(const char *detailField)
    {
        // A null detail field marks a header row and is written as H; a null amount becomes a
        // dash, which keeps it apart from a real zero. The loop leaves the cursor at the end, so a
        // caller that reads fields afterwards has to position it again.
        QStringList r;
        auto money = [this](const char *f) {
            Field *x = result.FieldByName(QLatin1String(f));
            return x->IsNull() ? QStringLiteral("-") : QString::number(x->Value().toCurrency().toDouble());
        };
        for (result.First(); !result.Eof(); result.Next()) {
            Field *d = result.FieldByName(QLatin1String(detailField));
            r << QStringLiteral("%1:%2=%3/%4")
                     .arg(result.FieldByName(QStringLiteral("ID"))->AsLargeInt())
                     .arg(d->IsNull() ? QStringLiteral("H") : QString::number(d->AsLargeInt()))
                     .arg(money("ASSIGN_SUMMARY"), money("BALANCE_SUMMARY"));
        }
        return r;
    }
    // Builds an expected text in the format of rows(). The balance is a string so that detail
    // rows, which have none, can be given as a dash.
    QString row(qint64 id, const QString &detail, double assigned, const QString &balance)
    {
        return QStringLiteral("%1:%2=%3/%4").arg(id).arg(detail).arg(assigned).arg(balance);
    }

    MemDataSet result;
    qint64 SUP = 0, RIN = 0, RGEN = 0, A = 0, B = 0, C = 0, O1 = 0, O2 = 0, O3 = 0, GI1 = 0, GI2 = 0;
};

TEST_F(stock_InvoiceAssign, IncomingInvoicesByRecipient)
{
    struct Case
    {
        const char *name;
        TPrAssignInput in;
        QStringList rows;
        double s1, s2; // per-recipient grid, -1: no row
    };
    const QString h = QStringLiteral("H");
    const QString s1 = QString::number(S1), s2 = QString::number(S2);
    TPrAssignInput all;
    all.Reasons = {RIN};
    TPrAssignInput recent = all;
    // This start date drops only the transfer of B to S2, made 14 days ago, so B falls from 60
    // assigned to 50.
    recent.RsDateFrom = today - 7;
    TPrAssignInput early = all;
    early.RsDateTo = today - 6;
    early.OnlyWithPerebros = true;
    TPrAssignInput onlyWith = all;
    onlyWith.OnlyWithPerebros = true;
    TPrAssignInput bOnly = all;
    // The window of 16 to 14 days ago holds B alone, which came in 15 days ago.
    bOnly.PrDateFrom = today - 16;
    bOnly.PrDateTo = today - 14;
    TPrAssignInput elsewhere = all;
    elsewhere.AssignStorages = {S1};
    const Case cases[] = {
        {"all transfers",
         all,
         {row(A, h, 300, "300"), row(A, s1, 150, "-"), row(A, s2, 150, "-"), row(B, h, 60, "40"), row(B, s1, 50, "-"),
          row(B, s2, 10, "-"), row(C, h, 0, "30")},
         200, 160},
        {"transfers from a date", recent,
         {row(A, h, 300, "300"), row(A, s1, 150, "-"), row(A, s2, 150, "-"), row(B, h, 50, "50"), row(B, s1, 50, "-"), row(C, h, 0, "30")},
         200, 150},
        {"only invoices with transfers, early transfers", early, {row(B, h, 10, "90"), row(B, s2, 10, "-")}, -1, 10},
        {"only invoices with transfers", onlyWith,
         {row(A, h, 300, "300"), row(A, s1, 150, "-"), row(A, s2, 150, "-"), row(B, h, 60, "40"), row(B, s1, 50, "-"),
          row(B, s2, 10, "-")},
         200, 160},
        {"incoming dates", bOnly, {row(B, h, 60, "40"), row(B, s1, 50, "-"), row(B, s2, 10, "-")}, 50, 10},
        // the distributed storages filter the transfer's own storage (the donor), not the recipient
        {"transfers of other storages", elsewhere,
         {row(A, h, 0, "600"), row(A, s1, 150, "-"), row(A, s2, 150, "-"), row(B, h, 0, "100"), row(B, s1, 50, "-"),
          row(B, s2, 10, "-"), row(C, h, 0, "30")},
         200, 160},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The result is shared by all cases. Closing it first means the check for an active result
        // in run() cannot pass on the previous case's rows.
        result.Close();
        auto *t = new TPRNaklAssignSkladDBThread(true);
        MemDataSet summary;
        TAssignTotals totals;
        run(t, BuildPrAssignQuery(c.in));
        // the thread is gone after its end: its sums are copied in the end handler in the window;
        // here they are read again from the result
        CreateAssignSummary(summary);
        totals = SumAssignResult(result, &summary);
        EXPECT_EQ(rows("ASSIGN_ID_STORAGE"), c.rows);
        // A negative expectation means the recipient must be missing from the grid, not present
        // with a zero.
        for (const auto &[storage, expected] : {std::pair{S1, c.s1}, std::pair{S2, c.s2}}) {
            const bool found = summary.Locate(QStringLiteral("ID"), Variant(storage));
            EXPECT_EQ(found, expected >= 0) << storage;
            if (found)
                EXPECT_DOUBLE_EQ(summary.FieldByName(QStringLiteral("SUMMARY"))->Value().toCurrency().toDouble(), expected);
        }
        // The report total should be the full amount of each listed invoice, counted once through
        // its header row: 730 for A, B and C together, 100 when only B is listed.
        double headers = 0;
        for (const QString &r : c.rows)
            if (r.contains(QStringLiteral(":H=")))
                headers += r.startsWith(QString::number(A)) ? 600 : r.startsWith(QString::number(B)) ? 100 : 30;
        EXPECT_DOUBLE_EQ(totals.Summary.toDouble(), headers);
    }
    // the VAT part at the incoming row's rate
    result.Close();
    run(new TPRNaklAssignSkladDBThread(true), BuildPrAssignQuery(all));
    result.First();
    EXPECT_NEAR(result.FieldByName(QStringLiteral("ASSIGN_SUMMARY_NDS"))->AsFloat(), 300 * 10.0 / 110, 0.001);
    EXPECT_EQ(result.FieldByName(QStringLiteral("NAME_ORG"))->AsString(), QStringLiteral("Поставщик Фарм"));
    EXPECT_EQ(result.FieldByName(QStringLiteral("NAME_STORAGE"))->AsString(), QStringLiteral("Центральный склад"));
    result.Next();
    EXPECT_EQ(result.FieldByName(QStringLiteral("ASSIGN_NAME_STORAGE"))->AsString(), QStringLiteral("Аптека на Ленина"));
    EXPECT_TRUE(result.FieldByName(QStringLiteral("DATE_DOC"))->IsNull());
    // The cursor is on a recipient row, which has no document of its own, so the invoice to open
    // is still A.
    const TAssignInvoice open = AssignInvoiceToOpen(result, false);
    EXPECT_EQ(open.ClassName, QStringLiteral("TInInvoiceForm"));
    EXPECT_EQ(open.ID, A);
}

TEST_F(stock_InvoiceAssign, SummingThreadFillsThePerRecipientGrid)
{
    MemDataSet summary;
    TAssignTotals totals;
    auto *t = new TPRNaklAssignSkladDBThread(true);
    t->SetReturnData(&result);
    TAssignQuery q = BuildPrAssignQuery({});
    t->AddSQL(q.SQL);
    bool ended = false;
    // The sums live in the thread, so they are copied inside this handler, which has to be set
    // before start(). It captures locals by reference, and the wait below keeps them alive until
    // it has run.
    t->OnTerminate = [&](TDBThread *) {
        ended = true;
        totals = t->Totals;
        summary.SetData(t->CDSSummary.Data());
    };
    t->start();
    WaitProcessingEvents([&ended] { return !ended; });
    EXPECT_EQ(totals.Summary, Currency::fromInt(730));
    ASSERT_TRUE(summary.Active());
    // S1 and S2 only: S3 received goods through a sale, which is not a transfer.
    EXPECT_EQ(summary.RecordCount(), 2);
    ASSERT_TRUE(summary.Locate(QStringLiteral("ID"), Variant(S1)));
    EXPECT_EQ(summary.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Аптека на Ленина"));
}

TEST_F(stock_InvoiceAssign, OverAHundredStoragesGoThroughTempIds)
{
    TPrAssignInput in;
    in.Storages = {S0};
    in.Reasons = {RIN};
    // The extra storages have no invoices, so they lengthen the list without changing the expected
    // A, B and C.
    for (int i = 0; i < 110; ++i)
        in.Storages << org(QStringLiteral("Склад %1").arg(i), 1);
    const TAssignQuery q = BuildPrAssignQuery(in);
    EXPECT_TRUE(q.SQL.contains(QStringLiteral("TEMP_IDS"), Qt::CaseInsensitive));
    run(new TPRNaklAssignSkladDBThread(true), q);
    QStringList headers;
    for (const QString &r : rows("ASSIGN_ID_STORAGE"))
        if (r.contains(QStringLiteral(":H=")))
            headers << r.section(QLatin1Char(':'), 0, 0);
    EXPECT_EQ(headers, (QStringList{QString::number(A), QString::number(B), QString::number(C)}));
}

TEST_F(stock_InvoiceAssign, OutgoingInvoicesByGeneratedIncoming)
{
    struct Case
    {
        const char *name;
        bool nonZero, internal;
        QStringList rows;
        double total, balance;
    };
    const QString h = QStringLiteral("H");
    const Case cases[] = {
        {"internal", false, true, {row(O1, h, 100, "0"), row(O1, QString::number(GI1), 100, "-"), row(O2, h, 10, "20"),
                                   row(O2, QString::number(GI2), 10, "-")}, 130, 20},
        {"with a remainder", true, true, {row(O2, h, 10, "20"), row(O2, QString::number(GI2), 10, "-")}, 30, 20},
        {"every recipient, with a remainder", true, false,
         {row(O2, h, 10, "20"), row(O2, QString::number(GI2), 10, "-"), row(O3, h, 0, "10")}, 40, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TRsAssignInput in;
        // Takes in O1 from two days ago but leaves out the transfers, the latest of which is three
        // days old.
        in.DateFrom = today - 2;
        in.OnlyNonZeroBalance = c.nonZero;
        in.OnlyInternalDocs = c.internal;
        result.Close();
        run(new TRSNaklAssignSkladDBThread(true), BuildRsAssignQuery(in));
        EXPECT_EQ(rows("ASSIGN_ID"), c.rows);
        const TAssignTotals t = SumAssignResult(result, nullptr);
        EXPECT_DOUBLE_EQ(t.Summary.toDouble(), c.total);
        // The balance is what generated invoices do not cover: 20 of O2, plus all 10 of O3 once
        // outside recipients are included.
        EXPECT_DOUBLE_EQ(t.Balance.toDouble(), c.balance);
    }
    // the detail row of O1: the generated invoice's own and sale amounts, and what it opens
    TRsAssignInput in;
    in.DateFrom = today - 2;
    result.Close();
    run(new TRSNaklAssignSkladDBThread(true), BuildRsAssignQuery(in));
    result.First();
    TAssignInvoice open = AssignInvoiceToOpen(result, true);
    EXPECT_EQ(open.ClassName, QStringLiteral("TOutInvoiceForm"));
    EXPECT_EQ(open.ID, O1);
    EXPECT_EQ(result.FieldByName(QStringLiteral("NAME_ORG"))->AsString(), QStringLiteral("Аптека у вокзала"));
    result.Next();
    // Unlike the other report, a detail row here stands for a document of its own, so it opens the
    // generated incoming invoice.
    open = AssignInvoiceToOpen(result, true);
    EXPECT_EQ(open.ClassName, QStringLiteral("TInInvoiceForm"));
    EXPECT_EQ(open.ID, GI1);
    EXPECT_DOUBLE_EQ(result.FieldByName(QStringLiteral("ASSIGN_SUMMARY_SUP"))->AsFloat(), 2 * 15 + 2 * 25);
    EXPECT_DOUBLE_EQ(result.FieldByName(QStringLiteral("ASSIGN_SUMMARY_OUT"))->AsFloat(), 2 * 20 + 2 * 30);
    EXPECT_EQ(result.FieldByName(QStringLiteral("ASSIGN_NUMBER_DOC"))->AsInteger(), 201);
    EXPECT_EQ(result.FieldByName(QStringLiteral("ASSIGN_NAME_STORAGE"))->AsString(), QStringLiteral("Аптека у вокзала"));
    EXPECT_EQ(result.FieldByName(QStringLiteral("ASSIGN_NAME_DOC_REASON"))->AsString(), QStringLiteral("Генерация прихода"));
    EXPECT_TRUE(result.FieldByName(QStringLiteral("SUMMARY"))->IsNull());
    result.Close();
    // With a closed result there is nothing to open, which is reported as ID 0.
    EXPECT_EQ(AssignInvoiceToOpen(result, true).ID, 0);
}
