/*
 * Runs a small TCP server inside the test process. One thread polls the listening socket and gives
 * each accepted connection a thread, which does the TLS handshake if one is due, wraps the socket
 * in a StandInConnection and passes it to the derived class's Serve. Reads go through one buffer:
 * fill() adds to it, ReadLine and ReadBytes take from it at FStart. FStopping is shared by the
 * accept loop and the connections, so Stop() sets it first, then shuts the open sockets and joins
 * the threads.
 */
#include "NetStandIn.h"

#include <QFile>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

bool StandInConnection::fill()
{
    char buf[65536];
    for (;;) {
        if (FStopping.load())
            return false;
        // Bytes OpenSSL has already decrypted no longer make the socket readable, so polling while
        // some are pending could wait for data that is already here. The 50 ms limit brings the
        // loop back to FStopping.
        if (!FSsl || SSL_pending(FSsl) == 0) {
            pollfd p{FFd, POLLIN, 0};
            const int r = ::poll(&p, 1, 50);
            if (r == 0)
                continue;
            if (r < 0)
                return false;
        }
        const int n = FSsl ? SSL_read(FSsl, buf, sizeof buf) : int(::recv(FFd, buf, sizeof buf, 0));
        if (n <= 0)
            return false;
        // What was read already goes before more is added.
        FBuffer.remove(0, FStart);
        FStart = 0;
        FBuffer.append(buf, n);
        return true;
    }
}

bool StandInConnection::ReadLine(QByteArray &line)
{
    for (;;) {
        // With "EHLO a\r\nQUIT\r\n" buffered, the first call finds 6, returns "EHLO a" and sets
        // FStart to 8; the second finds 12 and returns "QUIT". A CR and LF that arrive in separate
        // reads are still found, as the search starts again at FStart.
        const qsizetype i = FBuffer.indexOf("\r\n", FStart);
        if (i >= 0) {
            line = FBuffer.mid(FStart, i - FStart);
            FStart = i + 2;
            return true;
        }
        if (!fill())
            return false;
    }
}

bool StandInConnection::ReadBytes(qint64 n, QByteArray &data)
{
    while (FBuffer.size() - FStart < n)
        if (!fill())
            return false;
    data = FBuffer.mid(FStart, n);
    FStart += n;
    return true;
}

StandInConnection::~StandInConnection()
{
    // Only a session made by StartTls is freed here; one passed to the constructor belongs to the
    // connection's thread.
    if (FOwnSsl) {
        SSL_shutdown(FOwnSsl);
        SSL_free(FOwnSsl);
    }
}

bool StandInConnection::StartTls(SSL_CTX *ctx)
{
    if (!ctx || FSsl)
        return false;
    FOwnSsl = SSL_new(ctx);
    SSL_set_fd(FOwnSsl, FFd);
    if (SSL_accept(FOwnSsl) != 1) {
        SSL_free(FOwnSsl);
        FOwnSsl = nullptr;
        return false;
    }
    FSsl = FOwnSsl;
    // Plain bytes read ahead of the handshake are dropped, so they cannot be taken for data of the
    // encrypted session.
    FBuffer.clear();
    FStart = 0;
    return true;
}

bool StandInConnection::Write(const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        if (FStopping.load())
            return false;
        const int n = FSsl ? SSL_write(FSsl, data.constData() + done, int(data.size() - done))
                           : int(::send(FFd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL));
        if (n <= 0)
            return false;
        // A send may take only part: of 10 bytes with 4 taken, the next round starts at offset 4.
        done += n;
    }
    return true;
}

NetStandIn::NetStandIn(const QString &certFile, const QString &keyFile, bool implicitTls, const QString &address)
    : FImplicit(implicitTls)
{
    // A client that hangs up while the answer (or a TLS record) is being written must not end
    // the test program: writes then fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    if (!certFile.isEmpty()) {
        FCtx = SSL_CTX_new(TLS_server_method());
        if (!FCtx || SSL_CTX_use_certificate_chain_file(FCtx, QFile::encodeName(certFile).constData()) != 1
            || SSL_CTX_use_PrivateKey_file(FCtx, QFile::encodeName(keyFile).constData(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("stand-in: TLS certificate");
    }
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!address.isEmpty() && ::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr) != 1)
        throw std::runtime_error("stand-in: address");
    // Port 0 lets the system choose a free one; getsockname below reads back which.
    a.sin_port = 0;
    if (::bind(FListen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(FListen, 16) != 0)
        throw std::runtime_error("stand-in: listen");
    socklen_t len = sizeof a;
    ::getsockname(FListen, reinterpret_cast<sockaddr *>(&a), &len);
    FPort = ntohs(a.sin_port);
}

NetStandIn::~NetStandIn()
{
    Stop();
    if (FCtx)
        SSL_CTX_free(FCtx);
}

void NetStandIn::Start()
{
    FAcceptThread = std::thread([this] { acceptLoop(); });
}

void NetStandIn::Stop()
{
    // The derived destructor and the base one both call Stop(); the second call ends here. The
    // flag is not reset.
    if (FStopping.exchange(true))
        return;
    // Once the accept thread has ended, no connection or thread is added, so the lists below are
    // complete.
    if (FAcceptThread.joinable())
        FAcceptThread.join();
    {
        std::lock_guard<std::mutex> g(FLock);
        for (int fd : FOpenFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread &t : FThreads)
        if (t.joinable())
            t.join();
    ::close(FListen);
}

bool NetStandIn::WaitAllClosed(int msec) const
{
    // Time is counted in sleeps of 10 ms: with msec 25 it gives up after the third, at 30.
    for (int waited = 0; FClosed.load() < FConnections.load(); waited += 10) {
        if (waited >= msec)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void NetStandIn::acceptLoop()
{
    while (!FStopping.load()) {
        pollfd p{FListen, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(FListen, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++FConnections;
        std::lock_guard<std::mutex> g(FLock);
        FOpenFds.push_back(fd);
        FThreads.emplace_back([this, fd] {
            SSL *ssl = nullptr;
            bool ok = true;
            if (FCtx && FImplicit) {
                ssl = SSL_new(FCtx);
                SSL_set_fd(ssl, fd);
                ok = SSL_accept(ssl) == 1;
            }
            if (ok) {
                StandInConnection c(fd, ssl, FStopping);
                Serve(c);
            }
            if (ssl) {
                if (ok)
                    SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            // Leaving the list and closing happen under one lock, so Stop() cannot shut down a
            // descriptor number the system has meanwhile given to something else.
            std::lock_guard<std::mutex> g2(FLock);
            FOpenFds.remove(fd);
            ::shutdown(fd, SHUT_RDWR);
            ::close(fd);
            ++FClosed;
        });
    }
}
