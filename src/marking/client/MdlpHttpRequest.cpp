#include "MdlpHttpRequest.h"

#include <curl/curl.h>

namespace {
CURLM *multi(void *p) { return static_cast<CURLM *>(p); }
CURL *easy(void *p) { return static_cast<CURL *>(p); }
} // namespace

MdlpHttpRequest::MdlpHttpRequest(const QString &method, const QString &url, const QString &caFile, bool plainHttp)
    : FMethod(method.toUpper().toLatin1()), FUrl(url.toUtf8()), FCaFile(caFile.toLocal8Bit()), FPlainHttp(plainHttp)
{
}

MdlpHttpRequest::~MdlpHttpRequest()
{
    Abort();
    if (FEasy)
        curl_easy_cleanup(easy(FEasy));
    if (FMulti)
        curl_multi_cleanup(multi(FMulti));
    if (FHeaderList)
        curl_slist_free_all(static_cast<curl_slist *>(FHeaderList));
}

void MdlpHttpRequest::SetHeader(const QString &name, const QString &value)
{
    FHeaderLines << (name.toUtf8() + ": " + value.toUtf8());
}

size_t MdlpHttpRequest::onBody(char *data, size_t size, size_t n, void *self)
{
    static_cast<MdlpHttpRequest *>(self)->FBody.append(data, qsizetype(size * n));
    return size * n;
}

size_t MdlpHttpRequest::onHeader(char *data, size_t size, size_t n, void *self)
{
    auto *r = static_cast<MdlpHttpRequest *>(self);
    const QByteArray line = QByteArray(data, qsizetype(size * n)).trimmed();
    // A status line ("HTTP/1.1 204 Nothing Here"); the last one wins (after a 100 Continue).
    if (line.startsWith("HTTP/")) {
        const int sp1 = line.indexOf(' ');
        const int sp2 = sp1 < 0 ? -1 : line.indexOf(' ', sp1 + 1);
        r->FStatusText = sp2 < 0 ? QString() : QString::fromUtf8(line.mid(sp2 + 1)).trimmed();
    }
    return size * n;
}

void MdlpHttpRequest::Send(const QByteArray &body)
{
    FSendBody = body;
    FMulti = curl_multi_init();
    FEasy = curl_easy_init();
    CURL *e = easy(FEasy);
    curl_easy_setopt(e, CURLOPT_URL, FUrl.constData());
    // One scheme only, and no redirect anywhere else: a link can never reach a local file or
    // another protocol.
    const char *protocols = FPlainHttp ? "http" : "https";
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!FCaFile.isEmpty())
        curl_easy_setopt(e, CURLOPT_CAINFO, FCaFile.constData());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, FErrorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &MdlpHttpRequest::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &MdlpHttpRequest::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    if (FMethod == "POST" || FMethod == "PUT") {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(FSendBody.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, FSendBody.constData());
        if (FMethod == "PUT")
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, "PUT");
    } else if (FMethod != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, FMethod.constData());
    }
    curl_slist *list = nullptr;
    for (const QByteArray &h : FHeaderLines)
        list = curl_slist_append(list, h.constData());
    // No "Expect: 100-continue" round trip for large bodies.
    list = curl_slist_append(list, "Expect:");
    FHeaderList = list;
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
    curl_multi_add_handle(multi(FMulti), e);
    FAdded = true;
}

MdlpHttpRequest::WaitResult MdlpHttpRequest::Wait(int msec)
{
    if (FDone)
        return FErrorText.isEmpty() ? Answered : Failed;
    if (!FAdded)
        return Failed;
    int running = 0;
    curl_multi_perform(multi(FMulti), &running);
    if (running > 0) {
        curl_multi_poll(multi(FMulti), nullptr, 0, msec, nullptr);
        curl_multi_perform(multi(FMulti), &running);
    }
    int left = 0;
    while (CURLMsg *m = curl_multi_info_read(multi(FMulti), &left)) {
        if (m->msg != CURLMSG_DONE)
            continue;
        FDone = true;
        const CURLcode rc = m->data.result;
        if (rc == CURLE_OK) {
            long code = 0;
            curl_easy_getinfo(easy(FEasy), CURLINFO_RESPONSE_CODE, &code);
            FStatus = int(code);
        } else {
            FErrorText = QString::fromUtf8(FErrorBuffer[0] ? FErrorBuffer : curl_easy_strerror(rc));
            if (FErrorText.isEmpty())
                FErrorText = QString::fromUtf8(curl_easy_strerror(rc));
        }
        curl_multi_remove_handle(multi(FMulti), easy(FEasy));
        FAdded = false;
    }
    if (!FDone)
        return Pending;
    return FErrorText.isEmpty() ? Answered : Failed;
}

void MdlpHttpRequest::Abort()
{
    if (FAdded) {
        curl_multi_remove_handle(multi(FMulti), easy(FEasy));
        FAdded = false;
    }
}
