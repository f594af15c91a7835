#pragma once
// The plumbing of the network stand-ins of the tests (HTTP, SMTP): a listener on 127.0.0.1 at a
// free port, a thread per accepted connection, plain or TLS (OpenSSL, the test certificates), and
// a connection that reads lines and counted bytes. Stopping closes the listener and every open
// connection, so a handler blocked in a read or a stall ends at once.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

class StandInConnection
{
public:
    StandInConnection(int fd, SSL *ssl, const std::atomic<bool> &stopping) : FFd(fd), FSsl(ssl), FStopping(stopping) {}
    ~StandInConnection();
    StandInConnection(const StandInConnection &) = delete;
    StandInConnection &operator=(const StandInConnection &) = delete;
    // Turns the plain connection into TLS (STARTTLS of a line protocol); false when the
    // handshake failed.
    bool StartTls(SSL_CTX *ctx);
    bool Secure() const { return FSsl != nullptr; }
    // One line without its CR LF; false when the peer closed first.
    bool ReadLine(QByteArray &line);
    // Exactly n bytes; false when the peer closed first.
    bool ReadBytes(qint64 n, QByteArray &data);
    bool Write(const QByteArray &data);
    bool Stopping() const { return FStopping.load(); }

private:
    bool fill();
    int FFd;
    SSL *FSsl;
    SSL *FOwnSsl = nullptr; // made by StartTls
    const std::atomic<bool> &FStopping;
    QByteArray FBuffer;
    qsizetype FStart = 0;   // the first unread byte of FBuffer
};

class NetStandIn
{
public:
    // A TLS stand-in when certFile is given (PEM certificate and key): TLS from the first byte, or
    // with implicitTls false a plain one whose handler may start TLS itself (TlsContext).
    // address: the IPv4 address to listen on (empty: 127.0.0.1); another address of this
    // computer only where a test needs a peer that is not the loopback.
    NetStandIn(const QString &certFile = QString(), const QString &keyFile = QString(), bool implicitTls = true,
               const QString &address = QString());
    virtual ~NetStandIn();
    NetStandIn(const NetStandIn &) = delete;
    NetStandIn &operator=(const NetStandIn &) = delete;

    quint16 Port() const { return FPort; }
    // Connections accepted so far.
    int Connections() const { return FConnections.load(); }
    // Connections ended so far (by either side).
    int Closed() const { return FClosed.load(); }
    // Waits up to msec for every accepted connection to have ended; true when they have.
    bool WaitAllClosed(int msec) const;

protected:
    // Serves one connection until it returns; called on the connection's thread.
    virtual void Serve(StandInConnection &c) = 0;
    SSL_CTX *TlsContext() const { return FCtx; }
    // Starts accepting (a derived class calls it at the end of its constructor) …
    void Start();
    // … and stops before its own members go (at the start of its destructor).
    void Stop();

private:
    void acceptLoop();
    SSL_CTX *FCtx = nullptr;
    bool FImplicit = true;
    int FListen = -1;
    quint16 FPort = 0;
    std::atomic<bool> FStopping{false};
    std::atomic<int> FConnections{0};
    std::atomic<int> FClosed{0};
    std::thread FAcceptThread;
    std::mutex FLock;
    std::list<std::thread> FThreads;
    std::list<int> FOpenFds;
};
