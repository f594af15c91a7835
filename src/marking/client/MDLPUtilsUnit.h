#pragma once
// The transport of the drug-marking service: every call goes through MDLPQueryData, which
// builds the address, adds the organisation's token, throttles methods the service refused
// as too many requests, waits for the answer in one-second slices (a wait window stays
// responsive, a stop or the end of the running thread aborts the request), retries within
// one time budget and turns every failure into an exception of the EMDLP family.
// Also: the client's named logs, the status texts and small helpers of the marking code.
#include "DateTime.h"
#include "Exceptions.h"

#include <QString>
#include <QStringList>
#include <atomic>

class QIODevice;
class TMyWait;

VEX_DECLARE_EXCEPTION(EMDLP, Exception)
VEX_DECLARE_EXCEPTION(EMDLPResponseExcept, EMDLP)
VEX_DECLARE_EXCEPTION(EMDLPNotResponsed, EMDLP)
VEX_DECLARE_EXCEPTION(EMDLP404, EMDLP)
VEX_DECLARE_EXCEPTION(EMDLP404HTML, EMDLP404)
VEX_DECLARE_EXCEPTION(EMDLP429, EMDLP)
VEX_DECLARE_EXCEPTION(EMDLP401, EMDLP)
VEX_DECLARE_EXCEPTION(EMDLP503, EMDLP)
// Validation failures of the incoming-document parser.
VEX_DECLARE_EXCEPTION(Except1, Exception)

// The exchange. URL: a method path relative to the base address, or a whole address of the
// service itself (beginning "https://", any case; "http://" only where the sandbox host is
// set up as plain HTTP for tests) used unchanged. A whole address of another host, port or
// scheme (a link in an answer to "http://…", "file://…" or elsewhere) raises EMDLP before
// anything is sent, so the token never leaves the service. Timeout in seconds, 0 = the local setting
// MDLPTimeout, anything up to 10 counts as 10. Headers: "name: value" lines replacing the
// default headers. Returns on 200 (the body written to ResultStream when given) and on 201.
void MDLPQueryData(const QString &Method, const QString &URL, const QString &PostData, bool WaitFor404, bool NoToken,
                   int Timeout, TMyWait *Wait, const QString &ThrottleName, const QStringList &Headers,
                   QIODevice *ResultStream, qint64 ID_ORG);
// The same, the body decoded as UTF-8 into Result (empty after a 201).
void MDLPQueryString(const QString &Method, const QString &URL, const QString &PostData, QString &Result,
                     bool WaitFor404, bool NoToken, int Timeout, TMyWait *Wait, const QString &ThrottleName,
                     const QStringList &Headers, qint64 ID_ORG);
// POST when PostData is not empty, else GET; default headers.
void MDLPQuery(const QString &URL, const QString &PostData, const QString &ThrottleName, QString &Result,
               bool WaitFor404, bool NoToken, int Timeout, TMyWait *Wait, qint64 ID_ORG);

// The test contour is used: "mdlp_sandbox.flag" beside the program, or the local setting
// [mdlp] sandbox ("Установки → Автоматизация → Маркировка").
bool MDLPUsesSandbox();
// The refusal of a call without the service's address: the settings page and field to fill.
QString MDLPNoAddressText(bool Sandbox);
// "https://" + host + "/api/v1/": the local setting [mdlp] host, or [mdlp] sandboxhost while
// "mdlp_sandbox.flag" lies beside the program. An empty host raises EMDLP. UseSSL is ignored:
// the service is reached over HTTPS only; a sandbox host written "http://host:port" (a local
// test service) is the one plain-HTTP address.
QString GetMDLPBaseURL(bool UseSSL);

// One line of the debug log (only when the log exists: "DEBUG.flag" at start).
void MDLPDebugLog(const QString &Text);
// The service's meaning of a status code; empty for codes it does not name.
QString MDLPHTTPStatusText(int Code);

// One row of the throttle table.
struct TMDLPSleepRec
{
    const char *Name;
    int Interval; // ms
    std::atomic<int> ErrCNT{0};
};
// The throttle table (22 rows, names in capitals).
TMDLPSleepRec *MDLPThrottleTable();
int MDLPThrottleTableSize();

// Waits the rest of the method's interval since its last call for the organisation, once
// the method has met a 429; false for an unknown or empty name.
bool MDLPThrottleWait(const QString &Name, TMyWait *Wait, qint64 ID_ORG);
void MDLPThrottleStamp(const QString &Name, qint64 ID_ORG);
void MDLPThrottleCount429(const QString &Name);

// A date-time text of the service as local time: "YYYY-MM-DD HH:NN:SS" is Moscow time,
// any other form is returned as parsed (0 when unreadable).
DateTime ParseMDLPDateTime(const QString &Text);
// The text without group separators (character 29).
QString StripGroupSeparators(const QString &Text);

template <typename T>
class TIfThen
{
public:
    static T IfThen(bool Condition, const T &AFalse, const T &ATrue) { return Condition ? ATrue : AFalse; }
    static T Get(bool Condition, const T &AFalse, const T &ATrue) { return IfThen(Condition, AFalse, ATrue); }
};

// Start and end of the client: libcurl's global state, the OpenSSL GOST engine, the debug log
// ("DEBUG.flag"); the end writes the token cache and frees the log.
void InitMarkingClient();
void DoneMarkingClient();
