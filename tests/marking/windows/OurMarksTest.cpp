// The register of our marks without its window: the filter object as the service received it,
// the selection rules, the 552 and 705 documents per place and the 912 disaggregation run.
#include "MarkingFixture.h"

#include "MDLPMarkCodes.h"
#include "MDLPOurMarks.h"
#include "MDLPOurMarksRun.h"
#include "MDLPRegisters.h"
#include "MarksSeed.h"
#include "MemDataSet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Each path serves both to queue answers and to read back requests, so the two cannot drift apart.
const QString kOmFilterPath = QStringLiteral("/api/v1/reestr/sgtin/filter");
const QString kOmSend = QStringLiteral("/api/v1/documents/send");

// The list the register query would fill, from rows of
// (sgtin, pack3_id, sys_id, id_in_invoices_marks, expiration_date, cash reason).
void omList(MemDataSet &ds, const std::vector<std::array<QString, 6>> &rows)
{
    // The columns are dropped along with the rows, so a test can rebuild the same list several
    // times without adding the fields twice.
    ds.Close();
    ds.ClearFields();
    ds.GetFieldDefs().Clear();
    // The order has to match the positions in the row arrays, because cells are filled by index.
    for (const char *n : {"sgtin", "pack3_id", "sys_id", "id_in_invoices_marks", "expiration_date", "out_invoices_doc_reason_iscash"})
        ds.GetFieldDefs().Add(QString::fromLatin1(n), ftWideString, 100);
    ds.CreateDataSet();
    for (const auto &r : rows) {
        ds.Append();
        for (int k = 0; k < 6; ++k)
            if (!r[k].isEmpty())
                ds.Fields(k)->SetValue(Variant(r[k]));
        ds.Post();
    }
}

// The text of an element of a sent document, every occurrence.
QStringList omElements(const QString &doc, const QString &name)
{
    // Finds elements by their plain opening tag, so one with attributes is not matched. From
    // <sgtin>SA1</sgtin><sgtin>SA2</sgtin> it returns SA1 and SA2, in document order; each text
    // ends at the first closing tag after it.
    QStringList out;
    const QString open = "<" + name + ">", close = "</" + name + ">";
    for (int at = doc.indexOf(open); at >= 0; at = doc.indexOf(open, at + 1))
        out << doc.mid(at + open.size(), doc.indexOf(close, at) - at - open.size());
    return out;
}

} // namespace

// Drives the filter, the selection rules and the sender with a table filled by hand in place of a
// register query. Sent documents are recovered from the recorded requests and alerts from the
// dialog port, so a test can compare what the service got with what the user was told.
class marking_our_marks : public marking_client
{
protected:
    // Held by pointer because it is made from db(), which is asked for only after the base has
    // been set up.
    std::unique_ptr<MarksSeed> seed;
    MemDataSet list;
    void SetUp() override
    {
        marking_client::SetUp();
        seed = std::make_unique<MarksSeed>(MarksSeed{db()});
        Authenticate();
    }
    void TearDown() override
    {
        // Released before the base is torn down, since it was made from the base's database.
        seed.reset();
        marking_client::TearDown();
    }
    QStringList SentDocuments() const
    {
        QStringList out;
        // A document travels as base64 text inside the JSON body, so it is decoded here before its
        // elements can be searched. The order is that of sending.
        for (const StandInRequest &r : service->Requests(kOmSend))
            out << QString::fromUtf8(QByteArray::fromBase64(
                QJsonDocument::fromJson(r.Body).object().value("document").toString().toLatin1()));
        return out;
    }
    // Errors, warnings and successes all arrive as the same kind of record; HintType tells them
    // apart where a test needs it.
    QList<UiRecord> Alerts() const { return port->Records(UiRecord::PrepareHint); }
    QStringList AlertTexts() const
    {
        QStringList out;
        for (const UiRecord &r : Alerts())
            out << r.Text;
        return out;
    }
};

TEST_F(marking_our_marks, FilterObjectAsTheServiceReceivedIt)
{
    TMDLPOurMarksFilter none, status1, source2, quoted, all;
    status1.Status = 1;
    source2.Source = 2;
    quoted.SellName = QStringLiteral("Но-шпа \"форте\"");
    // The surrounding spaces must be gone in the request, where the value is just P1.
    all.SysID = " P1 ";
    all.INN = "7701";
    all.ProdName = "PN";
    all.SellName = "SN";
    all.Batch = "B";
    all.GTIN = "046";
    all.SGTIN = "S";
    all.SSCC = "X";
    all.LastTracingFrom = dt::EncodeDate(2024, 1, 2);
    all.LastTracingTo = dt::EncodeDate(2024, 1, 3);
    all.EmissionFrom = dt::EncodeDate(2023, 12, 1);
    all.EmissionTo = dt::EncodeDate(2023, 12, 31);
    all.Source = 1;
    // The status is a position in the choice list, one above the index in MDLPSGTINStatusNames
    // because 0 means no condition: 2 sends the code at index 1. Source works likewise, 1 giving
    // legacy and 2 primary.
    all.Status = 2;
    // Unset members are left out entirely, down to an empty filter object. The last case also
    // fixes the order of all members, as the body is compared as text.
    const std::pair<std::string, TMDLPOurMarksFilter> cases[] = {
        {"\"filter\":{}", none},
        {"\"filter\":{\"status\":[\"marked\"]}", status1},
        {"\"filter\":{\"source\":\"primary\"}", source2},
        {"\"filter\":{\"sell_name\":\"Но-шпа \\\"форте\\\"\"}", quoted},
        {"\"filter\":{\"sys_id\":\"P1\",\"inn\":\"7701\",\"prod_name\":\"PN\",\"sell_name\":\"SN\",\"batch\":\"B\",\"gtin\":\"046\","
         "\"sgtin\":\"S\",\"pack3_id\":\"X\",\"last_tracing_op_date_from\":\"2024-01-02\",\"last_tracing_op_date_to\":\"2024-01-03\","
         "\"emission_operation_date_from\":\"2023-12-01\",\"emission_operation_date_to\":\"2023-12-31\",\"source\":\"legacy\","
         "\"status\":[\"" + QString::fromUtf8(MDLPSGTINStatusNames[1].Code).toStdString() + "\"]}",
         all}};
    for (const auto &[expected, filter] : cases) {
        SCOPED_TRACE(expected);
        service->ClearRequests();
        // A total of 0 ends the loading after one page, so each case leaves a single request.
        service->Script(kOmFilterPath, Answer(200, "{\"total\":0,\"entries\":[]}"));
        int total = 0, kept = 0, loaded = 0;
        MemDataSet rows;
        MDLPGetSGTINS(MDLPOurMarksFilterMembers(filter), 0, false, nullptr, total, kept, loaded, nullptr, &rows, 0, org);
        const auto sent = service->Requests(kOmFilterPath);
        ASSERT_EQ(sent.size(), 1u);
        const QByteArray body = sent[0].Body;
        // The first page asks for 100 entries from 0.
        EXPECT_EQ(body, "{" + QByteArray::fromStdString(expected) + ",\"start_from\":0,\"count\":100}");
        QProcess py;
        py.start("python3", {"-c", "import json,sys; json.load(sys.stdin)"});
        py.write(body);
        py.closeWriteChannel();
        // The exit code means something only once the process has ended, so a timeout stops the
        // test here.
        ASSERT_TRUE(py.waitForFinished(30000));
        EXPECT_EQ(py.exitCode(), 0);
    }
}

TEST_F(marking_our_marks, ListsOfTheFilters)
{
    const QStringList withdrawal = MDLPWithdrawalTypeItems();
    ASSERT_EQ(withdrawal.size(), 6);
    EXPECT_EQ(withdrawal[0], "ВСЕ");
    // Entry 0 stands for no restriction, and a type number is also its position in the list.
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(withdrawal[k], MDLPSGTINWithdrawalTypeText(k));
    const QStringList status = MDLPStatusItems();
    ASSERT_EQ(status.size(), 55);
    // The same shift by one as in the filter: position 1 shows the entry at index 0.
    EXPECT_EQ(status[1], QString::fromUtf8(MDLPSGTINStatusNames[0].Name));
    EXPECT_EQ(MDLPOurStatusItems().size(), 7);
    // The positions agree with the filter values: 1 is the older register, sent as legacy, and 2
    // the newer one, sent as primary.
    EXPECT_EQ(MDLPSourceItems(), QStringList({"Все", "реестр эмитированных до 28.03.21", "реестр эмитированных с 28.03.21"}));
}

TEST_F(marking_our_marks, SelectionRules)
{
    // Three rows share one SSCC; one row expired yesterday, one has an unreadable date.
    omList(list, {{{"S1", "", "P1", "", "2024-02-29", ""}},
                  {{"S2", "BOX1", "P1", "", "2024-03-01", "V"}},
                  {{"S3", "BOX1", "P2", "", "", ""}},
                  {{"S4", "BOX2", "P2", "", "garbage", "V"}},
                  {{"S5", "BOX1", "", "", "2025-01-01", ""}},
                  {{"S6", "", "P1", "", "", ""}},
                  {{"S7", "BOX3", "P1", "", "", ""}},
                  {{"S8", "", "", "", "", ""}}});
    // The cursor is put on a row in the middle so that the check after each rule can tell whether
    // it was restored.
    list.SetRecNo(6);
    // Row 1 ended on 29 February, the day before, and is expired; row 2 ends on this very day and
    // is not. Rows without a date are not selected either.
    const DateTime today = dt::EncodeDate(2024, 3, 1);
    // Row numbers start at 1. BOX1 is on rows 2, 3 and 5, so FirstInSSCC keeps only 2 of them,
    // even though BOX2 on row 4 comes between the repeats.
    const std::pair<TMDLPSelectRule, std::vector<int>> cases[] = {
        {TMDLPSelectRule::CashReason, {2, 4}},
        {TMDLPSelectRule::Expired, {1, 4}}, // a date that does not parse counts as 0
        {TMDLPSelectRule::InSSCC, {2, 3, 4, 5, 7}},
        {TMDLPSelectRule::FirstInSSCC, {2, 4, 7}},
    };
    for (const auto &[rule, rows] : cases) {
        SCOPED_TRACE(int(rule));
        EXPECT_EQ(MDLPSelectByRule(list, rule, today), rows);
        EXPECT_EQ(list.RecNo(), 6);
    }
}

TEST_F(marking_our_marks, WriteOffAndNoticeGoOutPerPlace)
{
    const qint64 lot = seed->Lot(seed->Storage("P-B"), seed->Goods());
    // Both marks have incoming records, which lets the test see the notes left there. SA2 and SX
    // get none and are known only to the list.
    const qint64 m1 = seed->InMark(lot, 0, 0, "SA1"), m2 = seed->InMark(lot, 0, 0, "SB1");
    // P-B comes first and the rows of P-A are split, yet the documents are expected with P-A first
    // and its two marks together. SX has no place and must go into no document.
    omList(list, {{{"SB1", "", "P-B", QString::number(m2), "", ""}},
                  {{"SA1", "", "P-A", QString::number(m1), "", ""}},
                  {{"SX", "", "", "", "", ""}},
                  {{"SA2", "", "P-A", "", "", ""}}});
    const std::vector<TMDLPMarkRow> rows = MDLPReadMarkRows(list, {1, 2, 3, 4});
    TMDLPOurMarksSender sender(org);
    // A fixed clock makes the document number predictable: 1 March 2024, 09:05:07 becomes
    // 010324_090507.
    sender.Now = [] { return dt::EncodeDateTime(2024, 3, 1, 9, 5, 7, 0); };
    for (int scheme : {552, 705}) {
        SCOPED_TRACE(scheme);
        // Requests and alerts of the previous scheme are cleared, since both are counted from zero
        // in each pass.
        service->ClearRequests();
        port->Clear();
        const QStringList ids = scheme == 552 ? sender.Send552(rows, "10") : sender.Send705(rows);
        ASSERT_EQ(ids.size(), 2);
        // One alert per document, in the order of the returned identifiers.
        EXPECT_EQ(AlertTexts(), QStringList({"Документ " + ids[0] + " сформирован.", "Документ " + ids[1] + " сформирован."}));
        const QStringList docs = SentDocuments();
        ASSERT_EQ(docs.size(), 2);
        EXPECT_EQ(omElements(docs[0], "subject_id"), QStringList{"P-A"});
        EXPECT_EQ(omElements(docs[0], "sgtin"), QStringList({"SA1", "SA2"}));
        EXPECT_EQ(omElements(docs[1], "subject_id"), QStringList{"P-B"});
        EXPECT_EQ(omElements(docs[1], "sgtin"), QStringList{"SB1"});
        EXPECT_FALSE(docs.join("").contains("SX"));
        if (scheme == 552) {
            EXPECT_EQ(omElements(docs[0], "doc_num"), QStringList{"010324_090507"});
        }
        // Each place's incoming marks note the document.
        EXPECT_EQ(seed->Exec("select count(*) from in_invoices_marks_io where doc_type = :t and id_in_invoices_marks in (:a, :b)",
                             {Variant(QString::number(scheme)), Variant(m1), Variant(m2)})
                      .toInt(),
                  2);
    }
    // A refused first place sends nothing more and says why.
    port->Clear();
    service->Script(kOmSend, Answer(500, "{}"));
    EXPECT_TRUE(sender.Send705(rows).isEmpty());
    // A document accepted for the second place would have added an alert of its own, so a single
    // one shows that the run ended at the first.
    ASSERT_EQ(Alerts().size(), 1);
    EXPECT_EQ(Alerts()[0].Header, "Ошибка при попытке списания марок схемой 705");
}

TEST_F(marking_our_marks, DisaggregationAsksAndReportsHonestly)
{
    const QString unknown = QStringLiteral("046012345678900001"), failing = QStringLiteral("046012345678900002"),
                  good = QStringLiteral("046012345678900003");
    // One box we never received: the extra question; refusing it sends nothing, no success.
    omList(list, {{{"S1", unknown, "P1", "", "", ""}}});
    TMDLPOurMarksSender sender(org);
    // Two answers for two questions: 1 agrees to the unpacking, 2 declines to go on with a box
    // missing from our invoices.
    port->PushAnswer(1);
    port->PushAnswer(2);
    // True does not mean that anything was sent: it is returned here after a refusal too, while a
    // row without a box gives false at the end of this test.
    EXPECT_TRUE(sender.Unpack(MDLPReadMarkRows(list, {1}), false, false));
    const auto confirms = port->Records(UiRecord::Confirm);
    ASSERT_EQ(confirms.size(), 2);
    EXPECT_EQ(confirms[0].Text, "Разагрегировать упаковку " + unknown + "?");
    EXPECT_EQ(confirms[1].Text, "Не найден указанный SSCC (" + unknown
                                    + ") в наших приходных накладных!\r\nSSCC будет разукомплектован без отражения в нашей базе "
                                      "данных\r\nВы уверены?");
    EXPECT_TRUE(service->Requests(kOmSend).empty());
    EXPECT_FALSE(AlertTexts().contains("Операция успешно завершена"));

    // Two selected boxes, the first unknown to the service: one error, the second still sent.
    port->Clear();
    omList(list, {{{"S1", failing, "P1", "", "", ""}}, {{"S2", good, "P1", "", "", ""}}});
    // The failure comes while the box is being looked up, before a document for it exists.
    service->Script("/api/v1/reestr/sscc/" + failing + "/hierarchy", Answer(404));
    // The service describes the second box as standing alone, with nothing above it, held by P1
    // and containing one mark. That is enough for its document to be built.
    service->Script("/api/v1/reestr/sscc/" + good + "/hierarchy",
                    Answer(200, QJsonDocument(QJsonObject{{"up", QJsonArray{}},
                                                          {"down", QJsonArray{QJsonObject{{"sscc", good}, {"system_subj_id", "P1"}}}}})
                                    .toJson()));
    service->Script("/api/v1/reestr/sscc/" + good + "/sgtins",
                    Answer(200, "{\"total\":1,\"entries\":[{\"sgtin\":\"S2\",\"sys_id\":\"P1\",\"status\":\"in_circulation\"}]}"));
    port->PushAnswer(1);
    EXPECT_TRUE(sender.Unpack(MDLPReadMarkRows(list, {1, 2}), true, false));
    EXPECT_EQ(port->Records(UiRecord::Confirm).size(), 1); // no per-box question with several boxes
    // One box on each side. The refused run before, made by the same sender, appears in neither
    // count.
    EXPECT_EQ(sender.Unpacked, 1);
    EXPECT_EQ(sender.UnpackFailed, 1);
    const QStringList docs = SentDocuments();
    // No document had been sent earlier in this test, so the one found here belongs to the good
    // box.
    ASSERT_EQ(docs.size(), 1);
    EXPECT_TRUE(docs[0].contains("<sscc>" + good + "</sscc>"));
    QList<UiRecord> errors;
    for (const UiRecord &r : Alerts())
        if (r.HintType == mtError)
            errors << r;
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].Header, "Разагрегация");
    // The box number at the end tells the user which of the selected boxes failed.
    EXPECT_TRUE(errors[0].Text.endsWith(" (" + failing + ")"));
    // One failed box is enough to withhold the success message, although the other was sent.
    EXPECT_FALSE(AlertTexts().contains("Операция успешно завершена"));

    // Every box sent: the success alert.
    port->Clear();
    omList(list, {{{"S2", good, "P1", "", "", ""}}});
    // The answers are queued anew for the second run over the same box.
    service->Script("/api/v1/reestr/sscc/" + good + "/hierarchy",
                    Answer(200, QJsonDocument(QJsonObject{{"up", QJsonArray{}},
                                                          {"down", QJsonArray{QJsonObject{{"sscc", good}, {"system_subj_id", "P1"}}}}})
                                    .toJson()));
    service->Script("/api/v1/reestr/sscc/" + good + "/sgtins",
                    Answer(200, "{\"total\":1,\"entries\":[{\"sgtin\":\"S2\",\"sys_id\":\"P1\",\"status\":\"in_circulation\"}]}"));
    // Both questions are agreed to this time: a single box is asked about by name, and this one is
    // not in our invoices either.
    port->PushAnswer(1);
    port->PushAnswer(1);
    EXPECT_TRUE(sender.Unpack(MDLPReadMarkRows(list, {1}), false, false));
    EXPECT_TRUE(AlertTexts().contains("Операция успешно завершена"));

    // A row without an SSCC: warned, nothing asked.
    port->Clear();
    omList(list, {{{"S9", "", "P1", "", "", ""}}});
    // The rows hold no box to unpack, so the run ends before any question and reports false.
    EXPECT_FALSE(sender.Unpack(MDLPReadMarkRows(list, {1}), false, false));
    EXPECT_EQ(AlertTexts(), QStringList{"В выбранной строке не указан SSCC"});
    EXPECT_TRUE(port->Records(UiRecord::Confirm).isEmpty());
}
