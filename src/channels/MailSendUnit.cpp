/*
 * Builds e-mail messages and sends them over SMTP with libcurl. A message is first laid out as a
 * list of pieces, either finished text or the path of a file to attach; the upload callback then
 * walks that list, so attached files are read and encoded block by block during the transfer. The
 * sender keeps its settings from an ini file and one libcurl handle as its session. A session
 * opened beforehand serves several messages, while a send that finds none opens its own and closes
 * it afterwards. Failures are reported as exceptions.
 */
#include "MailSendUnit.h"

#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "CustomIniFile.h"
#include "EMailAddresses.h"
#include "Exceptions.h"
#include "StringList.h"
#include "zvIniUnit.h"
#include "zvRAS.h"
#include "zvStringUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <curl/curl.h>

namespace {
// The ini section that holds the settings SetIni reads.
const QString kMailSect = QStringLiteral("internet");
const QString MailIniName = QStringLiteral("mailsendunit.ini");
// Seconds, used for both the connect and the stall time-out. The type is long because
// curl_easy_setopt takes variable arguments and reads numeric options as long.
constexpr long TimeoutSec = 60;
// A large message on a slow line; the stall time-out is what ends a dead one.
constexpr long TotalTimeoutSec = 6 * 3600;
// Must stay a multiple of 4: the code derives the source bytes per line from it as 76 / 4 * 3 =
// 57.
constexpr int Base64LineLength = 76;

// A static inside a function is created on first use, so a registration works even while other
// static objects are still being set up.
std::function<CustomIniFile *()> &mainIni()
{
    static std::function<CustomIniFile *()> f;
    return f;
}

// The ini file IniSetMain makes when the program registered none; lives until the program ends.
std::unique_ptr<TzvIniFile> &ownIni()
{
    static std::unique_ptr<TzvIniFile> ini;
    return ini;
}

// Converts there and back and compares: a character without a place in the code page does not
// survive the trip, so the strings differ.
bool fitsCp1251(const QString &s)
{
    return Codepage::toUnicode(Codepage::fromUnicode(s, Codepage::Cp1251), Codepage::Cp1251) == s;
}

// Printable ASCII and tab only. CR and LF fail the test, so a header text with a line break is
// sent base64-encoded and cannot start a new header line. An empty text passes.
bool isAscii(const QString &s)
{
    for (QChar c : s)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != QLatin1Char('\t')))
            return false;
    return true;
}

// The one encoding chosen for a whole message; name and encode must agree, since the name tells
// the recipient how to decode the bytes.
struct Charset
{
    bool utf8;
    QByteArray name() const { return utf8 ? "utf-8" : "windows-1251"; }
    QByteArray encode(const QString &s) const { return utf8 ? s.toUtf8() : Codepage::fromUnicode(s, Codepage::Cp1251); }
};

// A header word: as is when plain ASCII, else one RFC 2047 encoded word per piece of at most
// 45 bytes (so that no encoded word exceeds 75 characters), never splitting a character.
QByteArray encodeWord(const QString &s, const Charset &cs)
{
    if (isAscii(s))
        return s.toLatin1();
    // The limit counts encoded bytes, not characters. Thirty Cyrillic letters are 60 bytes in
    // UTF-8: 22 letters make 44 bytes, the 23rd would make 46, so the words hold 22 and 8 letters.
    // In windows-1251 the same text is 30 bytes and fits in one word.
    QList<QByteArray> words;
    QString piece;
    for (int i = 0; i < s.size(); ++i) {
        QString next = piece + s[i];
        // Takes both halves of a surrogate pair together, as half a pair cannot be encoded.
        if (s[i].isHighSurrogate() && i + 1 < s.size())
            next += s[++i];
        if (cs.encode(next).size() > 45 && !piece.isEmpty()) {
            words << "=?" + cs.name() + "?B?" + cs.encode(piece).toBase64() + "?=";
            // The finished piece has been written out; only the character that did not fit stays
            // and starts the next piece.
            next = next.mid(piece.size());
        }
        piece = next;
    }
    if (!piece.isEmpty())
        words << "=?" + cs.name() + "?B?" + cs.encode(piece).toBase64() + "?=";
    // CR LF and a blank fold the header line. Decoders drop white space between neighbouring
    // encoded words, so the pieces join without a gap.
    return words.join("\r\n ");
}

// Without a name the bare address is returned. A plain name such as Smith, John becomes "Smith,
// John" in quotes before the address, since its comma would otherwise separate two recipients. An
// encoded name needs no quotes.
QByteArray mailbox(const QString &name, const QString &address, const Charset &cs)
{
    if (name.isEmpty())
        return address.toLatin1();
    const QByteArray n = encodeWord(name, cs);
    // A plain name with specials goes in quotes.
    const bool quote = isAscii(name) && name.contains(QRegularExpression(QStringLiteral("[()<>\\[\\]:;@\\\\,.\"]")));
    // Backslashes are doubled before quotes are escaped; the other way round, the backslashes
    // added for the quotes would be doubled too.
    QByteArray q = n;
    if (quote)
        q = '"' + QByteArray(n).replace('\\', "\\\\").replace('"', "\\\"") + '"';
    return q + " <" + address.toLatin1() + '>';
}

// Base64 in lines of 76 characters, each ending with CR LF; one pass over the data.
QByteArray base64Lines(const QByteArray &data)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto *in = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    // The exact output size, worked out beforehand because the buffer is left uninitialized and
    // written without bounds checks. For 100 bytes: 34 groups make 136 characters on 2 lines, so
    // 140 bytes with the line ends. Empty input gives an empty result.
    const qsizetype encoded = (n + 2) / 3 * 4;
    const qsizetype lines = (encoded + Base64LineLength - 1) / Base64LineLength;
    QByteArray out(encoded + lines * 2, Qt::Uninitialized);
    char *o = out.data();
    // Writes three bytes, packed into the low 24 bits of v, as four characters. The first index is
    // not masked, so v must stay below 2^24.
    auto quantum = [&](uint v) {
        *o++ = table[v >> 18];
        *o++ = table[(v >> 12) & 63];
        *o++ = table[(v >> 6) & 63];
        *o++ = table[v & 63];
    };
    // 57 source bytes fill one line of 76 characters, so full lines need neither padding nor a
    // length check inside.
    constexpr qsizetype lineBytes = Base64LineLength / 4 * 3;
    qsizetype i = 0;
    for (; n - i >= lineBytes; i += lineBytes) {
        for (qsizetype k = i; k < i + lineBytes; k += 3)
            quantum(uint(in[k]) << 16 | uint(in[k + 1]) << 8 | in[k + 2]);
        *o++ = '\r';
        *o++ = '\n';
    }
    if (i < n) {
        for (; n - i >= 3; i += 3)
            quantum(uint(in[i]) << 16 | uint(in[i + 1]) << 8 | in[i + 2]);
        // The missing bytes were encoded as zero bits; the characters that carry no data are then
        // overwritten with "=": two when one byte is left, one when two are left.
        if (n - i == 1) {
            quantum(uint(in[i]) << 16);
            o[-2] = o[-1] = '=';
        } else if (n - i == 2) {
            quantum(uint(in[i]) << 16 | uint(in[i + 1]) << 8);
            o[-1] = '=';
        }
        *o++ = '\r';
        *o++ = '\n';
    }
    return out;
}

// The C locale keeps day and month names English whatever the user's language.
QByteArray rfc2822Date(const QDateTime &d)
{
    const QLocale c = QLocale::c();
    const int offset = d.offsetFromUtc() / 60;
    // The sign is taken from the offset and the digits from its absolute value: 180 minutes give
    // +0300, -210 give -0330. For -30 the hours are 0, so the sign could not come from them.
    const int a = qAbs(offset);
    return (c.toString(d, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
            + QStringLiteral("%1%2").arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0')))
        .toLatin1();
}

// The server's host for the address: a name, an IPv4 or an IPv6 address, nothing that could
// change what the address says.
QByteArray hostPart(const QString &host)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9._:-]+$"));
    if (!valid.match(host).hasMatch())
        throw Exception(QStringLiteral("Неверное имя почтового сервера: ") + host);
    return host.contains(QLatin1Char(':')) ? '[' + host.toLatin1() + ']' : host.toLatin1();
}

// The characters "=_" cannot occur in base64 text, where "=" stands only at the end and "_" not at
// all, so the boundary cannot turn up inside an encoded part.
QByteArray randomBoundary()
{
    return "=_vexlager_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

// The message going out: its pieces in order, attachment files read and encoded block by block.
struct Upload
{
    // Not owned: the list must stay alive and unchanged until the transfer ends.
    const QList<TMailPiece> *pieces;
    int index = 0;
    QByteArray chunk;         // the encoded text being handed out
    qsizetype pos = 0;
    std::unique_ptr<QFile> file;
    // Tells a file that could not be opened from the normal end, since next returns false for
    // both.
    bool failed = false;

    // Fills chunk with what comes next; false at the end.
    bool next()
    {
        // 57 * 1024 = 58368 bytes. Being a multiple of 57, a full block encodes to whole lines
        // without padding, so blocks can follow each other as if the file had been encoded in one
        // go.
        constexpr qint64 block = Base64LineLength / 4 * 3 * 1024;
        while (index < pieces->size()) {
            const TMailPiece &p = pieces->at(index);
            if (p.Path.isEmpty()) {
                chunk = p.Text;
                ++index;
            } else {
                if (!file) {
                    file = std::make_unique<QFile>(p.Path);
                    if (!file->open(QIODevice::ReadOnly)) {
                        failed = true;
                        return false;
                    }
                }
                const QByteArray data = file->read(block);
                // No more data: the file is closed and the loop goes on with the next piece.
                if (data.isEmpty()) {
                    file.reset();
                    ++index;
                    continue;
                }
                chunk = base64Lines(data);
            }
            pos = 0;
            // An empty text piece is passed over, because handing out zero bytes would tell
            // libcurl that the message is complete.
            if (!chunk.isEmpty())
                return true;
        }
        return false;
    }
};

// libcurl asks for at most size * n bytes, and a chunk may need several calls. A full block
// encodes to 79872 bytes; with a buffer of 65536 the first call gives 65536, the second 14336, and
// the third fetches the next chunk. Returning 0 ends the message, the abort code fails the
// transfer.
size_t readUpload(char *buffer, size_t size, size_t n, void *p)
{
    auto *u = static_cast<Upload *>(p);
    if (u->pos >= u->chunk.size() && !u->next())
        return u->failed ? CURL_READFUNC_ABORT : 0;
    const qsizetype len = qMin<qsizetype>(qsizetype(size * n), u->chunk.size() - u->pos);
    memcpy(buffer, u->chunk.constData() + u->pos, size_t(len));
    u->pos += len;
    return size_t(len);
}

// Swallows what libcurl would otherwise print to standard output. The full count must be returned,
// as a smaller one counts as a write error.
size_t discard(char *, size_t size, size_t n, void *)
{
    return size * n;
}
} // namespace

// The function is kept, not its result: IniSetMain calls it each time and accepts null from it.
void SetMailSendMainIni(std::function<CustomIniFile *()> f)
{
    mainIni() = std::move(f);
}

// The bare addresses, which SendMail uses as envelope recipients; display names are left out and
// blank entries dropped.
QStringList MailAddresses(const QString &addressList)
{
    StringList addresses;
    EMailAddressesDecode(addressList, &addresses);
    QStringList out;
    for (int i = 0; i < addresses.Count(); ++i)
        if (!addresses[i].trimmed().isEmpty())
            out << addresses[i].trimmed();
    return out;
}

// Text collects in out until an attachment given by path interrupts it. One such file gives three
// pieces (text, file, closing text), two give five; without files on disk the result is a single
// piece.
QList<TMailPiece> BuildMailPieces(const TMailMessage &m)
{
    QString all = m.FromName + m.Subject + m.Body + m.To;
    for (const TMailMessage::Attachment &a : m.Attachments)
        all += a.FileName;
    // One character outside windows-1251 in any of these texts, a file name included, switches the
    // whole message to UTF-8.
    const Charset cs{!fitsCp1251(all)};

    StringList addresses, names;
    EMailAddressesDecode(m.To, &addresses, &names);
    QList<QByteArray> to;
    for (int i = 0; i < addresses.Count(); ++i)
        to << mailbox(names[i], addresses[i], cs);

    QByteArray out;
    out += "From: " + mailbox(m.FromName, m.FromAddress, cs) + "\r\n";
    out += "Reply-To: " + mailbox(m.FromName, m.FromAddress, cs) + "\r\n";
    out += "To: " + to.join(",\r\n ") + "\r\n";
    out += "Subject: " + encodeWord(m.Subject, cs) + "\r\n";
    out += "Date: " + rfc2822Date(m.Date) + "\r\n";
    out += "MIME-Version: 1.0\r\n";

    QString body = m.Body;
    // CR LF must be reduced first, or its CR would count as a line end of its own. A body of a, CR
    // LF, b, CR, c ends up with CR LF in both places.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray textHeaders = "Content-Type: text/plain; charset=\"" + cs.name() + "\"\r\n"
                                   "Content-Transfer-Encoding: base64\r\n";
    const QByteArray text = base64Lines(cs.encode(body));
    if (m.Attachments.isEmpty()) {
        out += textHeaders + "\r\n" + text;
        return {TMailPiece{out, QString()}};
    }
    QList<TMailPiece> pieces;
    out += "Content-Type: multipart/mixed; boundary=\"" + m.Boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + m.Boundary + "\r\n" + textHeaders + "\r\n" + text;
    for (const TMailMessage::Attachment &a : m.Attachments) {
        const QByteArray name = encodeWord(a.FileName, cs);
        out += "--" + m.Boundary + "\r\n";
        out += "Content-Type: application/octet-stream; name=\"" + name + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
        // Data held in memory is encoded right here; a file is only named, and its part headers
        // are flushed as a piece in front of it.
        if (a.Path.isEmpty()) {
            out += base64Lines(a.Data);
        } else {
            pieces << TMailPiece{out, QString()} << TMailPiece{QByteArray(), a.Path};
            out.clear();
        }
    }
    // Encoded content ends with CR LF, so the delimiter starts on its own line.
    out += "--" + m.Boundary + "--\r\n";
    pieces << TMailPiece{out, QString()};
    return pieces;
}

namespace {
// Loads each file whole, so memory grows with the attachments; the bytes equal those streamed by
// Upload.
QByteArray joinPieces(const QList<TMailPiece> &pieces)
{
    QByteArray out;
    for (const TMailPiece &p : pieces) {
        if (p.Path.isEmpty()) {
            out += p.Text;
        } else {
            QFile f(p.Path);
            if (!f.open(QIODevice::ReadOnly))
                throw EInOutError(QStringLiteral("Не удалось открыть файл ") + p.Path);
            out += base64Lines(f.readAll());
        }
    }
    return out;
}
} // namespace

QByteArray BuildMailMessage(const TMailMessage &m)
{
    return joinPieces(BuildMailPieces(m));
}

// Rebuilds the message of the last SendMail with its date and boundary, but reads the attached
// files again: a file changed since then shows its new content, and one that is gone raises the
// exception.
QByteArray TEmailSender::MailMessage() const
{
    return joinPieces(FMailPieces);
}


// Clock and boundary source can be replaced; with fixed ones the same input gives the same
// message.
TEmailSender::TEmailSender() : Now([] { return QDateTime::currentDateTime(); }), NewBoundary(&randomBoundary) {}

TEmailSender::~TEmailSender()
{
    closeSession();
}

// Values are copied once, so later changes in the file need another call. Null leaves the current
// settings as they are. A session already open keeps the settings it was made with.
void TEmailSender::SetIni(CustomIniFile *ini)
{
    FIni = ini;
    if (!ini)
        return;
    RasConnectionName = ini->ReadString(kMailSect, QStringLiteral("smtprasconnectionname"), QString());
    RASNeedConnect = ini->ReadBool(kMailSect, QStringLiteral("smtpconnectras"), false);
    SMTPAddress = ini->ReadString(kMailSect, QStringLiteral("mymailaddress"), QString());
    SMTPAddressName = ini->ReadString(kMailSect, QStringLiteral("mymailaddressname"), QString());
    SMTPConnectionType = ini->ReadInteger(kMailSect, QStringLiteral("smtpconnectiontype"), 0);
    SMTPAllowPlainLogin = ini->ReadBool(kMailSect, QStringLiteral("smtpallowplainlogin"), false);
    SMTPHOST = ini->ReadString(kMailSect, QStringLiteral("smtpserver"), QString());
    SMTPPassword = ini->ReadString(kMailSect, QStringLiteral("smtppassword"), QString());
    SMTPPort = ini->ReadInteger(kMailSect, QStringLiteral("smtpport"), 25);
    SMTPUserName = ini->ReadString(kMailSect, QStringLiteral("smtpusername"), QString());
}

void TEmailSender::IniSetMain()
{
    // A registered function that returns null falls through to the unit's own file, which is made
    // once and shared by all senders.
    if (mainIni()) {
        if (CustomIniFile *ini = mainIni()()) {
            SetIni(ini);
            return;
        }
    }
    if (!ownIni()) {
        const QString folder = GetAppLocalDataFolder();
        QDir().mkpath(folder);
        const QString path = folder + MailIniName;
        // The file keeps the mail password: readable by its owner only, also when it existed.
        QFile f(path);
        // Opening for append creates a missing file without emptying an existing one, so the
        // permissions can be set before anything is written to it.
        if (f.open(QIODevice::Append))
            f.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ownIni() = std::make_unique<TzvIniFile>(path);
    }
    SetIni(ownIni().get());
}

// Tells that a handle exists, not that the server still answers.
bool TEmailSender::Connected() const
{
    return FCurl != nullptr;
}

// Only prepares the handle; the connection is made by the first perform.
void *TEmailSender::session()
{
    if (FCurl)
        return FCurl;
    // hostPart may throw, and it runs before the handle is created, so nothing is left to free.
    const QByteArray scheme = SMTPConnectionType == 1 ? "smtps" : "smtp";
    const QByteArray url = scheme + "://" + hostPart(SMTPHOST) + ':' + QByteArray::number(SMTPPort);
    CURL *c = curl_easy_init();
    // libcurl copies string options, so these temporary byte arrays may go at the end of the
    // statement. Lists and the error buffer are not copied.
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, TimeoutSec);
    // Less than one byte per second for 60 seconds ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, TimeoutSec);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, TotalTimeoutSec);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!CAFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(CAFile).constData());
    if (SMTPConnectionType != 1) {
        // STARTTLS whenever the server offers it; a password never travels in clear unless allowed
        const bool mustEncrypt = !SMTPUserName.isEmpty() && !SMTPAllowPlainLogin;
        // With ALL the transfer fails when the server offers no STARTTLS; with TRY it goes on
        // unencrypted. Without a user name there is no password to protect, so TRY is used.
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(mustEncrypt ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &discard);
    if (!SMTPUserName.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, SMTPUserName.toUtf8().constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, SMTPPassword.toUtf8().constData());
    }
    FCurl = c;
    return c;
}

// Does nothing without a session, so error paths and the destructor can call it freely.
void TEmailSender::closeSession()
{
    if (FCurl) {
        // Ends the connection with QUIT.
        curl_easy_cleanup(static_cast<CURL *>(FCurl));
        FCurl = nullptr;
    }
}

void TEmailSender::perform(void *curl, const QString &what)
{
    char error[CURL_ERROR_SIZE] = {};
    CURL *c = static_cast<CURL *>(curl);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(c);
    // libcurl keeps the pointer, and the buffer is a local of this method, so it is detached
    // before returning or throwing.
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    if (rc != CURLE_OK) {
        QString text = rc == CURLE_USE_SSL_FAILED
                           ? QStringLiteral("сервер не поддерживает шифрование (STARTTLS), а отправка пароля открытым "
                                            "текстом не разрешена в настройках")
                           : QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc));
        // Server replies may end up in the text, so the password is masked. The check for empty
        // matters: replacing an empty string would insert the stars between all characters.
        if (!SMTPPassword.isEmpty())
            text.replace(SMTPPassword, QStringLiteral("***"));
        throw Exception(what + QStringLiteral(" (") + SMTPHOST + QLatin1Char(':') + QString::number(SMTPPort)
                        + QStringLiteral("): ") + text);
    }
}

void TEmailSender::SetConnected(bool value)
{
    if (!value) {
        closeSession();
        return;
    }
    if (FCurl)
        return;
    CURL *c = static_cast<CURL *>(session());
    // A NOOP opens the connection and logs in; the connection stays for the messages to come.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    try {
        perform(c, QStringLiteral("Ошибка соединения с почтовым сервером"));
    } catch (...) {
        // Without this the unusable handle would stay and Connected would answer true.
        closeSession();
        throw;
    }
    // The handle is reused for messages; with these options left set, the next SendMail would
    // issue NOOP again.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(c, CURLOPT_NOBODY, 0L);
}

void TEmailSender::SendMail()
{
    const bool rasWasActive = RASNeedConnect ? RASCONNECTED() : true;
    // The destructor runs on every way out, exceptions included. A dial-up connection that was
    // already up at the start is left alone.
    struct RasCleanup
    {
        TEmailSender *self;
        bool wasActive;
        ~RasCleanup()
        {
            if (self->RASNeedConnect && !wasActive)
                self->SetRASConnected(false);
        }
    } rasCleanup{this, rasWasActive};

    TMailMessage m;
    m.FromName = SMTPAddressName;
    m.FromAddress = SMTPAddress;
    m.To = Address;
    m.Subject = Subject;
    m.Body = Body;
    m.Date = Now();
    m.Boundary = NewBoundary();
    QStringList files;
    // Blank lines are skipped and quotes around a path removed; the single AttachFile comes last.
    for (const QString &line : std::as_const(AttachFileList))
        if (!line.trimmed().isEmpty())
            files << UnquoteString(line);
    if (!AttachFile.isEmpty())
        files << AttachFile;
    for (const QString &file : std::as_const(files)) {
        // Refused before any connection when it cannot be read.
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Не удалось открыть файл ") + file);
        m.Attachments << TMailMessage::Attachment{QFileInfo(file).fileName(), QByteArray(), file};
    }
    // Kept in a member because Upload points to it during the transfer and MailMessage reads it
    // later.
    FMailPieces = BuildMailPieces(m);

    // Must be asked before session(), which makes Connected answer true.
    const bool wasConnected = Connected();
    CURL *c = static_cast<CURL *>(session());
    curl_slist *rcpt = nullptr;
    for (const QString &a : MailAddresses(Address))
        rcpt = curl_slist_append(rcpt, ('<' + a.toUtf8() + '>').constData());
    const QByteArray from = '<' + SMTPAddress.toUtf8() + '>';
    Upload upload{&FMailPieces};
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    try {
        perform(c, QStringLiteral("Ошибка отправки почты"));
    } catch (...) {
        curl_slist_free_all(rcpt);
        // A connection opened by the caller survives a failed message, but must not keep pointing
        // to the freed recipient list.
        if (!wasConnected)
            closeSession();
        else
            curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
        throw;
    }
    // Detached before it is freed, as the handle may be used again.
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 0L);
    curl_slist_free_all(rcpt);
    if (!wasConnected)
        closeSession();
}

// An empty name selects the entry from the settings. The leading :: calls the global function;
// without it the method would look up its own name.
void TEmailSender::RASConnect(const QString &EntryName)
{
    ::RASConnect(EntryName.isEmpty() ? RasConnectionName : EntryName, 0);
}

void TEmailSender::RASDisconnect()
{
    ::RASDisconnect();
}

bool TEmailSender::RASConnected() const
{
    return RASCONNECTED();
}

// The empty name passed on makes RASConnect use the configured entry.
void TEmailSender::SetRASConnected(bool value)
{
    if (value)
        RASConnect(QString());
    else
        RASDisconnect();
}
