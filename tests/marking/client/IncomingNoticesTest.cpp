// Stored incoming notices tied to the marks of our invoices: each notice's result on its
// journal row and the marks and history rows read back; the batch run's log, alerts and lock.
#include "MarkingFixture.h"

#include "DM.h"
#include "NamedLocks.h"
#include "LockParamError.h"
#include "MDLPExchangeSeed.h"
#include "MDLPIncomingNotices.h"
#include "zvWaitUnit1.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Used both to script the register's answers and to count the questions put to it.
const QString kPublic = QStringLiteral("/api/v1/reestr/sgtin/public/sgtins-by-list");

// Builds a register answer with one entry per pair. The code and its series vary, the GTIN is the
// first 14 characters of the code, and the other fields are fixed filler. A code left out of the
// list stays without a series.
QByteArray publicAnswer(const QList<std::pair<QString, QString>> &seriesBySgtin)
{
    QJsonArray entries;
    for (const auto &[sgtin, batch] : seriesBySgtin)
        entries.append(QJsonObject{{"sgtin", sgtin},       {"batch", batch},       {"prod_name", "P"},     {"sell_name", "S"},
                                   {"prod_d_name", "D"},    {"prod_form_name", "F"}, {"reg_date", "2020-01-02"},
                                   {"reg_number", "ЛП-1"}, {"drug_code", "7"},     {"reg_holder", "H"},
                                   {"status", "in_circulation"}, {"emission_type", "1"}, {"gtin", sgtin.left(14)},
                                   {"branch_id", "00000000012345"}, {"sscc", ""}});
    return QJsonDocument(QJsonObject{{"entries", entries}}).toJson(QJsonDocument::Compact);
}

} // namespace

class marking_notices : public marking_client
{
protected:
    ExchangeSeed s{};

    void SetUp() override
    {
        // The base has to run first, since the database and the organisation come from it, and the
        // places are written through that database.
        marking_client::SetUp();
        s.Db = db();
        s.Places(org);
    }
    qint64 marksOf(qint64 row) const
    {
        // Counts the marks tied to one incoming invoice row, whether they are packs or boxes.
        return s.Count(QStringLiteral("select count(*) from in_invoices_marks where id_in_invoices_rows = :r"), {Variant(row)});
    }
    qint64 history(const QString &side = QStringLiteral("in"), const QString &doc = QStringLiteral("DOC-1")) const
    {
        // The side, "in" or "out", picks the table. A table name cannot be a bound parameter, so
        // it is joined into the text, while the document ID is bound. The default ID is the one a
        // seeded notice gets when none is given.
        return s.Count(QStringLiteral("select count(*) from ") + side + QStringLiteral("_invoices_marks_io where document_id = :d"),
                       {Variant(doc)});
    }
};

TEST_F(marking_notices, SupplierShipmentsAreTiedToTheInvoiceRows)
{
    struct Case
    {
        const char *name;
        // Run inside the loop and not while the table is built, so that the invoice gets the
        // number set for its case.
        std::function<qint64()> fixture; // the row expected to take the codes (0: none)
        QString details;
        int result;
        QString text;
        qint64 marks, historyRows;
    };
    const QString sg1 = NoticeSgtin(1), sg2 = NoticeSgtin(2), box = NoticeSscc(1);
    // Result 1 means nothing was left over, and 2 that some position found no row. In the first
    // case two packs and a box land on the only row, which gives three marks and three history
    // rows.
    const std::vector<Case> cases = {
        {"a one-row invoice takes every code",
         [&] { return s.InRow(s.InInvoice(), QStringLiteral("09999999999999")); },
         PackUnion(sg1) + QStringLiteral("<sgtin>%1</sgtin><sscc>%2</sscc>").arg(sg2, box), 1, QString(), 3, 3},
        {"an empty order_details is processed", [&] { return s.InRow(s.InInvoice(), QStringLiteral("x")); }, QString(), 1,
         QString(), 0, 0},
        {"no invoice yet leaves every code",
         [] { return qint64(0); }, PackUnion(sg1) + PackUnion(sg2), 2,
         QStringLiteral("Не все позиции обработаны: ") + sg1 + QStringLiteral(", ") + sg2, 0, 0},
        {"two of a box's three details",
         [&] {
             // The detail with series ZZ matches no row, so the result is 2. The two A1 details
             // both lead to the first row and name the same box, so they leave one mark and one
             // history row, not two.
             const qint64 inv = s.InInvoice();
             const qint64 r = s.InRow(inv, QStringLiteral("04601234567890"), QStringLiteral("A1"));
             // The second row also keeps this from being a one-row invoice, which would take the
             // codes without comparing GTIN or series.
             s.InRow(inv, QStringLiteral("04601234567891"), QStringLiteral("B1"));
             return r;
         },
         QStringLiteral("<union><sscc_detail><sscc>%1</sscc>"
                        "<detail><gtin>04600000000000</gtin><series_number>ZZ</series_number></detail>"
                        "<detail><gtin>04601234567890</gtin><series_number>A1</series_number></detail>"
                        "<detail><gtin>04601234567890</gtin><series_number>A1</series_number></detail>"
                        "</sscc_detail></union>")
             .arg(box),
         2, QStringLiteral("Не все позиции обработаны"), 1, 1},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own invoice number and document.
        s.Number = QStringLiteral("N-") + QString::number(++n);
        const QString doc = QStringLiteral("DOC-") + QString::number(n);
        const qint64 row = c.fixture();
        const qint64 id =
            s.Notice(QStringLiteral("601"), Notice601(c.details, "601", "move_order_notification", s.Number), org, doc);
        EXPECT_EQ(ParseIncomeDoc(id), c.result);
        // The returned result must also be the one stored on the journal row, together with its
        // text.
        EXPECT_EQ(s.Result(id), std::make_pair(c.result, c.text));
        // Without an expected row there is nothing to count, and the case has to expect 0.
        EXPECT_EQ(row ? marksOf(row) : 0, c.marks);
        EXPECT_EQ(history(QStringLiteral("in"), doc), c.historyRows);
    }
}

TEST_F(marking_notices, TheSeriesOfThePublicRegisterPicksTheRow)
{
    // Two rows share a GTIN and differ in series alone, so the code by itself cannot choose
    // between them.
    const qint64 inv = s.InInvoice();
    const qint64 a = s.InRow(inv, QStringLiteral("04601234567890"), QStringLiteral("A1"));
    const qint64 b = s.InRow(inv, QStringLiteral("04601234567890"), QStringLiteral("B1"));
    // The register knows the first code, with series B1, and says nothing of the second. The first
    // therefore goes to row b, while the second stays open and brings the result to 2.
    service->Always(kPublic, Answer(200, publicAnswer({{NoticeSgtin(1), QStringLiteral("B1")}})));
    const qint64 id = s.Notice(QStringLiteral("601"), Notice601(PackUnion(NoticeSgtin(1)) + PackUnion(NoticeSgtin(2))), org);
    EXPECT_EQ(ParseIncomeDoc(id), 2);
    EXPECT_EQ(s.Result(id).second, QStringLiteral("Не все позиции обработаны: ") + NoticeSgtin(2));
    EXPECT_EQ(marksOf(a), 0);
    EXPECT_EQ(marksOf(b), 1);
    // One question for the whole notice.
    EXPECT_EQ(service->Requests(kPublic).size(), 1u);
    EXPECT_EQ(s.Value(QStringLiteral("select price from in_invoices_marks where id_in_invoices_rows = :r"), {Variant(b)}).toDouble(), 100.0);
}

TEST_F(marking_notices, AFailedShipmentIsRetriedOnceItsInvoiceIsEntered)
{
    // The clock is fixed because the retry window set further down is counted in days.
    dt::SetNowForTests(dt::EncodeDateTime(2024, 3, 1, 12, 0, 0, 0));
    const qint64 id = s.Notice(QStringLiteral("601"), Notice601(PackUnion(NoticeSgtin(1))), org);
    int total = 0, errors = 0, done = 0;
    // No invoice exists yet, so the notice ends with result 2, the state from which the retry
    // starts.
    ParseIncomeDocs(false, nullptr, 0, 0, total, errors, done);
    EXPECT_EQ(s.Result(id).first, 2);
    // The missing invoice arrives after the failure, so the row can take the code as soon as the
    // notice is tried again.
    const qint64 row = s.InRow(s.InInvoice(), QStringLiteral("x"));
    // Without the retry window a failed notice is not taken again.
    DM()->Ini()->SetMDLPAutoParse601Days(0);
    ParseIncomeDocs(false, nullptr, 0, 0, total, errors, done);
    EXPECT_EQ(total, 0);
    DM()->Ini()->SetMDLPAutoParse601Days(1);
    ParseIncomeDocs(false, nullptr, 0, 0, total, errors, done);
    // The order is total, errors, done: one notice taken, none failed, one finished.
    EXPECT_EQ(std::make_tuple(total, errors, done), std::make_tuple(1, 0, 1));
    EXPECT_EQ(s.Result(id), std::make_pair(1, QString()));
    EXPECT_EQ(marksOf(row), 1);
    // Processed again: nothing is added and the result stays 1.
    EXPECT_EQ(ParseIncomeDoc(id), 1);
    EXPECT_EQ(marksOf(row), 1);
    EXPECT_EQ(history(), 1);
}

TEST_F(marking_notices, FaultyNoticesAreRecordedOrLeftUnprocessed)
{
    // A one-row invoice that would accept any pack, so the faults below come from the notices and
    // not from a missing invoice.
    s.InRow(s.InInvoice(), QStringLiteral("x"));
    // Neither element is closed, which makes this a parse error, unlike the well-formed faulty
    // notices in the table.
    const QString broken = QStringLiteral("<documents><move_order_notification>");
    struct Case
    {
        const char *name;
        QString type, xml;
        int result;
        QString textStart;
    };
    // Each case spoils one thing. In "other action", for example, the journal says 612 while the
    // body still says 601, and in "other sender" the body names SUP2 while the journal row keeps
    // its sender.
    const std::vector<Case> cases = {
        {"unknown type", "999", Notice601(QString()), 2, QStringLiteral("Неизвестный тип документа: 999")},
        {"empty", "601", QString(), 2, QStringLiteral("Пустой документ")},
        {"no body", "601", QStringLiteral("<documents/>"), 2, QStringLiteral("Не найден элемент documents\r\n<documents/>")},
        {"other action", "612", Notice601(QString()), 2, QStringLiteral("Тип документа не совпадает с типом, указанным в его содержимом")},
        {"other sender", "601", Notice601(QString()).replace(QStringLiteral("SUP1"), QStringLiteral("SUP2")), 2,
         QStringLiteral("Адрес отправителя  не совпадает с адресом, указанном в содержимом документа (move_order_notification;subject_id)\r\n")},
        {"empty number", "601", Notice601(QString(), "601", "move_order_notification", QString()), 2,
         QStringLiteral("Пустой номер накладной (move_order_notification;doc_num)\r\n")},
        {"602 of receipt type 2", "602",
         QStringLiteral("<documents><receive_order_notification action_id=\"602\"><subject_id>SUP1</subject_id><shipper_id>OUR1</shipper_id>"
                        "<operation_date>2024-02-20T10:00:00+03:00</operation_date><doc_num>7</doc_num><doc_date>20.02.2024</doc_date>"
                        "<receive_type>2</receive_type><order_details>%1</order_details></receive_order_notification></documents>")
             .arg(PackUnion(NoticeSgtin(1))),
         2, QStringLiteral("Не все позиции обработаны")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = s.Notice(c.type, c.xml, org);
        EXPECT_EQ(ParseIncomeDoc(id), c.result);
        // Only the beginning is compared, because some messages go on with the text of the notice.
        EXPECT_TRUE(s.Result(id).second.startsWith(c.textStart)) << s.Result(id).second.toStdString();
    }
    // A stored notice nested deeper than the reader takes: refused as a faulty notice, at once.
    const QString deep = QStringLiteral("<documents>") + QStringLiteral("<a>").repeated(150000) + QStringLiteral("</a>").repeated(150000)
                         + QStringLiteral("</documents>");
    // Every opened element is closed again, so the text is well-formed and its depth of 150000 is
    // the sole reason for the refusal.
    const qint64 deepId = s.Notice(QStringLiteral("601"), deep, org);
    EXPECT_EQ(ParseIncomeDoc(deepId), 2);
    EXPECT_TRUE(s.Result(deepId).second.startsWith(QStringLiteral("Слишком глубокая вложенность элементов XML")));
    // A parse error: the parser's message, then the text.
    const qint64 bad = s.Notice(QStringLiteral("601"), broken, org);
    EXPECT_EQ(ParseIncomeDoc(bad), 2);
    const QString text = s.Result(bad).second;
    // The parser's own wording is not fixed here: the end must quote the notice, and the next
    // check shows that some message stands before the line break.
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nтекст: ") + broken)) << text.toStdString();
    EXPECT_FALSE(text.startsWith(QStringLiteral("\r\n")));
    // An item that is neither a pack nor a box is an error of the run, not of the notice.
    const qint64 odd = s.Notice(QStringLiteral("601"), Notice601(QStringLiteral("<other>1</other>")), org);
    const auto [cls, message] = Raised([&] { ParseIncomeDoc(odd); });
    EXPECT_EQ(cls, QStringLiteral("EMDLP"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Неожиданный элемент other\r\n")));
    // The exception leaves the result at 0 with no text, so the notice still counts as
    // unprocessed, whereas the faults above are stored as 2.
    EXPECT_EQ(s.Result(odd), std::make_pair(0, QString()));
    EXPECT_EQ(Raised([&] { ParseIncomeDoc(999999); }).second, QStringLiteral("Не найдена в базе входящих документов запись с ID = 999999"));
}

TEST_F(marking_notices, AReceiptFollowsTheLotBackThroughATransfer)
{
    // The lot came in from the supplier, moved to a second place of ours, and was sold from there.
    const qint64 goods = s.Goods(QStringLiteral("T1"));
    const qint64 first = s.InRow(s.InInvoice(), QStringLiteral("04601234567890"), QString(), QStringLiteral("100"), goods);
    // The code is marked on the first receipt alone. The sale row has no mark of its own, so the
    // notice has to reach this one through the chain built below.
    s.InMark(first, 0, 0, NoticeSgtin(1));
    // The storage ID BUY1 is what ties this organisation to the subject_id of the notice.
    const qint64 buyer = s.Id(QStringLiteral("insert into orgs (name, mdlp_storage_id) values ('Покупатель', 'BUY1') returning id"));
    // Our own organisation on both sides makes this a transfer and not a sale.
    const qint64 moveOut = s.OutInvoice(s.Our, s.Our);
    const qint64 moveRow = s.OutRow(moveOut, first, goods);
    // The receiving side of the transfer carries neither GTIN nor series, so the row cannot be
    // recognised by them.
    const qint64 second = s.InRow(s.InInvoice(QStringLiteral("M-1"), s.TransferReason, s.Our), QString(), QString(), QStringLiteral("100"), goods);
    // This join row is the link between the two halves of the transfer. The way back runs from the
    // sale row to the second receipt, over this link to the transfer's outgoing row, and on to the
    // first receipt with its mark.
    s.Exec(QStringLiteral("insert into in_invoices_rows_join (id_in_invoices_rows, id_out_invoices_rows) values (:i, :o)"),
           {Variant(second), Variant(moveRow)});
    const qint64 sale = s.OutInvoice(s.Our, buyer);
    const qint64 saleRow = s.OutRow(sale, second, goods);
    // The price is written with a comma and the tax with a point; both must be read, as 120.5 and
    // 10.95.
    const QString xml = QStringLiteral(
        "<documents><receive_order_notification action_id=\"602\"><subject_id>BUY1</subject_id><shipper_id>OUR1</shipper_id>"
        "<operation_date>2024-03-01T10:00:00+03:00</operation_date><doc_num>7</doc_num><doc_date>01.03.2024</doc_date>"
        "<receive_type>1</receive_type><order_details>%1</order_details></receive_order_notification></documents>")
                            .arg(PackUnion(NoticeSgtin(1), QStringLiteral("120,50"), QStringLiteral("10.95")));
    const qint64 id = s.Notice(QStringLiteral("602"), xml, org, QStringLiteral("DOC-1"), QStringLiteral("BUY1"));
    EXPECT_EQ(ParseIncomeDoc(id), 1) << s.Result(id).second.toStdString();
    const fb::VarArr mark = uib::UIBQueryValuesDB(QStringLiteral("select sent_type, price, summary_nds from out_invoices_marks where "
                                                             "id_out_invoices_rows = :r and sgtin = :s"),
                                              {Variant(saleRow), Variant(NoticeSgtin(1))}, db());
    ASSERT_EQ(mark.size(), 3u);
    EXPECT_EQ(mark[0].toInt64(), 1);
    EXPECT_EQ(mark[1].toDouble(), 120.5);
    EXPECT_EQ(mark[2].toDouble(), 10.95);
    // The receipt is recorded in the outgoing history, since it was our sale that the buyer
    // accepted.
    EXPECT_EQ(history(QStringLiteral("out")), 1);
}

TEST_F(marking_notices, AConfirmationIsWrittenOnTheIncomingMarkOnly)
{
    const qint64 row = s.InRow(s.InInvoice(), QStringLiteral("x"));
    const qint64 in = s.InMark(row, 0, 0, NoticeSgtin(1));
    const qint64 outRow = s.OutRow(s.OutInvoice(s.Our, s.Supplier), row, s.Goods(QStringLiteral("O1")));
    // The same code also stands on an outgoing mark to the same supplier, so a search by code
    // alone would find two places to write to.
    s.OutMark(outRow, 0, NoticeSgtin(1));
    const QString xml = QStringLiteral("<documents><accept_notification action_id=\"607\"><subject_id>SUP1</subject_id>"
                                       "<counterparty_id>OUR1</counterparty_id><operation_date>2024-03-01T10:00:00+03:00</operation_date>"
                                       "<order_details><sgtin>%1</sgtin></order_details></accept_notification></documents>")
                            .arg(NoticeSgtin(1));
    const qint64 id = s.Notice(QStringLiteral("607"), xml, org);
    EXPECT_EQ(ParseIncomeDoc(id), 1) << s.Result(id).second.toStdString();
    // Counted by the ID of the incoming mark and the document type, which shows that the entry
    // hangs on that very mark.
    EXPECT_EQ(s.Count(QStringLiteral("select count(*) from in_invoices_marks_io where id_in_invoices_marks = :m and doc_type = '607'"),
                      {Variant(in)}),
              1);
    EXPECT_EQ(history(QStringLiteral("out")), 0);
}

TEST_F(marking_notices, TheBatchRunLogsCountsAndGoesOnAfterAFailure)
{
    // The only row takes any code, so all three notices could succeed and the one failure comes
    // from the trigger.
    s.InRow(s.InInvoice(), QStringLiteral("x"));
    ForgetRunLog(QStringLiteral("ParseIncomeDocs"));
    const qint64 good = s.Notice(QStringLiteral("601"), Notice601(PackUnion(NoticeSgtin(1))), org, QStringLiteral("D1"));
    const qint64 failing = s.Notice(QStringLiteral("601"), Notice601(PackUnion(NoticeSgtin(2))), org, QStringLiteral("D2"));
    const qint64 other = s.Notice(QStringLiteral("601"), Notice601(PackUnion(NoticeSgtin(3))), org, QStringLiteral("D3"));
    // A database error while the second notice is recorded.
    s.Exec(QStringLiteral("create exception e_test_notice 'сбой записи'"));
    // Fires when a result is written for D2, that is, after its codes were handled. The exception
    // it names must exist first, hence the order of the two statements.
    s.Exec(QStringLiteral("create trigger t_test_notice for mdlp_income_docs before update as begin if (new.document_id = 'D2' and "
                          "new.result_processed is not null) then exception e_test_notice; end"));
    int total = 0, errors = 0, done = 0;
    ParseIncomeDocs(false, nullptr, 0, org, total, errors, done);
    // Three taken, one error, two done: the run goes on to D3 after D2 has failed.
    EXPECT_EQ(std::make_tuple(total, errors, done), std::make_tuple(3, 1, 2));
    const QStringList lines = RunLogLines(QStringLiteral("ParseIncomeDocs"));
    // At least the organisation line, one line for each of the three notices and the totals line.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("ID_ORG=") + QString::number(org));
    EXPECT_EQ(lines[1], QStringLiteral("ID=%1,DOCUMENT_ID=D1: выполнено с результатом: 1: успешно").arg(good));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("ID=%1,DOCUMENT_ID=D2: ошибка: ").arg(failing)));
    EXPECT_EQ(lines.back(), QStringLiteral("Всего: 3,обработано: 2, ошибок: 1"));
    const QList<HintSpec> hints = port->OpenHints();
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0].Header, QStringLiteral("Ошибка при обработке документа с ID = %1,DOCUMENT_ID=D2").arg(failing));
    EXPECT_EQ(s.Result(other).first, 1);
    // The failed write leaves D2 at 0, while D3, which came after it, has its result.
    EXPECT_EQ(s.Result(failing).first, 0);

    // A second workstation holding the lock: refused, nothing logged.
    ForgetRunLog(QStringLiteral("ParseIncomeDocs"));
    // The lock is held over a separate connection, as another workstation would hold it.
    auto second = std::make_unique<TDM>();
    second->Connect(false);
    ASSERT_TRUE(second->Locks().LockParam(QStringLiteral("ParseIncomeDocs")));
    const auto [cls, message] = Raised([&] { ParseIncomeDocs(true, nullptr, 0, 0, total, errors, done); });
    EXPECT_EQ(cls, QStringLiteral("ELockParam"));
    EXPECT_EQ(message, QStringLiteral("Ошибка в MDLPParseIncomeDocs: Операция уже проводится"));
    EXPECT_TRUE(RunLogLines(QStringLiteral("ParseIncomeDocs")).isEmpty());
    // Released by hand so that the lock does not stay behind after the test.
    second->Locks().UnLockparam(QStringLiteral("ParseIncomeDocs"), false);
}

// The run's notices share their commits; a Stop keeps every notice done before it, its marks,
// history and result together, and leaves the rest for the next run.
TEST_F(marking_notices, AStopInTheBatchRunKeepsTheNoticesDoneBeforeIt)
{
    s.InRow(s.InInvoice(), QStringLiteral("x"));
    ForgetRunLog(QStringLiteral("ParseIncomeDocs"));
    const qint64 first = s.Notice(QStringLiteral("601"), Notice601(PackUnion(NoticeSgtin(1))), org, QStringLiteral("D1"));
    const qint64 second = s.Notice(QStringLiteral("601"), Notice601(PackUnion(NoticeSgtin(2))), org, QStringLiteral("D2"));
    TMyWait wait(QStringLiteral("test"), nullptr, nullptr, true);
    QTimer poll;
    // A timer with interval 0 fires whenever the run lets events through. The log has two lines
    // once the organisation and D1 are written, so the stop falls after the first notice and
    // before the second is finished.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (RunLogLines(QStringLiteral("ParseIncomeDocs")).size() >= 2)
            wait.SetStopped(true);
    });
    poll.start(0);
    int total = 0, errors = 0, done = 0;
    const auto [cls, message] = Raised([&] { ParseIncomeDocs(false, &wait, 0, org, total, errors, done); });
    // The handler refers to the local wait window, and the next run must not be stopped by it.
    poll.stop();
    EXPECT_EQ(cls, QStringLiteral("EAbort"));
    // The counters are passed by reference and updated along the way, so they are valid even
    // though the run ended in an exception.
    EXPECT_EQ(done, 1);
    // Hides the fixture's helper of the same name; this one takes the document ID alone and reads
    // the incoming table.
    auto history = [&](const char *doc) {
        return s.Value(QStringLiteral("select count(*) from in_invoices_marks_io where document_id = :d"), {Variant(QLatin1String(doc))})
            .toInt();
    };
    EXPECT_EQ(s.Result(first).first, 1);
    EXPECT_EQ(history("D1"), 1);
    // D2 has neither a result nor history: the stop leaves no half-recorded notice.
    EXPECT_EQ(s.Result(second).first, 0);
    EXPECT_EQ(history("D2"), 0);

    // The next run takes the rest once.
    ParseIncomeDocs(false, nullptr, 0, org, total, errors, done);
    // The counters start afresh in each run; had they been carried over, done would be 2 here.
    EXPECT_EQ(std::make_tuple(total, errors, done), std::make_tuple(1, 0, 1));
    EXPECT_EQ(s.Result(second).first, 1);
    // Still one row, so the finished notice was not taken a second time.
    EXPECT_EQ(history("D1"), 1);
    EXPECT_EQ(history("D2"), 1);
}
