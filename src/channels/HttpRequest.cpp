/*
 * Performs HTTP and HTTPS requests with libcurl, one THttpRequest per exchange, either in steps
 * through Send and Wait or in one blocking Perform. Send turns the stored settings into handle
 * options and queues the transfer; Wait moves it forward, and finish records the status or an
 * error text. During Wait the static callbacks collect headers and body, feed an upload file and
 * report progress. TLS sessions are shared through a process-wide share handle, or through the
 * connection set given to the request, except when a device certificate is accepted. Multipart
 * bodies, URL splitting and connect-to mappings are handled here too.
 */
#include "HttpRequest.h"

#include <QFile>
#include <QIODevice>
#include <QUrl>
#include <mutex>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace {
CURLM *multi(void *p) { return static_cast<CURLM *>(p); }
CURL *easy(void *p) { return static_cast<CURL *>(p); }

// The slice of Perform between stop checks.
constexpr int PerformSliceMs = 50;

// The faults a local device's own certificate may have: an issuer nobody trusts, a usage not
// meant for a server, being out of date. Anything else (a bad signature) still fails.
int acceptDeviceFaults(int preverifyOk, X509_STORE_CTX *ctx)
{
    // the device's own certificate is held against the fingerprint it had at its first use
    if (X509_STORE_CTX_get_error_depth(ctx) == 0) {
        // OpenSSL passes no user pointer to this callback, so the request is reached through the
        // SSL object and its context, where deviceSslContext stored it.
        auto *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(ctx, SSL_get_ex_data_X509_STORE_CTX_idx()));
        auto *request = ssl ? static_cast<THttpRequest *>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl))) : nullptr;
        X509 *cert = X509_STORE_CTX_get_current_cert(ctx);
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int len = 0;
        if (request && cert && X509_digest(cert, EVP_sha256(), md, &len) == 1
            && !request->AcceptDevicePin(QByteArray(reinterpret_cast<const char *>(md), int(len)).toHex())) {
            // Depth 0 is the server's own certificate. This test precedes the preverifyOk
            // shortcut, so even a certificate with a valid chain is refused when its fingerprint
            // differs from the stored one.
            X509_STORE_CTX_set_error(ctx, X509_V_ERR_CERT_REJECTED);
            return 0;
        }
    }
    if (preverifyOk)
        return 1;
    switch (X509_STORE_CTX_get_error(ctx)) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_INVALID_PURPOSE:
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
        // Returning 1 alone would not be enough: libcurl reads the stored verification result
        // after the handshake, so the tolerated error has to be cleared as well.
        X509_STORE_CTX_set_error(ctx, X509_V_OK);
        return 1;
    default:
        return 0;
    }
}

// libcurl calls this with a new TLS context before the handshake. It leaves the request's address
// there for acceptDeviceFaults and replaces the verify callback, so the request must outlive the
// connection.
CURLcode deviceSslContext(CURL *, void *sslCtx, void *request)
{
    SSL_CTX_set_app_data(static_cast<SSL_CTX *>(sslCtx), request);
    SSL_CTX_set_verify(static_cast<SSL_CTX *>(sslCtx), SSL_VERIFY_PEER, &acceptDeviceFaults);
    return CURLE_OK;
}

// Guards connectToMappings, which SetConnectTo replaces and Send reads, possibly on different
// threads.
std::mutex connectToLock;
QList<QByteArray> connectToMappings;

void globalInit()
{
    // A function-local static runs its initialiser once, also when several threads arrive
    // together; the others wait until it is done.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_ALL);
        return true;
    }();
    (void)done;
}

// TLS sessions shared by every request of the process: the next connection to the same
// server with the same security settings resumes the session instead of a full handshake.
// Connections themselves are not shared here: a request opens and closes its own unless it is
// given a thread's kept connections (THttpConnections, with sessions of their own).
std::mutex sharedLocks[CURL_LOCK_DATA_LAST];

// libcurl calls this pair around each access to shared data. There is one mutex per kind of data,
// indexed by the kind itself.
void lockShared(CURL *, curl_lock_data data, curl_lock_access, void *) { sharedLocks[data].lock(); }
void unlockShared(CURL *, curl_lock_data data, void *) { sharedLocks[data].unlock(); }

CURLSH *sharedSessions()
{
    // Created at first use and kept until the process ends, as requests on different threads may
    // use it. A null result makes Send work without sharing.
    static CURLSH *const share = [] {
        CURLSH *sh = curl_share_init();
        if (sh) {
            curl_share_setopt(sh, CURLSHOPT_LOCKFUNC, &lockShared);
            curl_share_setopt(sh, CURLSHOPT_UNLOCKFUNC, &unlockShared);
            curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        }
        return sh;
    }();
    return share;
}

// The set of kept connections open on this thread.
thread_local THttpConnections *threadConnections = nullptr;
} // namespace

THttpConnections::THttpConnections()
{
    // A set opened while another is open on this thread stays inactive: FOpened is not set, so its
    // destructor leaves the outer set in place.
    if (threadConnections)
        return;
    globalInit();
    // One thread only: no lock functions. Name look-ups and TLS sessions of the set's
    // connections are kept with them.
    if (CURLSH *sh = curl_share_init()) {
        // Sharing the connection pool lets a kept connection outlive the request that opened it,
        // although each request has its own multi handle.
        curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(sh, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        FShare = sh;
    }
    FOpened = true;
    threadConnections = this;
}

THttpConnections::~THttpConnections()
{
    if (!FOpened)
        return;
    threadConnections = nullptr;
    // A share handle cannot be freed while an easy handle still uses it, so requests using the set
    // must be destroyed before it, and on the thread that opened it.
    if (FShare)
        curl_share_cleanup(static_cast<CURLSH *>(FShare));
}

THttpConnections *THttpConnections::Current() { return threadConnections; }

// The method is stored in upper case because Send compares it with "HEAD", "GET", "POST" and "PUT"
// exactly.
THttpRequest::THttpRequest(const QString &method, const QString &url)
    : FMethod(method.toUpper().toLatin1()), FUrl(url.toUtf8())
{
    globalInit();
}

// Abort first detaches the easy handle from the multi handle. The header and mapping lists come
// after the handles because libcurl refers to them by pointer.
THttpRequest::~THttpRequest()
{
    Abort();
    if (FEasy)
        curl_easy_cleanup(easy(FEasy));
    if (FMulti)
        curl_multi_cleanup(multi(FMulti));
    if (FHeaderList)
        curl_slist_free_all(static_cast<curl_slist *>(FHeaderList));
    if (FConnectToList)
        curl_slist_free_all(static_cast<curl_slist *>(FConnectToList));
    delete FBodyFileDevice;
}

void THttpRequest::SetHeader(const QString &name, const QString &value)
{
    // Lines are added, not replaced, so setting the same name twice sends both.
    FRequestHeaders << (name.toUtf8() + ": " + value.toUtf8());
}

// A body in memory and a body file exclude each other; the setter called last wins.
void THttpRequest::SetBody(const QByteArray &body)
{
    FSendBody = body;
    FBodyFile.clear();
}

void THttpRequest::SetBodyFile(const QString &fileName)
{
    FBodyFile = fileName;
    FSendBody.clear();
}

// Removes the query, user name, password and fragment for logging, so /a?k=1#x keeps only /a of
// its path. Text that QUrl cannot parse is cut at the first question mark.
QString THttpRequest::LogUrl(const QString &url)
{
    QUrl u(url);
    if (!u.isValid())
        return url.section(QLatin1Char('?'), 0, 0);
    return u.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

// Names match without regard to case and the first match wins. An empty result means either no
// such header or one with an empty value.
QByteArray THttpRequest::Header(const QByteArray &name) const
{
    for (const QByteArray &line : FHeaderLines) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

size_t THttpRequest::onBody(char *data, size_t size, size_t n, void *self)
{
    auto *r = static_cast<THttpRequest *>(self);
    const qint64 len = qint64(size * n);
    if (r->FResponseDevice) {
        // Returning fewer bytes than offered makes libcurl end the transfer. The flag lets finish
        // report the device's error instead of libcurl's general one.
        if (r->FResponseDevice->write(data, len) != len) {
            r->FWriteFailed = true;
            return 0;
        }
    } else {
        r->FBody.append(data, len);
    }
    return size_t(len);
}

size_t THttpRequest::onHeader(char *data, size_t size, size_t n, void *self)
{
    auto *r = static_cast<THttpRequest *>(self);
    const QByteArray line = QByteArray(data, qsizetype(size * n)).trimmed();
    // A status line ("HTTP/1.1 204 Nothing Here") starts a new answer; the last one wins.
    if (line.startsWith("HTTP/")) {
        // An interim answer such as 100 comes before the final one, and its headers must not mix
        // with it.
        r->FHeaderLines.clear();
        const int sp1 = line.indexOf(' ');
        // The text starts after the second space: in "HTTP/1.1 204 Nothing Here" the spaces are at
        // 8 and 12, leaving "Nothing Here". A line without a second space gives an empty text.
        const int sp2 = sp1 < 0 ? -1 : line.indexOf(' ', sp1 + 1);
        r->FStatusText = sp2 < 0 ? QString() : QString::fromUtf8(line.mid(sp2 + 1)).trimmed();
    } else if (!line.isEmpty()) {
        r->FHeaderLines << line;
        // A body of a known length is received into one buffer, not grown piece by piece.
        if (!r->FResponseDevice && line.size() > 15 && qstrnicmp(line.constData(), "content-length:", 15) == 0) {
            const qint64 length = line.mid(15).trimmed().toLongLong();
            // The length is the server's claim, so memory is reserved ahead only up to 256 MB
            // (268435456 bytes). A longer body is still received and grows as data arrives.
            if (length > 0 && length <= (qint64(256) << 20))
                r->FBody.reserve(qsizetype(length));
        }
    }
    return size * n;
}

size_t THttpRequest::onRead(char *data, size_t size, size_t n, void *self)
{
    auto *r = static_cast<THttpRequest *>(self);
    const qint64 got = r->FBodyFileDevice->read(data, qint64(size * n));
    // 0 means the end of the body to libcurl, so a read error is passed on as an abort.
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

// A false answer from FProgress stops the transfer: the 1 returned makes libcurl fail it, and
// FAborted marks the stop as wanted.
int THttpRequest::onProgress(void *self, qint64 dlTotal, qint64 dlNow, qint64 ulTotal, qint64 ulNow)
{
    auto *r = static_cast<THttpRequest *>(self);
    if (r->FProgress && !r->FProgress(dlNow, dlTotal, ulNow, ulTotal)) {
        r->FAborted = true;
        return 1;
    }
    return 0;
}

bool THttpRequest::AcceptDevicePin(const QByteArray &sha256Hex)
{
    // Noted before the comparison, so the fingerprint is known at first use and also after a
    // refusal. An empty FDevicePin accepts whatever is seen; a stored one must be lower-case hex,
    // as toHex produces, for the comparison to match.
    FSeenPin = sha256Hex;
    if (!FDevicePin.isEmpty() && FDevicePin != sha256Hex) {
        FPinRefused = true;
        return false;
    }
    return true;
}

// Prepares and queues the request without waiting for anything. Settings must be complete before
// the call, and it is meant to run once per object, since it creates the handles the destructor
// frees.
void THttpRequest::Send()
{
    FMulti = curl_multi_init();
    FEasy = curl_easy_init();
    CURL *e = easy(FEasy);
    curl_easy_setopt(e, CURLOPT_URL, FUrl.constData());
    {
        std::lock_guard<std::mutex> g(connectToLock);
        if (!connectToMappings.isEmpty()) {
            struct curl_slist *mappings = nullptr;
            for (const QByteArray &m : connectToMappings)
                mappings = curl_slist_append(mappings, m.constData());
            // The strings are copied under the lock, so a later SetConnectTo does not touch this
            // request. The list is kept in a member because libcurl does not copy it.
            FConnectToList = mappings;
            curl_easy_setopt(e, CURLOPT_CONNECT_TO, mappings);
        }
    }
    // a device's certificate is looked at on every connection: its sessions are not resumed
    // and its connection is its own
    if (FConnections && FConnections->FShare && !FAcceptDeviceCertificate)
        curl_easy_setopt(e, CURLOPT_SHARE, static_cast<CURLSH *>(FConnections->FShare));
    else if (CURLSH *sh = sharedSessions(); sh && !FAcceptDeviceCertificate)
        curl_easy_setopt(e, CURLOPT_SHARE, sh);
    // Only the allowed schemes, and no redirect anywhere: a link never reaches a local file or
    // another protocol.
    const char *protocols = FSchemes == SchemeHttp ? "http" : FSchemes == SchemeHttps ? "https" : "http,https";
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!FCaFile.isEmpty())
        curl_easy_setopt(e, CURLOPT_CAINFO, FCaFile.constData());
    if (FAcceptDeviceCertificate) {
        // The host name is not compared for a device; its certificate is judged by fingerprint in
        // acceptDeviceFaults.
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &deviceSslContext);
        curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
    }
    // Zero or negative timeouts fall back to 30 seconds for connecting and 60 for the whole
    // request.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(FConnectTimeout > 0 ? FConnectTimeout : 30000));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(FTotalTimeout > 0 ? FTotalTimeout : 60000));
    if (FStallTimeout > 0) {
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // Whole seconds are needed: 2500 ms gives 2, and 400 ms is raised to 1 because 0 would
        // switch the check off.
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(qMax(1, FStallTimeout / 1000)));
    }
    // libcurl writes into this buffer during the transfer and finish reads it, so it has to live
    // as long as the handle.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, FErrorBuffer);
    if (FReadSize > 0)
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, long(FReadSize));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &THttpRequest::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &THttpRequest::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &THttpRequest::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

    // POST and PUT take the body branch even with nothing to send, so that an explicit length of 0
    // goes out.
    const bool hasBody = !FSendBody.isEmpty() || !FBodyFile.isEmpty() || FMethod == "POST" || FMethod == "PUT";
    if (FMethod == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (hasBody) {
        if (!FBodyFile.isEmpty()) {
            FBodyFileDevice = new QFile(FBodyFile);
            if (!FBodyFileDevice->open(QIODevice::ReadOnly)) {
                // The request was not queued, so the end is recorded here and the next Wait
                // returns Failed at once.
                FDone = true;
                FErrorText = QStringLiteral("Не удалось открыть файл ") + FBodyFile;
                return;
            }
            curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(e, CURLOPT_READFUNCTION, &THttpRequest::onRead);
            curl_easy_setopt(e, CURLOPT_READDATA, this);
            curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(FBodyFileDevice->size()));
            // Upload mode makes libcurl send PUT, so the real method is put back over it.
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, FMethod.constData());
        } else {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(FSendBody.size()));
            // libcurl does not copy these bytes, so FSendBody must stay unchanged until the
            // request ends. The size set above allows zero bytes inside the body.
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, FSendBody.constData());
            if (FMethod != "POST")
                curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, FMethod.constData());
        }
    } else if (FMethod != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, FMethod.constData());
    }
    curl_slist *list = nullptr;
    for (const QByteArray &h : FRequestHeaders)
        list = curl_slist_append(list, h.constData());
    // No "Expect: 100-continue" round trip for large bodies.
    list = curl_slist_append(list, "Expect:");
    // libcurl keeps only the pointer, so the list is held here until the destructor has released
    // the handle.
    FHeaderList = list;
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
    // This only queues the transfer; nothing is sent until Wait runs the multi handle.
    curl_multi_add_handle(multi(FMulti), e);
    FAdded = true;
}

void THttpRequest::finish(int rc)
{
    FDone = true;
    FCurlCode = rc;
    if (rc == CURLE_OK) {
        long code = 0;
        curl_easy_getinfo(easy(FEasy), CURLINFO_RESPONSE_CODE, &code);
        // Any complete HTTP answer counts as success here: a 404 sets FStatus and leaves
        // FErrorText empty, so Wait returns Answered.
        FStatus = int(code);
    } else if (FWriteFailed) {
        FErrorText = QStringLiteral("Ошибка записи ответа: ") + (FResponseDevice ? FResponseDevice->errorString() : QString());
    } else {
        // The buffer holds the more detailed message; when it is empty the general text of the
        // code is used, as an empty FErrorText would read as success.
        FErrorText = QString::fromUtf8(FErrorBuffer[0] ? FErrorBuffer : curl_easy_strerror(CURLcode(rc)));
        if (FErrorText.isEmpty())
            FErrorText = QString::fromUtf8(curl_easy_strerror(CURLcode(rc)));
    }
}

// Does one round of work and waits up to msec for socket activity, so it may return Pending early
// and has to be called again. After the end it keeps returning the same outcome.
THttpRequest::WaitResult THttpRequest::Wait(int msec)
{
    if (FDone)
        return FErrorText.isEmpty() ? Answered : Failed;
    if (!FAdded)
        return Failed;
    int running = 0;
    // Runs once before the poll to start or continue the transfer, and once after it to handle
    // what arrived. A request that ends in the first run skips the wait.
    curl_multi_perform(multi(FMulti), &running);
    if (running > 0) {
        curl_multi_poll(multi(FMulti), nullptr, 0, msec, nullptr);
        curl_multi_perform(multi(FMulti), &running);
    }
    int left = 0;
    while (CURLMsg *m = curl_multi_info_read(multi(FMulti), &left)) {
        if (m->msg != CURLMSG_DONE)
            continue;
        // The result is taken before the handle is removed, because the message is no longer valid
        // afterwards.
        finish(int(m->data.result));
        curl_multi_remove_handle(multi(FMulti), easy(FEasy));
        FAdded = false;
    }
    if (!FDone)
        return Pending;
    return FErrorText.isEmpty() ? Answered : Failed;
}

void THttpRequest::Abort()
{
    // Has an effect only while the transfer is queued, so it may be repeated and does not change a
    // finished result. Wait returns Failed after it.
    if (FAdded) {
        curl_multi_remove_handle(multi(FMulti), easy(FEasy));
        FAdded = false;
        FAborted = true;
        if (!FDone) {
            FDone = true;
            FCurlCode = CURLE_ABORTED_BY_CALLBACK;
            FErrorText = QString::fromUtf8(curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK));
        }
    }
}

// Blocks the calling thread, asking stop after each slice of at most about 50 ms of waiting. True
// means that an answer came, whatever its status; an empty stop lets the request run until it ends
// or times out.
bool THttpRequest::Perform(const std::function<bool()> &stop)
{
    Send();
    for (;;) {
        const WaitResult w = Wait(PerformSliceMs);
        if (w != Pending)
            return w == Answered;
        if (stop && stop()) {
            Abort();
            return false;
        }
    }
}

void THttpMultipart::AddPart(const QList<QByteArray> &headerLines, const QByteArray &data)
{
    // The line break before a boundary belongs to the delimiter, not to the preceding data, so it
    // is added here instead of after each part.
    if (!FFirst)
        FBody += "\r\n";
    FFirst = false;
    FBody += "--" + FBoundary + "\r\n";
    for (const QByteArray &h : headerLines)
        FBody += h + "\r\n";
    // The empty line separates the part's headers from its data and is needed even without
    // headers. The data goes in unchanged, so it must not contain the boundary.
    FBody += "\r\n";
    FBody += data;
}

QByteArray THttpMultipart::Finish()
{
    // The two dashes after the boundary mark the end of the body. Call this once, after the last
    // part, because it appends to the same buffer.
    FBody += "\r\n--" + FBoundary + "--\r\n";
    return FBody;
}

// Splits the URL with libcurl's own parser, the library that also connects, so both read it alike.
// Both output pointers must be valid.
bool THttpRequest::UrlSchemeAndHost(const QString &url, QString *scheme, QString *host)
{
    globalInit();
    scheme->clear();
    host->clear();
    CURLU *u = curl_url();
    if (!u)
        return false;
    // An address without a scheme gets a guessed one, normally http, and schemes libcurl does not
    // support are still reported, leaving the caller to decide on them.
    bool ok = curl_url_set(u, CURLUPART_URL, url.trimmed().toUtf8().constData(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME)
              == CURLUE_OK;
    char *part = nullptr;
    if (ok && curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK && part) {
        *scheme = QString::fromUtf8(part).toLower();
        // Each part is a string allocated by libcurl and must be freed with curl_free.
        curl_free(part);
        part = nullptr;
    } else {
        ok = false;
    }
    if (ok && curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK && part) {
        *host = QString::fromUtf8(part);
        curl_free(part);
    } else {
        ok = false;
    }
    curl_url_cleanup(u);
    if (!ok) {
        // A scheme found before the host failed is dropped again, so a false result comes with two
        // empty strings.
        scheme->clear();
        host->clear();
    }
    return ok;
}

// Replaces the whole list for requests sent from now on; those already sent keep their copy. An
// empty list ends the redirection.
void THttpRequest::SetConnectTo(const QList<QByteArray> &mappings)
{
    std::lock_guard<std::mutex> g(connectToLock);
    connectToMappings = mappings;
}
