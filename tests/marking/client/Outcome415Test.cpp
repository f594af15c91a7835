// The direct-acceptance sender: selection, parties and their checks, the document, the notes.
#include "MarkingFixture.h"
#include "TestDirs.h"

#include "LogFileUnit.h"
#include "MDLPMarksIO.h"
#include "MDLPOutcome.h"
#include "MarksSeed.h"
#include "MyDBIniFile.h"
#include "zvWaitUnit1.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QString kSend = QStringLiteral("/api/v1/documents/send");
const QString kSgtin1 = QStringLiteral("046012345678930000000000001");
// The serial may contain letters; what counts for the selection is the length, 14 + 13 = 27
// characters.
const QString kSgtin2 = QStringLiteral("04601234567893ABCDEFGHIJKLM");
const QString kSscc = QStringLiteral("046012345678901234");
const QString kShort = QStringLiteral("04601234567893000000000009"); // 26 characters

// An outgoing invoice of storage "P-S" (its organisation "SYS-OUR" signs) to a buyer
// "SYS-BUY" delivered to a consignee's place "P-CONS", with four marks at 110 and 10 %.
struct Invoice
{
    // Row IDs, all 0 until SetUp has stored the invoice. Consignee and Buyer are separate
    // organisations, because the sender takes the place from one and checks the subject of the
    // other.
    qint64 Id = 0, Storage = 0, Buyer = 0, Consignee = 0, Goods = 0, Contract = 0, Row = 0;
    // The order matters: the first test treats the first three entries as reported and the fourth
    // as left out.
    std::vector<qint64> Marks; // two SGTINs, the SSCC, the short SGTIN
};

} // namespace

class marking_client_415 : public marking_client
{
protected:
    std::unique_ptr<MarksSeed> seed;
    Invoice inv;

    // The base SetUp comes first because the seeding needs its db() and org. Parties, goods and
    // contract are stored before the invoice that points to them, and the marks come last.
    void SetUp() override
    {
        marking_client::SetUp();
        seed = std::make_unique<MarksSeed>(MarksSeed{db()});
        seed->Exec("update orgs set mdlp_sys_id = 'SYS-OUR' where id = :id", {Variant(org)});
        inv.Storage = seed->Storage("P-S", QString(), org);
        inv.Buyer = seed->Storage("P-BUY", "SYS-BUY");
        // The consignee has a place but no subject ID. The document names its P-CONS as the
        // receiver, while the subject is checked on the buyer: taking SYS-BUY away leads to a
        // refusal even with the consignee set.
        inv.Consignee = seed->Storage("P-CONS");
        inv.Goods = seed->Goods("M1");
        // Type 0 must come out as contract_type 1. The number is taken from id_public1 and not
        // from number_doc, with the outer spaces removed and the ampersand escaped.
        inv.Contract = seed->Id("insert into out_orgs_contracts (number_doc, mdlp_contract_type, id_public1) "
                                "values (5, 0, ' № 5 & 6 ') returning id");
        inv.Id = seed->OutInvoice(inv.Storage, inv.Buyer);
        // The creation time of 10:00 is the base of the operation date, which the document shows
        // as 10:01.
        seed->Exec("update out_invoices set id_orgs_consignee = :c, id_out_orgs_contracts = :k, "
                   "regdt_created = '2024-03-01 10:00:00' where id = :id",
                   {Variant(inv.Consignee), Variant(inv.Contract), Variant(inv.Id)});
        const qint64 lot = seed->Lot(inv.Storage, inv.Goods);
        inv.Row = seed->OutRow(inv.Id, lot, inv.Goods);
        inv.Marks = {seed->OutMark(inv.Row, 0, kSgtin1), seed->OutMark(inv.Row, 0, kSgtin2),
                     seed->OutMark(inv.Row, 0, QString(), kSscc), seed->OutMark(inv.Row, 0, kShort)};
    }
    // The seeder works on db(), so it goes before the base fixture does.
    void TearDown() override
    {
        seed.reset();
        marking_client::TearDown();
    }

    // The document the stand-in received in the n-th send.
    QString Sent(size_t n = 0) const
    {
        const auto sends = service->Requests(kSend);
        // Too few sends give a null string, so a comparison fails cleanly instead of reading past
        // the end.
        if (sends.size() <= n)
            return QString();
        const QJsonObject body = QJsonDocument::fromJson(sends[n].Body).object();
        // The upload is a JSON object whose "document" field holds the XML in base64. Sends are
        // counted from the last ClearRequests.
        return QString::fromUtf8(QByteArray::fromBase64(body.value(QStringLiteral("document")).toString().toLatin1()));
    }
    // Both counters look at the whole table and not just at this invoice, so 0 means that no mark
    // at all was noted.
    int HistoryRows() const { return seed->Value("select count(*) from out_invoices_marks_io").toInt(); }
    int SentMarks() const { return seed->Value("select count(*) from out_invoices_marks where sent_type is not null").toInt(); }
    static QString Between(const QString &xml, const QString &tag)
    {
        const QString open = "<" + tag + ">";
        const int a = xml.indexOf(open);
        const int b = xml.indexOf("</" + tag + ">", a);
        // Takes the first occurrence and returns a null string if either tag is missing. For
        // <a>12</a> the opening tag is 3 long, the closing one starts at 5, and mid(3, 5 - 0 - 3)
        // gives 12.
        return a < 0 || b < 0 ? QString() : xml.mid(a + open.size(), b - a - open.size());
    }
};

// Follows a successful sending through to the verdict: the exact document, its signature, the note
// on each mark, and finally the status that a result produces.
TEST_F(marking_client_415, TheMarksOfAnInvoiceAreSentAsOneDocumentAndNoted)
{
    const QString id = MDLPOutcome415(inv.Id, true, false, false, true);
    const auto sends = service->Requests(kSend);
    // A fatal check, because the next line reads the first element.
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].Note, QStringLiteral("verified"));
    EXPECT_EQ(id, QStringLiteral("doc-1"));

    // The short SGTIN has no union here. Cost and VAT are per mark, and the tax is contained in
    // the price: 110 * 10 / 110 = 10.00. All four values are filled in by one arg call, so a
    // percent sign inside one of them would not be taken for a place marker.
    const QString expected = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<documents session_ui=\"%1\" version=\"1.38\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
        "\t<move_order action_id=\"415\">\r\n"
        "\t\t<subject_id>P-S</subject_id>\r\n"
        "\t\t<receiver_id>P-CONS</receiver_id>\r\n"
        "\t\t<operation_date>2024-03-01T10:01:00+03:00</operation_date>\r\n"
        "\t\t<doc_num>7</doc_num>\r\n"
        "\t\t<doc_date>01.03.2024</doc_date>\r\n"
        "\t\t<turnover_type>1</turnover_type>\r\n"
        "\t\t<source>1</source>\r\n"
        "\t\t<contract_type>1</contract_type>\r\n"
        "\t\t<contract_num>№ 5 &amp; 6</contract_num>\r\n"
        "\t\t<order_details>\r\n"
        "\t\t\t<union>\r\n\t\t\t\t<sgtin>%2</sgtin>\r\n\t\t\t\t<cost>110.00</cost>\r\n\t\t\t\t<vat_value>10.00</vat_value>\r\n\t\t\t</union>\r\n"
        "\t\t\t<union>\r\n\t\t\t\t<sgtin>%3</sgtin>\r\n\t\t\t\t<cost>110.00</cost>\r\n\t\t\t\t<vat_value>10.00</vat_value>\r\n\t\t\t</union>\r\n"
        "\t\t\t<union>\r\n\t\t\t\t<sscc_detail>\r\n\t\t\t\t\t<sscc>%4</sscc>\r\n\t\t\t\t</sscc_detail>\r\n"
        "\t\t\t\t<cost>110.00</cost>\r\n\t\t\t\t<vat_value>10.00</vat_value>\r\n\t\t\t</union>\r\n"
        "\t\t</order_details>\r\n"
        "\t</move_order>\r\n"
        "</documents>\r\n")
                                 .arg(service->IssuedToken(), kSgtin1, kSgtin2, kSscc);
    const QString sent = Sent();
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(service->Document(id), sent.toUtf8());
    // For reading by eye.
    QFile out(vex::test::BinaryDir(u"/marking_send415.xml"));
    // A file that cannot be opened is passed over, since the copy has no part in the result of the
    // test.
    if (out.open(QIODevice::WriteOnly))
        out.write(sent.toUtf8());

    for (size_t k = 0; k < inv.Marks.size(); ++k) {
        SCOPED_TRACE(k);
        const bool reported = k < 3;
        const Variant st = seed->Value("select sent_type from out_invoices_marks where id = :id", {Variant(inv.Marks[k])});
        // A sent_type of 0 is a real value, so NULL is mapped to -1 to keep an unsent mark apart
        // from a sent one.
        EXPECT_EQ(st.isNull() ? -1 : st.toInt(), reported ? 0 : -1);
        // Sending alone does not set the status; it stays NULL until a result is processed at the
        // end of this test.
        EXPECT_TRUE(seed->Value("select io_status from out_invoices_marks where id = :id", {Variant(inv.Marks[k])}).isNull());
        // The query turns a NULL oper_result into the text 'null', so that a result still awaited
        // can be compared like the other columns.
        const fb::VarArr row = uib::UIBQueryValuesDB(
            "select io_type, doc_type, document_id, iif(oper_result is null, 'null', oper_result), document_dt, oper_dt "
            "from out_invoices_marks_io where id_out_invoices_marks = :m",
            {Variant(inv.Marks[k])}, db());
        if (!reported) {
            // No values at all means that the query found no history row, which is right for the
            // short code.
            EXPECT_TRUE(row.empty());
            continue;
        }
        // Stops the test before the indexed reads below if a reported mark has no history row.
        ASSERT_EQ(row.size(), 6u);
        EXPECT_EQ(row[0].toInt(), 1);
        EXPECT_EQ(row[1].toString(), QStringLiteral("415"));
        EXPECT_EQ(row[2].toString(), id);
        EXPECT_EQ(row[3].toString(), QStringLiteral("null"));
        EXPECT_EQ(row[4].toDateTime(), Moment(10, 0)); // the sending time
        EXPECT_EQ(row[5].toDateTime(), Moment(10, 1)); // the operation date
    }
    EXPECT_EQ(HistoryRows(), 3);

    // The verdict arrives: the mark becomes "request sent".
    const qint64 io = seed->Value("select id from out_invoices_marks_io where id_out_invoices_marks = :m",
                                  {Variant(inv.Marks[1])})
                          .toInt64();
    // Stands in for the arriving verdict by writing the result straight into the history row.
    // UpdateMarkIOStatus then carries it over to the mark, with true for the outgoing side.
    seed->Exec("update out_invoices_marks_io set oper_result = 1 where id = :id", {Variant(io)});
    UpdateMarkIOStatus(true, io);
    EXPECT_EQ(seed->Value("select io_status from out_invoices_marks where id = :id", {Variant(inv.Marks[1])}).toInt(), 2);
}

// Each case spoils one thing in a valid invoice and must end in an EMDLP with the exact text, with
// no request made and no mark noted.
TEST_F(marking_client_415, RefusalsReachNoService)
{
    const QString p = QStringLiteral("Ошибка (MDLPOutcome415): ");
    // Problems with the reason or the parties share this longer prefix; problems with the
    // selection of marks use the short one.
    const QString r = p + QStringLiteral("Невозможно послать акцепт покупателю, поскольку ");
    const qint64 transfer = seed->Id("insert into doc_reasons (name, is_out, invoice_type) values ('Перемещение', 1, 1) "
                                     "returning id");
    const qint64 tobacco = seed->Goods("T1");
    // The row belongs to the same invoice, so the filter can be tried both on its single mark and
    // on the whole document.
    const qint64 tobaccoRow = seed->OutRow(inv.Id, seed->Lot(inv.Storage, tobacco), tobacco);
    const qint64 tobaccoMark = seed->OutMark(tobaccoRow, 0, QStringLiteral("04601234567893TTTTTTTTTTTTT"));
    struct Case
    {
        const char *name;
        QString sql; // the change, ":id" the invoice
        // The invoice when whole is true, otherwise a single mark, as in the second and the last
        // case.
        qint64 id;
        bool whole;
        QString message;
        bool onlyNew = false;
        bool tobaccoFilter = false;
    };
    // Changes nothing. It gives the filter case a statement to run, so the loop needs no special
    // branch for it.
    const QString all = QStringLiteral("update out_invoices set id_storage = id_storage where id = :id");
    // Where the receiver's place is at fault, the consignee is also set to NULL: as long as there
    // is one, its P-CONS is used and the change to the buyer's place would have no effect. The
    // subject cases can keep the consignee.
    const std::vector<Case> cases = {
        {"all marks already exchanged", "update out_invoices_marks set io_status = 2", inv.Id, true,
         p + "Не найдено подходящих марок для указанного документа с ID=" + QString::number(inv.Id), true},
        {"one mark already exchanged", "update out_invoices_marks set io_status = 2", inv.Marks[0], false,
         p + "Не найдено подходящих марок для указанной строки с ID=" + QString::number(inv.Marks[0]), true},
        {"transfer reason", "update out_invoices set id_doc_reasons = " + QString::number(transfer) + " where id = :id", inv.Id,
         true, r + "эта накладная имеет не подходящее основание"},
        {"receiver at the shipping place",
         "update orgs set mdlp_storage_id = 'P-S' where id = " + QString::number(inv.Buyer)
             + "; update out_invoices set id_orgs_consignee = null where id = :id",
         inv.Id, true, r + "совпадает ID склада-отправителя и ID склада-получателя."},
        {"receiver without a place",
         "update orgs set mdlp_storage_id = null where id = " + QString::number(inv.Buyer)
             + "; update out_invoices set id_orgs_consignee = null where id = :id",
         inv.Id, true, r + "не найден ID адреса для склада-получателя в системе МДЛП."},
        {"receiver without a subject", "update orgs set mdlp_sys_id = null where id = " + QString::number(inv.Buyer), inv.Id,
         true, r + "не найден ID организации у склада-получателя в системе МДЛП."},
        {"same subject", "update orgs set mdlp_sys_id = 'SYS-OUR' where id = " + QString::number(inv.Buyer), inv.Id, true,
         r + "ID организации в складах отправителя и получателя совпадают."},
        {"storage without a place", "update orgs set mdlp_storage_id = null where id = " + QString::number(inv.Storage), inv.Id,
         true, r + "не найден ID склада-отправителя"},
        {"storage of an organisation without a subject",
         "update orgs set mdlp_sys_id = null where id = " + QString::number(org), inv.Id, true,
         r + "не найден ID нашей организации у склада-отправителя"},
        {"goods outside the drug filter", all, tobaccoMark, false,
         p + "Указанный товар (" + QString::number(tobacco) + ") не является МДЛП-товаром", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the invoice as made.
        seed->Exec("update out_invoices_marks set io_status = null");
        // These updates, with the reset of io_status above, undo whatever the cases change. A new
        // case that alters another column needs its own reset here.
        seed->Exec("update out_invoices set id_doc_reasons = null, id_orgs_consignee = :c where id = :id",
                   {Variant(inv.Consignee), Variant(inv.Id)});
        seed->Exec("update orgs set mdlp_storage_id = 'P-BUY', mdlp_sys_id = 'SYS-BUY' where id = :id", {Variant(inv.Buyer)});
        seed->Exec("update orgs set mdlp_storage_id = 'P-S' where id = :id", {Variant(inv.Storage)});
        seed->Exec("update orgs set mdlp_sys_id = 'SYS-OUR' where id = :id", {Variant(org)});
        // Set in every turn, so the filter of one case does not carry over into the next.
        dm->Ini()->SetFilterNNTobacco(c.tobaccoFilter ? QStringLiteral("T*") : QString());
        // A case may hold two statements parted by a semicolon and a space. The parameter is bound
        // only where :id occurs, and it is the invoice even if the case sends a single mark.
        for (const QString &stmt : c.sql.split("; "))
            seed->Exec(stmt, stmt.contains(":id") ? fb::VarArr{Variant(inv.Id)} : fb::VarArr{});
        service->ClearRequests();
        const auto [cls, msg] = Raised([&] { MDLPOutcome415(c.id, c.whole, false, c.onlyNew, true); });
        EXPECT_EQ(cls, QStringLiteral("EMDLP"));
        EXPECT_EQ(msg, c.message);
        // No path is given, so reads count too: the refusal must come before any contact with the
        // service.
        EXPECT_TRUE(service->Requests().empty());
        EXPECT_EQ(HistoryRows(), 0);
        EXPECT_EQ(SentMarks(), 0);
    }

    // A whole-document call with that filter leaves the tobacco row out.
    dm->Ini()->SetFilterNNTobacco(QStringLiteral("T*"));
    // The same filter that refuses a single mark here just skips it. Three history rows remain,
    // for the two SGTINs and the SSCC.
    MDLPOutcome415(inv.Id, true, false, false, true);
    EXPECT_FALSE(Sent().contains(QStringLiteral("TTTTTTTTTTTTT")));
    EXPECT_EQ(HistoryRows(), 3);
    EXPECT_TRUE(seed->Value("select sent_type from out_invoices_marks where id = :id", {Variant(tobaccoMark)}).isNull());
}

// Three failures in the order in which a sending proceeds: the upload is refused, the wait is cut
// short, and the notes fail after acceptance. None may leave a history row or a sent_type. The
// last part puts a trigger into the database and does not remove it, so other parts belong before
// it.
TEST_F(marking_client_415, FailuresAfterTheSelectionNoteNoMark)
{
    // The upload refused.
    service->Always(kSend, Answer(500));
    // Not const, because std::tie assigns to both names again further down.
    auto [cls, msg] = Raised([&] { MDLPOutcome415(inv.Id, true, false, false, true); });
    // Each layer puts its own prefix in front, so the text reads from the sender down to the HTTP
    // status 500.
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Ошибка (MDLPOutcome415): Ошибка в MDLPSendDocument: Ошибка в MDLPQueryData: 500: ")))
        << msg.toStdString();
    EXPECT_EQ(HistoryRows(), 0);
    EXPECT_EQ(SentMarks(), 0);

    // Stop pressed while the answer is held.
    StandInAnswer held = Answer(200, "{\"document_id\":\"late\"}");
    held.Hold = true;
    service->Always(kSend, held);
    TMyWait wait(QStringLiteral("МДЛП"), nullptr, nullptr, true);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!service->Requests(kSend).empty())
            wait.SetStopped(true);
    });
    // The refused upload from above is still in the log; without clearing it the first tick would
    // press Stop before the new request was made.
    service->ClearRequests();
    poll.start(20);
    std::tie(cls, msg) = Raised([&] { MDLPOutcome415(inv.Id, true, false, false, true, 0, &wait); });
    poll.stop();
    // Lets go of the answer held back, which nobody is waiting for any more.
    service->Release();
    EXPECT_EQ(cls, QStringLiteral("EAbort"));
    EXPECT_EQ(HistoryRows(), 0);
    EXPECT_EQ(SentMarks(), 0);

    // The upload accepted, the third note refused: every note rolled back, the ID logged.
    service->Always(kSend, Answer(200, "{\"document_id\":\"accepted-7\"}"));
    uib::UIBExecSQL("create exception e_marks_test 'history refused'", {}, dm->GetFibDB());
    // The counter lives in the transaction's context: it starts from NULL, read as 0, and gives 1,
    // 2 and then 3, where the insert fails. It reaches 3 only if all three notes are written in
    // one transaction.
    uib::UIBExecSQL("create trigger out_invoices_marks_io_test for out_invoices_marks_io before insert as "
                    "declare n integer; begin "
                    "n = coalesce(cast(rdb$get_context('USER_TRANSACTION', 'N') as integer), 0) + 1; "
                    "rdb$set_context('USER_TRANSACTION', 'N', n); "
                    "if (n = 3) then exception e_marks_test; end",
                    {}, dm->GetFibDB());
    const QString logName = TLogFile(QStringLiteral("MDLPOutcome")).Filename();
    // Removes earlier content, so that the line found below must come from this call.
    QFile::remove(logName);
    std::tie(cls, msg) = Raised([&] { MDLPOutcome415(inv.Id, true, false, false, true); });
    EXPECT_EQ(cls, QStringLiteral("EMDLP"));
    // The ID has to be in the message: the service has accepted the document, but the database
    // keeps no trace of it.
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Ошибка (MDLPOutcome415): Документ принят МДЛП (ID документа: accepted-7), "
                                              "но отметки марок не сохранены: ")))
        << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("history refused")));
    // The first two inserts had succeeded, so a count of 0 proves that they were rolled back with
    // the third.
    EXPECT_EQ(HistoryRows(), 0);
    EXPECT_EQ(SentMarks(), 0);
    QFile log(logName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("415: accepted-7, \xec\xe0\xf0\xee\xea: 3")); // in the log's code page
}

// Sends the same invoice four times and reads the date out of each document. Repeating is possible
// because the calls do not ask for new marks only.
TEST_F(marking_client_415, TheOperationDateIsWorkedOutFromTheHeader)
{
    struct Case
    {
        const char *name;
        bool nowSetting;
        bool noCreationTime;
        // 0 means that no date is given and it has to be worked out.
        DateTime given;
        QString expected;
    };
    // The third case has no creation time, so midnight of 1 March is read as UTC and becomes 03:00
    // at +03:00. In the last one the creation time is present, but the given 12:30 wins and gets
    // no extra minute.
    const std::vector<Case> cases = {
        {"creation time plus a minute", false, false, 0, "2024-03-01T10:01:00+03:00"},
        {"the setting: now", true, false, 0, "2024-03-01T10:00:00+03:00"},
        {"document date as UTC", false, true, 0, "2024-03-01T03:00:00+03:00"},
        {"given", false, false, Moment(12, 30), "2024-03-01T12:30:00+03:00"},
    };
    // The log is not cleared between the cases, so the n-th document belongs to the n-th case.
    size_t n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written in every turn, because the setting would otherwise stay on after the second
        // case.
        dm->Ini()->SetMDLPOperDTNowOut(c.nowSetting);
        seed->Exec(c.noCreationTime ? "update out_invoices set regdt_created = null where id = :id"
                                    : "update out_invoices set regdt_created = '2024-03-01 10:00:00' where id = :id",
                   {Variant(inv.Id)});
        MDLPOutcome415(inv.Id, true, false, false, true, c.given);
        EXPECT_EQ(Between(Sent(n++), "operation_date"), c.expected);
    }
}

// First checks the selection by itself under different flags, then one sending, to see how the
// unusual marks are reported.
TEST_F(marking_client_415, TheSelectionTakesOnlyWellFormedCodesOfMarkedLots)
{
    // Codes of wrong lengths beside the invoice's own, a mark with both codes, and a lot of
    // goods not flagged as marked.
    const qint64 both = seed->OutMark(inv.Row, 0, QStringLiteral("04601234567893BOTHBOTHBOTH1"), kSscc);
    // One character too many, 28 instead of 27. The next two box codes have 17 and 19 instead of
    // 18.
    seed->OutMark(inv.Row, 0, kSgtin1 + "8");
    seed->OutMark(inv.Row, 0, QString(), kSscc.left(17));
    seed->OutMark(inv.Row, 0, QString(), kSscc + "9");
    const qint64 plainGoods = seed->Goods("P1");
    // The lot is made with the marking flag 0, and the row has a price of 0 with a tax rate of 10.
    const qint64 plainRow = seed->OutRow(inv.Id, seed->Lot(inv.Storage, plainGoods, 0), plainGoods, "0", 10);
    const qint64 plain = seed->OutMark(plainRow, 0, QStringLiteral("04601234567893PLAINPLAINPL1"));

    struct Case
    {
        const char *name;
        bool onlyIsMarked, onlyGood;
        std::vector<qint64> expected;
    };
    // The last list relies on the three wrong codes being stored right after the mark with both
    // codes, which gives them the IDs both + 1 to both + 3. A mark inserted in between would break
    // it.
    const std::vector<Case> cases = {
        {"well-formed", false, true, {inv.Marks[0], inv.Marks[1], inv.Marks[2], both, plain}},
        {"well-formed of marked lots", true, true, {inv.Marks[0], inv.Marks[1], inv.Marks[2], both}},
        {"every code", false, false, {inv.Marks[0], inv.Marks[1], inv.Marks[2], inv.Marks[3], both, both + 1, both + 2,
                                      both + 3, plain}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TMDLPOutcomeMark> marks;
        fb::RunOnDatabase(db(), false, [&](fb::Transaction *tr) {
            marks = MDLPSelectOutcomeMarks(tr, inv.Id, true, c.onlyIsMarked, false, c.onlyGood);
        });
        std::vector<qint64> ids;
        for (const TMDLPOutcomeMark &m : marks)
            ids.push_back(m.ID);
        // The order of the selection is not part of the check. The expected lists are ascending,
        // which holds because the marks were stored in that order.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.expected);
    }

    // A mark with both codes is reported by its SGTIN; a price of 0 gives zero cost and VAT.
    const QString id = MDLPOutcome415(inv.Id, true, false, false, true);
    const QString sent = Sent();
    EXPECT_TRUE(sent.contains(QStringLiteral("<sgtin>04601234567893BOTHBOTHBOTH1</sgtin>")));
    // The mark with both codes has the same SSCC as the invoice's box mark, so a count of 1 shows
    // that its box code was left out.
    EXPECT_EQ(sent.count(QStringLiteral("<sscc>")), 1);
    EXPECT_TRUE(sent.contains(QStringLiteral("<sgtin>04601234567893PLAINPLAINPL1</sgtin>\r\n\t\t\t\t<cost>0.00</cost>\r\n"
                                             "\t\t\t\t<vat_value>0.00</vat_value>")));
    // Five marks are noted: the two SGTINs, the box, the mark with both codes and the one of the
    // unmarked lot. The four codes of wrong length get no row.
    EXPECT_EQ(seed->Value("select count(*) from out_invoices_marks_io where document_id = :d", {Variant(id)}).toInt(), 5);
}
