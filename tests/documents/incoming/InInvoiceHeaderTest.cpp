// The header commands of an incoming invoice without its window: producer barcodes into the
// barcode register, the supplier's payment term by season and its manager, and finding a
// saved document by date, number, storage and reason.
#include "InInvoiceFixture.h"
#include "DocPickerQueries.h"
#include "InInvoiceSaver.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Checks the commands behind the invoice header by comparing the document in memory and the
// database tables with expected results. The row tests follow one path: NewDocument makes an
// unsaved invoice, AddRow fills TaThis through its fields, one command runs, then fields are read
// back or SQL is run. The storage has to be set before NewInvoice, and a test that needs a fresh
// document calls doc.reset() and lets Doc() supply the next one. The duplicate-number, picker and
// contract queries are called directly with ids and dates.
class incoming_Header : public InInvoiceTest
{
protected:
    // The storage comes first because NewInvoice refuses a document without one. The assertion
    // leaves only this helper, so after a failed NewInvoice the calling test still runs on,
    // without supplier or reason.
    void NewDocument()
    {
        Doc().IDStorage = S1;
        ASSERT_TRUE(Doc().NewInvoice());
        Doc().IDOrg = P1;
        Doc().SetIDDocReason(R01);
    }
    // Quantity 1 and the prices 10 and 12 are the same for all rows; the tests vary only goods and
    // codes. Field values have to be set between Append and Post.
    void AddRow(qint64 goods, const char *barcode, const char *gtin = "")
    {
        Doc().TaThis.Append();
        F("ID_GOODS")->SetAsLargeInt(goods);
        F("QUANTITY_STRING")->SetAsString(QStringLiteral("1"));
        F("PRICE")->SetAsString(QStringLiteral("10"));
        F("PRICE_OUT")->SetAsString(QStringLiteral("12"));
        F("BarCode")->SetAsString(QString::fromLatin1(barcode));
        F("GTIN")->SetAsString(QString::fromLatin1(gtin));
        Doc().TaThis.Post();
    }
    // Counts the rows instead of asking whether one exists, so a barcode registered twice would
    // show as 2.
    qint64 Registered(const char *barcode)
    {
        return Value("select count(*) from producers_barcodes where barcode = :b", {QString::fromLatin1(barcode)}).toInt64();
    }
};

TEST_F(incoming_Header, ProducerBarcodesGoIntoTheRegisterOnce)
{
    // This barcode is in the register before the command runs, so its row must count as unchanged
    // and stay a single record.
    Exec("insert into producers_barcodes (barcode, id_goods) values ('4600000000017', :g)", {G1});
    NewDocument();
    AddRow(G1, "12345");
    AddRow(G2, "", "04601234567890");   // the GTIN without its first character
    AddRow(G1, "4600000000017");
    AddRow(G2, "");   // nothing to register
    // The four rows give 2 + 1 + 1: "12345" and the row without codes are skipped, the GTIN row is
    // added as 4601234567890, and the barcode inserted above is unchanged.
    const auto counts = Doc().SaveBarcodesInReestr(3);
    EXPECT_EQ(counts.Skipped, 2);
    EXPECT_EQ(counts.Added, 1);
    EXPECT_EQ(counts.Unchanged, 1);
    EXPECT_EQ(Registered("4601234567890"), 1);
    EXPECT_EQ(Value("select id_goods from producers_barcodes where barcode = '4601234567890'").toInt64(), G2);
    EXPECT_EQ(Registered("12345"), 0);
    EXPECT_EQ(Registered("4600000000017"), 1);
    EXPECT_EQ(InInvoiceDocument::BarcodeCountsText({1, 1, 1}),
              QStringLiteral("Операция завершена.\rПропущено 1, недостаточно параметров\rДобавлено: 1 кодов\rБез изменений: 1 кодов"));
    // A count of zero loses its line: with {0, 2, 0} only the line for added codes follows the
    // heading.
    EXPECT_EQ(InInvoiceDocument::BarcodeCountsText({0, 2, 0}), QStringLiteral("Операция завершена.\rДобавлено: 2 кодов"));

    // Mode 2 takes the selected rows, or the current row when none is selected.
    Exec("delete from producers_barcodes");
    Doc().SelectedRows.clear();
    // Moves the current row to the third one; with the selection empty, that is the row mode 2
    // must take.
    ASSERT_TRUE(Doc().FindRecord(QStringLiteral("BarCode"), QStringLiteral("4600000000017")));
    EXPECT_EQ(Doc().SaveBarcodesInReestr(2).Added, 1);
    // The register was emptied just before, so this barcode would be back if the command had gone
    // through all the rows.
    EXPECT_EQ(Registered("4601234567890"), 0);
    EXPECT_EQ(F("BarCode")->AsString(), QStringLiteral("4600000000017")) << "the current row is kept";
}

TEST_F(incoming_Header, ANewPurchaseRegistersItsBarcodesWhenSaved)
{
    // The setting must be in place before Save, which does the registering here; the test does not
    // call SaveBarcodesInReestr itself.
    Setting("CheckBarcodesInPBAfterSaveInvoice", QStringLiteral("1"));
    NewDocument();
    AddRow(G1, "123456");
    ASSERT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    EXPECT_EQ(Registered("123456"), 1);
    // A re-save of the saved document leaves the register alone.
    Exec("delete from producers_barcodes");
    // Gives the second save a real change to write. As the register is empty by now, a count of 1
    // at the end would mean the re-save had registered the barcode again.
    Doc().TaThis.Edit();
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("2"));
    Doc().TaThis.Post();
    ASSERT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    EXPECT_EQ(Registered("123456"), 0);
}

TEST_F(incoming_Header, ASupplierChosenForANewDocumentBringsTermAndManager)
{
    const qint64 manager = Id("insert into orgs (name) values ('Менеджер') returning id");
    // The two terms differ, 30 days in summer and 45 in winter, so the returned number shows which
    // season was chosen.
    const qint64 supplier =
        Id("insert into orgs (name, pay_period_s, pay_period_w, id_manager) values ('Поставщик сезонный', 30, 45, :m) returning id",
           {manager});
    // A day of 0 stands for a season start that is not set, even though its month is still filled
    // in.
    struct Case
    {
        const char *name;
        int summerDay, summerMonth, winterDay, winterMonth;
        int month, day;
        int days;
    };
    // Both boundaries belong to the season they open: with summer from 1 April and winter from 1
    // October, 31 March gives 45 and 1 April 30, 30 September gives 30 and 1 October 45. With one
    // start missing, the other season holds: 1 December gives 30 without a winter start, 1 June
    // gives 45 without a summer start.
    const Case cases[] = {
        {"1 October", 1, 4, 1, 10, 10, 1, 45},   {"30 September", 1, 4, 1, 10, 9, 30, 30},
        {"1 April", 1, 4, 1, 10, 4, 1, 30},      {"31 March", 1, 4, 1, 10, 3, 31, 45},
        {"no winter start", 1, 4, 0, 10, 12, 1, 30}, {"no summer start", 0, 4, 1, 10, 6, 1, 45},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Setting("summerbeginday", QString::number(c.summerDay));
        Setting("summerbeginmonth", QString::number(c.summerMonth));
        Setting("winterbeginday", QString::number(c.winterDay));
        Setting("winterbeginmonth", QString::number(c.winterMonth));
        // Each case gets its own document; otherwise a manager left by the case before could
        // satisfy the check.
        doc.reset();
        NewDocument();
        const DateTime day = dt::EncodeDate(2024, c.month, c.day);
        // Today is a replaceable function, which lets a case choose its season. The date is
        // captured by value because the last document, with this function in it, is still used
        // after the loop has ended.
        Doc().Today = [day] { return day; };
        EXPECT_EQ(Doc().SupplierChosen(supplier), c.days);
        EXPECT_EQ(Doc().IDManager, manager);
    }
    // The consignor's manager comes first.
    const qint64 other = Id("insert into orgs (name) values ('Менеджер 2') returning id");
    const qint64 consignor = Id("insert into orgs (name, id_manager) values ('Грузоотправитель', :m) returning id", {other});
    Doc().ConsignorChosen(consignor);
    EXPECT_EQ(Doc().IDManager, other);
    // With the consignor set on the document, choosing the supplier again must leave the
    // consignor's manager in place, although the same supplier brought its own manager in the
    // loop.
    Doc().IDConsignor = consignor;
    Doc().SupplierChosen(supplier);
    EXPECT_EQ(Doc().IDManager, other);
    // A saved document keeps its manager and term.
    const qint64 inv = Invoice();
    Doc().OpenInvoice(inv, 0);
    // Cleared so that a manager written by SupplierChosen would show. The result -1 tells the
    // caller there is no term to apply, which 0 could not say clearly.
    Doc().IDManager = 0;
    EXPECT_EQ(Doc().SupplierChosen(supplier), -1);
    EXPECT_EQ(Doc().IDManager, 0);
}

TEST_F(incoming_Header, OpenFindsTheDocumentByDateNumberStorageAndReason)
{
    const qint64 inv = Invoice(7);
    Doc().DateDoc = Today();
    Doc().IDStorage = S1;
    Doc().NumberDoc = QStringLiteral("7");
    // The first search runs before the test sets a reason, and date, number and storage are enough
    // to find the invoice. Once a reason is set it narrows the search, as R02 shows.
    EXPECT_EQ(Doc().FindByNumber(), inv);
    Doc().IDDocReason = R02;
    EXPECT_EQ(Doc().FindByNumber(), 0) << "another reason";
    Doc().IDDocReason = R01;
    EXPECT_EQ(Doc().FindByNumber(), inv);
    Doc().NumberDoc.clear();
    // An incomplete key must raise an exception, because the result 0 already means that no such
    // document was found.
    try {
        Doc().FindByNumber();
        ADD_FAILURE() << "the number is missing";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нельзя найти накладную без указания даты, номера, склада"));
    }
}

TEST_F(incoming_Header, DuplicateSupplierNumbersOfTheLastYear)
{
    const qint64 other = Id("insert into orgs (name) values ('Поставщик 2') returning id");
    // The date is counted back from the database's own current_date, so the invoices keep their
    // age whenever the test runs.
    auto invoice = [&](int daysAgo, qint64 org) {
        return Id("insert into in_invoices (number_doc, number_doc_orgs, date_doc, id_storage, id_orgs, id_doc_reasons) "
                  "values (1, 'N-5', current_date - cast(:d as integer), :s, :o, :r) returning id",
                  {daysAgo, S1, org, R01});
    };
    // All three carry the supplier number N-5: one 10 days old, one 400 days old and so past the
    // year, and one of today from another supplier.
    const qint64 recent = invoice(10, P1), old = invoice(400, P1), fromOther = invoice(0, other);
    // Another supplier number, with no supplier at all; it must not turn up among the duplicates
    // of N-5.
    Exec("insert into in_invoices (number_doc, number_doc_orgs, date_doc, id_storage) values (2, 'N-6', current_date, :s)", {S1});
    // An exclude of 0 leaves out no document, and an org of 0 takes all suppliers. Column 0 of a
    // result row is the document's id.
    auto ids = [&](qint64 exclude, qint64 org) {
        std::set<qint64> r;
        for (const auto &row : FindDuplicateNumbers(db(), true, QStringLiteral("N-5"), exclude, org))
            r.insert(row[0].toInt64());
        return r;
    };
    EXPECT_EQ(ids(0, 0), (std::set<qint64>{recent, fromOther})) << "not the one older than a year";
    EXPECT_EQ(ids(0, P1), (std::set<qint64>{recent}));
    EXPECT_EQ(ids(recent, 0), (std::set<qint64>{fromOther})) << "not the excluded one";
    EXPECT_TRUE(ids(0, 0).count(old) == 0);
    // Columns are read by position: 1 is the supplier's number, 8 the storage name, 9 the supplier
    // name. Reordering the query's columns breaks these checks and other code that reads by index.
    const auto row = FindDuplicateNumbers(db(), true, QStringLiteral("N-5"), 0, P1).at(0);
    EXPECT_EQ(row[1].toString(), QStringLiteral("N-5"));
    EXPECT_EQ(row[9].toString(), QStringLiteral("Поставщик 1"));
    EXPECT_EQ(row[8].toString(), QStringLiteral("Склад 1"));
}

TEST_F(incoming_Header, PickerPeriodAndLists)
{
    const DateTime today = Today();
    // The start is the earlier of the given date and three days ago: today - 30 is kept, while
    // today - 1 is moved back to today - 3. A date of 0 means none was given and also yields today
    // - 3.
    EXPECT_EQ(SelectDocPeriodStart(today, today - 30), today - 30) << "a month ago";
    EXPECT_EQ(SelectDocPeriodStart(today, today - 1), today - 3) << "yesterday: three days back still";
    EXPECT_EQ(SelectDocPeriodStart(today, 0), today - 3);
    EXPECT_EQ(SelectDocCaption(dtInInvoice), QStringLiteral("Реестр приходных накладных"));
    // A document type the picker does not handle gets this caption and an empty SQL text, so a
    // caller can test for emptiness before running it.
    EXPECT_EQ(SelectDocCaption(dtPreq), QStringLiteral("Неизвестный тип документов"));
    EXPECT_TRUE(SelectDocSQL(dtPreq, 0, true).isEmpty());

    const qint64 s2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
    const qint64 a = Invoice(1);
    // This invoice has no supplier and no rows, and must be listed all the same.
    const qint64 b = Id("insert into in_invoices (number_doc, date_doc, id_storage) values (2, :d, :s) returning id",
                        {Variant::fromDateTime(Today()), s2});
    Row(a, G1, 2, 10, 10);
    // The picker's SQL has to work as a subquery with an id column, and it takes two parameters in
    // this order: start and end of the period.
    auto listed = [&](qint64 storage, bool only) {
        std::set<qint64> r;
        for (const Variant &v : uib::UIBQueryValuesRowsDB(QStringLiteral("select id from (") + SelectDocSQL(dtInInvoice, storage, only)
                                                              + QStringLiteral(")"),
                                                          {Variant::fromDateTime(today - 3), Variant::fromDateTime(today)}, db()))
            r.insert(v.toInt64());
        return r;
    };
    EXPECT_EQ(listed(S1, true), (std::set<qint64>{a}));
    // The storage filter needs both the flag and a storage: S1 with the flag off lists everything,
    // and so does storage 0 with the flag on.
    EXPECT_EQ(listed(S1, false), (std::set<qint64>{a, b})) << "all storages";
    EXPECT_EQ(listed(0, true), (std::set<qint64>{a, b})) << "no storage given";

    const qint64 c1 = Id("insert into in_orgs_contracts (number_doc, date_doc, id_orgs) values (1, :d, :o) returning id",
                         {Variant::fromDateTime(today), P1});
    const qint64 c2 = Id("insert into in_orgs_contracts (number_doc, date_doc, id_orgs) values (2, :d, :o) returning id",
                         {Variant::fromDateTime(today), s2});
    // ContractsInSQL carries the organisation in its text, so the query runs without parameters; 0
    // leaves the organisation out of the filter.
    auto contracts = [&](qint64 org) {
        std::set<qint64> r;
        for (const Variant &v : uib::UIBQueryValuesRowsDB(QStringLiteral("select id from (") + ContractsInSQL(org) + QStringLiteral(")"),
                                                          {}, db()))
            r.insert(v.toInt64());
        return r;
    };
    EXPECT_EQ(contracts(0), (std::set<qint64>{c1, c2}));
    EXPECT_EQ(contracts(P1), (std::set<qint64>{c1}));
}

} // namespace

namespace {

TEST_F(incoming_Header, DocumentDateMovesTheDueAndShippingDatesAndTheRowsFirstReceipt)
{
    const DateTime d1001 = dt::EncodeDate(2024, 1, 10);
    // A date of 0 means no date. In the first case the due date is 30 days after 10 January, 9
    // February; moving the document to 15 January moves it to 14 February. When the date is
    // cleared the 30 days are kept but counted from today.
    const struct
    {
        const char *what;
        DateTime due, shipping, newDate;
        DateTime dueAfter, shippingAfter;
    } cases[] = {
        {"a term of 30 days moves with the date", d1001 + 30, 0, d1001 + 5, d1001 + 35, 0},
        {"the shipping date follows", 0, d1001, d1001 + 1, 0, d1001 + 1},
        {"no date: the term counts from today, the shipping date stays", d1001 + 30, d1001, 0, Today() + 30, d1001},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        doc.reset();
        NewDocument();
        Doc().DateDoc = d1001;
        Doc().PayDeadline = c.due;
        Doc().DateShipping = c.shipping;
        AddRow(G1, "");
        // Clears the flag after the row was added, so that the change seen at the end of the case
        // comes from DateDocChanged.
        Doc().SetDocIsChanged(false);
        Doc().DateDocChanged(c.newDate);
        EXPECT_EQ(Doc().DateDoc, c.newDate);
        EXPECT_EQ(Doc().PayDeadline, c.dueAfter);
        EXPECT_EQ(Doc().DateShipping, c.shippingAfter);
        EXPECT_EQ(F("DATE_DOC_SUP")->AsDateTime(), c.newDate) << "the new row's first receipt is this document";
        EXPECT_TRUE(Doc().DocIsChanged());
    }
    // Works on the document and row left by the last case. The header holds the number as text,
    // the row's first-receipt field as an integer.
    Doc().NumberDocChanged(QStringLiteral("44"));
    EXPECT_EQ(F("NUMBER_DOC_SUP")->AsInteger(), 44);
    // The reason goes through the setter, which passes it on to the row; the test checks the row's
    // field, not the header's.
    Doc().SetIDDocReason(R02);
    EXPECT_EQ(F("ID_DOC_REASONS_SUP")->AsLargeInt(), R02);
}

TEST_F(incoming_Header, TheFoundSeriesInvoiceNeedsAFoundSeries)
{
    qint64 id = 0, row = 0;
    // No invoice has been opened or created yet, so the table is closed and the call must report
    // an error instead of reading a row.
    EXPECT_FALSE(Doc().FoundSeria(id, row));
    EXPECT_EQ(Alerts(mtError).value(0), QStringLiteral("Ошибка|Таблица не открыта"));
    NewDocument();
    AddRow(G1, "");
    EXPECT_FALSE(Doc().FoundSeria(id, row));
    EXPECT_EQ(Alerts(mtWarning).value(0), QStringLiteral("Внимание|Нет серии-клона, куда требовалось бы перейти"));
    Doc().TaThis.Edit();
    // The two fields fill the two output arguments crosswise to their order here: FSID_DOC becomes
    // id, the document, and FSID_DOC_DETAIL becomes row.
    F("FSID_DOC_DETAIL")->SetAsLargeInt(77);
    F("FSID_DOC")->SetAsLargeInt(5);
    Doc().TaThis.Post();
    EXPECT_TRUE(Doc().FoundSeria(id, row));
    EXPECT_EQ(id, 5);
    EXPECT_EQ(row, 77);
}

} // namespace
