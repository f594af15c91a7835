#pragma once
// Mail sending. TEmailSender sends one message over SMTP (through libcurl): a text body and file
// attachments, to the recipients of Address, from SMTPAddress. Its server, account and sender come
// from section internet of an ini store: normally the workstation's local settings (registered by
// the program with SetMailSendMainIni), otherwise "mailsendunit.ini" in the user data folder,
// created readable by its owner only, since it keeps the mail password.
//
// The message is our own MIME: windows-1251 (UTF-8 when a text holds a character windows-1251
// lacks), headers with non-ASCII words as RFC 2047 encoded words, the body and attachments in
// base64, Reply-To the sender in full. Each SendMail builds a fresh message from the current
// properties, so a second SendMail never carries an earlier message's attachments.
//
// Connection type 0 starts plain and turns to TLS (STARTTLS) whenever the server offers it; type 1
// is TLS from the first byte (smtps). Either way TLS 1.2 or newer, with the server's certificate and
// name verified against the system's store or CAFile. On type 0 a login (user name set) goes only
// over TLS: to a server that offers none the password is sent in clear only with SMTPAllowPlainLogin
// (key "smtpallowplainlogin", off by default), otherwise the send is refused. Connect and stall time-outs are 60 s. SendMail opens the connection
// only when Connect has not, and then closes it again; errors (refused connection, login, recipient,
// time-out, an unreadable attachment) raise Exception after the connection is closed. The password
// never reaches a log or an error text.
#include "DateTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class CustomIniFile;

// The program's settings object for IniSetMain (the local settings); null: none registered.
void SetMailSendMainIni(std::function<CustomIniFile *()> mainIni);

// One message as it is written.
struct TMailMessage
{
    struct Attachment
    {
        QString FileName;     // the name shown (no folder)
        QByteArray Data;
        QString Path;         // when given, the data is read from this file as the message is sent
    };
    QString FromName, FromAddress;
    QString To;               // the address list as given
    QString Subject;
    QString Body;
    QList<Attachment> Attachments;
    QDateTime Date;
    QByteArray Boundary;      // of the multipart body (used when there are attachments)
};
// The message in MIME, lines ending with CR LF (attachments given by path read now).
QByteArray BuildMailMessage(const TMailMessage &m);
// The message as sent: texts, and attachments given by path, which are read and encoded in
// small blocks while the message goes out, so a large attachment is never held in memory.
struct TMailPiece
{
    QByteArray Text;
    QString Path;             // non-empty: the file's data in base64 lines
};
QList<TMailPiece> BuildMailPieces(const TMailMessage &m);
// The bare addresses of an address list, in order.
QStringList MailAddresses(const QString &addressList);

class TEmailSender
{
public:
    TEmailSender();
    ~TEmailSender();
    TEmailSender(const TEmailSender &) = delete;
    TEmailSender &operator=(const TEmailSender &) = delete;

    QString Address;
    QString Subject;
    QString Body;
    QStringList AttachFileList;
    QString AttachFile;
    QString SMTPHOST;
    int SMTPPort = 25;
    int SMTPConnectionType = 0;
    bool SMTPAllowPlainLogin = false;
    QString SMTPUserName;
    QString SMTPPassword;
    QString SMTPAddress;
    QString SMTPAddressName;
    bool RASNeedConnect = false;
    QString RasConnectionName;
    // Trusted CA certificates for TLS (empty: the system's store).
    QString CAFile;
    // The time written into Date and the boundary of the next message; tests replace them.
    std::function<QDateTime()> Now;
    std::function<QByteArray()> NewBoundary;

    CustomIniFile *Ini() const { return FIni; }
    // Remembers the store (not owned) and reads the ten keys of section internet.
    void SetIni(CustomIniFile *ini);
    void IniSetMain();

    // The message the last SendMail sent (its attachments read again from their files).
    QByteArray MailMessage() const;

    void SendMail();
    bool Connected() const;
    void SetConnected(bool value);
    void Connect() { SetConnected(true); }
    void Disconnect() { SetConnected(false); }
    void RASConnect(const QString &EntryName = QString());
    void RASDisconnect();
    bool RASConnected() const;
    void SetRASConnected(bool value);

private:
    void *session();
    void closeSession();
    void perform(void *curl, const QString &what);

    CustomIniFile *FIni = nullptr;
    void *FCurl = nullptr;
    QList<TMailPiece> FMailPieces;
};
