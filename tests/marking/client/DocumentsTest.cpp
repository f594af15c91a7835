// Sending documents (small and large), downloads of documents and tickets.
#include "MarkingFixture.h"

#include "MDLPDocuments.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// A document of exactly `length` characters with every placeholder (Cyrillic filler, so
// characters and bytes differ).
QString makeDocument(int length)
{
    // The placeholders count towards the length as they stand here, before sending replaces them
    // with values.
    const QString head = QStringLiteral("<documents session_ui=\"{SESSION_UI}\" version=\"{VERSION}\"><move oper=\"{OPER_DT}\" "
                                        "subject=\"{SYS_ID_ORG}\">");
    const QString tail = QStringLiteral("</move></documents>");
    // The filler takes two bytes in UTF-8, so a million characters make nearly two million bytes
    // and a limit counted in bytes would show. The length must be at least that of head and tail
    // together; with less, the filler is empty and the result is longer than asked.
    return head + QString(length - head.size() - tail.size(), QChar(0x0436)) + tail;
}

// A body that is not a JSON object gives an empty object, so the field checks fail on empty values
// instead of crashing.
QJsonObject jsonBody(const StandInRequest &r) { return QJsonDocument::fromJson(r.Body).object(); }
} // namespace

TEST_F(marking_client, ADocumentOfAMillionCharactersGoesInOneCall)
{
    // The largest length that still goes through the plain send call; the next test uses one
    // character more.
    const QString doc = makeDocument(1000000);
    QString id;
    // The operation time given here, 10:01, is what must appear in place of {OPER_DT} below.
    MDLPSendDocument(doc, nullptr, 0, id, Moment(10, 1), org);
    EXPECT_EQ(id, QStringLiteral("doc-1"));
    const auto sends = service->Requests(QStringLiteral("/api/v1/documents/send"));
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].Note, QStringLiteral("verified"));
    EXPECT_TRUE(service->Requests(QStringLiteral("/api/v1/documents/send_large")).empty());
    const QJsonObject body = jsonBody(sends[0]);
    // QJsonObject returns its keys sorted, hence the alphabetical order. Comparing the whole list
    // also refuses extra fields.
    EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("document"), QStringLiteral("request_id"), QStringLiteral("sign")}));
    // A UUID without braces, in either letter case.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"),
                                   QRegularExpression::CaseInsensitiveOption)
                    .match(body.value(QStringLiteral("request_id")).toString())
                    .hasMatch());
    const QByteArray sent = QByteArray::fromBase64(body.value(QStringLiteral("document")).toString().toLatin1());
    // The expected text is built here from the same template, so the comparison covers each
    // placeholder as well as the encoding.
    QString filled = doc;
    filled.replace(QStringLiteral("{SESSION_UI}"), service->IssuedToken())
        .replace(QStringLiteral("{VERSION}"), QStringLiteral("1.38"))
        .replace(QStringLiteral("{OPER_DT}"), QStringLiteral("2024-03-01T10:01:00+03:00"))
        .replace(QStringLiteral("{SYS_ID_ORG}"), sysId);
    EXPECT_EQ(sent, filled.toUtf8());
    // The signature is detached and covers the filled UTF-8 bytes, neither the template nor its
    // base64 form.
    EXPECT_TRUE(MdlpStandIn::VerifyDetached(QByteArray::fromBase64(body.value(QStringLiteral("sign")).toString().toLatin1()),
                                            sent));
}

TEST_F(marking_client, ALargerDocumentIsUploadedThroughItsLink)
{
    // One character over the length that the previous test sends in a single call.
    const QString doc = makeDocument(1000001);
    QString id;
    MDLPSendDocument(doc, nullptr, 0, id, 0, org);
    EXPECT_EQ(id, QStringLiteral("doc-1"));
    EXPECT_TRUE(service->Requests(QStringLiteral("/api/v1/documents/send")).empty());

    const auto large = service->Requests(QStringLiteral("/api/v1/documents/send_large"));
    ASSERT_EQ(large.size(), 1u);
    const QByteArray stored = service->Document(id);
    // The stored file must equal the filled document, so the placeholders have to be replaced
    // before the hash is taken and the upload starts.
    QString filled = doc;
    filled.replace(QStringLiteral("{SESSION_UI}"), service->IssuedToken())
        .replace(QStringLiteral("{VERSION}"), QStringLiteral("1.38"))
        .replace(QStringLiteral("{OPER_DT}"), QStringLiteral("2024-03-01T10:00:00+03:00")) // OperDT 0: now
        .replace(QStringLiteral("{SYS_ID_ORG}"), sysId);
    EXPECT_EQ(stored, filled.toUtf8());
    // The hash is taken over the same bytes that are uploaded. toHex gives lower case, while the
    // service is sent upper case.
    EXPECT_EQ(jsonBody(large[0]).value(QStringLiteral("hash_sum")).toString(),
              QString::fromLatin1(QCryptographicHash::hash(filled.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper()));

    // The link ends in the ID the service issued, and the file itself goes there in one PUT that
    // carries the session token.
    const auto put = service->Requests(QStringLiteral("/files/upload/doc-1"));
    ASSERT_EQ(put.size(), 1u);
    EXPECT_EQ(put[0].Method, QStringLiteral("PUT"));
    EXPECT_EQ(put[0].Note, QStringLiteral("verified"));
    EXPECT_EQ(put[0].Header("Content-Type"), QStringLiteral("application/xml; charset=UTF-8"));
    EXPECT_EQ(put[0].Header("Authorization"), QStringLiteral("token ") + service->IssuedToken());

    const auto finished = service->Requests(QStringLiteral("/api/v1/documents/send_finished"));
    ASSERT_EQ(finished.size(), 1u);
    // The exact bytes are compared, so spaces or additional fields in the closing call would fail.
    EXPECT_EQ(finished[0].Body, QByteArray("{\"document_id\":\"doc-1\"}"));

    // Failures after the upload link clear the ID.
    struct Case
    {
        const char *name;
        QString path;
        StandInAnswer answer;
        QString message; // empty: only the prefix is checked
    };
    // The document above took doc-1, so the next send is issued doc-2. The refused upload
    // therefore has to stay the first case, or its scripted path would no longer match.
    const std::vector<Case> cases = {
        {"upload refused", "/files/upload/doc-2", Answer(500), {}},
        {"no request_id", "/api/v1/documents/send_finished", Answer(200, "{}"),
         "Ошибка в MDLPSendDocument: Неожиданный ответ! request_id не найден:\r\n{}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service->Script(c.path, c.answer);
        // Starts non-empty so that the check below proves the ID was cleared and not just left
        // alone.
        QString failedId = QStringLiteral("stale");
        const auto [cls, msg] = Raised([&] { MDLPSendDocument(doc, nullptr, 0, failedId, 0, org); });
        EXPECT_TRUE(msg.startsWith(QStringLiteral("Ошибка в MDLPSendDocument: "))) << msg.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(msg, c.message);
        }
        EXPECT_TRUE(failedId.isEmpty());
    }
}

TEST_F(marking_client, DocumentsAndTicketsAreFetchedThroughTheirLinks)
{
    Authenticate();
    // Cyrillic letters and the number sign take several bytes each, so equality shows that the
    // download is decoded as UTF-8.
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><documents><a>Аптека №1</a></documents>");
    service->PutDocument(QStringLiteral("d1"), xml.toUtf8());
    EXPECT_EQ(MDLPGetDocument(QStringLiteral("d1"), nullptr, 0, org), xml);

    const QString download = QStringLiteral("/api/v1/documents/download/d2");
    const QString prefix = QStringLiteral("Ошибка в MDLPGetDocument: ");
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        QString message;
    };
    // The first case has a working link that leads to an empty file. The other three break the
    // earlier answer that should carry the link, and the message then quotes that answer.
    const std::vector<Case> cases = {
        {"empty file", [&] { service->PutDocument(QStringLiteral("d2"), QByteArray()); },
         prefix + QStringLiteral("Получены пустые данные!")},
        {"not JSON", [&] { service->Script(download, Answer(200, "abc")); },
         prefix + QStringLiteral("Неожиданный результат запроса документа: \r\nabc")},
        {"JSON but no object", [&] { service->Script(download, Answer(200, "[1]")); },
         prefix + QStringLiteral("Неожиданный результат запроса документа: \r\n[1]")},
        {"no link", [&] { service->Script(download, Answer(200, "{\"a\":1}")); },
         prefix + QStringLiteral("Неожиданный результат запроса документа (не найден link):\r\n{\"a\":1}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Runs just before its own call, because answers scripted for one path are used up in turn
        // and must not meet another case's request.
        c.prepare();
        const auto [cls, msg] = Raised([&] { MDLPGetDocument(QStringLiteral("d2"), nullptr, 0, org); });
        EXPECT_EQ(cls, QStringLiteral("EMDLP"));
        EXPECT_EQ(msg, c.message);
    }

    // An ID that would leave its path segment stays inside it.
    service->Script(QStringLiteral("/api/v1/documents/download/../x?y"), Answer(200, "{\"a\":1}"));
    const auto [cls, msg] = Raised([&] { MDLPGetDocument(QStringLiteral("../x?y"), nullptr, 0, org); });
    EXPECT_EQ(msg, prefix + QStringLiteral("Неожиданный результат запроса документа (не найден link):\r\n{\"a\":1}"));

    // A ticket not ready yet is waited for.
    const QString ticket = QStringLiteral("/api/v1/documents/d1/ticket");
    service->Script(ticket, Answer(404));
    service->Script(ticket, Answer(404));
    // Drops the pauses recorded so far, leaving those of the ticket call.
    ClearPauses();
    EXPECT_EQ(MDLPGetTicket(QStringLiteral("d1"), nullptr, 0, true, org), QString::fromUtf8(service->Ticket));
    EXPECT_EQ(Pauses(), (std::vector<int>{3000, 3000}));

    const QString tprefix = QStringLiteral("Ошибка в MDLPGetTicket: ");
    // An error description is quoted by its text alone, another object is quoted whole, and an
    // empty body has its own message.
    const std::pair<QByteArray, QString> answers[] = {
        {"{\"error_description\":\"x\"}", tprefix + QStringLiteral("Вместо ссылки на тикет получен ответ с текстом ошибки:x")},
        {"{\"a\":1}", tprefix + QStringLiteral("Вместо ссылки на тикет получен нераспознанный ответ:{\"a\":1}")},
        {"", tprefix + QStringLiteral("Получены пустые данные!")},
    };
    for (const auto &[answer, message] : answers) {
        SCOPED_TRACE(answer.constData());
        service->Script(ticket, Answer(200, answer));
        const auto [cls, msg] = Raised([&] { MDLPGetTicket(QStringLiteral("d1"), nullptr, 0, false, org); });
        EXPECT_EQ(cls, QStringLiteral("EMDLP"));
        EXPECT_EQ(msg, message);
    }
}
