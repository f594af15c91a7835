#include "EgaisTransport.h"

#include "AppIniFile.h"
#include "EgaisXml.h"
#include "HttpRequest.h"

#include <QRandomGenerator>

namespace {

QByteArray newBoundary()
{
    return QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0') + "_egais_boundary";
}

// A file name as a quoted header value: quotes, line breaks and non-ASCII bytes left out.
QByteArray headerFileName(const QString &name)
{
    QByteArray out;
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F && c != QLatin1Char('"') && c != QLatin1Char('\\'))
            out += char(c.unicode());
    return out;
}

} // namespace

TEgaisTransport::TEgaisTransport(const QString &baseUrl)
    : FBaseUrl(baseUrl.isEmpty() ? GetAppIniFile()->EgaisUrl() : baseUrl)
{
}

QString TEgaisTransport::Url(const QString &path) const { return FBaseUrl + path; }

bool TEgaisTransport::send(const QString &method, const QString &url, const QByteArray &contentType,
                           const QByteArray &body, QByteArray &answer)
{
    answer.clear();
    THttpRequest r(method, url);
    r.SetSchemes(THttpRequest::SchemeAny);
    r.SetConnectTimeout(ConnectTimeout);
    r.SetTotalTimeout(TotalTimeout);
    if (!contentType.isEmpty()) {
        r.SetHeader(QStringLiteral("Content-Type"), QString::fromLatin1(contentType));
        r.SetBody(body);
    }
    if (!r.Perform())
        return false;
    answer = r.Body();
    return true;
}

bool TEgaisTransport::Get(const QString &address, QByteArray &answer)
{
    return send(QStringLiteral("GET"), address, QByteArray(), QByteArray(), answer);
}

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
    TEgaisAnswer a;
    a.Text = QString::fromUtf8(bytes);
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
