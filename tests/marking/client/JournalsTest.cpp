// The stored document journals: saving one journal entry, the answers of the journal calls,
// the incremental load and the full check over two accounts, the single-run locks, and the
// document lists read from the service.
#include "MarkingFixture.h"
#include "NamedLocks.h"
#include "DocNumbering.h"

#include "Encodings.h"
#include "LockParamError.h"
#include "MDLPJournalLoad.h"
#include "MDLPJournals.h"
#include "MDLPServerLists.h"
#include "MarksSeed.h"
#include "MemDataSet.h"
#include "zvWaitUnit1.h"
#include "ThrowsWithText.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <set>
#include <gtest/gtest.h>

namespace {

// Both paths serve as keys: tests script answers for them and pick the matching requests out of
// the service's log, so authentication and download calls do not disturb the counts.
const QString kIncomePath = QStringLiteral("/api/v1/documents/income");
const QString kOutcomePath = QStringLiteral("/api/v1/documents/outcome");

// Builds one journal entry as the service would send it. The minute shifts the date from 10:00 on
// 2024-02-20, so entry(id, 150) is dated 12:30 and a larger minute means a newer document. sys_id
// is distinct from both party ids, which lets a test see when a missing party id was filled from
// it.
QJsonObject entry(const QString &id, int minute, const QString &docType = QStringLiteral("601"))
{
    return QJsonObject{{QStringLiteral("document_id"), id},
                       {QStringLiteral("request_id"), QStringLiteral("R-") + id},
                       {QStringLiteral("date"), QDateTime(QDate(2024, 2, 20), QTime(10, 0)).addSecs(60 * minute)
                                                    .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                       {QStringLiteral("processed_date"), QStringLiteral("2024-02-20 13:00:00")},
                       {QStringLiteral("sys_id"), QStringLiteral("owner-sys")},
                       {QStringLiteral("sender"), QStringLiteral("00000000000001")},
                       {QStringLiteral("receiver"), QStringLiteral("00000000000002")},
                       {QStringLiteral("receiver_sys_id"), QStringLiteral("recv-sys")},
                       {QStringLiteral("sender_sys_id"), QStringLiteral("send-sys")},
                       {QStringLiteral("version"), QStringLiteral("1.38")},
                       {QStringLiteral("doc_type"), docType},
                       {QStringLiteral("doc_status"), QStringLiteral("PROCESSED_DOCUMENT")},
                       {QStringLiteral("file_uploadtype"), 2}};
}

// The note goes into the text so that two versions of one document differ in the stored text and a
// test can tell which of them was downloaded.
QByteArray xmlOf(const QString &id, const QString &note = QString())
{
    return (QStringLiteral("<documents><doc id=\"") + id + QStringLiteral("\">") + note + QStringLiteral("</doc></documents>")).toUtf8();
}

} // namespace

class marking_journals : public marking_client
{
protected:
    // Made anew from db() at each call, so no seed object is kept across the points where a test
    // replaces dm with a new connection.
    MarksSeed seed() { return MarksSeed{db()}; }
    // Reads one column of the row with the given document_id. Table and column are joined into the
    // SQL text as they stand, so pass literals only; the id alone is bound as a parameter.
    Variant cell(const QString &table, const QString &column, const QString &docId)
    {
        return seed().Value(QStringLiteral("select ") + column + QStringLiteral(" from ") + table
                                + QStringLiteral(" where document_id = :d"),
                            {Variant(docId)});
    }
    // A second account registered at the service, with a child place (so both count as ours).
    qint64 SecondAccount()
    {
        // Journals are keyed by client id at the service, so entries added under "cid" belong to
        // org and those under "cid2" to this one. The sys ids of both accounts are set here,
        // because the tests load over the two together.
        const qint64 id = AddOrg(QStringLiteral("00000000-0000-4000-8000-00000000bbbb"), QStringLiteral("cid2"), secret);
        ini()->SetMDLPThumbprint(id, certs().RsaThumbprint);
        service->SysIds[QStringLiteral("cid")] = sysId;
        service->SysIds[QStringLiteral("cid2")] = QStringLiteral("00000000-0000-4000-8000-00000000bbbb");
        seed().Storage(QStringLiteral("11"), QString(), org);
        seed().Storage(QStringLiteral("22"), QString(), id);
        return id;
    }
    // Counts by path prefix in the request log, so a download answered with an error counts too.
    // The log grows until ClearRequests(), which a test must call first when it wants the
    // downloads of a single step.
    int downloads() const
    {
        int n = 0;
        for (const StandInRequest &r : service->Requests())
            n += r.Path.startsWith(QLatin1String("/api/v1/documents/download/")) ? 1 : 0;
        return n;
    }
    QStringList waitTexts() const
    {
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::Wait))
            out << r.Text;
        return out;
    }
};

// Each case saves D1, once or twice, and checks the returned Action, the downloads made and the
// stored text. A changed doc_status updates the row without a download, while a changed doc_type
// fetches the text again; if that fetch fails, the row is still updated and its old text is
// replaced by NULL.
TEST_F(marking_journals, SavingOneEntryWritesOnlyWhatChanged)
{
    struct Case
    {
        const char *name;
        bool stored;                               // saved once before
        std::function<void(TDOCREC &)> change;     // the entry as the service now gives it
        // Passed on to the save: the text is downloaded even when the entry equals the stored row.
        bool force;
        // The download of D1 is answered with status 400 during the save under check.
        bool downloadFails;
        // Expected result of the save: 0 when the row stays as it was, 1 when it is inserted, 2
        // when it is updated.
        int action;
        // Download requests expected during the checked save alone, not counting those of the
        // earlier save that prepared the row.
        int downloads;
        const char *text;                          // DOCUMENT_DATA afterwards (nullptr: NULL)
    };
    // Two texts for the same id. The case table keeps bare pointers into these arrays, so both
    // must outlive the table and stay unmodified.
    const QByteArray first = xmlOf(QStringLiteral("D1"), QStringLiteral("first"));
    const QByteArray second = xmlOf(QStringLiteral("D1"), QStringLiteral("second"));
    const Case cases[] = {
        {"equal to the stored row", true, {}, false, false, 0, 0, first.constData()},
        {"a new doc_status", true, [](TDOCREC &r) { r.Doc_status = QStringLiteral("FAILED"); }, false, false, 2, 0,
         first.constData()},
        {"a new doc_type", true, [](TDOCREC &r) { r.Doc_type = QStringLiteral("602"); }, false, false, 2, 1,
         second.constData()},
        {"a new doc_type, download failing", true, [](TDOCREC &r) { r.Doc_type = QStringLiteral("602"); }, false, true, 2, 1,
         nullptr},
        {"a new entry, download failing", false, {}, false, true, 1, 1, nullptr},
        {"forced download of the same text", true, {}, true, false, 0, 1, first.constData()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run in one database and use the same id. Without emptying the tables the
        // preparing save would meet the previous case's D1 and not return Action 1, and the
        // history checks at the end, which have no where clause, would see old rows.
        seed().Exec(QStringLiteral("delete from mdlp_income_docs"));
        seed().Exec(QStringLiteral("delete from in_invoices_marks_io"));
        seed().Exec(QStringLiteral("delete from out_invoices_marks_io"));
        service->PutDocument(QStringLiteral("D1"), first);
        TDOCREC rec = ParseDocRec(entry(QStringLiteral("D1"), 0));
        TDOCSAVEREC before;
        Variant regdt;
        if (c.stored) {
            before = SaveIncomeDocRec(rec, false, nullptr, org);
            ASSERT_EQ(before.Action, 1);
            // The registration time is remembered so that an Action of 0 can be checked against
            // the row itself: had the row been written anyway, a newer regdt could give it away.
            regdt = cell(QStringLiteral("mdlp_income_docs"), QStringLiteral("regdt"), QStringLiteral("D1"));
        }
        // History rows of the document on both sides, typed as stored.
        const qint64 place = seed().Storage(QStringLiteral("1"));
        const qint64 goods = seed().Goods(QStringLiteral("G") + QString::number(place));
        const qint64 lot = seed().Lot(place, goods);
        const qint64 inMark = seed().InMark(lot, 1);
        const qint64 outMark = seed().OutMark(seed().OutRow(seed().OutInvoice(place, 0), lot, goods), 1);
        // The history rows start with type 601, the type entry() gives by default. Only the two
        // cases that switch the entry to 602 should change them.
        seed().Exec(QStringLiteral("insert into in_invoices_marks_io (id_in_invoices_marks, io_type, document_id, doc_type) "
                                   "values (:m, 0, 'D1', '601')"),
                    {Variant(inMark)});
        seed().Exec(QStringLiteral("insert into out_invoices_marks_io (id_out_invoices_marks, io_type, document_id, doc_type) "
                                   "values (:m, 0, 'D1', '601')"),
                    {Variant(outMark)});

        // The change is applied to the record already used for the first save, so the second save
        // differs from the stored row in exactly that field.
        if (c.change)
            c.change(rec);
        // An unforced case gets a different text at the service, so a needless download would show
        // up as "second" in the row. The forced case keeps the same text: it must download once,
        // find nothing different and return 0.
        service->PutDocument(QStringLiteral("D1"), c.force ? first : second);
        if (c.downloadFails)
            service->Script(QStringLiteral("/api/v1/documents/download/D1"), Answer(400, "{\"error_description\":\"no\"}"));
        // Drops the download made by the preparing save, so that the count below covers only the
        // save that follows.
        service->ClearRequests();
        const TDOCSAVEREC saved = SaveIncomeDocRec(rec, c.force, nullptr, org);
        EXPECT_EQ(saved.Action, c.action);
        EXPECT_EQ(downloads(), c.downloads);
        if (c.stored) {
            EXPECT_EQ(saved.ID, before.ID);
            if (c.action == 0)
                EXPECT_EQ(cell(QStringLiteral("mdlp_income_docs"), QStringLiteral("regdt"), QStringLiteral("D1")).toDateTime(),
                          regdt.toDateTime());
        }
        const Variant text = cell(QStringLiteral("mdlp_income_docs"), QStringLiteral("document_data"), QStringLiteral("D1"));
        if (c.text)
            EXPECT_EQ(text.toString(), QString::fromUtf8(c.text));
        else
            EXPECT_TRUE(text.isNull());
        // The history type follows the entry's type on the incoming and the outgoing side alike,
        // even in the case where the document's own download fails.
        const QString historyType = rec.Doc_type == QLatin1String("602") ? QStringLiteral("602") : QStringLiteral("601");
        EXPECT_EQ(seed().Value(QStringLiteral("select doc_type from in_invoices_marks_io")).toString(), historyType);
        EXPECT_EQ(seed().Value(QStringLiteral("select doc_type from out_invoices_marks_io")).toString(), historyType);
    }
}

// An incoming entry without receiver_sys_id and an outgoing one without sender_sys_id both take
// the entry's sys_id, here "owner-sys". A missing processed date is not replaced by anything and
// leaves both of its columns NULL.
TEST_F(marking_journals, MissingPartiesAndDatesFallBackAsStored)
{
    QJsonObject in = entry(QStringLiteral("I1"), 0);
    in.remove(QStringLiteral("receiver_sys_id"));
    in.remove(QStringLiteral("processed_date"));
    QJsonObject out = entry(QStringLiteral("O1"), 0, QStringLiteral("415"));
    out.remove(QStringLiteral("sender_sys_id"));
    service->PutDocument(QStringLiteral("I1"), xmlOf(QStringLiteral("I1")));
    service->PutDocument(QStringLiteral("O1"), xmlOf(QStringLiteral("O1")));
    // An outgoing document has a ticket beside its text; the save is expected to fetch it and
    // store it in ticket_data.
    service->PutTicket(QStringLiteral("O1"), "<ticket>O1</ticket>");
    EXPECT_EQ(SaveIncomeDocRec(ParseDocRec(in), false, nullptr, org).Action, 1);
    EXPECT_EQ(SaveOutcomeDocRec(ParseDocRec(out), false, nullptr, org).Action, 1);
    EXPECT_EQ(cell(QStringLiteral("mdlp_income_docs"), QStringLiteral("receiver_sys_id"), QStringLiteral("I1")).toString(),
              QStringLiteral("owner-sys"));
    EXPECT_TRUE(cell(QStringLiteral("mdlp_income_docs"), QStringLiteral("date_processed_mdlp"), QStringLiteral("I1")).isNull());
    EXPECT_TRUE(cell(QStringLiteral("mdlp_income_docs"), QStringLiteral("date_processed_mdlp_orig"), QStringLiteral("I1")).isNull());
    // Minute 0 stands for 10:00, and the stored date is the same 10:00: the text is taken over
    // without a time zone shift.
    EXPECT_EQ(cell(QStringLiteral("mdlp_income_docs"), QStringLiteral("date_mdlp"), QStringLiteral("I1")).toDateTime(),
              dt::EncodeDateTime(2024, 2, 20, 10, 0, 0, 0));
    EXPECT_EQ(cell(QStringLiteral("mdlp_outcome_docs"), QStringLiteral("sender_sys_id"), QStringLiteral("O1")).toString(),
              QStringLiteral("owner-sys"));
    EXPECT_EQ(cell(QStringLiteral("mdlp_outcome_docs"), QStringLiteral("ticket_data"), QStringLiteral("O1")).toString(),
              QStringLiteral("<ticket>O1</ticket>"));
    EXPECT_EQ(cell(QStringLiteral("mdlp_outcome_docs"), QStringLiteral("id_orgs"), QStringLiteral("O1")).toInt64(), org);
    // The same entries again: nothing to write.
    EXPECT_EQ(SaveOutcomeDocRec(ParseDocRec(out), false, nullptr, org).Action, 0);
    // A document the service does not hold.
    const TDOCSAVEREC none = MDLPGetIncomeDocRec(QStringLiteral("nope"), false, nullptr, org);
    // An id the service does not know is no error: the call returns an empty result with ID 0 and
    // Action 0, and callers have to test for it.
    EXPECT_EQ(none.ID, 0);
    EXPECT_EQ(none.Action, 0);
    // The lookup goes to the journal path with the id as a filter. The last request is taken
    // because earlier steps may have left others in the log.
    EXPECT_EQ(QJsonDocument::fromJson(service->Requests(kIncomePath).back().Body).object().value(QStringLiteral("filter"))
                  .toObject().value(QStringLiteral("document_id")).toString(),
              QStringLiteral("nope"));
}

// The journal row and the history rows must change together. The save is made to fail in the
// history update, and afterwards the journal row must still hold its former type and text.
TEST_F(marking_journals, AFailingHistoryUpdateLeavesTheJournalRowAsItWas)
{
    service->PutDocument(QStringLiteral("D1"), xmlOf(QStringLiteral("D1")));
    TDOCREC rec = ParseDocRec(entry(QStringLiteral("D1"), 0));
    ASSERT_EQ(SaveIncomeDocRec(rec, false, nullptr, org).Action, 1);
    const qint64 place = seed().Storage(QStringLiteral("1"));
    const qint64 goods = seed().Goods();
    const qint64 lot = seed().Lot(place, goods);
    const qint64 outMark = seed().OutMark(seed().OutRow(seed().OutInvoice(place, 0), lot, goods), 1);
    seed().Exec(QStringLiteral("insert into out_invoices_marks_io (id_out_invoices_marks, io_type, document_id, doc_type) "
                               "values (:m, 0, 'D1', '601')"),
                {Variant(outMark)});
    // Dividing by zero raises a database error whenever an outgoing history row is updated.
    // Inserts do not fire the trigger, but the row is put in beforehand all the same, since the
    // save needs something to update.
    seed().Exec(QStringLiteral("create trigger test_io_fail for out_invoices_marks_io before update as begin "
                               "new.oper_result = 1/0; end"));
    // The old connection is closed before a new one is opened, so the save below runs on a
    // connection made after the trigger exists.
    dm.reset();
    dm = std::make_unique<TDM>();
    dm->Connect(false);
    // A new doc_type is what makes the save touch the history rows; with an unchanged entry the
    // trigger would not fire.
    rec.Doc_type = QStringLiteral("602");
    EXPECT_TRUE(ThrowsWithText([&] { SaveIncomeDocRec(rec, false, nullptr, org); }, QStringLiteral("At trigger 'TEST_IO_FAIL'")));
    EXPECT_EQ(cell(QStringLiteral("mdlp_income_docs"), QStringLiteral("doc_type"), QStringLiteral("D1")).toString(),
              QStringLiteral("601"));
    EXPECT_EQ(cell(QStringLiteral("mdlp_income_docs"), QStringLiteral("document_data"), QStringLiteral("D1")).toString(),
              QString::fromUtf8(xmlOf(QStringLiteral("D1"))));
    // No incoming history row was seeded, so a null value here means that the failed save did not
    // create one.
    EXPECT_EQ(seed().Value(QStringLiteral("select doc_type from in_invoices_marks_io where document_id = 'D1'")).isNull(), true);
}

// Feeds malformed answers to the two readers of the journal path, the lookup of one document and
// the server list. They raise different exception classes and word some messages differently, so
// each case names which reader it is for.
TEST_F(marking_journals, UnexpectedAnswersNameTheFaultAndCarryTheAnswer)
{
    struct Case
    {
        QByteArray body;
        bool serverList;
        const char *cls;
        // Compared in full, not by prefix: the message must be this text followed by the complete
        // answer body.
        QString message; // the raw answer follows
    };
    const QString crlf = QStringLiteral("\r\n");
    const Case cases[] = {
        {"not json", false, "EMDLP", QStringLiteral("Неожиданный ответ сервера МДЛП:") + crlf},
        {"{\"documents\":[]}", false, "EMDLP", QStringLiteral("Неожиданный ответ сервера МДЛП(JSONPair): ") + crlf},
        // a total no int holds, or no whole number, is as malformed as a missing one
        {"{\"total\":1e10,\"documents\":[]}", false, "EMDLP", QStringLiteral("Неожиданный ответ сервера МДЛП(JSONPair): ") + crlf},
        {"{\"total\":-1e300,\"documents\":[]}", true, "Exception",
         QStringLiteral("Неожиданный ответ сервера МДЛП при запросе документов (JSONPair): ") + crlf},
        {"{\"total\":2.5,\"documents\":[]}", true, "Exception",
         QStringLiteral("Неожиданный ответ сервера МДЛП при запросе документов (JSONPair): ") + crlf},
        {"{\"total\":1}", false, "EMDLP",
         QStringLiteral("Неожиданный ответ сервера МДЛП при запросе документов (не найден \"entries\"):") + crlf},
        {"{\"total\":1,\"documents\":{}}", false, "EMDLP",
         QStringLiteral("Неожиданный ответ сервера МДЛП при запросе документов (\"entries\" не является массивом):") + crlf},
        {"{\"total\":1,\"documents\":[5]}", false, "EMDLP",
         QStringLiteral("Неожиданный тип элемента 0 в массиве \"entries\": ") + crlf},
        {"{\"total\":1,\"documents\":[{\"request_id\":\"r\"}]}", false, "EMDLP",
         QStringLiteral("Неожиданный тип элемента 0 в массиве \"entries\": Не найден document_id") + crlf},
        {"not json", true, "Exception", QStringLiteral("Неожиданный ответ сервера МДЛП при запросе документов:") + crlf},
        {"{\"documents\":[]}", true, "Exception",
         QStringLiteral("Неожиданный ответ сервера МДЛП при запросе документов (JSONPair): ") + crlf},
        {"{\"total\":1}", true, "Exception",
         QStringLiteral("Неожиданный ответ сервера МДЛП при запросе документов (не найден \"entries\"):") + crlf},
        {"{\"total\":2,\"documents\":[{},7]}", true, "Exception",
         QStringLiteral("Неожиданный тип элемента 1 в массиве \"entries\": ") + crlf},
    };
    Authenticate();
    MemDataSet ds;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        service->Script(kIncomePath, Answer(200, c.body));
        int loaded = 0, total = 0;
        // Raised gives the class name and the message of what was thrown. Both are compared, so a
        // correct text under the wrong class fails as well.
        const auto [cls, message] = Raised([&] {
            if (c.serverList)
                MDLPGetIncomeDocs(QString(), QString(), QString(), org, 0, 0, 0, 0, 0, &ds, loaded, total, nullptr);
            else
                MDLPGetIncomeDocRec(QStringLiteral("D1"), false, nullptr, org);
        });
        EXPECT_EQ(cls, QLatin1String(c.cls));
        EXPECT_EQ(message, c.message + QString::fromUtf8(c.body));
    }
    // The row comes from the last case, whose element 0 is {} and whose element 1 is the number 7.
    // The list accepts an object without document_id and posts it, while the lookup of one
    // document rejects such an element.
    EXPECT_EQ(ds.RecordCount(), 1) << "the row posted before the faulty element stays";
}

// Three runs over the same journals: a first load from nothing, a load of one new entry, and a
// load with nothing new but one unfinished document. The counter kept per account holds the id of
// the last stored document and tells the next run where to stop reading.
TEST_F(marking_journals, IncrementalLoadReadsDownToTheStoredPosition)
{
    const qint64 org2 = SecondAccount();
    for (int k = 1; k <= 150; ++k) {
        // The number is padded to three digits, giving A001 to A150, with dates from 10:01 to
        // 12:30 in the same order.
        const QString id = QStringLiteral("A%1").arg(k, 3, 10, QLatin1Char('0'));
        service->AddJournalEntry(QStringLiteral("cid"), false, entry(id, k));
        service->PutDocument(id, xmlOf(id));
    }
    for (int k = 1; k <= 3; ++k) {
        const QString id = QStringLiteral("B%1").arg(k);
        service->AddJournalEntry(QStringLiteral("cid2"), false, entry(id, k));
        service->PutDocument(id, xmlOf(id));
    }
    TMyWait wait(QStringLiteral("test"), nullptr, nullptr, true);
    int total = 0, added = 0, updated = 0;
    // Organization 0 means both accounts are loaded; a later run passes org to load that one
    // alone.
    LoadIncomeJournal(total, added, updated, 0, &wait);
    EXPECT_EQ(added, 153);
    EXPECT_EQ(total, 153);
    EXPECT_EQ(updated, 0);
    // At 100 entries a page, the 150 entries of the first account take two requests and the 3 of
    // the second take one.
    EXPECT_EQ(service->Requests(kIncomePath).size(), 3u);
    // Rows are listed by their own id, which shows the order of insertion. Documents must go in
    // oldest first: only then can the counter name the last one saved with nothing older still
    // outstanding.
    const Variant order = seed().Value(QStringLiteral("select list(document_id, ',') from (select document_id from "
                                                      "mdlp_income_docs where id_orgs = :o order by id)"),
                                       {Variant(org)});
    EXPECT_TRUE(order.toString().startsWith(QStringLiteral("A001,A002,A003"))) << order.toString().toStdString();
    EXPECT_TRUE(order.toString().endsWith(QStringLiteral("A149,A150")));
    EXPECT_EQ(dm->Numbering().GetDBGenerator(QStringLiteral("MDLP_LAST_INCOME_DOC_") + QString::number(org), false), QStringLiteral("A150"));
    EXPECT_EQ(dm->Numbering().GetDBGenerator(QStringLiteral("MDLP_LAST_INCOME_DOC_") + QString::number(org2), false), QStringLiteral("B3"));
    EXPECT_TRUE(waitTexts().contains(QStringLiteral("Чтение реестра вход.документов, орг.(1:2), считано: 100")));
    EXPECT_TRUE(waitTexts().contains(QStringLiteral("Чтение составов вход.документов (153)")));
    // The run's requests (pages, documents, the second account's authentication) came over one
    // connection.
    std::set<int> firstRun;
    // The client's port identifies the connection a request came over, so a single distinct port
    // means that a single connection was used.
    for (const StandInRequest &r : service->Requests())
        firstRun.insert(r.RemotePort);
    EXPECT_EQ(firstRun.size(), 1u);

    // One new entry: one page per account, one insert.
    service->AddJournalEntry(QStringLiteral("cid"), false, entry(QStringLiteral("A151"), 151));
    service->PutDocument(QStringLiteral("A151"), xmlOf(QStringLiteral("A151")));
    service->ClearRequests();
    LoadIncomeJournal(total, added, updated, 0, &wait);
    // The same variables are passed again without being reset, so a result of 1 rather than 154
    // shows that each run starts its counts afresh.
    EXPECT_EQ(added, 1);
    // The next run has a connection of its own: the first one's closed with it.
    std::set<int> secondRun;
    for (const StandInRequest &r : service->Requests())
        secondRun.insert(r.RemotePort);
    ASSERT_EQ(secondRun.size(), 1u);
    // A port not seen in the first run proves that a new connection was opened and the old one was
    // not carried over.
    EXPECT_FALSE(firstRun.count(*secondRun.begin()));
    // For the first account A151 and the stored A150 lie on the same page, so the read ends there;
    // the second account needs one page to find B3.
    EXPECT_EQ(service->Requests(kIncomePath).size(), 2u);
    EXPECT_EQ(dm->Numbering().GetDBGenerator(QStringLiteral("MDLP_LAST_INCOME_DOC_") + QString::number(org), false), QStringLiteral("A151"));

    // At the stored position nothing is inserted; a stored document not yet final is fetched by id.
    seed().Exec(QStringLiteral("update mdlp_income_docs set doc_status = 'PROCESSING_DOCUMENT' where document_id = 'A005'"));
    service->ClearRequests();
    LoadIncomeJournal(total, added, updated, org, &wait);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(updated, 1);
    EXPECT_EQ(total, 1);
    const auto asked = service->Requests(kIncomePath);
    ASSERT_EQ(asked.size(), 2u);
    // The journal page is asked for first and the unfinished document after it, by id. The bodies
    // are compared as text, which fixes the order of the keys too.
    EXPECT_EQ(QString::fromUtf8(asked[1].Body), QStringLiteral("{\"filter\":{\"document_id\":\"A005\"},\"start_from\":0,\"count\":100}"));
    EXPECT_EQ(QString::fromUtf8(asked[0].Body), QStringLiteral("{\"filter\":{},\"start_from\":0,\"count\":100}"));
    EXPECT_EQ(cell(QStringLiteral("mdlp_income_docs"), QStringLiteral("doc_status"), QStringLiteral("A005")).toString(),
              QStringLiteral("PROCESSED_DOCUMENT"));
}

// A run that ends inside a group of new documents keeps every document saved before the end,
// with the counter at the last of them, and the next run stores the rest once each.
TEST_F(marking_journals, AnInterruptedLoadKeepsWhatItSavedAndTheNextRunCatchesUp)
{
    struct Case
    {
        const char *name;
        bool failingInsert;  // else the Stop pressed once the 50th document was downloaded
        const char *cls;
    };
    const Case cases[] = {{"the 50th insert fails", true, "EFbError"}, {"Stop after the 50th download", false, "EAbort"}};
    // The counter's name ends in the organization's id, so each account has a position of its own.
    const QString counter = QStringLiteral("MDLP_LAST_INCOME_DOC_") + QString::number(org);
    // Used after the trigger is created and again after it is dropped, so that each load runs on a
    // connection opened after the change. The old connection is released before the new one is
    // made.
    auto reconnect = [&] {
        dm.reset();
        dm = std::make_unique<TDM>();
        dm->Connect(false);
    };
    // 120 entries make two pages: A120 to A021, then A020 to A001. The oldest are saved first and
    // lie on the second page, so the read has to reach it before any document is stored.
    for (int k = 1; k <= 120; ++k) {
        const QString id = QStringLiteral("A%1").arg(k, 3, 10, QLatin1Char('0'));
        service->AddJournalEntry(QStringLiteral("cid"), false, entry(id, k));
        service->PutDocument(id, xmlOf(id));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seed().Exec(QStringLiteral("delete from mdlp_income_docs"));
        // The counter must go together with the rows. Left at A120 by the previous case, it would
        // end the next load at the newest entry with nothing stored.
        dm->Numbering().ClearDBGenerator(counter, false);
        // The previous case made more than 50 downloads; left in the log, they would trigger the
        // Stop as soon as the timer first fires.
        service->ClearRequests();
        if (c.failingInsert) {
            // Only the insert of A050 fails, so exactly the 49 documents before it can have been
            // stored.
            seed().Exec(QStringLiteral("create trigger test_journal_fail for mdlp_income_docs before insert as begin "
                                       "if (new.document_id = 'A050') then new.id_orgs = 1/0; end"));
            reconnect();
        }
        TMyWait wait(QStringLiteral("test"), nullptr, nullptr, true);
        QTimer poll;
        // A timer with interval 0 fires whenever the event loop runs, so the Stop is pressed from
        // within the load while it waits. The callback refers to the wait object, which is
        // declared before the timer and therefore outlives it.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!c.failingInsert && downloads() >= 50)
                wait.SetStopped(true);
        });
        poll.start(0);
        int total = 0, added = 0, updated = 0;
        const auto [cls, message] = Raised([&] { LoadIncomeJournal(total, added, updated, org, &wait); });
        poll.stop();
        EXPECT_EQ(cls, QLatin1String(c.cls)) << message.toStdString();
        // A database failure keeps its class but gets a prefix naming the operation. For the Stop
        // only the class EAbort is checked.
        if (c.failingInsert)
            EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка в MDLPLoadIncomeJournal: "))) << message.toStdString();

        // What is kept: the oldest documents up to the end, in order, with their texts; the
        // counter at the last of them.
        const int kept = seed().Value(QStringLiteral("select count(*) from mdlp_income_docs")).toInt();
        // The failing insert gives an exact 49. The Stop is noticed at some turn of the event loop
        // after the 50th download, which may fall just before that document is saved or slightly
        // later, hence the range of 49 to 51.
        if (c.failingInsert)
            EXPECT_EQ(kept, 49);
        else
            EXPECT_TRUE(kept >= 49 && kept <= 51) << kept;
        QStringList expected;
        for (int k = 1; k <= kept; ++k)
            expected << QStringLiteral("A%1").arg(k, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(seed().Value(QStringLiteral("select list(document_id, ',') from (select document_id from mdlp_income_docs "
                                              "order by id)")).toString(),
                  expected.join(QLatin1Char(',')));
        // A row without its text would count as stored and not be fetched again by position, so an
        // interrupted run must leave none.
        EXPECT_EQ(seed().Value(QStringLiteral("select count(*) from mdlp_income_docs where document_data is null")).toInt(), 0);
        EXPECT_EQ(dm->Numbering().GetDBGenerator(counter, false), expected.back());

        // The next run goes on from there.
        if (c.failingInsert) {
            seed().Exec(QStringLiteral("drop trigger test_journal_fail"));
            reconnect();
        }
        // The first wait object is still marked as stopped in the Stop case, so the second run
        // needs a new one.
        TMyWait again(QStringLiteral("test"), nullptr, nullptr, true);
        LoadIncomeJournal(total, added, updated, org, &again);
        // After 49 kept documents, 71 remain. A run that stored a document twice or left one out
        // would give another number.
        EXPECT_EQ(added, 120 - kept);
        EXPECT_EQ(dm->Numbering().GetDBGenerator(counter, false), QStringLiteral("A120"));
        EXPECT_EQ(seed().Value(QStringLiteral("select count(distinct document_id) from mdlp_income_docs")).toInt(), 120);
        // Together with the distinct count above, 120 rows for 120 ids rule out duplicates.
        EXPECT_EQ(seed().Value(QStringLiteral("select count(*) from mdlp_income_docs")).toInt(), 120);
        const QString order = seed().Value(QStringLiteral("select list(document_id, ',') from (select document_id from "
                                                          "mdlp_income_docs order by id)")).toString();
        EXPECT_TRUE(order.startsWith(QStringLiteral("A001,A002")) && order.endsWith(QStringLiteral("A119,A120")))
            << order.toStdString();
    }
}

// Outgoing documents are loaded as two streams, cash receipts and everything else, though the
// service keeps them in one journal. Each stream has its own counter, and entries of the other one
// are read but neither stored nor counted as its position.
TEST_F(marking_journals, TheOtherOutgoingStreamNeitherStopsNorMovesTheLoad)
{
    seed().Storage(QStringLiteral("11"), QString(), org);
    // In this set 10511 is the cash receipt type and 415 and 416 belong to the other stream. The
    // receipt is added last, so it is the newest entry and sits above the other two.
    const char *const docs[][2] = {{"O1", "415"}, {"O2", "416"}, {"O3", "10511"}};
    for (int k = 0; k < 3; ++k) {
        const QString id = QString::fromLatin1(docs[k][0]);
        service->AddJournalEntry(QStringLiteral("cid"), true, entry(id, k + 1, QString::fromLatin1(docs[k][1])));
        service->PutDocument(id, xmlOf(id));
    }
    TMyWait wait(QStringLiteral("test"), nullptr, nullptr, true);
    int total = 0, added = 0, updated = 0;
    // The suffix tells the streams apart: _0 for everything except cash receipts, _1 for the
    // receipts.
    const QString rest = QStringLiteral("MDLP_LAST_OUTCOME_DOC_") + QString::number(org) + QStringLiteral("_0");
    const QString cash = QStringLiteral("MDLP_LAST_OUTCOME_DOC_") + QString::number(org) + QStringLiteral("_1");
    LoadOutcomeJournal(total, added, updated, odtAllExceptCash, 0, &wait);
    EXPECT_EQ(added, 2);
    // All three entries are read, yet the counter stops at O2, the newest document of this stream.
    // At O3 it would name a document that this stream never stores.
    EXPECT_EQ(dm->Numbering().GetDBGenerator(rest, false), QStringLiteral("O2"));
    EXPECT_TRUE(waitTexts().contains(QStringLiteral("Чтение реестра исход.документов (кроме ТЗ), считано: 3")));
    // Above the position lies only the cash receipt: skipped, and O2 stops the read.
    LoadOutcomeJournal(total, added, updated, odtAllExceptCash, 0, &wait);
    EXPECT_EQ(added, 0);
    // The cash counter is still empty, so this run is not held up by O2, which only marks the
    // position of the other stream.
    LoadOutcomeJournal(total, added, updated, odtCash, 0, &wait);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(dm->Numbering().GetDBGenerator(cash, false), QStringLiteral("O3"));
    EXPECT_EQ(dm->Numbering().GetDBGenerator(rest, false), QStringLiteral("O2"));
    EXPECT_TRUE(waitTexts().contains(QStringLiteral("Чтение составов исход.документов (чеки тз) (1)")));
    EXPECT_EQ(seed().Value(QStringLiteral("select count(*) from mdlp_outcome_docs where ticket_data is not null")).toInt64(), 3);
}

TEST_F(marking_journals, AHeldLockRefusesTheRunBeforeAnyRequest)
{
    seed().Storage(QStringLiteral("11"), QString(), org);
    // The locks are taken through a second TDM with its own connection, which plays the part of
    // another user running the same loads.
    auto other = std::make_unique<TDM>();
    other->Connect(false);
    ASSERT_TRUE(other->Locks().LockParam(QStringLiteral("LoadIncomeJournal")));
    ASSERT_TRUE(other->Locks().LockParam(QStringLiteral("LoadOutcomeJournal")));
    int total = 0, added = 0, updated = 0;
    auto [cls, message] = Raised([&] { LoadIncomeJournal(total, added, updated, 0, nullptr); });
    EXPECT_EQ(cls, QStringLiteral("ELockParam"));
    EXPECT_EQ(message, QStringLiteral("Операция уже проводится"));
    // The refusal is the same, but here the message carries a prefix naming the operation, which
    // LoadIncomeJournal does not add.
    std::tie(cls, message) = Raised([&] { LoadOutcomeJournal(total, added, updated, odtCash, 0, nullptr); });
    EXPECT_EQ(cls, QStringLiteral("ELockParam"));
    EXPECT_EQ(message, QStringLiteral("Ошибка в MDLPLoadOutcomeJournal: Операция уже проводится"));
    // The full check takes the same lock as the incremental load: it is refused although only the
    // name LoadIncomeJournal is held.
    std::tie(cls, message) = Raised([&] { CheckIncomeJournal(total, added, updated, false, 0, nullptr); });
    EXPECT_EQ(message, QStringLiteral("Ошибка в MDLPLoadIncomeJournal: Операция уже проводится"));
    // Unlike the calls above, this one lets no exception out. It shows the refusal as a warning
    // hint, followed by the counts, which are all zero.
    MDLPLoadIncomeJournal();
    const QList<HintSpec> hints = port->OpenHints();
    ASSERT_FALSE(hints.isEmpty());
    EXPECT_EQ(hints.back().HintType, mtWarning);
    EXPECT_EQ(hints.back().Header, QStringLiteral("Чтение журнала входящих документов"));
    EXPECT_EQ(hints.back().Msg, QStringLiteral("Операция уже проводится\r\nПрочитано: 0, Добавлено: 0, Исправлено: 0"));
    // An empty log shows that the lock is tried before anything is sent, authentication included.
    EXPECT_TRUE(service->Requests().empty());
    // Released, the run goes and reports its counts.
    other->Locks().UnLockparam(QStringLiteral("LoadIncomeJournal"), false);
    service->AddJournalEntry(QStringLiteral("cid"), false, entry(QStringLiteral("D1"), 1));
    service->PutDocument(QStringLiteral("D1"), xmlOf(QStringLiteral("D1")));
    MDLPLoadIncomeJournal();
    EXPECT_EQ(port->OpenHints().back().Msg, QStringLiteral("Прочитано: 1, Добавлено: 1, Исправлено: 0"));
    EXPECT_EQ(port->OpenHints().back().Header, QStringLiteral("Чтение журнала входящих документов завершено"));
}

// The full check reads every page of both journals and does not rely on the stored positions; the
// counters must stay empty, since they belong to the incremental load.
TEST_F(marking_journals, FullCheckAlternatesAccountsAndLeavesTheCounters)
{
    const qint64 org2 = SecondAccount();
    // No document texts are put at the service here, and the entries still count as added: saving
    // an entry does not depend on its text.
    for (int k = 1; k <= 150; ++k)
        service->AddJournalEntry(QStringLiteral("cid"), false, entry(QStringLiteral("A%1").arg(k), k));
    for (int k = 1; k <= 120; ++k)
        service->AddJournalEntry(QStringLiteral("cid2"), false, entry(QStringLiteral("B%1").arg(k), k));
    int total = 0, added = 0, updated = 0;
    CheckIncomeJournal(total, added, updated, false, 0, nullptr);
    EXPECT_EQ(added, 270);
    EXPECT_EQ(total, 270);
    const auto asked = service->Requests(kIncomePath);
    // Both journals are longer than one page of 100 and shorter than two, which makes two requests
    // for each account.
    ASSERT_EQ(asked.size(), 4u);
    QStringList starts;
    std::vector<QString> tokens;
    for (const StandInRequest &r : asked) {
        starts << QString::number(QJsonDocument::fromJson(r.Body).object().value(QStringLiteral("start_from")).toInt());
        tokens.push_back(r.Header("Authorization"));
    }
    // The first page of each account comes before the second page of either. The tokens below
    // confirm the turn: requests 0 and 2 belong to one account, 1 and 3 to the other.
    EXPECT_EQ(starts, (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("100"), QStringLiteral("100")}));
    EXPECT_NE(tokens[0], tokens[1]);
    EXPECT_EQ(tokens[0], tokens[2]);
    EXPECT_EQ(tokens[1], tokens[3]);
    EXPECT_EQ(dm->Numbering().GetDBGenerator(QStringLiteral("MDLP_LAST_INCOME_DOC_") + QString::number(org), false), QString());
    EXPECT_EQ(dm->Numbering().GetDBGenerator(QStringLiteral("MDLP_LAST_INCOME_DOC_") + QString::number(org2), false), QString());
}

TEST_F(marking_journals, RequestIdRepairCountsEntriesWithoutTheirStoredPair)
{
    seed().Storage(QStringLiteral("11"), QString(), org);
    service->PutDocument(QStringLiteral("D1"), xmlOf(QStringLiteral("D1")));
    // The stored row and the journal entry are built alike, so the pair of D1 and its request id
    // R-D1 is the same on both sides.
    TDOCREC stored = ParseDocRec(entry(QStringLiteral("D1"), 1));
    SaveIncomeDocRec(stored, false, nullptr, org);
    service->AddJournalEntry(QStringLiteral("cid"), false, entry(QStringLiteral("D1"), 1));
    service->AddJournalEntry(QStringLiteral("cid"), false, entry(QStringLiteral("D2"), 2)); // not stored
    MDLPCheckRequestID();
    const QList<HintSpec> hints = port->OpenHints();
    ASSERT_EQ(hints.size(), 2);
    EXPECT_EQ(hints[0].Msg, QStringLiteral("Исправлено: 1"));
    EXPECT_EQ(hints[0].Header, QStringLiteral("Входящие"));
    // The outgoing journal has no entries, but its hint is still shown, after the incoming one and
    // with a count of zero.
    EXPECT_EQ(hints[1].Msg, QStringLiteral("Исправлено: 0"));
    EXPECT_EQ(hints[1].Header, QStringLiteral("Исходящие"));
}

// Covers the server lists from input to display: splitting pasted ids, grouping them into
// requests, paging up to a limit, building the filter, and turning codes into text in the dataset.
TEST_F(marking_journals, ServerListsSplitIdsPageAndDecode)
{
    // Pasted ids.
    EXPECT_EQ(MDLPSplitDocumentIDs(QStringLiteral("\"a1\", \"b2\",\r\n'c3' ;{d4}")),
              (QStringList{QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3"), QStringLiteral("d4")}));
    // A single id in braces loses them as well, with no separator needed.
    EXPECT_EQ(MDLPSplitDocumentIDs(QStringLiteral("{c}")), QStringList{QStringLiteral("c")});

    QStringList ids;
    for (int k = 0; k < 45; ++k)
        ids << QStringLiteral("id%1").arg(k);
    MemDataSet ds;
    int loaded = 0, total = 0;
    MDLPGetIncomeDocs(ids.join(QStringLiteral(", ")), QString(), QString(), org, 0, 0, 0, 0, 0, &ds, loaded, total, nullptr);
    std::vector<int> groups;
    for (const StandInRequest &r : service->Requests(kIncomePath))
        groups.push_back(int(QJsonDocument::fromJson(r.Body).object().value(QStringLiteral("filter")).toObject()
                                 .value(QStringLiteral("document_ids")).toArray().size()));
    // Ids are sent at most 20 to a request, so 45 of them take three requests, the last with 5.
    EXPECT_EQ(groups, (std::vector<int>{20, 20, 5}));

    // MaxCount 150 of 1,000: 100, then 50.
    for (int k = 1; k <= 1000; ++k) {
        // The minute wraps at 600, which keeps all dates within one day: X1000 gets minute 400,
        // that is 16:40. X999 and X1000 are nevertheless expected among the first 150 rows below,
        // so the service hands out the entries added last first.
        QJsonObject e = entry(QStringLiteral("X%1").arg(k), k % 600, QStringLiteral("415"));
        if (k == 1000)
            e[QStringLiteral("doc_status")] = QStringLiteral("TECH_ERROR");
        if (k == 999)
            e[QStringLiteral("file_uploadtype")] = 7;
        service->AddJournalEntry(QStringLiteral("cid"), true, e);
    }
    service->ClearRequests();
    // The end date is given as March 31 and sent as midnight of April 1, so documents from the
    // whole last day are included. The index 99 lies outside its table and adds no filter.
    MDLPGetOutcomeDocs(QString(), QString(), QString(), org, 0, dt::EncodeDateTime(2024, 3, 31, 0, 0, 0, 0), 0, 99, 150, 0, &ds,
                       loaded, total, nullptr);
    const auto asked = service->Requests(kOutcomePath);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(QString::fromUtf8(asked[0].Body),
              QStringLiteral("{\"filter\":{\"end_date\":\"2024-04-01 00:00:00\"},\"start_from\":0,\"count\":100}"));
    // The second page asks only for what is left of the limit, 150 - 100 = 50, instead of a full
    // page.
    EXPECT_EQ(QString::fromUtf8(asked[1].Body),
              QStringLiteral("{\"filter\":{\"end_date\":\"2024-04-01 00:00:00\"},\"start_from\":100,\"count\":50}"));
    EXPECT_EQ(loaded, 150);
    // total is the service's own figure for the filter, while loaded counts the rows fetched, so
    // the two differ when a limit cuts the list short.
    EXPECT_EQ(total, 1000);
    EXPECT_EQ(ds.RecordCount(), 150);
    EXPECT_EQ(ds.IndexName(), QStringLiteral("DT_DESC"));
    QStringList names;
    for (int i = 0; i < ds.FieldCount(); ++i)
        names << ds.Fields(i)->FieldName();
    // Names and order are both fixed here, so adding or moving a column in the dataset means
    // changing this list.
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("request_id,document_id,date,processed_date,sender,sys_id,receiver,receiver_sys_id,doc_type,"
                             "doc_type_text,doc_status,processing_doc_status,processing_doc_status_text,file_uploadtype,"
                             "version,sender_ID_ORGS,sender_NAME_ORGS,receiver_ID_ORGS,receiver_NAME_ORGS,device_id,"
                             "skzkm_origin_msg_id"));
    // Searches from the first row and leaves the dataset on the match, so the field checks that
    // follow read that row. The result must be asserted: without a match the cursor stands at the
    // end.
    auto rowOf = [&](const QString &id) {
        ds.First();
        while (!ds.Eof() && ds.FieldByName(QStringLiteral("document_id"))->AsString() != id)
            ds.Next();
        return !ds.Eof();
    };
    ASSERT_TRUE(rowOf(QStringLiteral("X1000")));
    // A status without a text in the table is shown as its raw code, whereas X999 below gets the
    // readable text for PROCESSED_DOCUMENT.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("doc_status"))->AsString(), QStringLiteral("TECH_ERROR"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("file_uploadtype"))->AsString(), QStringLiteral("2 - API"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("doc_type_text"))->AsString(), QStringLiteral("Отгрузка ЛП со склада"));
    ASSERT_TRUE(rowOf(QStringLiteral("X999")));
    // The upload type 7 has no name to show, so the bare number stays; the known 2 above becomes
    // "2 - API".
    EXPECT_EQ(ds.FieldByName(QStringLiteral("file_uploadtype"))->AsString(), QStringLiteral("7"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("doc_status"))->AsString(), QStringLiteral("Документ обработан, ответ подготовлен"));

    // Filters in their order; indexes inside their tables only.
    service->ClearRequests();
    // Each criterion is given so that the body shows its treatment: the quote and the backslash
    // are escaped, the blanks around 123 are trimmed, the start date keeps its time of day, and a
    // zero end date is left out. With a limit of 0 a full page of 100 is asked for.
    MDLPGetOutcomeDocs(QStringLiteral("q\"1"), QStringLiteral(" 123 "), QStringLiteral("r\\2"), org,
                       dt::EncodeDateTime(2024, 3, 1, 8, 5, 0, 0), 0, 7, 42, 0, 5, &ds, loaded, total, nullptr);
    EXPECT_EQ(QString::fromUtf8(service->Requests(kOutcomePath)[0].Body),
              QStringLiteral("{\"filter\":{\"document_ids\":[\"q\\\"1\"],\"start_date\":\"2024-03-01 08:05:00\",\"sender_id\":"
                             "\"123\",\"receiver_id\":\"r\\\\2\",\"doc_status\":\"FAILED\",\"processing_document_status\":"
                             "\"TECH_ERROR\",\"doc_type\":\"415\"},\"start_from\":0,\"count\":100}"));
    service->ClearRequests();
    // Neither index leads to a filter, so the filter object is sent empty instead of with blank
    // values.
    MDLPGetIncomeDocs(QString(), QString(), QString(), org, 0, 0, 9, 23, 0, &ds, loaded, total, nullptr);
    EXPECT_EQ(QString::fromUtf8(service->Requests(kIncomePath)[0].Body),
              QStringLiteral("{\"filter\":{},\"start_from\":0,\"count\":100}"));
}

// Documents of one package are asked for in two places, the current register and its archive, and
// the answers are merged into one dataset. These answers keep their list under "entries", not
// under "documents" as the journals do.
TEST_F(marking_journals, SGTINDocumentsComeFromTheRegisterAndItsArchive)
{
    service->Script(QStringLiteral("/api/v1/reestr/sgtin/documents"),
                    Answer(200, "{\"total\":1,\"entries\":[{\"document_id\":\"S1\",\"date\":\"2024-01-01 10:00:00\","
                                "\"doc_type\":\"416\",\"sys_id\":\"x\"}]}"));
    service->Script(QStringLiteral("/api/v1/reestr/sgtin/archive/documents"),
                    Answer(200, "{\"total\":2,\"entries\":[{\"document_id\":\"S0\",\"date\":\"2023-01-01 10:00:00\"},"
                                "{\"document_id\":\"S2\",\"date\":\"2024-02-01 10:00:00\"}]}"));
    MemDataSet ds;
    int loaded = 0, total = 0;
    // The plus, the slash and the space have special meaning or are not allowed in a query, so the
    // code must be encoded before it goes into the address.
    const QString sgtin = QStringLiteral("04607028393860AB+/ 12");
    MDLPGetSGTINDocs(sgtin, true, &ds, org, loaded, total, nullptr);
    const auto asked = service->Requests();
    std::vector<StandInRequest> reads;
    // The log also holds other requests such as authentication, so only the register calls are
    // kept for the checks.
    for (const StandInRequest &r : asked)
        if (r.Path.startsWith(QLatin1String("/api/v1/reestr/")))
            reads.push_back(r);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].Method, QStringLiteral("GET"));
    EXPECT_EQ(reads[0].Path, QStringLiteral("/api/v1/reestr/sgtin/documents"));
    EXPECT_EQ(reads[0].Query, QStringLiteral("sgtin=") + URLString(sgtin));
    EXPECT_FALSE(reads[0].Query.contains(QLatin1Char(' ')));
    EXPECT_EQ(reads[1].Path, QStringLiteral("/api/v1/reestr/sgtin/archive/documents"));
    // loaded adds up both answers, 1 + 2 = 3, but total is the 2 from the archive's answer and not
    // a sum.
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(total, 2);
    // S2 came from the archive and S1 from the current register, yet S2 of February 2024 stands
    // before S1 of January: the order is by date over both sources, not by the order of the
    // requests.
    ds.First();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("document_id"))->AsString(), QStringLiteral("S2")) << "newest first";
    ds.Next();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("doc_type_text"))->AsString(), QStringLiteral("Приемка ЛП на склад"));
}
