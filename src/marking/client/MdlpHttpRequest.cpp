/*
 * Wraps THttpRequest for callers that wait in slices: set headers, call Send once, then repeat
 * Wait until it returns something other than Pending. The answer or the error text is copied into
 * members at that moment, so the accessors are meaningful only afterwards.
 */
#include "MdlpHttpRequest.h"

#include "HttpRequest.h"

namespace {
// The caller's budget ends the wait long before this.
constexpr int TotalTimeoutMs = 24 * 3600 * 1000;
} // namespace

MdlpHttpRequest::MdlpHttpRequest(const QString &method, const QString &url, const QString &caFile, bool plainHttp)
    : FRequest(std::make_unique<THttpRequest>(method, url))
{
    const QString m = method.toUpper();
    // The comparison ignores case; for other methods Send silently drops the body it is given.
    FSendsBody = m == QLatin1String("POST") || m == QLatin1String("PUT");
    FRequest->SetCAFile(caFile);
    FRequest->SetSchemes(plainHttp ? THttpRequest::SchemeHttp : THttpRequest::SchemeHttps);
    // 24 * 3600 * 1000 is 86,400,000 ms, which still fits a 32-bit int.
    FRequest->SetTotalTimeout(TotalTimeoutMs);
    FRequest->SetConnections(THttpConnections::Current());
}

MdlpHttpRequest::~MdlpHttpRequest() = default;

void MdlpHttpRequest::SetHeader(const QString &name, const QString &value)
{
    FRequest->SetHeader(name, value);
}

void MdlpHttpRequest::Send(const QByteArray &body)
{
    if (FSendsBody)
        FRequest->SetBody(body);
    FRequest->Send();
}

MdlpHttpRequest::WaitResult MdlpHttpRequest::Wait(int msec)
{
    switch (FRequest->Wait(msec)) {
    case THttpRequest::Pending:
        return Pending;
    case THttpRequest::Answered:
        FStatus = FRequest->Status();
        FStatusText = FRequest->StatusText();
        FBody = FRequest->Body();
        return Answered;
    case THttpRequest::Failed:
        break;
    }
    // Status and body keep their initial values on this path.
    FErrorText = FRequest->ErrorText();
    return Failed;
}

void MdlpHttpRequest::Abort()
{
    FRequest->Abort();
}
