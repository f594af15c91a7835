// New, open and close of an outgoing invoice, and the header rules, on the test database.
#include "OutInvoiceFixture.h"

#include <gtest/gtest.h>

namespace {

// Takes one outgoing invoice document through its life on the fixture's database and compares its
// header fields, captions, recorded messages and the number generator with fixed expectations. A
// test first sets the header fields, above all storage and reason, then starts or opens the
// document. After assigning a recipient or consignee it calls the matching On...Chosen handler
// itself. The fixture's document keeps its state between calls, so a later step in a test builds
// on what the earlier ones left.
class outgoing_Lifecycle : public OutInvoiceTest
{
protected:
    qint64 Counter()
    {
        // The cast makes max compare numbers: as text "9" would rank above "10". The prefix may
        // match several generators, and the highest value among them is the answer.
        const Variant v = Value("select max(cast(fvalue as bigint)) from db_generators where name starting with 'GEN_DOCS_1'");
        // With no matching generator max yields null, which counts as 0, so a first draw is still
        // expected to give before + 1.
        return v.isNullOrEmpty() ? 0 : v.toInt64();
    }
    // A saved invoice of three rows (the third with two marks) to B1 under "01".
    qint64 Saved(qint64 &row3)
    {
        // The header stores account A1 although contract K12 carries A2, so a test that opens this
        // invoice can tell the stored account from the contract's.
        const qint64 id = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons, id_orgs, doc_status, "
                             "id_out_orgs_contracts, id_orgs_accounts) values (7, '2024-03-10', :s, :r, :o, 1, :k, :a) returning id",
                             {S1, R01, B1, K12, A1});
        Id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, nds, "
           "summary_price, summary_price_manual) values (:i, :l, :g, 1, 1, 12, 10, 12, 1) returning id",
           {id, L1, G1});
        // The same lot L1 a second time, 2 x 12 = 24. Opening must keep it as a row of its own,
        // which is why three records are expected and not two.
        Id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, nds, "
           "summary_price, summary_price_manual) values (:i, :l, :g, 2, 1, 12, 10, 24, 1) returning id",
           {id, L1, G1});
        row3 = Id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, "
                  "nds, summary_price, summary_price_manual) values (:i, :l, :g, 1, 1, 25, 20, 25, 1) returning id",
                  {id, L2, G2});
        Exec("insert into out_invoices_marks (id_out_invoices_rows, sgtin, sent_type) values (:r, 'A1', 0)", {row3});
        // This mark leaves sent_type null while the one before has 0; the pair is what produces
        // the two-part label "Прямой,Не указан" when the invoice is opened.
        Exec("insert into out_invoices_marks (id_out_invoices_rows, sgtin) values (:r, 'A2')", {row3});
        return id;
    }
};

TEST_F(outgoing_Lifecycle, NewDrawsExactlyOneNumberPerDocument)
{
    Doc().IDStorage = S1;
    Doc().IDDocReason = R01;
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        // Worked through with a counter at 6: the first pass ends at 7. The second pass gives 7
        // back and draws 7 again, so the counter reads 7 before and after.
        const qint64 before = Counter();
        ASSERT_TRUE(Doc().NewInvoice());
        // The invoice before, given up unsaved, returned its number: the same one is drawn.
        EXPECT_EQ(Counter(), i == 1 ? before + 1 : before);
        EXPECT_EQ(Doc().NumberDoc.toLongLong(), Counter());
        EXPECT_EQ(Doc().DateDoc, Today());
        // An ID of 0 marks a document that is not stored yet, although it already has its number.
        EXPECT_EQ(Doc().ActiveID(), 0);
        EXPECT_FALSE(Doc().DocIsChanged());
    }
    const OutInvoiceCaptionState s = Doc().SetCaption();
    EXPECT_EQ(s.Caption, QStringLiteral("Расходная накладная:  от 10.03.2024 № ") + Doc().NumberDoc + QStringLiteral(" Склад: Склад 1"));
    EXPECT_TRUE(s.SaveEnabled);
    EXPECT_FALSE(s.StorageEnabled);
}

TEST_F(outgoing_Lifecycle, NewWithoutStorageWarnsAndDrawsNothing)
{
    const qint64 before = Counter();
    EXPECT_FALSE(Doc().NewInvoice());
    EXPECT_FALSE(Doc().IsOpened());
    // The storage check must not cost a number, or a refused document would leave a gap in the
    // numbering.
    EXPECT_EQ(Counter(), before);
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Перед созданием накладной необходимо указать склад")));
}

TEST_F(outgoing_Lifecycle, NewOpenKeepsTheRecipientAndDropsTheConsignee)
{
    Doc().IDStorage = S1;
    Doc().IDDocReason = R01;
    ASSERT_TRUE(Doc().NewInvoice());
    Doc().IDOrg = B1;
    Doc().OnOrgChosen();
    Doc().IDConsignee = C1;
    Doc().OnConsigneeChosen();
    ASSERT_TRUE(Doc().NewOpen());
    EXPECT_EQ(Doc().IDOrg, B1);
    EXPECT_EQ(Doc().IDConsignee, 0);
    // M1 is the manager of B1, while C1 has M2, so this also shows that the dropped consignee no
    // longer decides the manager.
    EXPECT_EQ(Doc().IDManager, M1);
    EXPECT_EQ(Doc().FID_ACCOUNTS, A1);
    EXPECT_EQ(Doc().AccountText, QStringLiteral("Основной : 40702810000000000001"));
    EXPECT_FALSE(Doc().DocIsChanged());
}

TEST_F(outgoing_Lifecycle, OpenFillsRowsFromTheirLotsWithMarks)
{
    qint64 row3 = 0;
    const qint64 id = Saved(row3);
    // The second argument is the stored row to stand on after opening; the field checks below read
    // that current row. Passing 0 asks for no particular row.
    Doc().OpenInvoice(id, row3);
    ASSERT_TRUE(Doc().IsOpened());
    EXPECT_EQ(Doc().ActiveID(), id);
    EXPECT_EQ(Doc().TaThis.RecordCount(), 3);
    EXPECT_EQ(F("ID")->AsLargeInt(), row3);
    EXPECT_EQ(F("CODE_GOODS")->AsString(), QStringLiteral("G2"));
    // The inserted rows hold no series and no purchase price, so these values can only have come
    // through the lot the row points to.
    EXPECT_EQ(F("SERIA")->AsString(), QStringLiteral("S-") + QString::number(G2));
    EXPECT_EQ(F("PRICE_SUP")->AsCurrency(), Currency::fromDouble(20));
    EXPECT_EQ(F("PRICE_OUT")->AsCurrency(), Currency::fromDouble(25));
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 2);
    EXPECT_EQ(F("QUANTITY_OLD")->AsLargeInt(), 1);
    EXPECT_EQ(Doc().CDSMarks.RecordCount(), 2);
    EXPECT_EQ(Doc().ContractText, QStringLiteral("12 (опт) от 15.01.2024"));
    EXPECT_EQ(Doc().AccountText, QStringLiteral("Основной : 40702810000000000001"));
    EXPECT_EQ(Doc().Totals.LabSentTypeInvoice, QStringLiteral("Прямой,Не указан"));
    // Filling the header, rows and marks writes many fields, and none of that may count as an edit
    // by the user.
    EXPECT_FALSE(Doc().DocIsChanged());
}

TEST_F(outgoing_Lifecycle, OpeningAMissingDocumentLeavesNone)
{
    Doc().OpenInvoice(987654, 0);
    EXPECT_FALSE(Doc().IsOpened());
    EXPECT_EQ(Doc().ActiveID(), 0);
    // Recorded alerts join the title and the text with "|", so both parts have to match.
    EXPECT_TRUE(Alerts(mtError).contains(QStringLiteral("Возникла ошибка при открытии накладной!|Не найдена накладная с ID=987654")));
}

// The payment days a new document takes from its recipient, by the season rule.
TEST_F(outgoing_Lifecycle, RecipientDaysFollowTheSeason)
{
    // Here m and d are today's month and day, sd and sm the day and month summer starts, wd and wm
    // the same for winter. With summer from 1.4 and winter from 1.10, 30.9 gives 30 days and 1.10
    // already 45: the starting day belongs to the new season.
    struct Case
    {
        int m, d;
        int sd, sm, wd, wm;
        int days;
    } cases[] = {
        {10, 1, 1, 4, 1, 10, 45}, {9, 30, 1, 4, 1, 10, 30}, {4, 1, 1, 4, 1, 10, 30}, {3, 31, 1, 4, 1, 10, 45},
        {1, 15, 1, 4, 0, 10, 30},  // winter start unset: summer
        {7, 15, 0, 4, 1, 10, 45},  // summer start unset: winter
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1.%2").arg(c.d).arg(c.m).toStdString());
        Setting("summerbeginday", QString::number(c.sd));
        Setting("summerbeginmonth", QString::number(c.sm));
        Setting("winterbeginday", QString::number(c.wd));
        Setting("winterbeginmonth", QString::number(c.wm));
        // Discards the previous case's document, so the replaced clock and the header below go to
        // a fresh one that has seen only this case's settings.
        doc.reset();
        // The case is captured by value because the function stays in the document after this pass
        // of the loop. It must be set before NewInvoice, which dates the document.
        Doc().Today = [c] { return dt::EncodeDate(2024, c.m, c.d); };
        Doc().IDStorage = S1;
        Doc().IDDocReason = R01;
        ASSERT_TRUE(Doc().NewInvoice());
        Doc().IDOrg = B1;
        Doc().OnOrgChosen();
        EXPECT_EQ(Doc().SrokDays, c.days);
        // The deadline counts from the document date: 1.10.2024 plus 45 days is 15.11.2024.
        EXPECT_EQ(Doc().PayDeadline, dt::EncodeDate(2024, c.m, c.d) + c.days);
        EXPECT_EQ(Doc().IDManager, M1);
    }
}

TEST_F(outgoing_Lifecycle, HeaderChoicesOnNewAndStoredDocuments)
{
    qint64 row3 = 0;
    const qint64 id = Saved(row3);
    // A stored document keeps manager, text and days.
    Doc().OpenInvoice(id, 0);
    Doc().IDManager = M2;
    Doc().InfoOrg = QStringLiteral("свой текст");
    Doc().SetSrokDays(3);
    Setting("CheckOutOrgAdv", QStringLiteral("1"));
    Doc().IDOrg = B1;
    Doc().OnOrgChosen();
    EXPECT_EQ(Doc().IDManager, M2);
    EXPECT_EQ(Doc().InfoOrg, QStringLiteral("свой текст"));
    EXPECT_EQ(Doc().SrokDays, 3);
    // The shipping block warns, and the choice stands.
    FPort->Clear();
    Doc().IDOrg = B2;
    Doc().OnOrgChosen();
    // The handler only warns and does not put the old recipient back.
    EXPECT_EQ(Doc().IDOrg, B2);
    EXPECT_TRUE(Shown(mtWarning,
        QStringLiteral("Запрещена отгрузка данному контрагенту, накладная не может быть сохранена с данным контрагентом")));

    // A new one: consignee's manager first, else the recipient's.
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    // The consignee has to be in place before OnOrgChosen runs, since the handler weighs both:
    // C1's manager M2 wins over B1's M1.
    Doc().IDConsignee = C1;
    Doc().IDOrg = B1;
    Doc().OnOrgChosen();
    EXPECT_EQ(Doc().IDManager, M2);
    Exec("update orgs set id_manager = null where id = :id", {C1});
    ASSERT_TRUE(Doc().NewInvoice());
    Doc().IDConsignee = C1;
    Doc().IDOrg = B1;
    Doc().OnOrgChosen();
    EXPECT_EQ(Doc().IDManager, M1);
    // 10 days from today.
    Doc().SetSrokDays(10);
    EXPECT_EQ(Doc().PayDeadline, Today() + 10);
}

TEST_F(outgoing_Lifecycle, ContractAndAccountPickers)
{
    Doc().IDStorage = S1;
    Doc().IDDocReason = R01;
    ASSERT_TRUE(Doc().NewInvoice());
    // Without a recipient: the warning, nothing changes.
    EXPECT_FALSE(Doc().EditContractsButtonClick([](qint64, qint64) { return qint64(1); }));
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Не указан контрагент")));
    Doc().IDOrg = B1;
    // The contract's account fills an empty account ...
    Doc().FID_ACCOUNTS = 0;
    // The picker receives the recipient as its second argument. Answering K12 only for B1 also
    // checks that the document passed the right one.
    ASSERT_TRUE(Doc().EditContractsButtonClick([this](qint64, qint64 org) { return org == B1 ? K12 : 0; }));
    EXPECT_EQ(Doc().ContractText, QStringLiteral("12 (опт) от 15.01.2024"));
    EXPECT_EQ(Doc().FID_ACCOUNTS, A2);
    // ... and keeps one that is set.
    Doc().FID_ACCOUNTS = A1;
    Doc().FID_CONTRACTS = 0;
    // K12 still carries A2, so A1 surviving shows that the contract fills only an empty account.
    ASSERT_TRUE(Doc().EditContractsButtonClick([this](qint64, qint64) { return K12; }));
    EXPECT_EQ(Doc().FID_ACCOUNTS, A1);
    // Without a comment.
    Exec("update out_orgs_contracts set comments = null where id = :id", {K12});
    // Rebuilds the text from the database; without a comment the brackets go too, not just their
    // content.
    Doc().CheckContracts();
    EXPECT_EQ(Doc().ContractText, QStringLiteral("12 от 15.01.2024"));
    // "Без выбора": the contract text empties and the document stays unchanged; the account
    // text empties and the document is changed.
    Doc().SetDocIsChanged(false);
    // Returning 0 is a valid choice of "none" and the call still succeeds, unlike the refusal
    // without a recipient above.
    ASSERT_TRUE(Doc().EditContractsButtonClick([](qint64, qint64) { return qint64(0); }));
    EXPECT_TRUE(Doc().ContractText.isEmpty());
    EXPECT_FALSE(Doc().DocIsChanged());
    ASSERT_TRUE(Doc().EditOrgsAccountsButtonClick([](qint64, qint64) { return qint64(0); }));
    EXPECT_TRUE(Doc().AccountText.isEmpty());
    EXPECT_TRUE(Doc().DocIsChanged());
}

} // namespace

// The recipient's selection list opens with the organisations the reason sends goods to: own
// storages for a transfer, suppliers for a return to the supplier, buyers and storages for a
// sale.
TEST_F(outgoing_Lifecycle, TheRecipientListFollowsTheReason)
{
    OutInvoiceDocument doc(FDM.get());
    const struct
    {
        qint64 reason;
        const char *filter;
    } cases[] = {{R01, "FilterIsOutOrgsOrStorage"}, {R02, "FilterIsInOrgs"}, {R03, "FilterIsStorage"}, {0, "FilterIsOutOrgsOrStorage"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        // One document serves all the cases, so each call must replace the filter left before.
        // Reason 0 follows the transfer case, where a leftover would show as FilterIsStorage.
        doc.IDDocReason = c.reason;
        doc.OnDocReasonChanged();
        EXPECT_EQ(doc.OrgFilterName, QLatin1String(c.filter));
    }
}
