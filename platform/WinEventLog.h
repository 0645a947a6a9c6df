// The application event log: entries go to the system log (syslog) with the event source as
// identity, as RFC 3164 datagrams on the local log socket ("/dev/log"). The environment variable
// ORVANE_SYSLOG_SOCKET (or setEventLogSocket) names another socket, so that tests read what was
// written. Facility "user"; the severity follows the event type.
#pragma once

#include <QString>
#include <QStringList>

namespace win {

enum : quint16 {
    EventLogSuccess = 0,
    EventLogErrorType = 1,
    EventLogWarningType = 2,
    EventLogInformationType = 4,
    EventLogAuditSuccess = 8,
    EventLogAuditFailure = 16,
};

struct EventSource;
using EventSourceHandle = EventSource *;

// Socket the entries go to (empty: the environment variable, else "/dev/log").
void setEventLogSocket(const QString &hostPath);
QString eventLogSocket();
// The system log accepts entries (its socket exists).
bool eventLogAvailable();

// nullptr with the last error set when the source name is empty or the log is unavailable.
EventSourceHandle registerEventSource(const QString &source);
bool deregisterEventSource(EventSourceHandle handle);
// One entry: the strings joined by blanks, prefixed by the event id when it is not 0. False with
// the last error when the log did not take it.
bool reportEvent(EventSourceHandle handle, quint16 type, quint16 category, quint32 eventId,
                 const QStringList &strings);

// The datagram reportEvent sends: "<PRI>Mmm dd hh:mm:ss source[pid]: text".
QByteArray syslogMessage(const QString &source, quint16 type, quint32 eventId, const QStringList &strings,
                         qint64 pid);

} // namespace win
