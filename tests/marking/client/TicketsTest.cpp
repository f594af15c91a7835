// Tickets of sent documents applied to the marks' history rows and states, as a whole or not at
// all; the ticket batch run's log and alerts; the outgoing-document frame.
#include "MarkingFixture.h"

#include "MDLPExchangeSeed.h"
#include "MDLPTickets.h"

#include <gtest/gtest.h>

namespace {

// `inner` goes in as raw XML after the comment, so it must already be well formed; left empty, the
// ticket holds just the result and its comment.
QString ticketXml(const QString &result, const QString &inner = QString())
{
    return QStringLiteral("<documents><result><operation_result>%1</operation_result><operation_comment>принят</operation_comment>%2"
                          "</result></documents>")
        .arg(result, inner);
}
// The placeholders follow the XML order, not the parameter order: the object comes first in the
// call but fills %3, the last element.
QString ticketError(const QString &object, const QString &code, const QString &desc)
{
    return QStringLiteral("<errors><error_code>%1</error_code><error_desc>%2</error_desc><object_id>%3</object_id></errors>")
        .arg(code, desc, object);
}

} // namespace

// `marks` and `rows` run in parallel: index i is the same code in both, 0 and 1 for the packs and
// 2 for the box. The expected lists below rely on that order.
class marking_tickets : public marking_client
{
protected:
    ExchangeSeed s{};
    std::vector<qint64> marks, rows;

    void SetUp() override
    {
        marking_client::SetUp();
        s.Db = db();
        s.Places(org);
        // Three codes of document "T-1" (type 415) on an outgoing invoice: two packs and a box.
        const qint64 lot = s.InRow(s.InInvoice(), QStringLiteral("x"));
        const qint64 outRow = s.OutRow(s.OutInvoice(s.Our, s.Supplier), lot, s.Goods(QStringLiteral("T")));
        for (const QString &code : {NoticeSgtin(1), NoticeSgtin(2), NoticeSscc(1)}) {
            // An SSCC has 18 digits, so the length tells the box from the packs. The code fills
            // one of the two code parameters and the other gets an empty string.
            const bool box = code.length() == 18;
            marks.push_back(s.OutMark(outRow, 0, box ? QString() : code, box ? code : QString(), 0));
            // Document ID and type match what Journal writes by default, which is what ties a
            // ticket to these rows. An entry under another ID, such as T-9 in the batch test,
            // finds none.
            rows.push_back(s.Id(QStringLiteral("insert into out_invoices_marks_io (id_out_invoices_marks, io_type, document_id, doc_type, "
                                               "document_dt) values (:m, 1, 'T-1', '415', '2024-03-01 10:00:00') returning id"),
                                {Variant(marks.back())}));
        }
    }
    // The entry starts without `regdt_ticket_processed`, so Applied reports false until a ticket
    // run sets it.
    qint64 Journal(const QString &ticket, const QString &docId = QStringLiteral("T-1")) const
    {
        return s.Id(QStringLiteral("insert into mdlp_outcome_docs (doc_type, document_id, ticket_data, date_mdlp, id_orgs) values "
                                   "('415', :d, :t, '2024-03-01 10:00:00', :o) returning id"),
                    {Variant(docId), Variant(ticket), Variant(org)});
    }
    // Verdict and text of every history row, then the marks' states.
    QStringList State() const
    {
        // Six strings come back: three of the form "verdict;text", then three states. Null reads
        // as 0 or as empty text, so an untouched row gives "0;" and an untouched mark gives "0".
        QStringList out;
        for (qint64 r : rows)
            out << s.Value(QStringLiteral("select coalesce(oper_result, 0) || ';' || coalesce(oper_result_text, '') from "
                                          "out_invoices_marks_io where id = :id"),
                           {Variant(r)})
                       .toString();
        for (qint64 m : marks)
            out << s.Value(QStringLiteral("select coalesce(io_status, 0) from out_invoices_marks where id = :id"), {Variant(m)})
                       .toString();
        return out;
    }
    bool Applied(qint64 id) const
    {
        return !s.Value(QStringLiteral("select regdt_ticket_processed from mdlp_outcome_docs where id = :id"), {Variant(id)})
                    .isNullOrEmpty();
    }
};

TEST_F(marking_tickets, VerdictsFollowTheTicket)
{
    // Still comparable at the end of the test, although the columns are set to null in between,
    // because State reads null and the initial values alike.
    const QStringList before = State();
    struct Case
    {
        const char *name;
        QString ticket;
        QStringList state;
    };
    // In the second case the ticket as a whole is rejected but names just the box. The packs still
    // get verdict 1 and state 2, while the box gets verdict 2 with "code:description" as its text.
    const std::vector<Case> cases = {
        {"accepted", ticketXml(QStringLiteral("Accepted")),
         {"1;принят", "1;принят", "1;принят", "2", "2", "2"}},
        {"one box refused", ticketXml(QStringLiteral("Rejected"), ticketError(NoticeSscc(1), "E7", "нет такого")),
         {"1;принят", "1;принят", "2;E7:нет такого", "2", "2", "0"}}, // a refusal leaves the state
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset the box would keep state 2 from the first case, and the second case
        // expects 0.
        s.Exec(QStringLiteral("update out_invoices_marks set io_status = null"));
        s.Exec(QStringLiteral("update out_invoices_marks_io set oper_result = null, oper_result_text = null"));
        const qint64 id = Journal(c.ticket);
        EXPECT_EQ(ParseOutcomeTicket(id), 1);
        EXPECT_EQ(State(), c.state);
        EXPECT_TRUE(Applied(id));
        // Applied twice: the same rows.
        EXPECT_EQ(ParseOutcomeTicket(id), 1);
        EXPECT_EQ(State(), c.state);
        // Each case writes its entry under the same document ID, T-1, so the old one is removed
        // first.
        s.Exec(QStringLiteral("delete from mdlp_outcome_docs"));
    }

    // A failure on the last history row leaves the whole ticket unapplied.
    s.Exec(QStringLiteral("update out_invoices_marks set io_status = null"));
    s.Exec(QStringLiteral("update out_invoices_marks_io set oper_result = null, oper_result_text = null"));
    s.Exec(QStringLiteral("create exception e_test_ticket 'сбой'"));
    // The condition on `oper_result` lets updates that leave the verdict null pass. Failing on the
    // last of the three rows means the others may already be written when the error comes, so
    // State must show them rolled back.
    s.Exec(QStringLiteral("create trigger t_test_ticket for out_invoices_marks_io before update as begin if (new.id = %1 and "
                          "new.oper_result is not null) then exception e_test_ticket; end")
               .arg(rows.back()));
    const qint64 id = Journal(ticketXml(QStringLiteral("Accepted")));
    EXPECT_EQ(Raised([&] { ParseOutcomeTicket(id); }).first, QStringLiteral("EFbError"));
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(Applied(id));
}

TEST_F(marking_tickets, TheBatchRunCountsSkipsAndReportsFaultyTickets)
{
    // The log is compared below as a whole list, so lines of earlier runs must not be in it.
    ForgetRunLog(QStringLiteral("ParseOutcomeTickets"));
    const qint64 good = Journal(ticketXml(QStringLiteral("Accepted")));
    // A good ticket with no history rows behind it counts as skipped, while the next one, XML
    // without a result element, counts as an error.
    const qint64 nobody = Journal(ticketXml(QStringLiteral("Accepted")), QStringLiteral("T-9"));
    const qint64 odd = Journal(QStringLiteral("<documents><other/></documents>"), QStringLiteral("T-8"));
    int total = 0, errors = 0, done = 0;
    ParseOutcomeTickets(false, nullptr, 0, 0, total, errors, done);
    // The order is total, errors, done. Three tickets less one error and one done leave the one
    // skip that the log's last line reports.
    EXPECT_EQ(std::make_tuple(total, errors, done), std::make_tuple(3, 1, 1));
    EXPECT_EQ(RunLogLines(QStringLiteral("ParseOutcomeTickets")),
              QStringList({QStringLiteral("ID_ORG=0"), QStringLiteral("Обработка тикетов"),
                           QStringLiteral("ID=%1: выполнено с результатом: 1: успешно").arg(good),
                           QStringLiteral("ID=%1: выполнено с результатом: 0: тикет не обработан").arg(nobody),
                           QStringLiteral("ID=%1: ошибка: Неожиданный формат тикета").arg(odd),
                           QStringLiteral("Всего: 3, обработано: 1, ошибок: 1, пропуск: 1")}));
    const QList<HintSpec> hints = port->OpenHints();
    // One alert for three tickets: the faulty one raises it, the skipped one does not.
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints[0].Msg, QStringLiteral("Неожиданный формат тикета"));
    EXPECT_EQ(hints[0].Header, QStringLiteral("Ошибка при обработке тикета для документа с ID = %1").arg(odd));
    // The unapplied ticket is taken again; the applied one is not.
    ParseOutcomeTickets(false, nullptr, 0, 0, total, errors, done);
    // Three less the applied one: the skipped and the faulty ticket both stay in the queue.
    EXPECT_EQ(total, 2);
    EXPECT_FALSE(Applied(nobody));

    ForgetRunLog(QStringLiteral("ParseOutcomeDocs"));
    ParseOutcomeDocs(true, nullptr, 0, 0, total, errors, done);
    // `total` still held 2 from the run before, so the zeros also show that a run with nothing to
    // do resets its output arguments.
    EXPECT_EQ(std::make_tuple(total, errors, done), std::make_tuple(0, 0, 0));
    EXPECT_EQ(RunLogLines(QStringLiteral("ParseOutcomeDocs")).back(), QStringLiteral("Всего: 0,обработано: 0, ошибок: 0"));
}
