// Errors of the network connections (FTP, SMTP): one exception class whose kind tells the
// callers whether a repeat after reconnecting makes sense.
#pragma once

#include <QString>
#include <exception>
#include <string>

enum class TNetErrorKind {
    Socket,   // the socket reported an error (refused, reset, unreachable, ...)
    Closed,   // the peer closed the connection
    Timeout,  // connect or read time-out
    Tls,      // TLS could not be set up or was required and not offered
    Reply,    // the server answered with a reply the operation does not accept
    Aborted,  // the transfer was aborted by the user
    Other     // anything else (bad argument, protocol violation)
};

class ENetError : public std::exception
{
public:
    ENetError(TNetErrorKind kind, const QString &message, int replyCode = 0)
        : Kind(kind), Message(message), ReplyCode(replyCode), m_what(message.toStdString())
    {
    }
    const char *what() const noexcept override { return m_what.c_str(); }

    // A lost connection: worth a reconnect and a repeat.
    bool IsConnectionLoss() const { return Kind == TNetErrorKind::Socket || Kind == TNetErrorKind::Closed; }

    TNetErrorKind Kind;
    QString Message;
    int ReplyCode;

private:
    std::string m_what;
};
