/*
 * Runs one TCP connection with optional TLS on top, for line and block transfers that can time out
 * or be aborted. Reads and writes try their operation first and poll through WaitFd only when the
 * socket would block. ReadLine fills a buffer that Read and PeerClosed look at first, so replies
 * and raw data can follow each other on one connection. StartTls needs an open socket, and Close
 * releases TLS, certificate, socket and buffer together; Connect and Attach begin with it.
 * Transfer failures are thrown as ENetError, whose kind tells abort, timeout and a closed peer
 * apart.
 */
#include "transfer/NetConnection.h"

#include "transfer/ProtocolLog.h"
#include "transfer/TlsContext.h"

#include <QElapsedTimer>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// TLS writes go through write(2): a peer that closed the connection must give an error, not a
// signal that ends the program.
void ignoreSigPipe()
{
    // The signal setting belongs to the whole process, so it is made once however many connections
    // are created.
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        // Only the default action is replaced; a handler the program has installed stays.
        if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            std::signal(SIGPIPE, SIG_IGN);
    });
}

QString socketText(int err)
{
    return QStringLiteral("Socket Error # %1 %2").arg(err).arg(QString::fromLocal8Bit(std::strerror(err)));
}

QString addressText(const sockaddr_storage &ss)
{
    // Zeroed, so an address that is neither IPv4 nor IPv6 gives an empty text.
    char buf[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in &>(ss).sin_addr, buf, sizeof buf);
    else if (ss.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6 &>(ss).sin6_addr, buf, sizeof buf);
    return QString::fromLatin1(buf);
}

// Either pointer may be null, which counts as not aborted.
bool isAborted(const std::atomic<bool> *a, const std::atomic<bool> *b)
{
    return (a && a->load()) || (b && b->load());
}

} // namespace

TNetConnection::TNetConnection()
{
    ignoreSigPipe();
}

// Ends without a TLS close notice; call Close(true) beforehand for an orderly end.
TNetConnection::~TNetConnection()
{
    Close(false);
}

// Returns once poll reports something, which includes error and hang-up; the caller learns which
// by repeating its operation. A timeout of 0 or less waits without limit.
void TNetConnection::WaitFd(int fd, short events, int timeoutMs, const std::atomic<bool> *abort1,
                            const std::atomic<bool> *abort2)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (isAborted(abort1, abort2))
            throw ENetError(TNetErrorKind::Aborted, QStringLiteral("Transfer aborted."));
        // Short slices let an abort be seen within about 100 ms. A timeout of 250 polls for 100,
        // 100 and then about 50 ms before it throws.
        int slice = 100;
        if (timeoutMs > 0) {
            const qint64 left = timeoutMs - timer.elapsed();
            if (left <= 0)
                throw ENetError(TNetErrorKind::Timeout,
                                events & POLLOUT ? QStringLiteral("Write timed out.") : QStringLiteral("Read timed out."));
            slice = int(qMin<qint64>(slice, left));
        }
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, slice);
        if (r > 0)
            return;
        // An interrupted poll just goes round again; the timer keeps running, so signals do not
        // extend the timeout.
        if (r < 0 && errno != EINTR)
            throw ENetError(TNetErrorKind::Socket, socketText(errno));
    }
}

// The time limit starts afresh with each wait, so it bounds the silence on the line and not the
// length of a whole transfer.
void TNetConnection::wait(short events)
{
    WaitFd(m_fd, events, m_timeoutMs, &m_abort, m_extAbort);
}

// Does not return: the read and write loops rely on the throw to leave them. Reset, broken pipe
// and aborted connection become Closed, other errors Socket.
void TNetConnection::throwSocket(int err, const char *)
{
    if (err == ECONNRESET || err == EPIPE || err == ECONNABORTED)
        throw ENetError(TNetErrorKind::Closed, socketText(err));
    throw ENetError(TNetErrorKind::Socket, socketText(err));
}

// Tries the addresses of the host in turn until one accepts. The timeout applies to each address
// separately, so three silent ones can take three times as long. The name lookup blocks and is
// covered by neither the timeout nor the abort flags.
void TNetConnection::Connect(const QString &host, quint16 port, int timeoutMs, bool ipv6)
{
    Close(false);
    addrinfo hints{};
    hints.ai_family = ipv6 ? AF_INET6 : AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    const QByteArray h = host.toUtf8();
    const QByteArray p = QByteArray::number(port);
    const int gai = getaddrinfo(h.constData(), p.constData(), &hints, &res);
    if (gai != 0 || !res)
        throw ENetError(TNetErrorKind::Socket,
                        QStringLiteral("Host not found: %1 (%2)").arg(host, QString::fromLocal8Bit(gai_strerror(gai))));
    QString lastError;
    TNetErrorKind lastKind = TNetErrorKind::Socket;
    for (addrinfo *ai = res; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0) {
            lastError = socketText(errno);
            continue;
        }
        int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        // A non-blocking connect goes on in the background. The socket turns writable when it
        // ends, in success or failure, so SO_ERROR must be asked for the outcome.
        if (rc != 0 && errno == EINPROGRESS) {
            try {
                WaitFd(fd, POLLOUT, timeoutMs, &m_abort, m_extAbort);
            } catch (const ENetError &e) {
                ::close(fd);
                // An abort is meant for the whole attempt, while a timeout or error of one address
                // only moves on to the next.
                if (e.Kind == TNetErrorKind::Aborted)
                    throw;
                lastKind = e.Kind;
                lastError = e.Kind == TNetErrorKind::Timeout ? QStringLiteral("Connect timed out.") : e.Message;
                continue;
            }
            int err = 0;
            socklen_t len = sizeof err;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            rc = err == 0 ? 0 : -1;
            // Puts a late failure where an immediate one leaves it, so that the check below
            // reports both in the same way.
            errno = err;
        }
        if (rc != 0) {
            lastKind = TNetErrorKind::Socket;
            lastError = socketText(errno);
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_family = ai->ai_family;
        break;
    }
    freeaddrinfo(res);
    // Close has set m_fd to -1, so it is still negative if no address worked. The error thrown is
    // that of the last address tried.
    if (m_fd < 0)
        throw ENetError(lastKind, lastError);
    int one = 1;
    // Lets short commands go out at once instead of waiting for earlier data to be acknowledged.
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (m_log)
        m_log->Status(QStringLiteral("Connected to %1:%2.").arg(host).arg(port));
}

// Takes over an open socket, which Close will close. Its blocking mode is left alone: pass a
// non-blocking one, since the timeout and abort flags cannot interrupt a recv or send that blocks
// in the kernel.
void TNetConnection::Attach(int fd)
{
    Close(false);
    m_fd = fd;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len) == 0)
        m_family = ss.ss_family;
}

// Does nothing without a socket, so it must follow Connect or Attach.
void TNetConnection::SetKeepAlive(bool on, int idleMs, int intervalMs)
{
    if (m_fd < 0)
        return;
    int v = on ? 1 : 0;
    setsockopt(m_fd, SOL_SOCKET, SO_KEEPALIVE, &v, sizeof v);
    if (on) {
        // The socket options take whole seconds: 1500 ms becomes 1, and the lower bound turns 400
        // ms into 1 instead of 0.
        int idle = qMax(1, idleMs / 1000), intvl = qMax(1, intervalMs / 1000);
        setsockopt(m_fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
        setsockopt(m_fd, IPPROTO_TCP, TCP_KEEPINTVL, &intvl, sizeof intvl);
    }
}

// Without TLS this is an error code, so a plain connection cannot pass for a verified one.
// StartTls does not look at the result itself.
long TNetConnection::VerifyResult() const
{
    return m_ssl ? SSL_get_verify_result(m_ssl) : long(X509_V_ERR_UNSPECIFIED);
}

void TNetConnection::StartTls(SSL_CTX *ctx, const QString &serverName, SSL_SESSION *resume)
{
    if (m_fd < 0)
        throw ENetError(TNetErrorKind::Closed, QStringLiteral("Not connected."));
    if (!ctx)
        throw ENetError(TNetErrorKind::Tls, QStringLiteral("TLS is not available."));
    // SSL_get_error also consults the thread's error queue, so an old entry left there would be
    // taken for a failure of this call. The reads and writes below clear it for the same reason.
    ERR_clear_error();
    m_ssl = SSL_new(ctx);
    if (!m_ssl)
        throw ENetError(TNetErrorKind::Tls, TlsErrorText());
    SSL_set_fd(m_ssl, m_fd);
    {
        sockaddr_in6 probe{};
        const QByteArray name = serverName.toUtf8();
        // The server name extension carries host names only, so a numeric address is not sent. The
        // probe serves just for this test and its contents are not used.
        const bool numeric = inet_pton(AF_INET, name.constData(), &probe.sin6_addr) == 1
                             || inet_pton(AF_INET6, name.constData(), &probe.sin6_addr) == 1;
        if (!numeric && !name.isEmpty())
            SSL_set_tlsext_host_name(m_ssl, name.constData());
    }
    // Has to be set before the handshake. The server may decline it and do a full handshake;
    // SessionReused tells which happened.
    if (resume)
        SSL_set_session(m_ssl, resume);
    for (;;) {
        const int r = SSL_connect(m_ssl);
        if (r == 1)
            break;
        const int err = SSL_get_error(m_ssl, r);
        try {
            if (err == SSL_ERROR_WANT_READ) {
                wait(POLLIN);
                continue;
            }
            if (err == SSL_ERROR_WANT_WRITE) {
                wait(POLLOUT);
                continue;
            }
        } catch (...) {
            // After a timeout or abort the half-made TLS state is dropped so that later calls do
            // not use it. The socket itself stays open, and closing it is left to the caller.
            SSL_free(m_ssl);
            m_ssl = nullptr;
            throw;
        }
        QString text = TlsErrorText();
        if (text.isEmpty())
            text = err == SSL_ERROR_SYSCALL && errno ? socketText(errno) : QStringLiteral("Connection closed during the TLS handshake.");
        SSL_free(m_ssl);
        m_ssl = nullptr;
        throw ENetError(TNetErrorKind::Tls, QStringLiteral("TLS handshake failed: %1").arg(text));
    }
    // This call gives a reference of our own, which Close frees.
    m_peerCert = SSL_get1_peer_certificate(m_ssl);
    if (m_log)
        m_log->Status(QStringLiteral("TLS established: %1, %2%3.")
                          .arg(QString::fromLatin1(SSL_get_version(m_ssl)),
                               QString::fromLatin1(SSL_get_cipher_name(m_ssl)),
                               SSL_session_reused(m_ssl) ? QStringLiteral(", session resumed") : QString()));
}

bool TNetConnection::SessionReused() const
{
    return m_ssl && SSL_session_reused(m_ssl);
}

// The pointer is borrowed from the TLS object and Close may end its life; a caller that keeps it
// longer needs its own reference.
SSL_SESSION *TNetConnection::Session() const
{
    return m_ssl ? SSL_get_session(m_ssl) : nullptr;
}

// Gives at least one byte, or 0 at the end of the stream; everything else is thrown. It bypasses
// m_buf, so callers must use up the buffer first to keep the bytes in order.
qint64 TNetConnection::rawRead(char *data, qint64 max)
{
    if (m_fd < 0)
        throw ENetError(TNetErrorKind::Closed, QStringLiteral("Connection Closed Gracefully."));
    // SSL_read takes an int, so larger requests are capped at 1 GiB, and the caller gets a short
    // read.
    const int n = int(qMin<qint64>(max, 1 << 30));
    for (;;) {
        if (isAborted(&m_abort, m_extAbort))
            throw ENetError(TNetErrorKind::Aborted, QStringLiteral("Transfer aborted."));
        if (m_ssl) {
            ERR_clear_error();
            // Reading comes before waiting because TLS may already hold decrypted bytes that poll
            // on the socket cannot see.
            const int r = SSL_read(m_ssl, data, n);
            if (r > 0)
                return r;
            const int err = SSL_get_error(m_ssl, r);
            if (err == SSL_ERROR_ZERO_RETURN)
                return 0;
            if (err == SSL_ERROR_WANT_READ) {
                wait(POLLIN);
                continue;
            }
            // TLS may have to send protocol data before it can go on reading, so a read can wait
            // for the socket to become writable.
            if (err == SSL_ERROR_WANT_WRITE) {
                wait(POLLOUT);
                continue;
            }
            if (err == SSL_ERROR_SYSCALL) {
                if (errno == 0)
                    return 0;
                throwSocket(errno, "read");
            }
            throw ENetError(TNetErrorKind::Socket, QStringLiteral("TLS error: %1").arg(TlsErrorText()));
        }
        const ssize_t r = ::recv(m_fd, data, size_t(n), 0);
        if (r >= 0)
            return r;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wait(POLLIN);
            continue;
        }
        if (errno == EINTR)
            continue;
        throwSocket(errno, "read");
    }
}

// May give less than asked. With 10 bytes left over from ReadLine and a max of 4096 it returns
// those 10 without touching the socket.
qint64 TNetConnection::Read(char *data, qint64 max)
{
    if (max <= 0)
        return 0;
    if (m_bufPos < m_buf.size()) {
        const qint64 n = qMin<qint64>(max, m_buf.size() - m_bufPos);
        std::memcpy(data, m_buf.constData() + m_bufPos, size_t(n));
        m_bufPos += n;
        if (m_bufPos >= m_buf.size()) {
            m_buf.clear();
            m_bufPos = 0;
        }
        return n;
    }
    return rawRead(data, max);
}

// Returns the line without its LF and one CR before it. Bytes that arrived behind the line stay in
// m_buf for the next read.
QByteArray TNetConnection::ReadLine(int maxLen)
{
    for (;;) {
        const qsizetype nl = m_buf.indexOf('\n', m_bufPos);
        if (nl >= 0) {
            QByteArray line = m_buf.mid(m_bufPos, nl - m_bufPos);
            m_bufPos = nl + 1;
            if (m_bufPos >= m_buf.size()) {
                m_buf.clear();
                m_bufPos = 0;
            }
            if (line.endsWith('\r'))
                line.chop(1);
            if (m_log)
                m_log->Received(line);
            return line;
        }
        // Stops the buffer from growing without end when no LF comes. It is tested only before
        // reading more: with a limit of 1000, a line of 5000 bytes that arrives complete in one
        // chunk is still returned.
        if (m_buf.size() - m_bufPos > maxLen)
            throw ENetError(TNetErrorKind::Other, QStringLiteral("Reply line too long."));
        if (m_bufPos > 0) {
            // Drops the consumed bytes so that the buffer holds only the unfinished line.
            m_buf.remove(0, m_bufPos);
            m_bufPos = 0;
        }
        char chunk[16384];
        const qint64 n = rawRead(chunk, sizeof chunk);
        // The end of the stream in the middle of a line is an error; the unfinished part is not
        // returned.
        if (n == 0)
            throw ENetError(TNetErrorKind::Closed, QStringLiteral("Connection Closed Gracefully."));
        m_buf.append(chunk, n);
    }
}

// Returns only after all bytes are handed over. When it throws, part of the data may already have
// been sent.
void TNetConnection::Write(const char *data, qint64 size)
{
    if (m_fd < 0)
        throw ENetError(TNetErrorKind::Closed, QStringLiteral("Connection Closed Gracefully."));
    qint64 done = 0;
    while (done < size) {
        if (isAborted(&m_abort, m_extAbort))
            throw ENetError(TNetErrorKind::Aborted, QStringLiteral("Transfer aborted."));
        const int n = int(qMin<qint64>(size - done, 1 << 30));
        if (m_ssl) {
            ERR_clear_error();
            const int r = SSL_write(m_ssl, data + done, n);
            if (r > 0) {
                done += r;
                continue;
            }
            const int err = SSL_get_error(m_ssl, r);
            // OpenSSL wants a blocked write repeated with the same data. As done has not moved,
            // the next round passes the same pointer and length.
            if (err == SSL_ERROR_WANT_WRITE) {
                wait(POLLOUT);
                continue;
            }
            if (err == SSL_ERROR_WANT_READ) {
                wait(POLLIN);
                continue;
            }
            if (err == SSL_ERROR_SYSCALL && errno)
                throwSocket(errno, "write");
            if (err == SSL_ERROR_ZERO_RETURN || err == SSL_ERROR_SYSCALL)
                throw ENetError(TNetErrorKind::Closed, QStringLiteral("Connection Closed Gracefully."));
            throw ENetError(TNetErrorKind::Socket, QStringLiteral("TLS error: %1").arg(TlsErrorText()));
        }
        // The flag suppresses the signal for plain sockets; TLS writes depend on ignoreSigPipe
        // instead.
        const ssize_t r = ::send(m_fd, data + done, size_t(n), MSG_NOSIGNAL);
        if (r > 0) {
            done += r;
            continue;
        }
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            wait(POLLOUT);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        // A send that takes nothing is reported as a broken pipe, which throwSocket turns into
        // Closed.
        throwSocket(r < 0 ? errno : EPIPE, "write");
    }
}

// Pass the line without its line end, which is added here. Logging comes first, so a line whose
// sending fails is in the log too. Text and CR LF go out in a single Write, so they are not sent
// as two small packets.
void TNetConnection::WriteLine(const QByteArray &line, bool secret)
{
    if (m_log)
        m_log->Sent(line, secret);
    QByteArray out = line;
    out += "\r\n";
    Write(out.constData(), out.size());
}

// Looks at the connection without waiting and without consuming data.
bool TNetConnection::PeerClosed()
{
    if (m_fd < 0)
        return true;
    // Unread buffered data counts as open, even if the peer has closed since, so that it can still
    // be read.
    if (m_bufPos < m_buf.size())
        return false;
    pollfd p{m_fd, POLLIN, 0};
    const int r = ::poll(&p, 1, 0);
    // No event means an idle, open connection; a failing poll counts as closed.
    if (r <= 0)
        return r < 0;
    if (p.revents & (POLLERR | POLLNVAL))
        return true;
    if (m_ssl) {
        char c;
        ERR_clear_error();
        const int n = SSL_peek(m_ssl, &c, 1);
        if (n > 0)
            return false;
        const int err = SSL_get_error(m_ssl, n);
        // The socket can be readable because of a TLS record without application data. Peek then
        // asks for more, and the connection is still open.
        return !(err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE);
    }
    char c;
    // Readable with nothing to peek is how a socket shows that the peer has finished sending.
    const ssize_t n = ::recv(m_fd, &c, 1, MSG_PEEK);
    if (n > 0)
        return false;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return false;
    return true;
}

// Can be called repeatedly, as each resource is reset once released. The abort flags are left as
// they are.
void TNetConnection::Close(bool tlsShutdown)
{
    if (m_ssl) {
        if (tlsShutdown && m_fd >= 0) {
            ERR_clear_error();
            // Needs the socket still open. One call sends our close notice and does not wait for
            // the peer's.
            SSL_shutdown(m_ssl);
        }
        SSL_free(m_ssl);
        m_ssl = nullptr;
    }
    if (m_peerCert) {
        X509_free(m_peerCert);
        m_peerCert = nullptr;
    }
    if (m_fd >= 0) {
        if (tlsShutdown)
            ::shutdown(m_fd, SHUT_WR);
        ::close(m_fd);
        m_fd = -1;
    }
    // Otherwise leftovers of this connection would be read as replies on the next one.
    m_buf.clear();
    m_bufPos = 0;
}

// Empty when there is no socket or the system no longer knows a peer for it.
QString TNetConnection::PeerAddress() const
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (m_fd < 0 || getpeername(m_fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return {};
    return addressText(ss);
}

// The address of our own end, which the system picks when the connection is made; empty without a
// socket.
QString TNetConnection::LocalAddress() const
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (m_fd < 0 || getsockname(m_fd, reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return {};
    return addressText(ss);
}
