/*
 * Turns notices about the session into calls of the three handlers. start() picks one source, the
 * lines of a text file polled by a timer or logind's signals, and both lead to prepareForSleep and
 * query. Handlers should be set before start(), since in file mode it handles the lines already
 * present before it returns.
 */
#include "WinSession.h"

#include <QDBusConnection>
#include <QFile>

namespace win {

namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kLogin1Path = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// Does nothing when no log is named or it cannot be opened; the answer to the query stays the
// same.
void recordAnswer(bool logoff, bool allowed)
{
    const QString logName = qEnvironmentVariable("ORVANE_POWER_LOG");
    if (logName.isEmpty())
        return;
    QFile f(logName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    f.write(QByteArray("query ") + (logoff ? "logoff " : "shutdown ") + (allowed ? "allowed\n" : "held\n"));
}

} // namespace

SessionMonitor::SessionMonitor(QObject *parent) : QObject(parent)
{
    // The timer is only prepared here; it runs in file mode alone.
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &SessionMonitor::poll);
}

SessionMonitor::~SessionMonitor()
{
    // In file mode no bus signal was connected, so there is nothing to undo.
    if (m_file.isEmpty()) {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (bus.isConnected()) {
            bus.disconnect(kLogin1, kLogin1Path, kManager, QStringLiteral("PrepareForSleep"), this,
                           SLOT(prepareForSleep(bool)));
            bus.disconnect(kLogin1, kLogin1Path, kManager, QStringLiteral("PrepareForShutdown"), this,
                           SLOT(prepareForShutdown(bool)));
        }
    }
}

bool SessionMonitor::start()
{
    m_file = qEnvironmentVariable("ORVANE_SESSION_EVENTS");
    if (!m_file.isEmpty()) {
        m_offset = 0;
        m_timer.start();
        poll();
        return true;
    }
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    const bool sleep = bus.connect(kLogin1, kLogin1Path, kManager, QStringLiteral("PrepareForSleep"), this,
                                   SLOT(prepareForSleep(bool)));
    const bool shutdown = bus.connect(kLogin1, kLogin1Path, kManager, QStringLiteral("PrepareForShutdown"), this,
                                      SLOT(prepareForShutdown(bool)));
    // One of the two signals is enough to count as listening.
    return sleep || shutdown;
}

bool SessionMonitor::query(bool logoff)
{
    // Without a handler the session may end.
    const bool allowed = QueryEndSession ? QueryEndSession(logoff) : true;
    recordAnswer(logoff, allowed);
    return allowed;
}

void SessionMonitor::prepareForSleep(bool start)
{
    // logind sends this signal twice, with true before the sleep and false after it.
    if (start) {
        if (Suspending)
            Suspending();
    } else if (Resumed) {
        Resumed();
    }
}

void SessionMonitor::prepareForShutdown(bool start)
{
    if (start)
        query(false);
}

void SessionMonitor::poll()
{
    QFile f(m_file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    // If 40 bytes were read and the file now has 12, reading starts again at 0.
    if (f.size() < m_offset)
        m_offset = 0; // a new file
    if (!f.seek(m_offset))
        return;
    const QByteArray data = f.readAll();
    m_offset += data.size();
    // An incomplete line waits here for the next poll: "susp" followed by "end\n" gives one
    // "suspend".
    m_pending += data;
    qsizetype end;
    while ((end = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(end).trimmed();
        // The line is removed before its handler runs, so a poll started from within the handler
        // does not meet it again.
        m_pending.remove(0, end + 1);
        if (!line.isEmpty())
            handle(line);
    }
}

// Lines must match exactly, including case; others are ignored.
void SessionMonitor::handle(const QByteArray &line)
{
    if (line == "query logoff")
        query(true);
    else if (line == "query shutdown")
        query(false);
    else if (line == "suspend")
        prepareForSleep(true);
    else if (line == "resume")
        prepareForSleep(false);
}

} // namespace win
