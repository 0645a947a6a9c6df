// One TCP connection of a network client (FTP control and data connections, SMTP), blocking
// with time-outs, optionally switched to TLS (implicit: right after connecting; explicit: after
// the protocol's command), with line reading and a protocol log. Failures raise ENetError.
//
// A connection is used by one thread at a time. Abort() may be called from another thread: the
// waiting read or write ends with an ENetError of kind Aborted within about 100 ms.
#pragma once

#include "transfer/NetError.h"

#include <QByteArray>
#include <QString>
#include <atomic>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct ssl_session_st SSL_SESSION;
typedef struct x509_st X509;

class TProtocolLog;

class TNetConnection
{
public:
    TNetConnection();
    ~TNetConnection();
    TNetConnection(const TNetConnection &) = delete;
    TNetConnection &operator=(const TNetConnection &) = delete;

    // The log that records lines and status of this connection (not owned; may be nullptr).
    void SetLog(TProtocolLog *log) { m_log = log; }
    TProtocolLog *Log() const { return m_log; }

    // Connects to host:port; timeoutMs 0 waits as long as the system does. With ipv6 only IPv6
    // addresses are tried, else only IPv4 ones.
    void Connect(const QString &host, quint16 port, int timeoutMs, bool ipv6);
    // Takes over a socket accepted from a listening socket (active data connections).
    void Attach(int fd);

    // TLS handshake as client on the open connection. A session to resume may be given (the
    // control connection's session for FTP data connections).
    void StartTls(SSL_CTX *ctx, const QString &serverName, SSL_SESSION *resume = nullptr);
    bool IsTls() const { return m_ssl != nullptr; }
    bool SessionReused() const;
    // The TLS session (reference owned by the connection) and the peer certificate (nullptr
    // without TLS; owned by the connection).
    SSL_SESSION *Session() const;
    X509 *PeerCertificate() const { return m_peerCert; }
    // Result of the chain check of the peer certificate during the handshake (an X509_V_ code;
    // 0 = verified). Callers that demand a trusted server check it before sending anything.
    long VerifyResult() const;

    // Read time-out in ms for every read and write; 0 = no time-out.
    void SetTimeout(int ms) { m_timeoutMs = ms; }
    int Timeout() const { return m_timeoutMs; }

    // TCP keep-alive probes: idle time and interval in ms.
    void SetKeepAlive(bool on, int idleMs = 30000, int intervalMs = 10000);

    // Reads one line (CR LF or LF ended), without its line end. A line longer than maxLen raises.
    QByteArray ReadLine(int maxLen = 65536);
    // Reads up to max bytes; returns 0 only when the peer closed the connection.
    qint64 Read(char *data, qint64 max);
    void Write(const char *data, qint64 size);
    // Writes a line with CR LF; the log shows it masked (secret lines as "***").
    void WriteLine(const QByteArray &line, bool secret = false);

    // True when a read would find the connection closed or broken (no data is consumed).
    bool PeerClosed();
    // Sends the TLS close notification (when TLS is on) and closes the socket.
    void Close(bool tlsShutdown = false);
    bool IsOpen() const { return m_fd >= 0; }

    // Ends the current and every further wait with an Aborted error until ClearAbort().
    void Abort() { m_abort.store(true); }
    void ClearAbort() { m_abort.store(false); }
    // Shares an abort flag of the owner (nullptr: the connection's own flag only).
    void SetAbortFlag(const std::atomic<bool> *flag) { m_extAbort = flag; }

    QString PeerAddress() const;   // numeric address of the peer
    QString LocalAddress() const;  // numeric address of this side
    bool IsIPv6() const { return m_family == 10; }
    int Handle() const { return m_fd; }

    // Waits for the socket to become readable (events POLLIN) or writable; throws on time-out,
    // abort and error. Public for listening sockets of active data connections.
    static void WaitFd(int fd, short events, int timeoutMs, const std::atomic<bool> *abort1,
                       const std::atomic<bool> *abort2);

private:
    void wait(short events);
    qint64 rawRead(char *data, qint64 max);
    [[noreturn]] void throwSocket(int err, const char *what);

    int m_fd = -1;
    int m_family = 0;
    SSL *m_ssl = nullptr;
    X509 *m_peerCert = nullptr;
    int m_timeoutMs = 0;
    QByteArray m_buf;   // bytes read but not yet handed out
    qsizetype m_bufPos = 0;
    TProtocolLog *m_log = nullptr;
    std::atomic<bool> m_abort{false};
    const std::atomic<bool> *m_extAbort = nullptr;
};
