/*
 * Runs FTP requests one at a time on a libcurl easy handle, driven by a multi handle that keeps
 * the connection open between them. A request calls prepare() to reset state and options, sets
 * what is special to it, calls perform(), then takes back options that would otherwise stick to
 * the handle. During perform() libcurl calls the functions in FtpCurlCallbacks, which collect
 * reply lines, move data to or from a QIODevice and check for an abort. The replies stay readable
 * until the next prepare().
 */
#include "FtpClient.h"

#include <QUrl>

#include <curl/curl.h>

#include <netdb.h>

namespace {
// Global libcurl setup must precede the first handle. The constructor of TFtpClient holds one
// function-local static of this type, which C++ initialises once even when threads race.
struct CurlGlobal
{
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};
CURL *ftpHandle(void *h) { return static_cast<CURL *>(h); }
CURLM *ftpMulti(void *h) { return static_cast<CURLM *>(h); }

// The longest the request loop sleeps between two looks at the transfer when no socket gets
// ready. libcurl's own loop (curl_easy_perform) sleeps a whole second there, and it does when a
// server answers PASV so quickly that the reply is read before the data connection is watched:
// a second lost on every file and listing.
constexpr int kIdleWaitMs = 10;
} // namespace

struct FtpCurlCallbacks
{
    static size_t appendBytes(char *p, size_t size, size_t n, void *out)
    {
        static_cast<QByteArray *>(out)->append(p, qsizetype(size * n));
        return size * n;
    }
    // A short write, or -1 cast to size_t, differs from the count offered, and libcurl then ends
    // the transfer with a write error.
    static size_t writeDevice(char *p, size_t size, size_t n, void *device)
    {
        return size_t(static_cast<QIODevice *>(device)->write(p, qint64(size * n)));
    }
    static size_t readDevice(char *p, size_t size, size_t n, void *device)
    {
        const qint64 r = static_cast<QIODevice *>(device)->read(p, qint64(size * n));
        // Returning 0 tells libcurl the upload is complete, so a read error has to be reported by
        // the abort value instead.
        return r < 0 ? CURL_READFUNC_ABORT : size_t(r);
    }
    static size_t header(char *p, size_t size, size_t n, void *self)
    {
        auto *c = static_cast<TFtpClient *>(self);
        QString line = QString::fromUtf8(p, qsizetype(size * n)).trimmed();
        c->FReplies << line;
        // Only a code followed by a space ends a reply: "211-Features" goes to FReplies alone,
        // while "211 End" also becomes FLastReply.
        if (line.size() >= 4 && line[0].isDigit() && line[3] == QLatin1Char(' '))
            c->FLastReply = line;
        return size * n;
    }
    // libcurl calls this repeatedly during a request, also while no data moves, and a non-zero
    // result ends it. OnProgress is asked only for Download and Upload; data flows one way there,
    // so the sum is the bytes done.
    static int xfer(void *self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
    {
        auto *c = static_cast<TFtpClient *>(self);
        if (c->AbortFlag)
            return 1;
        if (c->FTransfer && c->OnProgress && c->OnProgress(qint64(dlnow + ulnow)))
            return 1;
        return 0;
    }
};

TFtpClient::TFtpClient()
{
    static CurlGlobal init;
    FCurl = curl_easy_init();
    FMulti = curl_multi_init();
}

TFtpClient::~TFtpClient()
{
    curl_multi_cleanup(ftpMulti(FMulti));
    curl_easy_cleanup(ftpHandle(FCurl));
}

// "213 1024" gives 213; an empty reply converts to 0.
int TFtpClient::LastCode() const { return FLastReply.left(3).toInt(); }

void TFtpClient::Disconnect()
{
    // the connection is kept by the multi handle between requests
    curl_multi_cleanup(ftpMulti(FMulti));
    curl_easy_cleanup(ftpHandle(FCurl));
    // New handles start with default options, which is enough because prepare() sets address,
    // login, timeouts and callbacks for each request. Must not be called while perform() is
    // running.
    FCurl = curl_easy_init();
    FMulti = curl_multi_init();
    Connected = false;
}

bool TFtpClient::Login()
{
    const bool ok = Quote({QStringLiteral("FEAT")});
    // Cleared before the scan so that features of a previously used server do not linger.
    Mlsd = Rest = false;
    for (const QString &r : FReplies) {
        const QString u = r.trimmed().toUpper();
        // FEAT lines come indented, hence the trimming, and may carry details after the name,
        // hence the prefix test. An MLST line is taken as support for MLSD too.
        Mlsd = Mlsd || u.startsWith(QLatin1String("MLST")) || u.startsWith(QLatin1String("MLSD"));
        Rest = Rest || u.startsWith(QLatin1String("REST STREAM"));
    }
    Connected = ok;
    return ok;
}

bool TFtpClient::Quote(const QStringList &commands)
{
    curl_slist *list = nullptr;
    for (const QString &c : commands)
        list = curl_slist_append(list, c.toUtf8().constData());
    prepare(QString());
    // With no body and an empty path libcurl logs in and sends the quoted commands without opening
    // a data connection.
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_QUOTE, list);
    const bool ok = perform();
    // libcurl holds the list by pointer, so it must live through perform() and be detached before
    // it is freed; otherwise the next request would use freed memory.
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_QUOTE, nullptr);
    curl_slist_free_all(list);
    return ok;
}

bool TFtpClient::Ask(const QString &command, QString &reply)
{
    if (!Quote({command}))
        return false;
    // On failure the caller's reply is left unchanged.
    reply = FLastReply;
    return true;
}

bool TFtpClient::Listing(const QString &command, QByteArray &out)
{
    prepare(QString());
    // Replaces libcurl's own listing command with the given text, and is taken back below so that
    // later requests do not send it. Data is appended to out, which is not emptied here.
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_CUSTOMREQUEST, command.toUtf8().constData());
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_WRITEFUNCTION, FtpCurlCallbacks::appendBytes);
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_WRITEDATA, &out);
    const bool ok = perform();
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_CUSTOMREQUEST, nullptr);
    return ok;
}

bool TFtpClient::Download(const QString &remote, QIODevice &target, qint64 offset)
{
    prepare(remote);
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_RESUME_FROM_LARGE, curl_off_t(offset));
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_WRITEFUNCTION, FtpCurlCallbacks::writeDevice);
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_WRITEDATA, &target);
    // Has to come after prepare(), which clears it; without it OnProgress would not be called.
    FTransfer = true;
    const bool ok = perform();
    // The offset sticks to the handle and would make a later transfer start in the middle.
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_RESUME_FROM_LARGE, curl_off_t(0));
    return ok;
}

bool TFtpClient::Upload(const QString &remote, QIODevice &source, qint64 offset, bool append)
{
    prepare(remote);
    // The device is moved to the first byte to send, and the size below counts only the rest: 1000
    // bytes with offset 400 announce 600, sent as APPE behind the 400 already there.
    source.seek(offset);
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_APPEND, offset > 0 || append ? 1L : 0L);
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_READFUNCTION, FtpCurlCallbacks::readDevice);
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_READDATA, &source);
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_INFILESIZE_LARGE, curl_off_t(source.size() - offset));
    FTransfer = true;
    const bool ok = perform();
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(ftpHandle(FCurl), CURLOPT_APPEND, 0L);
    return ok;
}

QString TFtpClient::PortNumber(const QString &port)
{
    const QString p = port.trimmed();
    bool digits = false;
    // Numbers and empty text pass through; a name such as "ftp" is looked up among the TCP
    // services. The result is in network byte order, hence ntohs, and an unknown name comes back
    // as it was.
    p.toUInt(&digits);
    if (p.isEmpty() || digits)
        return p;
    servent result{}, *found = nullptr;
    char buf[1024];
    if (getservbyname_r(p.toLatin1().constData(), "tcp", &result, buf, sizeof buf, &found) == 0 && found)
        return QString::number(ntohs(quint16(found->s_port)));
    return p;
}

QString TFtpClient::url(const QString &path) const
{
    const QString port = PortNumber(Port);
    QString u = QStringLiteral("ftp://") + Host + (port.isEmpty() ? QString() : QLatin1Char(':') + port) + QLatin1Char('/');
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // libcurl takes a URL path as relative to the login directory, so a leading slash must be
    // encoded to mean the root. The path \pub\a b.txt becomes %2Fpub/a%20b.txt; the parts are
    // encoded one by one to keep their separators.
    if (p.startsWith(QLatin1Char('/'))) {
        u += QStringLiteral("%2F");
        p.remove(0, 1);
    }
    QStringList parts;
    for (const QString &s : p.split(QLatin1Char('/')))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(s));
    return u + parts.join(QLatin1Char('/'));
}

// Must come first in a request: it wipes the previous replies, error and abort flag and puts back
// the default callbacks, over which the caller sets its own.
void TFtpClient::prepare(const QString &path)
{
    CURL *c = ftpHandle(FCurl);
    FReplies.clear();
    FLastReply.clear();
    FError.clear();
    FTransfer = false;
    AbortFlag = false;
    const QByteArray u = url(path).toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, User.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, Password.toUtf8().constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(c, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPSV, 0L);
    curl_easy_setopt(c, CURLOPT_FTP_USE_EPRT, 0L);
    // A null value selects passive mode; "-" selects active mode with the local address chosen by
    // libcurl.
    curl_easy_setopt(c, CURLOPT_FTPPORT, Passive ? nullptr : "-");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, TimeoutSec);
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, TimeoutSec);
    // Less than one byte per second for TimeoutSec seconds ends a stalled transfer, while a long
    // but moving one may go on.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, TimeoutSec);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, FtpCurlCallbacks::header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, FtpCurlCallbacks::xfer);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, FtpCurlCallbacks::appendBytes);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &FSink);
    // Keeps libcurl from using signals for timeouts, which do not work well with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
}

bool TFtpClient::perform()
{
    FSink.clear();
    CURLM *m = ftpMulti(FMulti);
    // Stands as the result if the handle cannot be added or the loop breaks before libcurl reports
    // completion.
    CURLcode rc = CURLE_FAILED_INIT;
    if (curl_multi_add_handle(m, ftpHandle(FCurl)) == CURLM_OK) {
        int running = 1;
        while (running) {
            if (curl_multi_perform(m, &running) != CURLM_OK)
                break;
            if (!running)
                break;
            // returns as soon as a socket is ready or a timer of libcurl's runs out
            if (curl_multi_poll(m, nullptr, 0, kIdleWaitMs, nullptr) != CURLM_OK)
                break;
        }
        int left = 0;
        // The outcome exists only as a message of the multi handle and has to be read before the
        // easy handle is removed.
        while (CURLMsg *msg = curl_multi_info_read(m, &left))
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == ftpHandle(FCurl))
                rc = msg->data.result;
        // Removing the handle allows it to be added again for the next request; the connection
        // stays with the multi handle.
        curl_multi_remove_handle(m, ftpHandle(FCurl));
    }
    if (rc != CURLE_OK)
        FError = QString::fromUtf8(curl_easy_strerror(rc));
    // Other errors, such as a refused command, leave Connected as it was, since the connection may
    // still be usable.
    if (rc == CURLE_LOGIN_DENIED || rc == CURLE_COULDNT_CONNECT)
        Connected = false;
    else if (rc == CURLE_OK)
        Connected = true;
    return rc == CURLE_OK;
}
