/*
 * Drives an FTP server through synchronous calls on one lazily created TFtpClient and turns
 * directory listings into records. A call first passes through client(), which copies the public
 * settings into the engine, then runs one request, and after() stores the reply text, code and
 * lines. Simple commands share quote(), while transfers hand the engine either a buffer over
 * DataStream or the file DirectFileName. List feeds the raw listing line by line to
 * ParseFTPListRec. Resuming depends on Login having run, as the server's features are read there.
 */
#include "FTPSend.h"

#include "FtpClient.h"

#include <QBuffer>
#include <QFile>
#include <QSysInfo>
#include <QRegularExpression>

namespace {

// These masks are labels only: the matching one is copied to rec.Mask, while the parsing itself is
// done by the two regular expressions.
const QString kUnixMask = QStringLiteral("pppppppppp $!!!S*$TTT DD hh mm $N");
const QString kUnixYearMask = QStringLiteral("pppppppppp $!!!S*$TTT DD YYYY $N");
const QString kDosMask = QStringLiteral("MM DD YY hh mm $S N");

// Gives 1 to 12, so "Mar" is index 2 and returns 3. An unknown name has index -1 and returns 0,
// which makes the date invalid and leaves FileTime at 0.
int monthOf(const QString &name)
{
    static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                       QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                       QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                       QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    return int(months.indexOf(name.left(3).toLower())) + 1;
}

} // namespace

bool ParseFTPListRec(const QString &line, bool nameList, const QDateTime &now, TFTPListRec &rec)
{
    QString l = line;
    // Listing lines end in CR LF and List splits at LF, so a CR left here would become part of the
    // file name.
    l.remove(QLatin1Char('\r'));
    if (l.trimmed().isEmpty())
        return false;
    // Clears whatever the caller's record held before. A blank line returns earlier and leaves rec
    // untouched.
    rec = TFTPListRec();
    rec.OriginalLine = l;
    if (nameList) {
        rec.FileName = l;
        rec.Readable = true;
        return true;
    }
    // Groups: 1 type and permissions, 2 size, 3 month, 4 day, 5 time or year, 6 name. The optional
    // column lets listings without a group match, and exactly one space is taken before the name
    // so that its own leading spaces survive.
    static const QRegularExpression unix(QStringLiteral(
        "^([\\-dlcbps][rwxsStT\\-]{9})\\S*\\s+\\d+\\s+(?:\\S+\\s+)?\\S+\\s+(\\d+)\\s+(\\w{3})\\s+(\\d{1,2})\\s+(\\d{1,2}:\\d{2}|\\d{4})\\s(.*)$"));
    // Groups: 1 month, 2 day, 3 year, 4 hour, 5 minute, 6 A or P if given, 7 size or <DIR>, 8
    // name.
    static const QRegularExpression dos(QStringLiteral(
        "^(\\d{2})-(\\d{2})-(\\d{2,4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp]?)[Mm]?\\s+(<DIR>|\\d+)\\s+(.*)$"));
    QRegularExpressionMatch m = unix.match(l);
    if (m.hasMatch()) {
        rec.Permission = m.captured(1);
        rec.Directory = rec.Permission.startsWith(QLatin1Char('d'));
        // Character 1 is the owner's read bit; a directory is never marked readable.
        rec.Readable = !rec.Directory && rec.Permission.mid(1, 1) == QLatin1String("r");
        rec.FileSize = m.captured(2).toLongLong();
        rec.FileName = m.captured(6);
        // A link is listed as "current -> v2"; only "current" is its name.
        if (rec.Permission.startsWith(QLatin1Char('l')))
            rec.FileName = rec.FileName.section(QStringLiteral(" -> "), 0, 0);
        const int month = monthOf(m.captured(3));
        const int day = m.captured(4).toInt();
        const QString t = m.captured(5);
        QDate d;
        QTime tm(0, 0);
        if (t.contains(QLatin1Char(':'))) {
            rec.Mask = kUnixMask;
            tm = QTime(t.section(QLatin1Char(':'), 0, 0).toInt(), t.section(QLatin1Char(':'), 1).toInt());
            // no year: this year, or the last one when that date is still ahead
            d = QDate(now.date().year(), month, day);
            // With now at 10 January 2024, "Dec 31" first becomes 31 December 2024 and is moved to
            // 2023. The one day of slack keeps a file stamped tomorrow in the current year.
            if (d.isValid() && d > now.date().addDays(1))
                d = QDate(now.date().year() - 1, month, day);
        } else {
            rec.Mask = kUnixYearMask;
            d = QDate(t.toInt(), month, day);
        }
        // An impossible date or time does not reject the entry; FileTime just stays 0.
        if (d.isValid() && tm.isValid())
            rec.FileTime = dt::FromQDateTime(QDateTime(d, tm));
        return true;
    }
    m = dos.match(l);
    if (m.hasMatch()) {
        rec.Mask = kDosMask;
        rec.Directory = m.captured(7) == QLatin1String("<DIR>");
        rec.Readable = !rec.Directory;
        rec.FileSize = rec.Directory ? 0 : m.captured(7).toLongLong();
        rec.FileName = m.captured(8);
        int year = m.captured(3).toInt();
        // Two-digit years pivot at 70: 69 becomes 2069 and 70 becomes 1970. Four-digit years are
        // taken as they are.
        if (m.captured(3).size() == 2)
            year += year < 70 ? 2000 : 1900;
        int hour = m.captured(4).toInt();
        const QString ampm = m.captured(6).toUpper();
        // 1 PM becomes 13, 12 PM stays 12 and 12 AM becomes 0. Without a letter the hour is
        // already on the 24-hour clock.
        if (ampm == QLatin1String("P") && hour < 12)
            hour += 12;
        else if (ampm == QLatin1String("A") && hour == 12)
            hour = 0;
        const QDate d(year, m.captured(1).toInt(), m.captured(2).toInt());
        const QTime tm(hour, m.captured(5).toInt());
        if (d.isValid() && tm.isValid())
            rec.FileTime = dt::FromQDateTime(QDateTime(d, tm));
        return true;
    }
    // Lines in neither form, such as "total 12", end here and List leaves them out.
    return false;
}

TFTPSend::TFTPSend() : UserName(DefaultUserName()), Password(DefaultPassword()) {}

TFTPSend::~TFTPSend() = default;

QString TFTPSend::DefaultUserName() { return QStringLiteral("anonymous"); }

QString TFTPSend::DefaultPassword() { return QStringLiteral("anonymous@") + QSysInfo::machineHostName(); }

// Copies the settings on each call, so a changed public field takes effect with the next request.
// Timeout is in ms and the engine wants whole seconds: 1500 gives 1, and 300 is raised from 0 to
// 1.
TFtpClient &TFTPSend::client()
{
    if (!FClient)
        FClient = std::make_unique<TFtpClient>();
    TFtpClient &c = *FClient;
    c.Host = TargetHost;
    c.Port = TargetPort;
    c.User = UserName;
    c.Password = Password;
    c.Passive = PassiveMode;
    c.TimeoutSec = std::max(1, Timeout / 1000);
    return c;
}

bool TFTPSend::CanResume() const { return FClient && FClient->Rest; }

// The request has already run when this is entered, because it is evaluated as the argument. That
// evaluation also calls client(), so FClient exists here.
bool TFTPSend::after(bool ok)
{
    FResultString = FClient->ReplyText();
    FResultCode = FClient->LastCode();
    FFullResult = FClient->Replies();
    return ok;
}

bool TFTPSend::quote(const QStringList &commands) { return after(client().Quote(commands)); }

int TFTPSend::FTPCommand(const QString &value)
{
    quote({value});
    return FResultCode;
}

bool TFTPSend::Login()
{
    FtpList.clear();
    return after(client().Login());
}

bool TFTPSend::Logout()
{
    // The engine object stays, so a later command can connect again with the current settings. The
    // stored result remains that of the previous command.
    if (FClient)
        FClient->Disconnect();
    return true;
}

void TFTPSend::Abort()
{
    // The engine's progress callback looks at this flag during a request. Starting the next
    // request clears it, so an abort affects only one that is running.
    if (FClient)
        FClient->AbortFlag = true;
}

bool TFTPSend::List(const QString &directory, bool nameList)
{
    FtpList.clear();
    QByteArray out;
    const QString d = directory.trimmed();
    // Builds "LIST" or "LIST pub"; no trailing space is sent when the directory is empty.
    const bool ok = after(client().Listing((nameList ? QStringLiteral("NLST") : QStringLiteral("LIST"))
                                               + (d.isEmpty() ? QString() : QLatin1Char(' ') + d),
                                           out));
    // The raw bytes are kept even when the request fails, replacing any earlier transfer data.
    DataStream = out;
    if (!ok)
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        TFTPListRec rec;
        if (ParseFTPListRec(line, nameList, now, rec))
            FtpList << rec;
    }
    return true;
}

bool TFTPSend::RetrieveFile(const QString &fileName, bool restore)
{
    TFtpClient &c = client();
    if (!DirectFile) {
        DataStream.clear();
        QBuffer b(&DataStream);
        b.open(QIODevice::WriteOnly);
        // A download to memory starts at 0 whatever restore says, since the buffer was just
        // emptied.
        return after(c.Download(fileName, b, 0));
    }
    QFile f(DirectFileName);
    // Resuming needs the request for it, a server offering REST and a local file. Append mode then
    // writes behind the f.size() bytes already there; otherwise the file is truncated and fetched
    // whole.
    const bool resume = restore && CanResume() && f.exists();
    if (!f.open(resume ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        // No request was made, so code 0 and the file's own error text stand in for a server
        // reply.
        FResultCode = 0;
        FResultString = f.errorString();
        return false;
    }
    return after(c.Download(fileName, f, resume ? f.size() : 0));
}

bool TFTPSend::StoreFile(const QString &fileName, bool restore)
{
    TFtpClient &c = client();
    qint64 offset = 0;
    if (restore && CanResume()) {
        // FileSize runs a request of its own on the same engine, so it must finish before the
        // upload is prepared. An unknown size (-1) means starting from the beginning.
        const qint64 there = FileSize(fileName);
        offset = there > 0 ? there : 0;
    }
    if (!DirectFile) {
        QBuffer b(&DataStream);
        b.open(QIODevice::ReadOnly);
        // The limit keeps the offset inside the source: with 1000 bytes on the server and 800
        // here, it is 800 and nothing remains to send.
        return after(c.Upload(fileName, b, std::min<qint64>(offset, b.size())));
    }
    QFile f(DirectFileName);
    if (!f.open(QIODevice::ReadOnly)) {
        FResultCode = 0;
        FResultString = f.errorString();
        return false;
    }
    return after(c.Upload(fileName, f, std::min<qint64>(offset, f.size())));
}

bool TFTPSend::AppendFile(const QString &fileName)
{
    TFtpClient &c = client();
    if (!DirectFile) {
        QBuffer b(&DataStream);
        b.open(QIODevice::ReadOnly);
        // Offset 0 with append set sends the whole source as APPE, adding it to the end of the
        // remote file.
        return after(c.Upload(fileName, b, 0, true));
    }
    QFile f(DirectFileName);
    if (!f.open(QIODevice::ReadOnly)) {
        FResultCode = 0;
        FResultString = f.errorString();
        return false;
    }
    return after(c.Upload(fileName, f, 0, true));
}

bool TFTPSend::RenameFile(const QString &oldName, const QString &newName)
{
    // Both commands go in one list because RNTO must directly follow RNFR. If RNFR is refused,
    // libcurl stops there and RNTO is not sent.
    return quote({QStringLiteral("RNFR ") + oldName, QStringLiteral("RNTO ") + newName});
}

bool TFTPSend::DeleteFile(const QString &fileName) { return quote({QStringLiteral("DELE ") + fileName}); }

qint64 TFTPSend::FileSize(const QString &fileName)
{
    if (!quote({QStringLiteral("SIZE ") + fileName}) || FResultCode != 213)
        return -1;
    // The reply "213 1024" loses its code and space and gives 1024.
    return FResultString.mid(4).trimmed().toLongLong();
}

bool TFTPSend::NoOp() { return quote({QStringLiteral("NOOP")}); }

bool TFTPSend::ChangeWorkingDir(const QString &directory) { return quote({QStringLiteral("CWD ") + directory}); }

bool TFTPSend::ChangeToParentDir() { return quote({QStringLiteral("CDUP")}); }

bool TFTPSend::ChangeToRootDir() { return ChangeWorkingDir(QStringLiteral("/")); }

bool TFTPSend::DeleteDir(const QString &directory) { return quote({QStringLiteral("RMD ") + directory}); }

bool TFTPSend::CreateDir(const QString &directory) { return quote({QStringLiteral("MKD ") + directory}); }

QString TFTPSend::GetCurrentDir()
{
    if (!quote({QStringLiteral("PWD")}) || FResultCode != 257)
        return QString();
    const QString r = FResultString.mid(4);
    const int a = r.indexOf(QLatin1Char('"')), b = r.lastIndexOf(QLatin1Char('"'));
    // The path stands between the outer quotes with inner quotes doubled, so "/a""b" becomes /a"b.
    // A reply without a quoted part is returned whole, trimmed.
    return a >= 0 && b > a ? r.mid(a + 1, b - a - 1).replace(QStringLiteral("\"\""), QStringLiteral("\"")) : r.trimmed();
}
