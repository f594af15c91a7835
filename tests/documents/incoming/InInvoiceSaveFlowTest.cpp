// Saving an incoming invoice the way the window does (SaveInvoice): the questions and refusals
// of the checks, numbers drawn by concurrent saves, a save failing half-way, the deletion of a
// document whose rows were all removed, additional values, and the steps after the commit
// (balance registers and their retry, the after-save script, the workstation's choices).
#include "AppIniFile.h"
#include "StockService.h"
#include "Balances.h"
#include "InInvoiceFixture.h"
#include "InInvoiceSaver.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <atomic>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <thread>

namespace {

// Builds a receipt in memory the way the window would, saves it through SaveInvoice or
// InInvoiceSaver, and then compares the database with what was there before. NewDocument opens the
// document and gives it its storage, supplier and reason, and AddRow posts rows into its dataset.
// Snapshot condenses the tables a save touches into one string, so a refused or failed save can be
// checked by comparing two strings taken around it. The overloads without a document argument work
// on the fixture's own Doc(); the others serve tests that hold several documents at once.
class incoming_SaveFlow : public InInvoiceTest
{
protected:
    void SetUp() override
    {
        InInvoiceTest::SetUp();
        // A save writes the last reason and manager into this section, so it is emptied before
        // each test; otherwise a choice left by an earlier save could satisfy or upset the checks
        // on those keys.
        GetAppIniFile()->EraseSection(QStringLiteral("TInInvoiceForm"));
    }
    // Goes through Append, field assignment and Post on the document's dataset, leaving the new
    // row current, which lets a test follow up with Edit on it. Numbers are passed as text with a
    // decimal comma, such as "7,5". Without priceOut the sale price equals the purchase price,
    // which means a markup of zero.
    void AddRow(InInvoiceDocument &d, qint64 goods, const char *qty, const char *price, const char *priceOut = nullptr)
    {
        d.TaThis.Append();
        auto f = [&d](const char *n) { return d.TaThis.FieldByName(QString::fromLatin1(n)); };
        f("ID_GOODS")->SetAsLargeInt(goods);
        f("QUANTITY_STRING")->SetAsString(QString::fromLatin1(qty));
        f("PRICE")->SetAsString(QString::fromLatin1(price));
        f("PRICE_OUT")->SetAsString(QString::fromLatin1(priceOut ? priceOut : price));
        d.TaThis.Post();
    }
    void AddRow(qint64 goods, const char *qty, const char *price, const char *priceOut = nullptr)
    {
        AddRow(Doc(), goods, qty, price, priceOut);
    }
    // The storage is set before NewInvoice, because with counters the number is already drawn
    // there; supplier and reason follow as a user would pick them. A reason of 0 stands for R01. A
    // failing ASSERT_TRUE leaves only this helper, so the calling test would go on with a document
    // that has no supplier or reason set here.
    void NewDocument(InInvoiceDocument &d, qint64 reason = 0)
    {
        d.IDStorage = S1;
        ASSERT_TRUE(d.NewInvoice());
        d.IDOrg = P1;
        d.SetIDDocReason(reason ? reason : R01);
    }
    void NewDocument(qint64 reason = 0) { NewDocument(Doc(), reason); }
    // Row count and a checksum of every table a save writes, and the document counters.
    QString Snapshot()
    {
        // Each table contributes its row count and the sum of its ids: rows 4 and 5 give "2:9".
        // That reveals inserted and deleted rows but not a changed column in a row that keeps its
        // id, so tests that care about a value read it separately. The coalesce is needed because
        // sum over an empty table is null, and concatenating null would wipe out the count as
        // well.
        QString r;
        for (const char *t : {"in_invoices", "in_invoices_rows", "cards", "cards_prices_in", "in_invoices_marks",
                              "in_invoices_rows_block", "in_invoices_rows_join", "in_invoices_adv_values"}) {
            const QString sql = QStringLiteral("select count(*) || ':' || coalesce(sum(id), 0) from ") + QLatin1String(t);
            r += QLatin1String(t) + QLatin1Char('=') + uib::UIBQueryValueDB(sql, {}, db()).toString() + QLatin1Char(' ');
        }
        // The counters are part of the comparison so that a number drawn by a save that then
        // failed shows up as a difference, even when no row was written.
        r += uib::UIBQueryValueDB(QStringLiteral("select list(name || '=' || fvalue, ';') from db_generators"), {}, db())
                 .toString();
        return r;
    }
    // Returns whatever single number the query yields for one id, so it also serves to read a
    // balance, not just a count.
    qint64 Count(const char *sql, qint64 id) { return Value(sql, {id}).toInt64(); }
};

TEST_F(incoming_SaveFlow, QuestionsAndRefusalsLeaveTheDatabaseUnchanged)
{
    // One check of the save per case. prepare changes settings before the document is created,
    // spoil alters the document after its ordinary row was added, and message is what MSGResult
    // must hold whether the question was suppressed or answered with a refusal.
    struct Case
    {
        const char *name;
        std::function<void()> prepare;   // before the rows
        std::function<void(InInvoiceDocument &)> spoil;
        const char *message;
        const char *question;   // asked (and refused) without NoDialog; nullptr: none
    };
    const std::vector<Case> cases = {
        {"negative future balance", [] {},
         [this](InInvoiceDocument &d) {
             // The current row is the one posted just before spoil runs, so this turns the
             // quantity 1 of the ordinary row into -5.
             d.TaThis.Edit();
             d.TaThis.FieldByName(QStringLiteral("QUANTITY_STRING"))->SetAsString(QStringLiteral("-5"));
             d.TaThis.Post();
         },
         "Появятся отрицательные остатки", "Появятся отрицательные остатки! Вы хотите продолжить?"},
        {"zero sale prices", [this] { Setting("ConfirmNullPricesInInvoice", QStringLiteral("1")); },
         [this](InInvoiceDocument &d) {
             // Two rows with a sale price of 0 make the expected "Позиций: 2"; the ordinary row
             // sells at 20 and is not counted.
             AddRow(d, G2, "1", "5", "0");
             AddRow(d, G2, "2", "5", "0");
         },
         "Некоторые товары имеют нулевую отпускную цену",
         "Некоторые товары имеют нулевую отпускную цену. Позиций: 2"},
        {"pricing by alternative groups required",
         [this] {
             // Control 2 refuses outright, 1 asks, and 0 is what the loop below sets to switch the
             // check off. The second key is a semicolon-separated list of reason codes; "01" is
             // the code of R01, the reason NewDocument gives, so the document falls under the
             // check as the second entry of the list.
             FDM->Ini()->WriteString(QStringLiteral("ininvoices"), QStringLiteral("nacaltgrcontrol"), QStringLiteral("2"));
             FDM->Ini()->WriteString(QStringLiteral("ininvoices"), QStringLiteral("nacaltgrcontrolosnin"), QStringLiteral("05;01"));
         },
         [](InInvoiceDocument &) {},
         "Необходимо произвести расценку по альт.группам и фикс.ценам, сохранение невозможно!", nullptr},
        {"pricing by alternative groups asked",
         [this] {
             FDM->Ini()->WriteString(QStringLiteral("ininvoices"), QStringLiteral("nacaltgrcontrol"), QStringLiteral("1"));
             FDM->Ini()->WriteString(QStringLiteral("ininvoices"), QStringLiteral("nacaltgrcontrolosnin"), QStringLiteral("01"));
         },
         [](InInvoiceDocument &) {}, "Не произведена расценка по альт.группам и фикс.ценам.",
         "Не произведена расценка по альт.группам и фикс.ценам.\rСохранить без расценки?"},
        {"small markup", [this] { Setting("confirmsmallpercentinininvoice", QStringLiteral("5,5")); },
         [this](InInvoiceDocument &d) { AddRow(d, G2, "1", "10", "10,5"); },
         "Некоторые товары имеют наценку меньше или равную минимальной (5,5). Позиций: 1",
         "Некоторые товары имеют наценку меньше или равную минимальной (5,5). Позиций: 1"},
    };
    // Every case runs twice: with NoDialog the check must fail the save without asking, and
    // without it the question must appear and the refusal must fail the save with the same
    // MSGResult.
    for (const bool noDialog : {true, false}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (noDialog ? " / NoDialog" : " / refused"));
            // Settings outlive the document, so those of the previous case are cleared first;
            // otherwise an earlier check could stop the save and the wrong message would be seen.
            for (const char *key : {"ConfirmNullPricesInInvoice", "confirmsmallpercentinininvoice"})
                Setting(key, QString());
            FDM->Ini()->WriteString(QStringLiteral("ininvoices"), QStringLiteral("nacaltgrcontrol"), QStringLiteral("0"));
            c.prepare();
            // The previous document is dropped before NewDocument, so that the next one starts
            // without the rows and edits of the last case and is created under the settings just
            // prepared.
            doc.reset();
            NewDocument();
            AddRow(G1, "1", "10", "20");
            c.spoil(Doc());
            // Taken after NewDocument and not before it, because creating the document may itself
            // draw a number from the counters, and that is not a change made by the save.
            const QString before = Snapshot();
            Doc().NoDialog = noDialog;
            // The recorded confirmations pile up over all cases, so the check compares with the
            // count before this save instead of with 0 or 1.
            const size_t asked = FPort->Records(UiRecord::Confirm).size();
            if (!noDialog)
                FPort->PushAnswer(2);
            EXPECT_FALSE(InInvoiceSaver(Doc()).Save());
            EXPECT_EQ(Doc().MSGResult, QString::fromUtf8(c.message));
            const auto confirms = FPort->Records(UiRecord::Confirm);
            if (noDialog || !c.question) {
                EXPECT_EQ(confirms.size(), asked) << "nothing asked";
            } else {
                ASSERT_EQ(confirms.size(), asked + 1);
                EXPECT_EQ(confirms.back().Text, QString::fromUtf8(c.question));
            }
            EXPECT_EQ(Snapshot(), before);
        }
    }
}

TEST_F(incoming_SaveFlow, AnOlderDocumentNeedsTheOldDateRightUnlessAdministrator)
{
    const qint64 inv = Invoice();
    Row(inv, G1, 3, 10, 10);
    // Yesterday's date is enough to make the document an old one. It is set by SQL after the row
    // exists, so the document is opened with that date already stored.
    Exec("update in_invoices set date_doc = :d where id = :id", {Variant::fromDateTime(Today() - 1), inv});
    // Denies just the right to edit old documents and grants every other key, so the refusal below
    // can come from that right alone.
    Doc().CheckPolicy = [](const QString &key) { return key != QLatin1String("OPER:IN_INVOICES:EDIT:OLD_DATE"); };
    Doc().IsAdmin = [] { return false; };
    Doc().OpenInvoice(inv, 0);
    Doc().TaThis.Edit();
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("4"));
    Doc().TaThis.Post();
    EXPECT_FALSE(InInvoiceSaver(Doc()).Save());
    EXPECT_EQ(Doc().MSGResult, QStringLiteral("Ограничение доступа к старым документам"));
    EXPECT_EQ(Value("select quantity from in_invoices_rows where id_in_invoices = :i", {inv}).toInt64(), 3);

    // The policy still denies the right; being administrator overrides it. The document is not
    // edited again: the refused save left the quantity 4 pending in memory, and this second save
    // writes it.
    Doc().IsAdmin = [] { return true; };
    EXPECT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    EXPECT_EQ(Value("select quantity from in_invoices_rows where id_in_invoices = :i", {inv}).toInt64(), 4);
}

TEST_F(incoming_SaveFlow, SaveInvoiceWritesTheDrawnNumberTotalsAndRegisters)
{
    // With this setting the number is not taken from a counter but drawn while saving, which is
    // why NumberDoc is still empty after NewDocument. The highest stored number is 41, so the save
    // must give 42.
    Setting("DisableGensInDocs", QStringLiteral("1"));
    Exec("update in_invoices set number_doc = 41 where id = :id", {Invoice(41)});
    NewDocument();
    EXPECT_TRUE(Doc().NumberDoc.isEmpty());
    AddRow(G1, "3", "10", "12");
    AddRow(G2, "2", "7,5", "9");
    ASSERT_TRUE(Doc().SaveInvoice()) << Doc().MSGResult.toStdString();
    const qint64 id = Doc().ActiveID();
    EXPECT_EQ(Doc().NumberDoc, QStringLiteral("42"));
    EXPECT_EQ(Value("select number_doc from in_invoices where id = :id", {id}).toInt64(), 42);
    EXPECT_EQ(Value("select doc_status from in_invoices where id = :id", {id}).toInt64(), 1);
    EXPECT_FALSE(Value("select time_doc from in_invoices where id = :id", {id}).isNullOrEmpty());
    // The header totals must match the sums over the rows. The database does the subtraction and
    // returns one difference per column, so zero means agreement; rdb$database serves as a one-row
    // table to select from.
    for (const char *col : {"summary_price", "summary_nds", "summary_price_out", "summary_nds_out"}) {
        SCOPED_TRACE(col);
        const QByteArray sum = QByteArray("select (select ") + col + " from in_invoices where id = :id) - (select sum(" + col
                               + ") from in_invoices_rows where id_in_invoices = :id) from rdb$database";
        EXPECT_EQ(Value(sum.constData(), {id}).toDouble(), 0.0);
    }
    // 3 × 10 + 2 × 7,5 = 45. The absolute figure is needed because the loop above shows only that
    // header and rows agree with each other.
    EXPECT_DOUBLE_EQ(Value("select summary_price from in_invoices where id = :id", {id}).toDouble(), 45.0);
    // The balance registers follow the rows at once.
    EXPECT_EQ(Count("select count(*) from in_invoices_rows r join in_invoices_rows_reg g on g.id_in_invoices_rows = r.id "
                    "where r.id_in_invoices = :id and g.balance = r.quantity",
                    id),
              2);
    // After a successful save the document counts as unchanged, and neither an error nor a warning
    // was shown, so the steps after the commit went through as well.
    EXPECT_FALSE(Doc().DocIsChanged());
    EXPECT_TRUE(Alerts(mtError).isEmpty());
    EXPECT_TRUE(Alerts(mtWarning).isEmpty());
    // The workstation remembers the purchase reason and the manager.
    EXPECT_EQ(GetAppIniFile()->ReadString(QStringLiteral("TInInvoiceForm"), QStringLiteral("LastOsnov"), QString()),
              QString::number(R01));
    EXPECT_EQ(GetAppIniFile()->ReadString(QStringLiteral("TInInvoiceForm"), QStringLiteral("LastManager_7"), QString()),
              QStringLiteral("0"));

    // A return is not remembered as the last reason.
    doc.reset();
    NewDocument(R02);
    AddRow(G1, "1", "10", "12");
    ASSERT_TRUE(Doc().SaveInvoice()) << Doc().MSGResult.toStdString();
    EXPECT_EQ(GetAppIniFile()->ReadString(QStringLiteral("TInInvoiceForm"), QStringLiteral("LastOsnov"), QString()),
              QString::number(R01));
}

TEST_F(incoming_SaveFlow, AFailureOnTheFiveHundredthRowStoresAndDrawsNothing)
{
    Setting("DisableGensInDocs", QStringLiteral("1"));
    // The trigger counts the rows the document already has, including those inserted earlier in
    // the same transaction. With 499 present, the next insert, the 500th, raises the exception, so
    // the save breaks after nearly all of its work is done.
    Exec("create exception e_test_row_500 'the five hundredth row'");
    Exec("create trigger t_test_row_500 for in_invoices_rows active before insert position 5 as "
         "begin if ((select count(*) from in_invoices_rows where id_in_invoices = new.id_in_invoices) >= 499) then "
         "exception e_test_row_500; end");
    NewDocument();
    Doc().SetAutoShowSumma(false);
    for (int i = 0; i < 500; ++i)
        AddRow(i % 2 ? G1 : G2, "1", "10", "12");
    // Taken once the rows are in the document but before the save, so it must come out the same
    // after the rollback of the header, the 499 rows and everything written with them.
    const QString before = Snapshot();
    EXPECT_FALSE(Doc().SaveInvoice());
    EXPECT_TRUE(Doc().MSGResult.contains(QStringLiteral("the five hundredth row"))) << Doc().MSGResult.toStdString();
    // An alert is recorded as "title|text", so the part before the bar is the title. value(0)
    // yields an empty string on an empty list, which makes a missing alert fail the comparison
    // instead of crashing the test.
    EXPECT_EQ(Alerts(mtError).value(0).section(QLatin1Char('|'), 0, 0), QStringLiteral("Ошибка при сохранении накладной"));
    EXPECT_EQ(Snapshot(), before);
    // The document in memory must be rolled back too: with no number and ActiveID 0 it is still a
    // new document, not one pointing at a header that was never stored.
    EXPECT_TRUE(Doc().NumberDoc.isEmpty());
    EXPECT_EQ(Doc().ActiveID(), 0);
    // The trigger goes first because it uses the exception, and the database does not drop an
    // exception that is still referenced.
    Exec("drop trigger t_test_row_500");
    Exec("drop exception e_test_row_500");
}

// Two workstations saving new invoices of one storage at once never share a number: with the
// counters the number is drawn at New, with DisableGensInDocs inside each save's transaction.
TEST_F(incoming_SaveFlow, TwoConcurrentSaversNeverShareANumber)
{
    for (const bool disableGens : {false, true}) {
        SCOPED_TRACE(disableGens ? "DisableGensInDocs" : "counters");
        Setting("DisableGensInDocs", disableGens ? QStringLiteral("1") : QStringLiteral("0"));
        // Rows are deleted before their headers because they refer to them. Starting each round
        // from empty tables lets the counts at the end be exactly 100.
        Exec("delete from in_invoices_rows");
        Exec("delete from in_invoices");
        std::vector<std::unique_ptr<InInvoiceDocument>> docs;
        std::vector<std::unique_ptr<InInvoiceSaver>> savers;
        // Documents and savers are all prepared on the main thread, so the threads overlap in
        // nothing but Write. Each document sits behind its own pointer and stays where it is when
        // the vector grows, which the savers need because they were given a reference to it.
        for (int i = 0; i < 100; ++i) {
            docs.push_back(std::make_unique<InInvoiceDocument>(FDM.get()));
            NewDocument(*docs.back());
            docs.back()->SetAutoShowSumma(false);
            AddRow(*docs.back(), G1, "1", "10", "12");
            savers.push_back(std::make_unique<InInvoiceSaver>(*docs.back()));
        }
        auto a = testdb::Attach(path()), b = testdb::Attach(path());
        std::atomic<int> failed{0};
        // Each thread steps by 2 from its own start, 0 or 1, so one takes the even documents and
        // the other the odd ones, and no document or saver is used by both. The failure counter is
        // shared and therefore atomic. Each thread also writes through its own attachment, as two
        // workstations would.
        auto work = [&](fb::Database *att, int first) {
            for (int i = first; i < 100; i += 2)
                if (!savers[size_t(i)]->Write(att))
                    ++failed;
        };
        std::thread t1(work, a.get(), 0), t2(work, b.get(), 1);
        // Both threads must have ended before the failure count, the messages and the stored
        // numbers are read, and before the attachments go out of scope.
        t1.join();
        t2.join();
        EXPECT_EQ(failed.load(), 0);
        for (const auto &d : docs)
            if (!d->MSGResult.isEmpty())
                ADD_FAILURE() << d->MSGResult.toStdString();
        EXPECT_EQ(Value("select count(*) from in_invoices").toInt64(), 100);
        // count(distinct) leaves out nulls, so 100 proves both that no number repeats and that
        // every document received one.
        EXPECT_EQ(Value("select count(distinct number_doc) from in_invoices").toInt64(), 100);
        for (auto &d : docs)
            d->CloseInvoice(true);
    }
}

// A day's receipts made one after another through New, each under the reason picked after it
// as the window does: with numbers counted per reason every reason's receipts run 1, 2 … — no
// number from the counter of the reason before, no gap left by the number given up when the
// reason changed — and the supplier of the receipt before does not come along.
TEST_F(incoming_SaveFlow, EachReasonOfTheDayCountsFromOneWithoutGaps)
{
    Setting("SkvozNakladNomerOsnov", QStringLiteral("0"));
    const qint64 transfer = Id("insert into doc_reasons (code, name, invoice_type) values ('03', 'Перемещение', 1) returning id");
    const struct
    {
        const char *Code;
        qint64 Reason;
    } day[] = {{"03", transfer}, {"02", R02}, {"01", R01}};
    // One document object is reused for all six receipts, as the window reuses its own, so
    // anything NewInvoice fails to reset would carry over into the next receipt. It starts under
    // the transfer reason, the first of the day.
    InInvoiceDocument &d = Doc();
    d.NoDialog = true;
    d.IDStorage = S1;
    d.IDDocReason = transfer;
    std::map<qint64, int> made;
    QStringList expected;
    // The second round exposes gaps: a number drawn under one reason and given up when another was
    // picked must be available again. The expected sequence is 03:1 02:1 01:1 03:2 02:2 01:2.
    for (int round = 0; round < 2; ++round) {
        for (const auto &s : day) {
            SCOPED_TRACE(std::string(s.Code) + " #" + std::to_string(round + 1));
            ASSERT_TRUE(d.NewInvoice());
            EXPECT_EQ(d.IDOrg, 0) << "the supplier of the receipt before";
            d.SetIDDocReason(s.Reason);
            // A reason not yet in the map starts at 0, so its first receipt expects 1 and its
            // second 2.
            const QString next = QString::number(++made[s.Reason]);
            EXPECT_EQ(d.NumberDoc.toStdString(), next.toStdString());
            d.IDOrg = P1;
            AddRow(G1, "1", "10", "12");
            ASSERT_TRUE(InInvoiceSaver(d).Save()) << d.MSGResult.toStdString();
            expected << QString::fromLatin1(s.Code) + QLatin1Char(':') + next;
        }
    }
    QStringList stored;
    // Sorting by id puts the stored receipts in the order they were saved, so the joined text can
    // be compared with the expected list in one step. This checks the numbers in the database, not
    // just those the document showed.
    for (const Variant &r : uib::UIBQueryValuesRowsDB(
             QStringLiteral("select r.code || ':' || i.number_doc from in_invoices i join doc_reasons r on r.id = i.id_doc_reasons "
                            "order by i.id"),
             {}, db()))
        stored << r.toString();
    EXPECT_EQ(stored.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
}

TEST_F(incoming_SaveFlow, DeletingTheDocumentWhenItsLotWasSoldFailsAndKeepsEverything)
{
    NewDocument();
    AddRow(G1, "3", "10", "12");
    ASSERT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    const qint64 id = Doc().ActiveID();
    // After the save the current row carries its database id, which is what the issue below refers
    // to and what DeleteRecord looks for.
    const qint64 row = F("ID")->AsLargeInt();
    const qint64 out = Id("insert into out_invoices (date_doc, id_storage) values (:d, :s) returning id",
                          {Variant::fromDateTime(Today()), S1});
    Exec("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity) values (:o, :r, :g, 1)",
         {out, row, G1});
    // Taken before DeleteRecord, so the comparison also shows that removing a row from the
    // document writes nothing by itself. With its only row gone, saving means deleting the
    // document, and the issue holding the lot must prevent that.
    const QString before = Snapshot();
    ASSERT_TRUE(Doc().DeleteRecord(QStringLiteral("ID"), QString::number(row)));
    EXPECT_FALSE(Doc().SaveInvoice());
    // Only the beginning is compared, because what follows is the reason reported for the failed
    // deletion.
    EXPECT_TRUE(Doc().MSGResult.startsWith(QStringLiteral("Ошибка при удалении накладной: "))) << Doc().MSGResult.toStdString();
    EXPECT_EQ(Snapshot(), before);
    // The document stays open under its id, so the user is still looking at a receipt that exists.
    EXPECT_EQ(Doc().ActiveID(), id);
}

// A receipt whose lots were issued is never moved past the earliest issue: the saver refuses
// with the goods, the lot and the issuing document named and writes nothing (today's date too,
// which a user without the old-date right may choose); a day up to the earliest issue saves.
// The same moves by plain SQL are refused by the database: the receipt's date, a lot moved to a
// later receipt, and an issue's header moved before its lot's receipt.
TEST_F(incoming_SaveFlow, AReceiptIsNeverMovedPastAnIssueFromItsLots)
{
    NewDocument();
    Doc().DateDoc = dt::EncodeDate(2024, 3, 1);
    AddRow(G1, "3", "10", "12");
    AddRow(G2, "5", "20", "25");
    ASSERT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    const qint64 inv = Doc().ActiveID();
    const qint64 lot1 = Value("select id from in_invoices_rows where id_in_invoices = :i and id_goods = :g", {inv, G1}).toInt64();
    const qint64 lot2 = Value("select id from in_invoices_rows where id_in_invoices = :i and id_goods = :g", {inv, G2}).toInt64();
    // Only the second lot gets a series. A refusal about it therefore names the series, while one
    // about the first lot has to fall back on the lot's id; both forms of the message are checked
    // below.
    Exec("update cards set seria = 'А-17' where id = (select id_cards from in_invoices_rows where id = :r)", {lot2});
    auto issue = [this](int number, int dayOfMarch, qint64 lot, qint64 goods) {
        const qint64 out = Id("insert into out_invoices (number_doc, date_doc, id_storage, doc_status) values (:n, :d, :s, 1) "
                              "returning id",
                              {number, Variant::fromDateTime(dt::EncodeDate(2024, 3, dayOfMarch)), S1});
        Exec("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity) values (:o, :r, :g, 1)",
             {out, lot, goods});
        return out;
    };
    // The earlier issue, on the 4th, is entered second and has the higher number 6, while number 5
    // is dated the 6th. The message must name number 6, so the issue has to be chosen by date and
    // not by number or order of entry.
    issue(5, 6, lot1, G1);
    const qint64 sale = issue(6, 4, lot2, G2);
    Doc().OpenInvoice(inv, 0);
    ASSERT_EQ(Doc().ActiveID(), inv);
    const QString earliest = QStringLiteral("позже даты расхода партии товара \"Товар 2\" серии А-17 (документ № 6 от 04.03.2024). "
                                            "Измените дату прихода или сначала дату расхода.");
    struct Case
    {
        int dayOfMarch;
        bool admin;       // false: a user without the old-date right
        bool refused;
    };
    // The 4th twice: re-saved under its own date.
    const Case cases[] = {{10, false, true}, {5, true, true}, {4, true, false}, {4, true, false}, {2, true, false}, {3, true, false}};
    // The earliest issue is on the 4th, so the 10th and the 5th are refused, the latter even for
    // an administrator, while the 4th itself and the days before it are saved. The cases build on
    // each other: both refusals leave the 1st stored, and the last one leaves the 3rd for the SQL
    // part.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dayOfMarch);
        // The flag is copied into the function because the document keeps that function after this
        // iteration ends.
        Doc().IsAdmin = [admin = c.admin] { return admin; };
        const DateTime date = dt::EncodeDate(2024, 3, c.dayOfMarch);
        Doc().DateDoc = date;
        const QString before = Snapshot();
        // The stored date is read separately because Snapshot sees row counts and ids, and a
        // changed date would leave both as they were.
        const DateTime stored = Value("select date_doc from in_invoices where id = :i", {inv}).toDateTime();
        const bool saved = InInvoiceSaver(Doc()).Save();
        if (c.refused) {
            EXPECT_FALSE(saved);
            EXPECT_EQ(Doc().MSGResult, QStringLiteral("Дата прихода %1 ").arg(QDate(2024, 3, c.dayOfMarch).toString(QStringLiteral("dd.MM.yyyy")))
                                           + earliest);
            EXPECT_EQ(Snapshot(), before);
            EXPECT_EQ(Value("select date_doc from in_invoices where id = :i", {inv}).toDateTime(), stored);
            // The window keeps the document as it was being edited.
            EXPECT_EQ(Doc().ActiveID(), inv);
            EXPECT_EQ(Doc().DateDoc, date);
            EXPECT_EQ(Doc().TaThis.RecordCount(), 2);
        } else {
            EXPECT_TRUE(saved) << Doc().MSGResult.toStdString();
            EXPECT_EQ(Value("select date_doc from in_invoices where id = :i", {inv}).toDateTime(), date);
        }
    }
    // Stored on the 3rd. Plain SQL meets the same rule in the database.
    const auto refusal = [this](const char *sql, const fb::VarArr &params) {
        try {
            Exec(sql, params);
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    // The text is searched for within the message, since an error coming from the database can
    // carry more than this sentence. The 5th lies one day after the issue of the second lot on the
    // 4th.
    EXPECT_THAT(refusal("update in_invoices set date_doc = '2024-03-05' where id = :i", {inv}).toStdString(),
                ::testing::HasSubstr(QStringLiteral("Дата прихода 05.03.2024 ").append(earliest).toStdString()));
    // The day of the earliest issue itself is allowed, so the receipt now stands on the 4th. The
    // checks below rely on that date.
    EXPECT_EQ(refusal("update in_invoices set date_doc = '2024-03-04', number_doc = 8 where id = :i", {inv}), QString());
    const qint64 later = Id("insert into in_invoices (number_doc, date_doc, id_storage) values (9, '2024-03-08', :s) returning id", {S1});
    // The first lot was issued on the 6th, so it cannot belong to a receipt of the 8th. It has no
    // series, and the message identifies it by its id instead.
    EXPECT_THAT(refusal("update in_invoices_rows set id_in_invoices = :l where id = :r", {later, lot1}).toStdString(),
                ::testing::HasSubstr("Дата прихода 08.03.2024 позже даты расхода партии товара \"Товар 1\", код партии "
                                     + std::to_string(lot1) + " (документ № 5 от 06.03.2024)"));
    // The rule seen from the other side: the receipt is dated the 4th, so the sale of its lot
    // cannot be moved back to the 3rd.
    EXPECT_THAT(refusal("update out_invoices set date_doc = '2024-03-03' where id = :o", {sale}).toStdString(),
                ::testing::HasSubstr("Дата документа 03.03.2024 раньше даты прихода партии 04.03.2024 (товар \"Товар 2\")"));
    // The refused statements must have left all the dates and the lot's receipt as they were, with
    // the 4th from the one accepted update still in place.
    EXPECT_EQ(Value("select date_doc from in_invoices where id = :i", {inv}).toDateTime(), dt::EncodeDate(2024, 3, 4));
    EXPECT_EQ(Value("select date_doc from in_invoices where id = :l", {later}).toDateTime(), dt::EncodeDate(2024, 3, 8));
    EXPECT_EQ(Value("select date_doc from out_invoices where id = :o", {sale}).toDateTime(), dt::EncodeDate(2024, 3, 4));
    EXPECT_EQ(Value("select id_in_invoices from in_invoices_rows where id = :r", {lot1}).toInt64(), inv);
    // Moving the lot to a receipt not later than its issues, and the sale to a day still after its
    // lot's receipt, pass.
    EXPECT_EQ(refusal("update in_invoices set date_doc = '2024-03-06' where id = :l", {later}), QString());
    EXPECT_EQ(refusal("update in_invoices_rows set id_in_invoices = :l where id = :r", {later, lot1}), QString());
    EXPECT_EQ(refusal("update out_invoices set date_doc = '2024-03-05' where id = :o", {sale}), QString());
}

TEST_F(incoming_SaveFlow, AllRowsRemovedDeletesTheDocumentAndRecomputesTheRegisters)
{
    NewDocument();
    AddRow(G1, "3", "10", "12");
    ASSERT_TRUE(Doc().SaveInvoice()) << Doc().MSGResult.toStdString();
    const qint64 row = F("ID")->AsLargeInt();
    // Makes sure a register row exists before the deletion; without it the final check for no
    // remaining balance would pass even if nothing had been recomputed.
    ASSERT_EQ(Count("select count(*) from in_invoices_rows_reg where id_in_invoices_rows = :r", row), 1);
    ASSERT_TRUE(Doc().DeleteRecord(QStringLiteral("ID"), QString::number(row)));
    ASSERT_TRUE(Doc().SaveInvoice()) << Doc().MSGResult.toStdString();
    // The empty part before the bar means the message is shown without a title.
    EXPECT_EQ(Alerts(mtInformation).value(0), QStringLiteral("|Накладная удалена"));
    EXPECT_FALSE(Doc().IsOpened());
    // Accepts either outcome for the register: the row may be gone or may remain with a balance of
    // 0, but no stock may be left for a deleted lot.
    EXPECT_EQ(Count("select count(*) from in_invoices_rows_reg where id_in_invoices_rows = :r and balance <> 0", row), 0);
}

TEST_F(incoming_SaveFlow, AdditionalValuesAreWrittenChangedAndCleared)
{
    const qint64 text = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Текст', 0, 1) returning id");
    const qint64 flag = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Флаг', 1, 1) returning id");
    const qint64 number = Id("insert into in_invoices_adv_names (name, typeid, isenabled) values ('Число', 2, 1) returning id");
    NewDocument();
    AddRow(G1, "1", "10", "12");
    // Values are keyed by the id of the field's name record. The three fields cover text, a flag
    // stored as "1" or "0", and a number whose 0.0 is treated as not filled in.
    Doc().AdvInfoValues = {{text, Variant(QStringLiteral("первое"))}, {flag, Variant(true)}, {number, Variant(0.0)}};
    ASSERT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    const qint64 id = Doc().ActiveID();
    auto stored = [&](qint64 field) {
        return Value("select fvalue from in_invoices_adv_values where id_in_invoices = :i and id_in_invoices_adv_names = :n",
                     {id, field});
    };
    EXPECT_EQ(stored(text).toString(), QStringLiteral("первое"));
    EXPECT_EQ(stored(flag).toString(), QStringLiteral("1"));
    EXPECT_TRUE(stored(number).isNullOrEmpty()) << "0.0 is stored as nothing";
    const qint64 textValueId =
        Value("select id from in_invoices_adv_values where id_in_invoices = :i and id_in_invoices_adv_names = :n", {id, text})
            .toInt64();

    // The flag's false is a real value and is stored as "0", unlike the number's 0.0. None of the
    // rows changes here, so the save must write additional values even when they are the only
    // difference.
    Doc().AdvInfoValues = {{text, Variant(QStringLiteral("второе"))}, {flag, Variant(false)}, {number, Variant::null()}};
    ASSERT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    EXPECT_EQ(stored(text).toString(), QStringLiteral("второе"));
    EXPECT_EQ(Value("select id from in_invoices_adv_values where id_in_invoices = :i and id_in_invoices_adv_names = :n",
                    {id, text})
                  .toInt64(),
              textValueId)
        << "updated in place";
    EXPECT_EQ(stored(flag).toString(), QStringLiteral("0"));

    // The text field is left out of the map altogether, not set to null, and that alone must
    // remove its stored value, while the flag that is still listed keeps its "0".
    Doc().AdvInfoValues = {{flag, Variant(false)}};
    ASSERT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    EXPECT_TRUE(stored(text).isNullOrEmpty()) << "a cleared field loses its value";
    EXPECT_EQ(stored(flag).toString(), QStringLiteral("0"));
}

TEST_F(incoming_SaveFlow, AfterTheCommitFailuresWarnAndTheTimerCatchesUp)
{
    NewDocument();
    AddRow(G1, "3", "10", "12");
    ASSERT_TRUE(Doc().SaveInvoice()) << Doc().MSGResult.toStdString();
    const qint64 row = F("ID")->AsLargeInt();

    // Another attachment holds the lot's register row: the save stays done.
    auto holder = std::unique_ptr<fb::Transaction>(uib::NewUIBTransaction(nullptr, Other(), true, false));
    holder->StartTransaction();
    // The select "with lock" keeps the register row locked until the holder's transaction ends, so
    // the save can store the new quantity but cannot update the balance of this lot.
    uib::UIBQueryValue(QStringLiteral("select id from in_invoices_rows_reg where id_in_invoices_rows = :id with lock"), {row},
                       holder.get());
    // A script setting that names no script adds its own warning.
    FDM->Ini()->WriteString(QStringLiteral("ininvoice"), QStringLiteral("ScriptAfterSave"), QStringLiteral("no_such_script.pas"));
    Doc().TaThis.Edit();
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("5"));
    Doc().TaThis.Post();
    // The save still reports success: the quantity is already committed, so trouble in the later
    // steps may only produce a warning.
    ASSERT_TRUE(Doc().SaveInvoice());
    EXPECT_EQ(Value("select quantity from in_invoices_rows where id = :id", {row}).toInt64(), 5);
    const QStringList warnings = Alerts(mtWarning);
    // Both problems, the locked register and the script not found, are gathered into a single
    // warning, so the user sees one message box and not two.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Нефатальная ошибка|")));
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Не все остатки удалось изменить в реестрах остатков. Они изменятся позже.")));
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("\r\nОшибка исполнения скрипта, запускаемого после сохранения накладной:\r\n")));
    // The missed balance is left to the timer. The register still shows the old 3 while the row
    // already says 5, and this gap is what the retry has to close.
    EXPECT_TRUE(FDM->Stock().TimerSetGoodsBalances.isActive());
    EXPECT_EQ(Count("select balance from in_invoices_rows_reg where id_in_invoices_rows = :id", row), 3);

    // Releases the lock before the timer is made to fire at once; with the lock still held the
    // retry would meet the same obstacle.
    holder->Rollback();
    FDM->Stock().TimerSetGoodsBalances.setInterval(0);
    // The timer fires only while events are processed, so the loop has to pump them instead of
    // sleeping. The limit of 30 seconds turns a retry that does not finish into a failed check
    // below instead of an endless wait.
    QElapsedTimer wait;
    wait.start();
    // The retry runs in a thread of its own: wait for the timer and then the thread.
    while ((FDM->Stock().TimerSetGoodsBalances.isActive() || FDM->Stock().GoodsBalancesThread()) && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(FDM->Stock().TimerSetGoodsBalances.isActive()) << "it stops itself";
    EXPECT_EQ(Count("select balance from in_invoices_rows_reg where id_in_invoices_rows = :id", row), 5);
}

} // namespace

namespace {

TEST_F(incoming_SaveFlow, RowBlocksAreSetClearedAndToggledInTheCallersTransaction)
{
    const qint64 inv = Invoice();
    const qint64 row = Row(inv, G1, 3, 10, 10);
    // The block record shares its id with the receipt row it belongs to, so the row's id finds it
    // directly.
    auto block = [&] { return Value("select isenabled from in_invoices_rows_block where id = :id", {row}); };
    // ChangeInInvoicesRowsBlock works in the transaction it is handed, and starting and committing
    // that transaction is left to the caller, here this helper. The value is 1 to block, 0 to
    // release and -1 to switch to the opposite state. If the call throws, Commit is not reached.
    auto change = [&](qint64 id, int value) {
        auto tr = std::unique_ptr<fb::Transaction>(uib::NewUIBTransaction(nullptr, db(), true, false));
        tr->StartTransaction();
        ChangeInInvoicesRowsBlock(tr.get(), id, value);
        tr->Commit();
    };
    change(row, -1);
    EXPECT_EQ(block().toInt(), 1) << "a toggle of no block blocks";
    change(row, -1);
    EXPECT_EQ(block().toInt(), 0);
    // Blocking a row twice must neither fail nor toggle it back, whereas the two calls with -1
    // above did return it to unblocked.
    change(row, 1);
    change(row, 1);
    EXPECT_EQ(block().toInt(), 1);
    change(row, 0);
    EXPECT_EQ(block().toInt(), 0);
    try {
        // No receipt row has this id, so the call must throw instead of creating a block for a row
        // that does not exist.
        change(row + 1000, 1);
        ADD_FAILURE() << "no such row";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не найден ID в составах приходных документов"));
    }
}

} // namespace
