#pragma once
// Calls of the EGAIS transport module, a local HTTP service beside the workstation: the list of
// waiting documents, a document, its deletion, and a document posted as a multipart form.
//
// The base address is the local setting EgaisUrl; paths are appended to it, document addresses
// are used whole as the module hands them out (http or https only: any other scheme fails
// before a connection is made). A call fails only when no HTTP answer arrives at all; the
// status code is kept (LastStatus) for the callers to report a refusal. Nothing here raises for the
// network: the caller gets false and writes its own protocol line.
#include <QByteArray>
#include <QString>

// What the module answered to a POST: a root element is required; a child "error" means
// refusal; "url" carries the transport ID the document was accepted under, "sign" the module's
// signature. Texts are decoded from UTF-8.
struct TEgaisAnswer
{
    bool HasRoot = false;
    bool HasError = false, HasUrl = false, HasSign = false;
    QString Error, Url, Sign;
    QString Text; // the whole answer as text
};

class TEgaisTransport
{
public:
    // baseUrl empty: the local setting EgaisUrl.
    explicit TEgaisTransport(const QString &baseUrl = QString());

    const QString &BaseUrl() const { return FBaseUrl; }
    // The base address followed by a path ("/opt/out").
    QString Url(const QString &path) const;

    // GET of a whole address; false when no answer arrived.
    bool Get(const QString &address, QByteArray &answer);
    // The HTTP status of the last answer (0 before any); a status from 400 up is the module's
    // refusal, which the callers report as such (StatusError) instead of reading its page.
    int LastStatus() const { return FLastStatus; }
    // "Транспортный модуль ответил ошибкой 404 по адресу …" for such a status, else empty.
    QString StatusError(const QString &address) const;
    // DELETE of a whole address; false when no answer arrived.
    bool Delete(const QString &address);
    // POST of the document to the base address + path as "multipart/form-data" with one part:
    // the field "xml_file", the caller's file name, "Application/octet-string", the UTF-8 bytes.
    bool PostDocument(const QString &path, const QString &fileName, const QByteArray &xmlUtf8, QByteArray &answer);

    // The module's answer to a POST read as UTF-8 XML (see TEgaisAnswer); never raises.
    static TEgaisAnswer ReadAnswer(const QByteArray &bytes);

    // Time-outs of every call (milliseconds).
    int ConnectTimeout = 30000;
    int TotalTimeout = 60000;

private:
    bool send(const QString &method, const QString &url, const QByteArray &contentType, const QByteArray &body,
              QByteArray &answer);
    QString FBaseUrl;
    int FLastStatus = 0;
};
