/*
 * Writes application events to the local syslog socket, one datagram per entry.
 * registerEventSource hands out a heap-allocated handle that carries the cleaned source name;
 * reportEvent needs it for every entry and deregisterEventSource frees it, after which it must not
 * be used. syslogMessage builds the text, and reportEvent opens a socket, sends and closes it
 * again. The socket path is looked up anew for each entry, so a change also reaches handles
 * already given out.
 */
#include "WinEventLog.h"

#include "WinError.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace win {

struct EventSource
{
    QString name;
};

namespace {

// Guards g_socket, which any thread may set or read.
QMutex g_mutex;
QString g_socket;

int severityOf(quint16 type)
{
    switch (type) {
    case EventLogErrorType:
    case EventLogAuditFailure: return 3;     // err
    case EventLogWarningType: return 4;      // warning
    case EventLogAuditSuccess: return 5;     // notice
    default: return 6;                       // info
    }
}

// Control characters would break the line of the log.
QString oneLine(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    return s;
}

} // namespace

void setEventLogSocket(const QString &hostPath)
{
    QMutexLocker lock(&g_mutex);
    g_socket = hostPath;
}

QString eventLogSocket()
{
    {
        QMutexLocker lock(&g_mutex);
        if (!g_socket.isEmpty())
            return g_socket;
    }
    const QString env = qEnvironmentVariable("ORVANE_SYSLOG_SOCKET");
    return env.isEmpty() ? QStringLiteral("/dev/log") : env;
}

bool eventLogAvailable()
{
    // An existing path does not prove that a process is listening, so reportEvent can still fail
    // afterwards.
    return QFileInfo::exists(eventLogSocket());
}

EventSourceHandle registerEventSource(const QString &source)
{
    if (source.trimmed().isEmpty()) {
        setLastError(ErrorInvalidParameter);
        return nullptr;
    }
    if (!eventLogAvailable()) {
        setLastError(ErrorFileNotFound);
        return nullptr;
    }
    setLastError(0);
    // Control characters and runs of blanks shrink to one underscore, so that the name stays one
    // word in the log line: "My  App" becomes "My_App".
    return new EventSource{oneLine(source).simplified().replace(u' ', u'_')};
}

bool deregisterEventSource(EventSourceHandle handle)
{
    if (!handle) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    delete handle;
    return true;
}

QByteArray syslogMessage(const QString &source, quint16 type, quint32 eventId, const QStringList &strings,
                         qint64 pid)
{
    // The priority is the facility times 8 plus the severity: an error gives 8 + 3 = 11, an
    // information entry 8 + 6 = 14.
    const int pri = 1 * 8 + severityOf(type);      // facility user
    // RFC 3164 time stamp: English month, day padded with a blank.
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = QLocale::c().toString(now, QStringLiteral("MMM")) +
                          QString::asprintf(" %2d ", now.date().day()) + now.toString(QStringLiteral("hh:mm:ss"));
    QString text = oneLine(strings.join(u' '));
    if (eventId != 0)
        text = QStringLiteral("[%1] ").arg(eventId) + text;
    return QStringLiteral("<%1>%2 %3[%4]: %5").arg(pri).arg(stamp, source).arg(pid).arg(text).toUtf8();
}

bool reportEvent(EventSourceHandle handle, quint16 type, quint16 category, quint32 eventId,
                 const QStringList &strings)
{
    Q_UNUSED(category);
    if (!handle) {
        setLastError(ErrorInvalidHandle);
        return false;
    }
    const QByteArray socketPath = eventLogSocket().toLocal8Bit();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must leave room for a closing zero byte, which the zeroed addr then supplies; a
    // longer one is refused, not cut.
    if (size_t(socketPath.size()) >= sizeof(addr.sun_path)) {
        setLastError(ErrorFilenameExcedRange);
        return false;
    }
    std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        setLastError(errorFromErrno(errno));
        return false;
    }
    const QByteArray msg = syslogMessage(handle->name, type, eventId, strings, qint64(::getpid()));
    const ssize_t n = ::sendto(fd, msg.constData(), size_t(msg.size()), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr *>(&addr), sizeof(addr));
    // Saved before close, which may overwrite errno; the value has a meaning only when n is
    // negative.
    const int e = errno;
    ::close(fd);
    if (n != msg.size()) {
        setLastError(n < 0 ? errorFromErrno(e) : ErrorWriteProtect);
        return false;
    }
    setLastError(0);
    return true;
}

} // namespace win
