#pragma once
// An SMTP server of the tests on 127.0.0.1, plain, plain offering STARTTLS, or with implicit TLS:
// it offers AUTH PLAIN and
// LOGIN against one account, refuses the recipients it is told to, and records every message
// with its envelope and the DATA exactly as received (dot-stuffing undone).
#include "NetStandIn.h"

#include <QSet>
#include <QStringList>
#include <vector>

struct SmtpStandInMessage
{
    QByteArray From;            // the MAIL FROM address
    QList<QByteArray> Rcpts;    // the accepted RCPT TO addresses
    QByteArray Data;            // the message, lines ending with CR LF, without the final "."
    QByteArray User;            // the account the session logged in with; empty without AUTH
    int Connection = 0;         // the number of the connection it came on (from 1)
};

class SmtpStandIn : public NetStandIn
{
public:
    SmtpStandIn(const QByteArray &user = QByteArray(), const QByteArray &password = QByteArray(),
                const QString &certFile = QString(), const QString &keyFile = QString(), bool startTls = false);
    ~SmtpStandIn() override;

    // RCPT TO of this address is answered 550.
    void Refuse(const QByteArray &address);
    std::vector<SmtpStandInMessage> Messages() const;
    // Every command line received, in order (AUTH arguments replaced by "***").
    QList<QByteArray> Commands() const;
    int Quits() const;
    // AUTH commands received before the connection was encrypted.
    int ClearLogins() const;
    // STARTTLS handshakes that succeeded.
    int StartedTls() const;

protected:
    void Serve(StandInConnection &c) override;

private:
    QByteArray FUser, FPassword;
    mutable std::mutex FDataLock;
    QSet<QByteArray> FRefused;
    std::vector<SmtpStandInMessage> FMessages;
    QList<QByteArray> FCommands;
    int FQuits = 0;
    int FClearLogins = 0;
    int FStartedTls = 0;
    bool FOfferStartTls = false;
    std::atomic<int> FSessions{0};
};
