/*
 * Sends requests to the marking service and retries them within a time budget until there is a
 * final answer or a typed exception. MDLPQuery picks the HTTP verb, MDLPQueryString collects the
 * answer as text, and MDLPQueryData does the work: it checks the address, attaches a token from
 * the token cache, keeps the pause between throttled calls, waits in short slices and sorts the
 * statuses. Calls may run on several threads, so the throttle stamps and the debug log each have
 * their own mutex. InitMarkingClient has to run before anything is written to the debug log, and
 * DoneMarkingClient saves the tokens.
 */
#include "MDLPUtilsUnit.h"
#include "MDLPOrgData.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "DBThread.h"
#include "HttpStatusTexts.h"
#include "LogFileUnit.h"
#include "MDLPTokens.h"
#include "MdlpHttpRequest.h"
#include "MoneyText.h"
#include "TickStamp.h"
#include "zvSignDataUnit.h"
#include "zvWaitUnit1.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {

const qint64 kLogSize = 10000000;
// In milliseconds, and spent from the call's budget: if each attempt fails at once, a 10-second
// budget allows attempts at about 0, 3, 6 and 9 seconds.
const int kRetryPause = 3000;

// The debug log "MDLPQueryData", present only while the client runs with "DEBUG.flag".
std::mutex &debugLogGuard()
{
    static std::mutex m;
    return m;
}
std::unique_ptr<TLogFile> &debugLog()
{
    static std::unique_ptr<TLogFile> log;
    return log;
}

// The last call of a throttled method per organisation. The foundation's tick stamps serve
// the main thread only; calls run on workers too, so the client keeps its own guarded list.
std::mutex &stampGuard()
{
    static std::mutex m;
    return m;
}
// Maps a method and organisation key to the tick count of the last call. Iterators into it are
// valid only while stampGuard() is held, since another thread's insert may rehash the table.
QHash<QString, qint64> &stamps()
{
    static QHash<QString, qint64> h;
    return h;
}

QString throttleKey(const QString &name, qint64 idOrg) { return name.toUpper() + QString::number(idOrg); }

// Returns a pointer into the static table, so a raised ErrCNT is seen by later calls. With `exact`
// the name must already be spelled as in the table; otherwise it is upper-cased first. An unknown
// name gives null, which callers take as "not throttled".
TMDLPSleepRec *findThrottle(const QString &name, bool exact)
{
    const QString key = exact ? name : name.toUpper();
    TMDLPSleepRec *t = MDLPThrottleTable();
    for (int i = 0; i < MDLPThrottleTableSize(); ++i)
        if (key == QLatin1String(t[i].Name))
            return &t[i];
    return nullptr;
}

// Without an application object there is no thread to compare with, and the caller counts as the
// main one.
bool onMainThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// A pause between attempts: the main thread keeps processing events and ends early on a
// stop; a worker sleeps.
void pause(int msec, TMyWait *wait)
{
    if (onMainThread())
        DelayWithMessages(msec, wait);
    else
        SleepMs(msec);
}

// The running thread was asked to end: a background query thread terminated, or another
// thread of the program asked to interrupt. Never the main thread.
bool threadStopRequested()
{
    // The main thread is left out because its calls are ended through the wait window or by the
    // application closing.
    if (onMainThread())
        return false;
    QThread *t = QThread::currentThread();
    if (auto *db = qobject_cast<TDBThread *>(t))
        return db->Terminated();
    return t->isInterruptionRequested();
}

bool waitStopped(TMyWait *wait)
{
    // A missing wait, or one that does not allow stopping, never ends a call.
    if (!wait || !wait->CanStop())
        return false;
    // The wait window belongs to the main thread; a worker only reads its stop state.
    if (wait->thread() == QThread::currentThread())
        return wait->CheckStop();
    return wait->Stopped();
}

// The index of the quote that closes the string opened at `open` (escapes honoured), or n.
qsizetype stringEnd(const QString &text, qsizetype open)
{
    // A backslash skips the character after it, so an escaped quote does not close the string: in
    // "a\"b" opened at 0 the result is 5. A backslash at the very end steps past the text, hence
    // the qMin.
    qsizetype k = open + 1;
    while (k < text.size() && text[k] != QLatin1Char('"'))
        k += text[k] == QLatin1Char('\\') ? 2 : 1;
    return qMin(k, text.size());
}

// Values that must never reach a log: the string values of the secret keys are replaced by
// "***" and their length. A plain scan over the strings of the text (bodies run to megabytes).
QString maskSecrets(const QString &text)
{
    // Compared with the whole string in exact case, so a key that merely contains one of these
    // words is left alone.
    static const char *const keys[] = {"client_secret", "token", "signature", "sign", "document"};
    QString out;
    const qsizetype n = text.size();
    // `i` is the scan position and `copied` the start of the text not yet moved to `out`. Unmasked
    // stretches are appended in one piece when a secret is met or the text ends.
    qsizetype i = 0, copied = 0;
    while (i < n) {
        if (text[i] != QLatin1Char('"')) {
            ++i;
            continue;
        }
        const qsizetype close = stringEnd(text, i);
        const QStringView name = QStringView(text).mid(i + 1, close - i - 1);
        // Continuing after the closing quote keeps the scan in step with the string boundaries, so
        // quotes inside a value are not mistaken for the start of a key.
        i = close + 1;
        bool secretKey = false;
        for (const char *k : keys)
            secretKey = secretKey || name == QLatin1String(k);
        if (!secretKey)
            continue;
        qsizetype j = i;
        while (j < n && text[j].isSpace())
            ++j;
        // A colon must follow, which tells a key from a value that happens to have the same text.
        if (j >= n || text[j] != QLatin1Char(':'))
            continue;
        ++j;
        while (j < n && text[j].isSpace())
            ++j;
        // Only string values are replaced; a number, null or object after such a key is copied as
        // it stands.
        if (j >= n || text[j] != QLatin1Char('"'))
            continue;
        const qsizetype valueEnd = stringEnd(text, j);
        // The copy runs up to the opening quote of the value, so {"token":"abc"} becomes
        // {"token":"***"(3)}. The number counts characters as written, escapes included.
        out += QStringView(text).mid(copied, j - copied);
        out += QStringLiteral("\"***\"(") + QString::number(valueEnd - j - 1) + QLatin1Char(')');
        // An unterminated value runs to the end of the text, so the position is held at n and
        // nothing of the value is copied afterwards.
        copied = i = qMin(valueEnd + 1, n);
    }
    out += QStringView(text).mid(copied);
    return out;
}

bool startsNoCase(const QString &s, const char *what) { return s.startsWith(QLatin1String(what), Qt::CaseInsensitive); }

// Scheme, host and port of an address as libcurl reads it (the port filled in from the scheme);
// false for what libcurl does not take as an HTTP(S) address.
bool originOf(const QString &url, QString &origin)
{
    CURLU *u = curl_url();
    if (!u)
        return false;
    bool ok = curl_url_set(u, CURLUPART_URL, url.toUtf8().constData(), 0) == CURLUE_OK;
    QString parts[3];
    const CURLUPart which[3] = {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT};
    // The first part that cannot be read ends the loop. Lower case and the filled-in port make
    // equal origins compare equal: an https address without a port matches the same host written
    // with 443.
    for (int i = 0; ok && i < 3; ++i) {
        char *part = nullptr;
        ok = curl_url_get(u, which[i], &part, CURLU_DEFAULT_PORT) == CURLUE_OK && part;
        if (ok)
            parts[i] = QString::fromUtf8(part).toLower();
        curl_free(part);
    }
    // Credentials in an address would send the request elsewhere than its text suggests.
    char *user = nullptr;
    if (ok && curl_url_get(u, CURLUPART_USER, &user, 0) == CURLUE_OK)
        ok = false;
    curl_free(user);
    curl_url_cleanup(u);
    // `origin` is filled in on failure too, so its content counts only when the result is true.
    origin = parts[0] + QStringLiteral("://") + parts[1] + QLatin1Char(':') + parts[2];
    return ok;
}

// The address of a call: a method path goes after the base address; a whole address is taken
// only when it names the service's own scheme, host and port. Any other (a link of an answer
// to another host, a plain "http://" link, "file://…") is refused before a request exists.
QString serviceAddress(const QString &URL, const QString &base)
{
    // Text that begins like a scheme with a colon is treated as an address and not as a method
    // path, so it goes through the origin check or is refused.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const bool plain = startsNoCase(base, "http://");
    const bool whole = startsNoCase(URL, "https://") || (plain && startsNoCase(URL, "http://"));
    QString own, theirs;
    if (!whole && !scheme.match(URL).hasMatch()) {
        // A path libcurl cannot take (control characters, blanks) would fail every attempt.
        if (!originOf(base + URL, theirs))
            throw EMDLP(QStringLiteral("Неправильный адрес запроса к сервису МДЛП: ") + URL);
        return base + URL;
    }
    if (whole && originOf(base, own) && originOf(URL, theirs) && own == theirs)
        return URL;
    throw EMDLP(QStringLiteral("Адрес не принадлежит сервису МДЛП, запрос не выполнен: ") + URL);
}

} // namespace

// Intervals are in milliseconds. Names must be in upper case, because findThrottle upper-cases the
// caller's name and compares it with them exactly.
TMDLPSleepRec *MDLPThrottleTable()
{
    static TMDLPSleepRec table[] = {
        {"SENDDOCUMENT", 500},
        {"SENDDOCUMENT1", 500},
        {"SENDDOCUMENT2", 500},
        {"GETDOCUMENT", 500},
        {"GETDOCUMENTDATA", 500},
        {"GETTICKET", 500},
        {"INCOMEDOCS", 1000},
        {"OUTCOMEDOCS", 1000},
        {"SGTINDOCS", 500},
        {"SGTINS_BY_LIST", 10000},
        {"SGTIN_FILTER", 5000},
        {"SGTIN_ON_HOLD", 500},
        {"PARTNERS_FILTER", 1000},
        {"BRANCH_REGISTER", 500},
        {"BRANCH_FILTER", 500},
        {"AWAITING_WITHDRAWAL", 500},
        {"TRUSTED_ORGS.OPENDETAIL", 1000},
        {"TRUSTED_ORGS.OPEN", 1000},
        {"PUBLIC_SSCC_FULL_HIERARCHY", 30000},
        {"PUBLIC_SGTINS_BY_LIST", 5000},
        {"SSCC_HIERARCHY", 20000},
        {"SSCC_SGTINS", 5000},
    };
    return table;
}

// Has to equal the number of rows in the table above: a larger value would read past its end, a
// smaller one would hide the last rows.
int MDLPThrottleTableSize() { return 22; }

// Returns false for an empty name or one outside the table, and true when the method is throttled,
// whether or not it had to wait.
bool MDLPThrottleWait(const QString &Name, TMyWait *Wait, qint64 ID_ORG)
{
    if (Name.isEmpty())
        return false;
    TMDLPSleepRec *rec = findThrottle(Name, false);
    if (!rec)
        return false;
    // Throttling is off until the service has answered this method with 429 at least once;
    // MDLPThrottleCount429 raises the counter.
    if (rec->ErrCNT.load() <= 0)
        return true;
    const QString key = throttleKey(Name, ID_ORG);
    qint64 rest = 0;
    {
        std::lock_guard<std::mutex> g(stampGuard());
        auto it = stamps().constFind(key);
        if (it != stamps().constEnd()) {
            // For SGTIN_FILTER with its 5000 ms, a last call 1200 ms ago leaves 3800 ms to wait;
            // without a stamp, or after 5000 ms, there is no wait.
            const qint64 passed = GetTickCount64() - *it;
            if (passed >= 0 && passed < rec->Interval)
                rest = rec->Interval - passed;
        }
    }
    // The wait runs without the mutex, so calls of other methods and organisations are not held up
    // by it.
    if (rest > 0) {
        if (Wait && onMainThread())
            DelayWithMessages(int(rest), Wait);
        else
            SleepMs(int(rest));
    }
    std::lock_guard<std::mutex> g(stampGuard());
    stamps().insert(key, GetTickCount64());
    return true;
}

// Called by MDLPQueryData once an answer has arrived. It overwrites the stamp set before sending,
// so the interval is counted from the end of the call.
void MDLPThrottleStamp(const QString &Name, qint64 ID_ORG)
{
    std::lock_guard<std::mutex> g(stampGuard());
    stamps().insert(throttleKey(Name, ID_ORG), GetTickCount64());
}

void MDLPThrottleCount429(const QString &Name)
{
    if (TMDLPSleepRec *rec = findThrottle(Name, true))
        ++rec->ErrCNT;
}

// An empty result means the code is not in this list; MDLPQueryData then turns to HttpStatusText.
QString MDLPHTTPStatusText(int Code)
{
    switch (Code) {
    case 200: return QStringLiteral("Успешное завершение операции (OK).");
    case 204: return QStringLiteral("Успешное завершение операции. Ответ отсутствует (NO_CONTENT).");
    case 301:
        return QStringLiteral("Перенаправление на URL, который необходимо использовать для доступа к ресурсу (MOVED_PERMANENTLY).");
    case 400: return QStringLiteral("Некорректные данные запроса (BAD_REQUEST).");
    case 401: return QStringLiteral("Требуется авторизация (NOT_AUTHORIZED).");
    case 403: return QStringLiteral("Недостаточно прав для осуществления операции (FORBIDDEN).");
    case 404: return QStringLiteral("Запрашиваемый ресурс не найден (NOT_FOUND).");
    case 408: return QStringLiteral("Превышенно максимальное время обработки запроса (TIMEOUT).");
    case 429: return QStringLiteral("Нарушено ограничение на временной интервал между вызовами (TOO_MANY_REQUESTS).");
    case 500: return QStringLiteral("Внутренняя ошибка системы при выполнении операции (INTERNAL_SERVER_ERROR).");
    case 503: return QStringLiteral("Превышено максимальное время обработки (SERVICE_UNAVAILABLE).");
    default: return QString();
    }
}

// Either the flag file or the setting is enough to switch to the sandbox.
bool MDLPUsesSandbox() { return FlagFileExists(QStringLiteral("mdlp_sandbox")) || GetAppIniFile()->MDLPSandbox(); }

QString MDLPNoAddressText(bool Sandbox)
{
    return QStringLiteral("Не указан адрес сервиса МДЛП: укажите его в Установки → Автоматизация → Маркировка, поле \"")
        + (Sandbox ? QStringLiteral("адрес сервиса МДЛП, тестовый контур") : QStringLiteral("адрес сервиса МДЛП, рабочий контур"))
        + QLatin1Char('"');
}

QString GetMDLPBaseURL(bool UseSSL)
{
    Q_UNUSED(UseSSL);
    TAppIniFile *ini = GetAppIniFile();
    const bool sandbox = MDLPUsesSandbox();
    const QString host = (sandbox ? ini->MDLPSandboxHost() : ini->MDLPHost()).trimmed();
    if (host.isEmpty())
        throw EMDLP(MDLPNoAddressText(sandbox));
    // A local test service without TLS: only as the sandbox, and only written so.
    if (sandbox && startsNoCase(host, "http://"))
        return QStringLiteral("http://") + host.mid(7) + QStringLiteral("/api/v1/");
    return QStringLiteral("https://") + host + QStringLiteral("/api/v1/");
}

void MDLPDebugLog(const QString &Text)
{
    // Held for the whole write, so DoneMarkingClient cannot free the log while another thread is
    // using it. An error in writing is swallowed, so that logging does not fail a request.
    std::lock_guard<std::mutex> g(debugLogGuard());
    if (!debugLog())
        return;
    debugLog()->Lock();
    try {
        debugLog()->AddStr(Text);
    } catch (...) {
    }
    debugLog()->UnLock();
}

// Runs attempts until one gives a final answer, the budget is spent or a stop is asked for, then
// turns the outcome of the last attempt into a normal return or an exception. ResultStream may be
// null; it is written at most once, with the body of a 200 answer.
void MDLPQueryData(const QString &Method, const QString &URL, const QString &PostData, bool WaitFor404, bool NoToken,
                   int Timeout, TMyWait *Wait, const QString &ThrottleName, const QStringList &Headers,
                   QIODevice *ResultStream, qint64 ID_ORG)
{
    try {
        // The body of a PUT is logged by its length alone; other bodies go through maskSecrets.
        const bool isPut = Method.compare(QLatin1String("PUT"), Qt::CaseInsensitive) == 0;
        MDLPDebugLog(QStringLiteral("ID_ORG: ") + QString::number(ID_ORG) + QStringLiteral(",method: ") + Method
                     + QStringLiteral(", url: ") + URL + QStringLiteral(", postdata: ")
                     + (isPut ? QStringLiteral("***(") + QString::number(PostData.size()) + QLatin1Char(')')
                              : maskSecrets(PostData)));
        TAppIniFile *ini = GetAppIniFile();
        // Seconds. Zero takes the configured timeout, and anything up to 10, negative values
        // included, becomes 10: a Timeout of 5 gives 10000 ms.
        int budget = Timeout == 0 ? ini->MDLPTimeout() : Timeout;
        if (budget <= 10)
            budget = 10;
        const qint64 budgetMs = qint64(budget) * 1000;

        QString token;
        // The authentication requests of MDLPCreateToken come with NoToken, and so skip both the
        // cache and the creation of a token.
        if (!NoToken) {
            // A request for no organisation acts for the one whose marking ID is set on its card.
            ID_ORG = MDLPCallOrg(ID_ORG);
            GetCachedMDLPToken(token, ID_ORG);
        }

        const QString base = GetMDLPBaseURL(ini->CHZEngineUseSSL());
        // A missing service address or a foreign URL throws here, before the loop, and so is not
        // retried.
        const QString address = serviceAddress(URL, base);
        const bool plainHttp = startsNoCase(address, "http://");
        const QString caFile = ini->MDLPCAFile().trimmed();
        const QByteArray body = PostData.toUtf8();

        bool answered = false, requestError = false, html404 = false;
        bool stopped = false, appEnding = false, threadEnding = false;
        QString errorText, statusText;
        int status = 0;

        // Steady 64-bit ticks never run over, so the budget alone ends the loop.
        const qint64 start = GetTickCount64();
        while (GetTickCount64() - start <= budgetMs) {
            if (threadStopRequested()) {
                threadEnding = true;
                break;
            }
            // A stop pressed during a pause ends the call before another attempt.
            if (waitStopped(Wait)) {
                stopped = true;
                break;
            }
            // Reset for each attempt, so that the checks after the loop judge the last attempt and
            // not an earlier failure.
            answered = requestError = html404 = false;
            errorText.clear();
            MdlpHttpRequest request(Method, address, caFile, plainHttp);
            // Creating a token runs its own calls of MDLPQueryData, each with its own budget,
            // while this call's clock keeps running. An exception from it ends this call without
            // another attempt.
            if (!NoToken && token.isEmpty())
                MDLPCreateToken(nullptr, token, ID_ORG);
            // Headers given by the caller replace these three defaults altogether.
            if (Headers.isEmpty()) {
                request.SetHeader(QStringLiteral("Content-type"), QStringLiteral("application/json; charset=UTF-8"));
                request.SetHeader(QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
                request.SetHeader(QStringLiteral("Accept-Language"), QStringLiteral("ru"));
            } else {
                for (const QString &line : Headers) {
                    // Splits at the first colon, so a value may contain further ones: "X: a:b"
                    // gives the name "X" and the value "a:b". A line without a colon is skipped.
                    const int colon = line.indexOf(QLatin1Char(':'));
                    if (colon < 0)
                        continue;
                    request.SetHeader(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
                }
            }
            if (!token.isEmpty())
                request.SetHeader(QStringLiteral("Authorization"), QStringLiteral("token ") + token);
            // Placed after the token is obtained and right before sending, so that the time an
            // authentication takes does not fall between the stamp and the call.
            if (!ThrottleName.isEmpty())
                MDLPThrottleWait(ThrottleName, Wait, ID_ORG);
            request.Send(body);

            for (;;) {
                // Slices of one second let the loop notice a stop, the end of the budget or a
                // closing program while the request is still running.
                const MdlpHttpRequest::WaitResult r = request.Wait(1000);
                if (r == MdlpHttpRequest::Answered) {
                    answered = true;
                    break;
                }
                if (r == MdlpHttpRequest::Failed) {
                    requestError = true;
                    errorText = request.ErrorText();
                    break;
                }
                if (waitStopped(Wait)) {
                    stopped = true;
                    break;
                }
                // Leaves `answered` false: the request is aborted below, the outer loop ends on
                // its condition, and the caller gets EMDLPNotResponsed.
                if (GetTickCount64() - start > budgetMs)
                    break;
                if (QCoreApplication::closingDown()) {
                    appEnding = true;
                    break;
                }
                if (threadStopRequested()) {
                    threadEnding = true;
                    break;
                }
            }
            if (answered && !ThrottleName.isEmpty())
                MDLPThrottleStamp(ThrottleName, ID_ORG);
            if (!answered || requestError || stopped || appEnding || threadEnding) {
                request.Abort();
                // A requested stop leaves without the retry pause; a network failure or a timeout
                // takes the pause and goes back to the budget check.
                if (stopped || appEnding || threadEnding)
                    break;
                pause(kRetryPause, Wait);
                continue;
            }
            status = request.Status();
            statusText = request.StatusText();
            // Counting the 429 switches on the throttle for this method, so the next attempt
            // already keeps its interval.
            if (status == 429) {
                try {
                    TLogFile(QStringLiteral("Errors429"), false, kLogSize).AddStr(QStringLiteral("URL: ") + URL);
                } catch (...) {
                }
                if (!ThrottleName.isEmpty())
                    MDLPThrottleCount429(ThrottleName);
                pause(kRetryPause, Wait);
                continue;
            }
            if (status == 404) {
                // With WaitFor404 the resource is taken as not ready yet and asked for again until
                // the budget ends; the last 404 then becomes EMDLP404.
                if (!WaitFor404)
                    break;
                pause(kRetryPause, Wait);
                continue;
            }
            if (status == 401) {
                // Removed from the cache as well as from this call, so the next attempt
                // authenticates anew and other calls do not pick up the refused token.
                DropCachedMDLPToken(token);
                token.clear();
                continue;
            }
            // Treated as passing trouble of the service. If it lasts until the budget ends, 503
            // gives EMDLP503 and 502 the general EMDLP.
            if (status == 502 || status == 503) {
                pause(kRetryPause, Wait);
                continue;
            }
            if (status != 200)
                break;
            const QString text = QString::fromUtf8(request.Body());
            MDLPDebugLog(QStringLiteral("result: ") + maskSecrets(text) + QStringLiteral("\r\n"));
            // A "not found" page may arrive with status 200, so the body has to be checked before
            // it is passed on as data.
            if (text.startsWith(QLatin1String("<html>")) && text.contains(QLatin1String("<title>404 Not Found</title>"))) {
                html404 = true;
                if (WaitFor404) {
                    pause(kRetryPause, Wait);
                    continue;
                }
                break;
            }
            // Only the final answer reaches the caller's stream.
            if (ResultStream && ResultStream->write(request.Body()) != request.Body().size())
                throw EMDLP(QStringLiteral("Не удалось записать ответ сервера в поток"));
            break;
        }

        // A stop comes first and wins even over an answer already received, so the caller sees
        // EAbort and not a result the user has cancelled.
        if (stopped || appEnding || (Wait && Wait->CanStop() && Wait->Stopped()))
            throw EAbort(QStringLiteral("Остановлено пользователем"));
        if (threadEnding)
            throw EAbort(QStringLiteral("Запрос прерван"));
        // Tested before `answered`, because a failed request has no answer either and its error
        // text would otherwise be lost.
        if (requestError)
            throw EMDLPResponseExcept(QStringLiteral("Ошибка запроса по указанному адресу: ") + address
                                      + QStringLiteral(" (") + errorText + QLatin1Char(')'));
        if (!answered)
            throw EMDLPNotResponsed(QStringLiteral("Нет ответа по указанному адресу: ") + address);
        // Has to come before the switch, where the status 200 of such a page would count as
        // success.
        if (html404)
            throw EMDLP404HTML(QStringLiteral("Вернулась html-страница с текстом \"404 Not Found\" (\"Страница не найдена\")"));
        const QString coded = QString::number(status) + QStringLiteral(": ");
        switch (status) {
        case 404: throw EMDLP404(coded + MDLPHTTPStatusText(status));
        case 429: throw EMDLP429(coded + MDLPHTTPStatusText(status));
        case 401: throw EMDLP401(coded + MDLPHTTPStatusText(status));
        case 503: throw EMDLP503(coded + MDLPHTTPStatusText(status));
        case 200:
        case 201: return;
        default: break;
        }
        // The server's own status text is preferred, then this client's list, then the general
        // HTTP texts.
        QString text = statusText;
        if (text.isEmpty())
            text = MDLPHTTPStatusText(status);
        if (text.isEmpty())
            text = HttpStatusText(status);
        throw EMDLP(coded + text);
    } catch (Exception &e) {
        // Changed through the reference and rethrown as the same object, so callers can still
        // catch EMDLP404 and the other types. An error during authentication passes here twice and
        // carries the prefix twice.
        e.setMessage(QStringLiteral("Ошибка в MDLPQueryData: ") + e.message());
        MDLPDebugLog(QStringLiteral("exception: ") + QString::fromLatin1(e.className()) + QStringLiteral(": ")
                     + maskSecrets(e.message()));
        throw;
    }
}

void MDLPQueryString(const QString &Method, const QString &URL, const QString &PostData, QString &Result,
                     bool WaitFor404, bool NoToken, int Timeout, TMyWait *Wait, const QString &ThrottleName,
                     const QStringList &Headers, qint64 ID_ORG)
{
    // Cleared first, so the caller does not keep an old answer when the query throws.
    Result.clear();
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    MDLPQueryData(Method, URL, PostData, WaitFor404, NoToken, Timeout, Wait, ThrottleName, Headers, &buffer, ID_ORG);
    Result = QString::fromUtf8(buffer.data());
}

void MDLPQuery(const QString &URL, const QString &PostData, const QString &ThrottleName, QString &Result,
               bool WaitFor404, bool NoToken, int Timeout, TMyWait *Wait, qint64 ID_ORG)
{
    // The verb follows from the body alone, so a POST with an empty body has to go through
    // MDLPQueryString. The empty header list selects the default JSON headers.
    MDLPQueryString(PostData.isEmpty() ? QStringLiteral("GET") : QStringLiteral("POST"), URL, PostData, Result,
                    WaitFor404, NoToken, Timeout, Wait, ThrottleName, QStringList(), ID_ORG);
}

// Only the exact form "2024-03-05 12:00:00" is taken as Moscow time and converted. Text in another
// form, or a parse result of 0, is returned unshifted.
DateTime ParseMDLPDateTime(const QString &Text)
{
    DateTime result = StrToDateTimeProtected(Text, 0);
    const bool moscowForm = Text.size() == 19 && Text[4] == QLatin1Char('-') && Text[7] == QLatin1Char('-')
                            && Text[10] == QLatin1Char(' ') && Text[13] == QLatin1Char(':')
                            && Text[16] == QLatin1Char(':');
    if (!moscowForm || result == 0)
        return result;
    // Moscow time (UTC+3) to UTC, then to the local zone.
    const DateTime utc = result - 180.0 / 1440.0;
    int y, mo, d, h, mi, s, ms;
    dt::DecodeDate(utc, y, mo, d);
    dt::DecodeTime(utc, h, mi, s, ms);
    const QDateTime q(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    return dt::FromQDateTime(q.toLocalTime());
}

// Character 29 is the ASCII group separator. Text without it is returned as is, which spares the
// copy that remove() would force.
QString StripGroupSeparators(const QString &Text)
{
    if (!Text.contains(QChar(29)))
        return Text;
    QString r = Text;
    r.remove(QChar(29));
    return r;
}

// A repeated call keeps the log already open. The flag file is looked at only here, so creating it
// later has no effect until the next call.
void InitMarkingClient()
{
    // libcurl is opened, and initialises itself, with the first request's handle.
    LoadSignEngines();
    std::lock_guard<std::mutex> g(debugLogGuard());
    if (!debugLog() && FlagFileExists(QStringLiteral("DEBUG")))
        debugLog() = std::make_unique<TLogFile>(QStringLiteral("MDLPQueryData"), false, kLogSize);
}

void DoneMarkingClient()
{
    // Saved before the log is closed, so anything logged in the meantime still has a log to go to.
    // Once the log is freed, MDLPDebugLog returns without writing.
    SaveMDLPTokenCache();
    std::lock_guard<std::mutex> g(debugLogGuard());
    debugLog().reset();
}
