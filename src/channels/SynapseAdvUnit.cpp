#include "SynapseAdvUnit.h"

#include "Formatting.h"
#include "HttpRequest.h"
#include "StringList.h"
#include "Codepage.h"
#include "zvWaitUnit1.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <memory>

namespace {
const QString DefaultMimeType = QStringLiteral("text/html");
const QString DefaultUserAgent = QStringLiteral("Mozilla/4.0 (compatible; Synapse)");
const QString DefaultWaitText = QStringLiteral("Идет работа HTTPSend");
const QString StoppedText = QStringLiteral("Остановлено пользователем");
constexpr int MaxRequests = 15;
constexpr int ProgressEveryMs = 300;
// A download may take long; the stall time-out (Timeout) is what ends a dead one.
constexpr int TotalTimeoutMs = 24 * 3600 * 1000;

// The answer's file while it is written: a temporary name beside the target, renamed to the target
// when complete and removed otherwise (also when the client goes first).
class PartFile
{
public:
    explicit PartFile(const QString &target) : FTarget(target)
    {
        const QFileInfo info(target);
        FFile.setFileName(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".")
                          + QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".part"));
    }
    ~PartFile() { Cancel(); }
    QFile &File() { return FFile; }
    bool Open() { return FFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool Commit()
    {
        FFile.close();
        QFile::remove(FTarget);
        return FFile.rename(FTarget);
    }
    void Cancel()
    {
        if (FFile.fileName() != FTarget) {
            FFile.close();
            FFile.remove();
        }
    }

private:
    QString FTarget;
    QFile FFile;
};

qint64 steadyTicks()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t.elapsed();
}
} // namespace

// An internet date (RFC 1123 "Sun, 06 Nov 1994 08:49:37 GMT", RFC 850 "Sunday, 06-Nov-94
// 08:49:37 GMT", asctime "Sun Nov  6 08:49:37 1994", or with a numeric zone) in UTC.
QDateTime ParseInternetDate(QString v)
{
    v = v.simplified();
    QDateTime d = QDateTime::fromString(v, Qt::RFC2822Date);
    if (d.isValid())
        return d.toUTC();
    const QLocale c = QLocale::c();
    QString s = v;
    s.replace(QRegularExpression(QStringLiteral("\\s*(GMT|UTC|UT|Z)$")), QString());
    const int comma = s.indexOf(QLatin1Char(','));
    if (comma >= 0)
        s = s.mid(comma + 1).trimmed();
    for (const char *format : {"dd MMM yyyy HH:mm:ss", "d MMM yyyy HH:mm:ss", "dd-MMM-yy HH:mm:ss",
                               "ddd MMM d HH:mm:ss yyyy"}) {
        d = c.toDateTime(s, QString::fromLatin1(format));
        if (d.isValid()) {
            if (d.date().year() < 1950)
                d = d.addYears(100);
            d.setTimeZone(QTimeZone::utc());
            return d;
        }
    }
    return QDateTime();
}

// ---- THTTPSend

THTTPSend::THTTPSend() : MimeType(DefaultMimeType), UserAgent(DefaultUserAgent) {}

THTTPSend::~THTTPSend() = default;

void THTTPSend::Clear()
{
    Document.clear();
    Headers.clear();
    MimeType = DefaultMimeType;
}

void THTTPSend::DecodeStatus(const QString &Value)
{
    const QString s = Value.trimmed();
    const int sp1 = s.indexOf(QLatin1Char(' '));
    const QString rest = sp1 < 0 ? QString() : s.mid(sp1 + 1);
    const int sp2 = rest.indexOf(QLatin1Char(' '));
    ResultCode = (sp2 < 0 ? rest : rest.left(sp2)).toInt();
    ResultString = sp2 < 0 ? QString() : rest.mid(sp2 + 1).trimmed();
}

bool THTTPSend::HTTPMethod(const QString &Method, const QString &URL)
{
    FAbort.store(false);
    ResultCode = 0;
    ResultString.clear();
    THttpRequest r(Method, URL);
    r.SetConnectTimeout(Timeout);
    r.SetStallTimeout(Timeout);
    r.SetTotalTimeout(TotalTimeoutMs);
    bool hasType = false, hasAgent = false;
    for (const QString &line : std::as_const(Headers)) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString name = line.left(colon).trimmed();
        hasType = hasType || name.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0;
        hasAgent = hasAgent || name.compare(QLatin1String("User-Agent"), Qt::CaseInsensitive) == 0;
        r.SetHeader(name, line.mid(colon + 1).trimmed());
    }
    if (!Document.isEmpty()) {
        if (!hasType)
            r.SetHeader(QStringLiteral("Content-Type"), MimeType);
        r.SetBody(Document);
    }
    if (!hasAgent && !UserAgent.isEmpty())
        r.SetHeader(QStringLiteral("User-Agent"), UserAgent);
    if (FResponseDevice)
        r.SetResponseDevice(FResponseDevice);
    r.SetProgress([this](qint64 dlNow, qint64, qint64, qint64) { return !FOnRead || FOnRead(dlNow); });
    FRunning = &r;
    const bool ok = r.Perform([this] { return FAbort.load(); });
    FRunning = nullptr;
    Headers.clear();
    for (const QByteArray &line : r.HeaderLines())
        Headers << QString::fromLatin1(line);
    Document = r.Body();
    if (ok) {
        ResultCode = r.Status();
        ResultString = r.StatusText();
    } else {
        ResultCode = 500;
        ResultString = r.ErrorText();
    }
    return ok;
}

// ---- TzvHTTPSend

TzvHTTPSend::TzvHTTPSend() : TickCount(&steadyTicks)
{
    FOnRead = [this](qint64 n) { return socketStatus(n); };
}

TzvHTTPSend::~TzvHTTPSend()
{
    if (FInternalWaitForm)
        delete FInternalWaitForm;
    else if (FreeWaitForm && WaitForm)
        delete WaitForm;
}

void TzvHTTPSend::SetWaitFormText(const QString &text)
{
    FWaitFormText = text;
    if (WaitForm)
        WaitForm->SetText(text);
    else if (FInternalWaitForm)
        FInternalWaitForm->SetText(text);
}

TMyWait *TzvHTTPSend::CurrentWaitForm()
{
    if (WaitForm)
        return WaitForm;
    if (ShowWaitForm && !FInternalWaitForm)
        FInternalWaitForm = new TMyWait(FWaitFormText.isEmpty() ? DefaultWaitText : FWaitFormText, nullptr, nullptr,
                                        true, false, wpDefault, true, true, false);
    return FInternalWaitForm;
}

QStringList TzvHTTPSend::currentHeaders() const
{
    if (!FRunning)
        return Headers;
    QStringList lines;
    for (const QByteArray &line : FRunning->HeaderLines())
        lines << QString::fromLatin1(line);
    return lines;
}

QString TzvHTTPSend::HeaderValue(const QString &Param) const
{
    const QStringList lines = currentHeaders();
    QString p = Param.trimmed().toUpper();
    if (p.isEmpty())
        return lines.join(QStringLiteral("\r\n"));
    if (!p.endsWith(QLatin1Char(':')))
        p += QLatin1Char(':');
    for (const QString &line : lines)
        if (line.toUpper().startsWith(p))
            return line.mid(p.size()).trimmed();
    return QString();
}

qint64 TzvHTTPSend::HeaderContentLength() const
{
    bool ok = false;
    const qint64 n = HeaderValue(QStringLiteral("Content-Length")).toLongLong(&ok);
    return ok ? n : 0;
}

DateTime TzvHTTPSend::HeaderLastModified() const
{
    const QString v = HeaderValue(QStringLiteral("Last-Modified:"));
    if (v.isEmpty())
        return 0;
    const QDateTime gmt = ParseInternetDate(v);
    if (!gmt.isValid())
        return 0;
    return dt::FromQDateTime(gmt.toLocalTime());
}

bool TzvHTTPSend::socketStatus(qint64 bytesRead)
{
    const qint64 now = TickCount();
    FReadCNT = FReadBase + bytesRead;
    if (now - FLastTimestamp < ProgressEveryMs)
        return true;
    FLastTimestamp = now;
    qint64 speed = 0;
    if (ShowSpeed) {
        const qint64 seconds = (now - FStarttimestamp) / 1000;
        if (seconds > 0)
            speed = FReadCNT / seconds / 1000;
    }
    TMyWait *w = CurrentWaitForm();
    if (ShowWaitForm && w && FReadCNT > 0) {
        const QString speedText = ShowSpeed && speed > 0
                                      ? QStringLiteral(", ск.: ") + QString::number(speed) + QStringLiteral(" кб/с")
                                      : QString();
        const qint64 size = UseContentSize ? HeaderContentLength() : 0;
        if (size > 0) {
            w->SetAdvancedText(QStringLiteral("Размер: ") + FormatFloat(QStringLiteral(",0"), double(size)) + speedText);
            const qint64 pos = FReadCNT * w->ProgressBarMax() / size;
            w->SetProgressBarPos(int(qMin<qint64>(pos, w->ProgressBarMax())));
        } else {
            w->SetAdvancedText(QStringLiteral("Прочитано байт: ") + FormatFloat(QStringLiteral(",0"), double(FReadCNT))
                               + speedText);
        }
    }
    if (ShowWaitForm && w && w->CanStop() && w->CheckStop()) {
        FStoppedByUser = true;
        FMethodResultText = StoppedText;
        return false;
    }
    return true;
}

bool TzvHTTPSend::HTTPMethod(const QString &Method, const QString &URL)
{
    bool result = false;
    struct SetResult
    {
        TzvHTTPSend *self;
        bool &result;
        ~SetResult() { self->FMethodResult = result; }
    } setResult{this, result};

    if (ShowWaitForm && !FWaitFormText.isEmpty())
        if (TMyWait *w = CurrentWaitForm())
            w->SetText(FWaitFormText);
    FStarttimestamp = FLastTimestamp = TickCount();
    if (ShowWaitForm)
        if (TMyWait *w = CurrentWaitForm())
            w->SetAdvancedText(QStringLiteral("Запрос данных"));
    FReadCNT = FReadBase = 0;
    Clear();

    // The body goes straight into the file when nothing else wants it in memory.
    const bool streamToFile = !ResultFileName.isEmpty() && !ResultStream && !ResultStrings;
    std::unique_ptr<PartFile> file;
    QString url = URL;
    for (int i = 0; i < MaxRequests; ++i) {
        Clear();
        if (streamToFile) {
            file = std::make_unique<PartFile>(ResultFileName);
            if (!file->Open())
                return result;
            FResponseDevice = &file->File();
        }
        result = THTTPSend::HTTPMethod(Method, url);
        FResponseDevice = nullptr;
        FReadBase = FReadCNT;
        if (!result || !CanRedirect)
            break;
        const QString location = HeaderValue(QStringLiteral("Location:"));
        if (location.isEmpty())
            break;
        url = QUrl(url).resolved(QUrl(location)).toString();
    }
    if (!result)
        return result;
    if (!ResultFileName.isEmpty()) {
        if (!file) {
            file = std::make_unique<PartFile>(ResultFileName);
            if (!file->Open() || file->File().write(Document) != Document.size())
                return result;
        }
        if (!file->Commit())
            return result;
        const DateTime modified = HeaderLastModified();
        if (modified != 0) {
            QFile f(ResultFileName);
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(dt::ToQDateTime(modified), QFileDevice::FileModificationTime);
        }
    }
    if (ResultStream) {
        ResultStream->seek(0);
        ResultStream->write(Document);
    }
    if (ResultStrings)
        ResultStrings->SetText(Codepage::decodeWithBom(Document, Codepage::Cp1251));
    return result;
}
