// The look-ups in the service's registers without their windows: the typed codes' checks and
// the 210 query with the document the stand-in received and the tickets it gave back.
#include "MarkingFixture.h"

#include "Exceptions.h"
#include "MDLPLookups.h"
#include "MDLPMarkCodes.h"
#include "MemDataSet.h"

#include <gtest/gtest.h>

// Each test starts with a signed-in client and a table of its own, which the queries and the
// parser fill.
class marking_lookups : public marking_client
{
protected:
    MemDataSet table;
    void SetUp() override
    {
        marking_client::SetUp();
        Authenticate();
    }
    // In these look-ups a message to the user is recorded as PrepareHint, and an empty list means
    // that nothing was reported.
    QList<UiRecord> Alerts() const { return port->Records(UiRecord::PrepareHint); }
    // Reads one column in row order and leaves the cursor at the end. An empty table gives an
    // empty list, which the failing cases compare with.
    QStringList Column(const char *name)
    {
        QStringList out;
        for (table.First(); !table.Eof(); table.Next())
            out << table.FieldByName(QString::fromLatin1(name))->AsString();
        return out;
    }
};

TEST_F(marking_lookups, TypedCodesAreChecked)
{
    // Both ";" and "," separate codes, spaces around a code are dropped, and pieces left empty
    // give no entry.
    EXPECT_EQ(MDLPSplitSGTINs("a; b , c"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(MDLPSplitSGTINs("a;;b; ;,c;"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(MDLPSplitSGTINs(";"), QStringList());
    EXPECT_EQ(MDLPNotFoundText({"b", "c"}), "Не найдены SGTIN:  b, c");
    const QString digits = QStringLiteral("Некорректный SSCC (должны быть только цифры), запрос невозможен");
    const QString length = QStringLiteral("Некорректный SSCC (длина должна составлять 18 символов), запрос невозможен");
    struct Case
    {
        QString input;
        QString ours, public_;
    };
    // The order of the checks shows here: blank input first, then the length, then the digits.
    // Seventeen digits fail on length and eighteen letters on digits. Eighteen zeros are refused
    // as well. Eighteen digits with a trailing space count as 19 characters for our register but
    // pass for the public one.
    const Case cases[] = {
        {"   ", "Не указан SSCC, для которого требуется сделать запрос", "Не указан SSCC, для которого требуется сделать запрос"},
        {"04601234567890123", length, length},
        {"ABCDEFGHIJKLMNOPQR", digits, digits},
        {"000000000000000000", digits, digits},
        {"046012345678901234 ", length, ""},
        {"046012345678901234", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(MDLPCheckSSCCInput(c.input, true), c.ours);
        EXPECT_EQ(MDLPCheckSSCCInput(c.input, false), c.public_);
    }
    EXPECT_EQ(MDLPCheckSGTINInput(" "), "Не указан SGTIN, для которого требуется сделать запрос");
    EXPECT_EQ(MDLPCheck210Input(""), "Не указан SGTIN или SSCC, для которого требуется сделать запрос");
}

TEST_F(marking_lookups, Query210SendsTheCodeAndReadsTheTicket)
{
    const QString sgtin = QStringLiteral("046012345678901234567890123"); // 27 characters
    // The info_sgtin has no sgtin of its own, yet the row must show the full code, which stands in
    // the result element.
    const QString ticketSgtin = QStringLiteral(
        "<documents><kiz_info><result><found>true</found><sgtin>%1</sgtin></result><sgtin><info_sgtin>"
        "<status>in_circulation</status><gtin>04601234567890</gtin><sscc>046012345678901234</sscc>"
        "<series_number>S-1</series_number><expiration_date>2026-01-31</expiration_date></info_sgtin></sgtin>"
        "</kiz_info></documents>").arg(sgtin);
    // The first tree node is an inner box: its own code goes to the SGTIN column with an empty
    // status, its parent to SSCC. The second is a single item with the same parent. Here found is
    // "1", which must count like "true".
    const QString ticketDown = QStringLiteral(
        "<documents><kiz_info><result><found>1</found></result><sscc_down>"
        "<tree><sscc>046012345678900002</sscc><parent_sscc>04601234567890123X</parent_sscc></tree>"
        "<tree><parent_sscc>04601234567890123X</parent_sscc><sgtin><info_sgtin><sgtin>S2</sgtin><status>marked</status>"
        "<gtin>G</gtin><series_number>B</series_number><expiration_date>E</expiration_date></info_sgtin></sgtin></tree>"
        "</sscc_down></kiz_info></documents>");
    struct Case
    {
        const char *name;
        QString input, ticket;
        TMDLP210Query::TResult result;
        QString element;
        QStringList sgtins, statuses, ssccs;
        QString alert;
    };
    // The 27-character input is asked as sgtin and the others as sscc_down. "04601234567890123X  "
    // has 18 characters and two spaces, which must not reach the document. The input "<x>&" must
    // arrive escaped.
    const Case cases[] = {
        {"an SGTIN", sgtin, ticketSgtin, TMDLP210Query::Done, "<sgtin>" + sgtin + "</sgtin>", {sgtin},
         {MDLPSGTINStatusText("in_circulation")}, {"046012345678901234"}, ""},
        {"twenty characters ask as a box", "04601234567890123X  ", ticketDown, TMDLP210Query::Done,
         "<sscc_down>04601234567890123X</sscc_down>", {"046012345678900002", "S2"}, {"", MDLPSGTINStatusText("marked")},
         {"04601234567890123X", "04601234567890123X"}, ""},
        {"not found", "046012345678901234", "<documents><kiz_info><result><found>false</found></result></kiz_info></documents>",
         TMDLP210Query::NotFound, "<sscc_down>046012345678901234</sscc_down>", {}, {}, {}, "Результат: SGTIN или SSCC не найден"},
        {"a refused query", "<x>&", "<documents><result><operation_result>Rejected</operation_result>"
                                    "<operation_comment>нет прав</operation_comment></result></documents>",
         TMDLP210Query::Failed, "<sscc_down>&lt;x&gt;&amp;</sscc_down>", {}, {}, {}, "Результат: Rejected: нет прав"},
        {"an unreadable ticket", "1", "<documents/>", TMDLP210Query::Failed, "<sscc_down>1</sscc_down>", {}, {}, {},
         "Неопознанный результат запроса (см.исходные данные ответа)"},
    };
    // The service numbers its documents across the cases, so the counter runs on and gives the id
    // under which each ticket is stored.
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        port->Clear();
        // The ticket has to be stored before Run, which sends the document and reads the answer
        // within the same call.
        service->PutTicket(QStringLiteral("doc-%1").arg(++sent), c.ticket.toUtf8());
        TMDLP210Query q;
        EXPECT_EQ(q.Run(c.input, org, table, nullptr), c.result);
        EXPECT_EQ(q.DocumentID, QStringLiteral("doc-%1").arg(sent));
        const QString expected = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<documents session_ui=\"%1\" version=\"%2\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
            "<query_kiz_info action_id=\"210\">\r\n<subject_id>%3</subject_id>\r\n%4\r\n</query_kiz_info>\r\n</documents>");
        const QString got = QString::fromUtf8(service->Document(q.DocumentID));
        // The session and version values are taken from the received text itself: split at the
        // quotes, they are sections 5 and 7, after 1.0 in section 1 and UTF-8 in section 3.
        // Everything else is compared exactly, line ends included.
        EXPECT_EQ(got, expected.arg(got.section('"', 5, 5), got.section('"', 7, 7), sysId, c.element));
        EXPECT_EQ(q.Answer, c.ticket);
        // The table is shared by the cases. "Not found" follows a case with two rows and expects
        // none, so a run must not keep old rows.
        EXPECT_EQ(Column("SGTIN"), c.sgtins);
        EXPECT_EQ(Column("STATUS"), c.statuses);
        EXPECT_EQ(Column("SSCC"), c.ssccs);
        if (c.alert.isEmpty()) {
            EXPECT_TRUE(Alerts().isEmpty());
        } else {
            ASSERT_EQ(Alerts().size(), 1);
            EXPECT_EQ(Alerts()[0].Text, c.alert);
        }
    }
}

// A ticket nested far deeper than any answer of the service is refused at once, in linear time,
// instead of taking minutes and the stack.
TEST_F(marking_lookups, ADeeplyNestedTicketIsRefusedAtOnce)
{
    // Each level adds 7 characters, so the ticket has about a million, enough for quadratic work
    // or recursion per level to show.
    const int n = 150000;
    const QString ticket = QStringLiteral("<documents><kiz_info><result><found>") + QStringLiteral("<a>").repeated(n)
                           + QStringLiteral("true") + QStringLiteral("</a>").repeated(n)
                           + QStringLiteral("</found></result></kiz_info></documents>");
    // The parser is called directly here, without Run, so the columns must be defined first.
    MDLPDefine210Table(table);
    try {
        MDLPParse210Ticket(ticket, table);
        // Reached when the parser returns normally. It records a failure without throwing, so the
        // catch below does not swallow it.
        ADD_FAILURE() << "not refused";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Слишком глубокая вложенность элементов XML"))) << e.message().toStdString();
    }
    // The refusal must leave no half-read rows behind.
    EXPECT_EQ(table.RecordCount(), 0);
}
