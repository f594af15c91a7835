/*
 * Sends signed documents to the MDLP service and fetches documents and their tickets. Sending
 * fills the placeholders, signs the filled text and posts it in one request, or, for large text,
 * announces it, uploads it to the link received and reports the upload finished. Fetching takes
 * two requests: the first answers with JSON holding a link, the second writes the data behind that
 * link to the caller's stream. The functions that return a QString wrap the stream ones with a
 * memory buffer.
 */
#include "MDLPDocuments.h"

#include "AppIniFile.h"
#include "Encodings.h"
#include "Identifiers.h"
#include "MDLPOrgData.h"
#include "MDLPTokens.h"
#include "MDLPUtilsUnit.h"
#include "MoneyText.h"
#include "zvSignDataUnit.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Runs work and puts the prefix before the message of an Exception passing through. Catching by
// reference and rethrowing with a bare throw keeps the exception's own type, so an EMDLP still
// arrives as EMDLP; exceptions of other families pass unchanged.
template <typename F>
void withPrefix(const QString &prefix, F &&work)
{
    try {
        work();
    } catch (Exception &e) {
        e.setMessage(prefix + e.message());
        throw;
    }
}

// The answer as a JSON object; text that is not one raises the download error.
QJsonObject answerObject(const QString &text)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw EMDLP(QStringLiteral("Неожиданный результат запроса документа: ") + kCRLF + text);
    return doc.object();
}

// Gives a string or number member as text. A missing key, null, boolean, array or object gives an
// empty string, so callers need only one isEmpty test.
QString valueText(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isString())
        return v.toString();
    // Seventeen significant digits are enough to identify a double exactly: 5 gives "5", while 0.1
    // gives "0.10000000000000001".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return QString();
}

// A document ID as one path segment: an ID of the service passes unchanged, anything that could
// leave the segment ("/", "?", "..") is percent-encoded.
QString segment(const QString &id) { return QString::fromLatin1(QUrl::toPercentEncoding(id, QByteArray(), ".")); }

} // namespace

QString GetMDLPDocVersion() { return QStringLiteral("1.38"); }

void MDLPSendDocument(const QString &Document, TMyWait *Wait, int Timeout, QString &DocumentID, DateTime OperDT,
                      qint64 ID_ORG)
{
    DocumentID.clear();
    withPrefix(QStringLiteral("Ошибка в MDLPSendDocument: "), [&] {
        TAppIniFile *ini = GetAppIniFile();
        // Zero stands for the configured timeout; the value is then used for each request of this
        // call, not for their total.
        const int timeout = Timeout == 0 ? ini->MDLPTimeout() : Timeout;
        QString token;
        // A new token is requested only when the cache has none for this organisation.
        GetCachedMDLPToken(token, ID_ORG);
        if (token.isEmpty())
            MDLPCreateToken(Wait, token, ID_ORG);
        const QString thumbprint = MDLPOrgThumbprint(ID_ORG);
        if (thumbprint.isEmpty())
            throw EMDLP(QStringLiteral("Не указан отпечаток ключа сертификата для данного рабочего места (либо общий для "
                                       "всех рабочих мест в этой базе"));
        // Counts UTF-16 units of the text before the placeholders are filled, not the bytes sent:
        // 1000000 still goes in one request, 1000001 takes the large route.
        const bool large = Document.size() > 1000000;

        const std::vector<Variant> org =
            MDLPQueryRow(QStringLiteral("select mdlp_sys_id from orgs where id = :id"), {Variant(ID_ORG)});
        // No matching row and a null column both end as an empty string, which then replaces
        // {SYS_ID_ORG}.
        const QString sysId = org.empty() || org[0].isNull() ? QString() : org[0].toString();
        QString doc = Document;
        // All placeholders must be filled before the bytes are taken and the signature is made,
        // since the signature, the hash and the transmitted text have to describe the same
        // content. An OperDT of 0 means the current time.
        doc.replace(QLatin1String("{OPER_DT}"), DateTimeToUTCString(OperDT == 0 ? dt::Now() : OperDT, true));
        doc.replace(QLatin1String("{SESSION_UI}"), token);
        doc.replace(QLatin1String("{VERSION}"), GetMDLPDocVersion());
        doc.replace(QLatin1String("{SYS_ID_ORG}"), sysId);
        const QByteArray bytes = doc.toUtf8();

        QString body = large ? QStringLiteral("{\"sign\":\"{SIGN_DATA}\",\"hash_sum\":\"{HASH_SUM}\",\"request_id\":\"{REQUEST_ID}\"}")
                             : QStringLiteral("{\"document\":\"{DOCUMENT_DATA}\",\"sign\":\"{SIGN_DATA}\",\"request_id\":\"{REQUEST_ID}\"}");
        // Base64 contains no braces, so the replacements that follow cannot match anything inside
        // the document data.
        if (!large)
            body.replace(QLatin1String("{DOCUMENT_DATA}"), JSONEscapeString(QString::fromLatin1(bytes.toBase64())));
        const QString sign = SignDataByEngine(ini->SignDataEngine(), doc, thumbprint, true);
        body.replace(QLatin1String("{SIGN_DATA}"), JSONEscapeString(sign));
        body.replace(QLatin1String("{REQUEST_ID}"), CreateGUIDString(false));
        if (large) {
            // QBuffer needs a pointer to a modifiable array and bytes is const, hence the copy. It
            // is declared before the stream because the buffer refers to it and must not outlive
            // it.
            QByteArray copy = bytes;
            QBuffer stream(&copy);
            stream.open(QIODevice::ReadOnly);
            body.replace(QLatin1String("{HASH_SUM}"), GetHashSHA256(stream, 0));
        }

        QString answer;
        if (!large) {
            MDLPQueryString(QStringLiteral("POST"), QStringLiteral("documents/send"), body, answer, false, false, timeout,
                            Wait, QStringLiteral("SENDDOCUMENT"), QStringList(), ID_ORG);
            DocumentID = GetJSONValueFromText(answer, QStringLiteral("document_id"));
            if (DocumentID.isEmpty())
                throw EMDLP(QStringLiteral("Неожиданный ответ! \"document_id\" не найден:") + kCRLF + answer);
            // Leaves only the lambda; a small document is complete after this single request.
            return;
        }
        MDLPQueryString(QStringLiteral("POST"), QStringLiteral("documents/send_large"), body, answer, false, false,
                        timeout, Wait, QStringLiteral("SENDDOCUMENT1"), QStringList(), ID_ORG);
        DocumentID = GetJSONValueFromText(answer, QStringLiteral("document_id"));
        if (DocumentID.isEmpty())
            throw EMDLP(QStringLiteral("Неожиданный ответ! \"document_id\" не найден:") + kCRLF + answer);
        const QString link = GetJSONValueFromText(answer, QStringLiteral("link"));
        if (link.isEmpty())
            throw EMDLP(QStringLiteral("Неожиданный ответ! \"link\" не найден:") + kCRLF + answer);
        // From here the service has already given an ID, but the document counts as sent only
        // after both the upload and the finishing request succeed.
        try {
            MDLPQueryString(QStringLiteral("PUT"), link, doc, answer, false, false, timeout, Wait,
                            QStringLiteral("SENDDOCUMENT2"),
                            QStringList{QStringLiteral("Content-Type: application/xml; charset=UTF-8")}, ID_ORG);
            MDLPQueryString(QStringLiteral("POST"), QStringLiteral("documents/send_finished"),
                            QStringLiteral("{\"document_id\":\"") + JSONEscapeString(DocumentID) + QStringLiteral("\"}"),
                            answer, false, false, timeout, Wait, QString(), QStringList(), ID_ORG);
            // The upload's own answer is overwritten unread; a request_id in this last answer is
            // what confirms the sending.
            if (GetJSONValueFromText(answer, QStringLiteral("request_id")).isEmpty())
                throw EMDLP(QStringLiteral("Неожиданный ответ! request_id не найден:") + kCRLF + answer);
        } catch (...) {
            // The caller must not be left with the ID of a document whose upload was not
            // completed.
            DocumentID.clear();
            throw;
        }
    });
}

// Appends to whatever the stream already holds, provided the caller has positioned it there. A
// null stream ends in the empty data error, though only after both requests have been made.
void MDLPGetDocument1(const QString &DocumentID, QIODevice *ResultStream, TMyWait *Wait, int Timeout, qint64 ID_ORG)
{
    withPrefix(QStringLiteral("Ошибка в MDLPGetDocument: "), [&] {
        const int timeout = Timeout == 0 ? GetAppIniFile()->MDLPTimeout() : Timeout;
        QString answer;
        MDLPQueryString(QStringLiteral("GET"), QStringLiteral("documents/download/") + segment(DocumentID), QString(), answer,
                        false, false, timeout, Wait, QStringLiteral("GETDOCUMENT"), QStringList(), ID_ORG);
        const QJsonObject o = answerObject(answer);
        const QString link = valueText(o, "link");
        if (link.isEmpty())
            throw EMDLP(QStringLiteral("Неожиданный результат запроса документа (не найден link):") + kCRLF + answer);
        // Emptiness is judged by growth, since the stream may hold earlier data: with 100 bytes
        // before, 100 after is an error and 350 is accepted. The device's size() must therefore
        // grow as data is written.
        const qint64 before = ResultStream ? ResultStream->size() : 0;
        MDLPQueryData(QStringLiteral("GET"), link, QString(), false, false, timeout, Wait,
                      QStringLiteral("GETDOCUMENTDATA"), QStringList(), ResultStream, ID_ORG);
        if (!ResultStream || ResultStream->size() == before)
            throw EMDLP(QStringLiteral("Получены пустые данные!"));
    });
}

// Decodes the data as UTF-8, replacing invalid sequences, so content that must stay byte for byte
// needs the stream function.
QString MDLPGetDocument(const QString &DocumentID, TMyWait *Wait, int Timeout, qint64 ID_ORG)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    MDLPGetDocument1(DocumentID, &buffer, Wait, Timeout, ID_ORG);
    return QString::fromUtf8(buffer.data());
}

void MDLPGetTicket1(const QString &DocumentID, QIODevice *ResultStream, TMyWait *Wait, bool WaitFor404, int Timeout,
                    qint64 ID_ORG)
{
    withPrefix(QStringLiteral("Ошибка в MDLPGetTicket: "), [&] {
        TAppIniFile *ini = GetAppIniFile();
        // With Timeout 0 the longer setting wins: 30 and 120 give 120. An explicit value is taken
        // as it is, even when shorter than both.
        const int timeout = Timeout == 0 ? qMax(ini->MDLPTimeout(), ini->MDLPTicketTimeout()) : Timeout;
        QBuffer first;
        first.open(QIODevice::ReadWrite);
        // WaitFor404 applies to this request alone; the download through the link below always
        // passes false. The answer goes to a local buffer so that the JSON never reaches the
        // caller's stream.
        MDLPQueryData(QStringLiteral("GET"), QStringLiteral("documents/") + segment(DocumentID) + QStringLiteral("/ticket"),
                      QString(), WaitFor404, false, timeout, Wait, QStringLiteral("GETTICKET"), QStringList(), &first,
                      ID_ORG);
        // Tested before parsing, because empty text would otherwise be reported as an unexpected
        // JSON answer.
        if (first.data().isEmpty())
            throw EMDLP(QStringLiteral("Получены пустые данные!"));
        const QString text = QString::fromUtf8(first.data());
        const QJsonObject o = answerObject(text);
        const QString link = valueText(o, "link");
        if (link.isEmpty()) {
            // An answer without a link may carry the service's own explanation, which is shown in
            // place of the raw JSON.
            if (o.contains(QLatin1String("error_description")))
                throw EMDLP(QStringLiteral("Вместо ссылки на тикет получен ответ с текстом ошибки:")
                            + valueText(o, "error_description"));
            throw EMDLP(QStringLiteral("Вместо ссылки на тикет получен нераспознанный ответ:") + text);
        }
        const qint64 before = ResultStream ? ResultStream->size() : 0;
        MDLPQueryData(QStringLiteral("GET"), link, QString(), false, false, timeout, Wait,
                      QStringLiteral("GETDOCUMENTDATA"), QStringList(), ResultStream, ID_ORG);
        if (!ResultStream || ResultStream->size() == before)
            throw EMDLP(QStringLiteral("Получены пустые данные!"));
    });
}

// Timeout comes before WaitFor404 here but after it in MDLPGetTicket1. Since int and bool convert
// to each other silently, swapped arguments would still compile.
QString MDLPGetTicket(const QString &DocumentID, TMyWait *Wait, int Timeout, bool WaitFor404, qint64 ID_ORG)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    MDLPGetTicket1(DocumentID, &buffer, Wait, WaitFor404, Timeout, ID_ORG);
    return QString::fromUtf8(buffer.data());
}
