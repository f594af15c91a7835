/*
 * Exchanges HTTP messages with the module and turns the reply to a posted document into a
 * TEgaisAnswer. Get, Delete and PostDocument share send, which records the status and hands back
 * the body; a true result means just that a reply came, so StatusError has to be asked before the
 * body is used. ReadAnswer first tries PlainAnswer, a forward scan with one cursor, and builds a
 * DOM document when the scan gives up. Both ways fill the same fields, so a change to one needs
 * the same change in the other.
 */
#include "EgaisTransport.h"

#include "AppIniFile.h"
#include "EgaisXml.h"
#include "HttpRequest.h"

#include <QRandomGenerator>

#include <string_view>

namespace {

// The random number is padded to 16 hex digits, so the boundary has a constant length of 31
// characters: 255 gives "00000000000000ff_egais_boundary".
QByteArray newBoundary()
{
    return QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0') + "_egais_boundary";
}

// A file name as a quoted header value: quotes, line breaks and non-ASCII bytes left out.
QByteArray headerFileName(const QString &name)
{
    // Backslashes are dropped as well, since they act as escapes inside a quoted value.
    QByteArray out;
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != QLatin1Char('"') && c != QLatin1Char('\\'))
            out += char(c.unicode());
    return out;
}

// The module's usual answer read without building a document: an optional UTF-8 declaration,
// a root element holding only plain elements, each with plain text or nothing. Anything else
// (attributes, entities, CDATA, comments, nesting, line breaks "\r", texts of blanks alone,
// bytes outside printable ASCII, a malformed document) gives false, and the document reads it.
// Element names are ASCII, so their upper case is the DOM's.
class PlainAnswer
{
public:
    // Keeps pointers into the caller's bytes without a copy, so the array must stay alive and
    // unchanged while the reader is used.
    explicit PlainAnswer(const QByteArray &bytes) : p(bytes.constData()), end(p + bytes.size()) {}

    // Fields are filled while scanning, so a false result can leave some of them set; the caller
    // must then discard the structure. For "<A><url>x</url></A>" the root name is A, the loop
    // takes url = "x", stops at "</" and the closing tag is matched against A.
    bool read(TEgaisAnswer &a)
    {
        declaration();
        blanks();
        std::string_view root;
        if (!startTag(root))
            return false;
        for (;;) {
            blanks();
            // The closing tag is left unread here, because its name still has to equal the root's.
            // Input that ends early doesn't stop the loop this way: the next startTag fails on it.
            if (end - p >= 2 && p[0] == '<' && p[1] == '/')
                break;
            std::string_view name, text;
            if (!startTag(name) || !plainText(text) || !endTag(name))
                return false;
            take(name, text, "ERROR", a.HasError, a.Error);
            take(name, text, "URL", a.HasUrl, a.Url);
            take(name, text, "SIGN", a.HasSign, a.Sign);
        }
        if (!endTag(root))
            return false;
        blanks();
        // Anything but blanks after the root refuses the whole text, even though the fields are
        // already filled.
        if (p != end)
            return false;
        a.HasRoot = true;
        return true;
    }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    bool literal(std::string_view s)
    {
        // The length is tested before the view is made, so nothing past the end is read. The
        // cursor moves only on a full match, which lets alternatives be tried one after another
        // from the same place.
        if (size_t(end - p) < s.size() || std::string_view(p, s.size()) != s)
            return false;
        p += s.size();
        return true;
    }
    // The declaration, when the text opens with one of the plain UTF-8 forms (any other is left
    // for the start tag to refuse).
    void declaration()
    {
        // The start is remembered because a partly matching declaration has already moved the
        // cursor. The "|| true" makes the standalone part optional.
        const char *const from = p;
        if (literal("<?xml version=\"1.0\" encoding=\"") && (literal("UTF-8\"") || literal("utf-8\"")) &&
            (literal(" standalone=\"no\"") || literal(" standalone=\"yes\"") || true) && literal("?>"))
            return;
        p = from;
    }
    void blanks()
    {
        while (p < end && isBlank(*p))
            ++p;
    }
    bool name(std::string_view &out)
    {
        const char *const from = p;
        if (p == end || !isNameStart(*p))
            return false;
        while (++p < end && isNameChar(*p)) {
        }
        out = std::string_view(from, size_t(p - from));
        return true;
    }
    // The ">" must follow the name directly, so "<error/>" or a tag with an attribute is refused
    // here and goes to the DOM. A prefixed name fails too, as ":" is no name character.
    bool startTag(std::string_view &n) { return literal("<") && name(n) && literal(">"); }
    bool endTag(std::string_view n) { return literal("</") && literal(n) && literal(">"); }
    // Printable ASCII but for '<', '&' and '>', and tabs and line feeds; not blanks alone.
    bool plainText(std::string_view &out)
    {
        const char *const from = p;
        bool blankOnly = true;
        for (; p < end && *p != '<'; ++p) {
            const char c = *p;
            if (c == '\t' || c == '\n')
                continue;
            // Bytes from 0x80 up are refused whether char is signed or not: they are negative in
            // the first case and above 0x7E in the second.
            if (c < 0x20 || c > 0x7E || c == '&' || c == '>')
                return false;
            blankOnly = blankOnly && c == ' ';
        }
        out = std::string_view(from, size_t(p - from));
        // An empty element passes, so "<error></error>" still counts as an error that is present.
        return !blankOnly || out.empty();
    }
    // The first element of the name (in any case) gives the value.
    static void take(std::string_view n, std::string_view text, std::string_view upper, bool &found, QString &value)
    {
        if (found || n.size() != upper.size())
            return;
        // Lower-case letters are raised by 32, so 'u' (117) becomes 'U' (85) and "Url" matches
        // "URL". The lengths are already equal, which keeps the index inside both texts.
        for (size_t i = 0; i < n.size(); ++i)
            if (char(n[i] >= 'a' && n[i] <= 'z' ? n[i] - 32 : n[i]) != upper[i])
                return;
        found = true;
        value = QString::fromLatin1(text.data(), qsizetype(text.size()));
    }

    const char *p, *end;
};

} // namespace

TEgaisTransport::TEgaisTransport(const QString &baseUrl)
    : FBaseUrl(baseUrl.isEmpty() ? GetAppIniFile()->EgaisUrl() : baseUrl)
{
}

QString TEgaisTransport::Url(const QString &path) const { return FBaseUrl + path; }

bool TEgaisTransport::send(const QString &method, const QString &url, const QByteArray &contentType,
                           const QByteArray &body, QByteArray &answer)
{
    // Both results are reset before the request, so after a failed call the caller can't take the
    // previous body or status for the new one.
    answer.clear();
    FLastStatus = 0;
    THttpRequest r(method, url);
    r.SetSchemes(THttpRequest::SchemeAny);
    r.SetConnectTimeout(ConnectTimeout);
    r.SetTotalTimeout(TotalTimeout);
    // An empty content type marks a request without a body; a body passed with it would not be
    // sent.
    if (!contentType.isEmpty()) {
        r.SetHeader(QStringLiteral("Content-Type"), QString::fromLatin1(contentType));
        r.SetBody(body);
    }
    if (!r.Perform())
        return false;
    FLastStatus = r.Status();
    answer = r.Body();
    return true;
}

QString TEgaisTransport::StatusError(const QString &address) const
{
    // A status of 0, when no answer came, also gives an empty text; that case shows only in the
    // false result of the call.
    if (FLastStatus < 400)
        return QString();
    return QStringLiteral("Транспортный модуль ответил ошибкой ") + QString::number(FLastStatus) + QStringLiteral(" по адресу ")
        + address;
}

bool TEgaisTransport::Get(const QString &address, QByteArray &answer)
{
    return send(QStringLiteral("GET"), address, QByteArray(), QByteArray(), answer);
}

// The reply's body is dropped, and true doesn't prove the document is gone: a 404 also returns
// true and shows in LastStatus.
bool TEgaisTransport::Delete(const QString &address)
{
    QByteArray ignored;
    return send(QStringLiteral("DELETE"), address, QByteArray(), QByteArray(), ignored);
}

bool TEgaisTransport::PostDocument(const QString &path, const QString &fileName, const QByteArray &xmlUtf8,
                                   QByteArray &answer)
{
    THttpMultipart m(newBoundary());
    m.AddPart({"Content-Disposition: form-data; name=\"xml_file\"; filename=\"" + headerFileName(fileName) + "\"",
               "Content-Type: Application/octet-string"},
              xmlUtf8);
    const QByteArray body = m.Finish();
    return send(QStringLiteral("POST"), Url(path), m.ContentType(), body, answer);
}

TEgaisAnswer TEgaisTransport::ReadAnswer(const QByteArray &bytes)
{
    TEgaisAnswer plain;
    plain.Text = QString::fromUtf8(bytes);
    if (PlainAnswer(bytes).read(plain))
        return plain;
    // Starts from a fresh structure, because the failed scan may have set fields before it
    // stopped. Just the decoded text is carried over, so it is available even when the document
    // can't be parsed and HasRoot stays false.
    TEgaisAnswer a;
    a.Text = std::move(plain.Text);
    QDomDocument doc;
    if (!egais::LoadDocument(doc, bytes))
        return a;
    const QDomElement root = doc.documentElement();
    a.HasRoot = !root.isNull();
    if (!a.HasRoot)
        return a;
    bool found = false;
    a.Error = egais::Text(root, QStringLiteral("error"), &found);
    a.HasError = found;
    a.Url = egais::Text(root, QStringLiteral("url"), &found);
    a.HasUrl = found;
    a.Sign = egais::Text(root, QStringLiteral("sign"), &found);
    a.HasSign = found;
    return a;
}
