// The stored journal windows' statement from their filters, and the decoding of the codes.
#include "MDLPJournalQuery.h"
#include "MemDataSet.h"

#include <gtest/gtest.h>

namespace {

// Returns the lines after "where 1=1", so a case compares the conditions and the order clause
// alone. Without that line in the statement the result is empty and differs from every expected
// list below.
QStringList conditionLines(const TMDLPJournalQuery &q)
{
    QStringList out;
    bool after = false;
    for (const QString &l : q.Lines) {
        if (after)
            out << l;
        // The flag is raised after the copy, so "where 1=1" itself stays out: from "where 1=1",
        // "order by id desc" comes the order line alone.
        after = after || l == QLatin1String("where 1=1");
    }
    return out;
}

} // namespace

TEST(marking_windows, JournalStatementFollowsTheFilters)
{
    // One filter with the lines it must add and the parameters it must bind. Both are compared by
    // position, so the order of the conditions counts too.
    struct Case
    {
        const char *name;
        TMDLPJournalFilter filter;
        QStringList lines;
        std::vector<std::pair<QString, Variant>> params;
    };
    TMDLPJournalFilter sender14, senderSys, outReceiver, dates, everything, out;
    // The spaces must be gone from the bound value, and the 14 digits select the sender column. A
    // hyphenated id selects sender_sys_id instead.
    sender14.SenderID = QStringLiteral(" 00000000012345 ");
    senderSys.SenderID = QStringLiteral("1c2d-33");
    senderSys.ReceiverID = QStringLiteral("aaaa-bb");
    outReceiver.Out = true;
    outReceiver.ReceiverID = QStringLiteral("aaaa-bb");
    dates.MinDate = dt::EncodeDate(2024, 3, 1);
    // The upper bound is bound as 1 April with a strict "<", so a document dated 31 March at 23:59
    // still counts.
    dates.MaxDate = dt::EncodeDate(2024, 3, 31);
    dates.Order = 1;
    everything.ProcessedStatus = 4;
    everything.DocumentID = QStringLiteral(" D-1 ");
    // The small numbers are choices of the filter and not stored codes: status 7 must be bound as
    // FAILED and type 1 as 601.
    everything.DocStatus = 7;
    everything.DocType = 1;
    // The search text keeps its leading space and becomes "% x%", whereas the document id above
    // loses the spaces around it.
    everything.DocText = QStringLiteral(" x");
    // This is 2^53 + 1, the first whole number a double cannot hold. An id passed through a double
    // would end in 992.
    everything.IdOrg = 9007199254740993LL;
    everything.Order = 2;
    out.Out = true;
    out.ProcessingDocStatus = 5;
    out.TicketProcessed = 2;
    // For outgoing documents choice 43 must be bound as 416. The organisation and the ticket state
    // go into the text, so two parameters remain.
    out.DocType = 43;
    out.IdOrg = 7;
    const Case cases[] = {
        {"a 14-digit sender is an address", sender14, {"and sender=:sender_id", "order by id desc"},
         {{"sender_id", Variant(QStringLiteral("00000000012345"))}}},
        {"hyphenated ids are organisations", senderSys,
         {"and sender_sys_id=:sender_id", "and receiver_sys_id=:receiver_id", "order by id desc"},
         {{"sender_id", Variant(QStringLiteral("1c2d-33"))}, {"receiver_id", Variant(QStringLiteral("aaaa-bb"))}}},
        {"the outgoing receiver is always the receiver", outReceiver, {"and receiver=:receiver_id", "order by id desc"},
         {{"receiver_id", Variant(QStringLiteral("aaaa-bb"))}}},
        {"the end date counts its whole day", dates, {"and date_mdlp>=:min_date", "and date_mdlp<:max_date", "order by date_mdlp desc"},
         {{"min_date", Variant::fromDateTime(dt::EncodeDate(2024, 3, 1))},
          {"max_date", Variant::fromDateTime(dt::EncodeDate(2024, 4, 1))}}},
        {"every incoming filter", everything,
         {"and result_processed>1", "and document_id=:doc_id", "and doc_status=:doc_status", "and doc_type=:doc_type",
          "and document_data like :doc_data", "and id_orgs = 9007199254740993", "order by regdt desc"},
         {{"doc_id", Variant(QStringLiteral("D-1"))}, {"doc_status", Variant(QStringLiteral("FAILED"))},
          {"doc_type", Variant(QStringLiteral("601"))}, {"doc_data", Variant(QStringLiteral("% x%"))}}},
        {"outgoing processing and ticket", out,
         {"and processing_doc_status=:processing_doc_status", "and doc_type=:doc_type", "and id_orgs = 7",
          "and regdt_ticket_processed is  null", "order by id desc"},
         {{"processing_doc_status", Variant(QStringLiteral("TECH_ERROR"))}, {"doc_type", Variant(QStringLiteral("416"))}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TMDLPJournalQuery q = MDLPJournalQuery(c.filter);
        EXPECT_EQ(conditionLines(q), c.lines);
        // Must stop the test on a mismatch, because the loop below indexes q.Params by the
        // expected size.
        ASSERT_EQ(q.Params.size(), c.params.size());
        for (size_t k = 0; k < c.params.size(); ++k) {
            EXPECT_EQ(q.Params[k].first, c.params[k].first);
            // Values are compared as text, so a difference in the variant's type alone does not
            // fail the case.
            EXPECT_EQ(q.Params[k].second.toString(), c.params[k].second.toString());
        }
        EXPECT_TRUE(q.SQL().contains(c.filter.Out ? QLatin1String("from mdlp_outcome_docs a") : QLatin1String("from mdlp_income_docs a")));
    }
}

TEST(marking_windows, JournalDecodingShowsUnknownCodesAsThemselves)
{
    MemDataSet ds;
    // The four codes come first and their texts follow in the same order, so the text of field k
    // is field 4 + k.
    for (const char *f : {"doc_type", "doc_status", "file_uploadtype", "processing_doc_status", "doc_type_text",
                          "doc_status_text", "file_uploadtype_text", "processing_doc_status_txt"})
        ds.GetFieldDefs().Add(QLatin1String(f), ftString, 200, false);
    ds.CreateDataSet();
    // A code is looked up for its own column: TECH_ERROR is a processing status in the outgoing
    // filter above, but as doc_status it must come back unchanged.
    const char *const rows[][4] = {{"416", "PROCESSED_DOCUMENT", "2", "ACCEPTED"},
                                   {"999", "TECH_ERROR", "5", "NEW"},
                                   {"10511", "FAILED", "ab", ""}};
    for (const auto &r : rows) {
        ds.Append();
        for (int k = 0; k < 4; ++k)
            ds.Fields(k)->SetValue(Variant(QString::fromUtf8(r[k])));
        ds.Post();
    }
    MDLPJournalDecode(ds, true);
    const char *const expected[][4] = {{"Приемка ЛП на склад", "Документ обработан, ответ подготовлен", "API", "Обработан"},
                                       {"999", "TECH_ERROR", "5", "NEW"},
                                       {"Розничная продажа с использованием ККТ", "Ошибка обработки", "ab", ""}};
    ds.First();
    for (const auto &e : expected) {
        SCOPED_TRACE(e[0]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(ds.Fields(4 + k)->AsString(), QString::fromUtf8(e[k]));
        ds.Next();
    }
    // The incoming window names notices.
    ds.First();
    // The first row already holds a text from the outgoing decoding. The second pass must
    // overwrite it with the incoming name of 601.
    ds.Edit();
    ds.Fields(0)->SetValue(Variant(QStringLiteral("601")));
    ds.Post();
    MDLPJournalDecode(ds, false);
    ds.First();
    EXPECT_EQ(ds.Fields(4)->AsString(), QStringLiteral("Уведомление об отгрузке"));
}
