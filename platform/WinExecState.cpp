/*
 * Remembers the requested execution state and, on request, holds a logind inhibitor that blocks
 * sleep and idle. setThreadExecutionState calls takeInhibitor with g_mutex held, as the mutex
 * guards both the state and the inhibitor. Despite the function names, both belong to the whole
 * process, so a continuous request from one thread replaces what another has set.
 */
#include "WinExecState.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QMutex>

#include <optional>

namespace win {

namespace {

QMutex g_mutex;
quint32 g_state = 0;
std::optional<QDBusUnixFileDescriptor> g_inhibitor;

void takeInhibitor()
{
    if (g_inhibitor || !qEnvironmentVariableIsEmpty("ORVANE_POWER_LOG"))
        return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), bus);
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        manager.call(QStringLiteral("Inhibit"), QStringLiteral("sleep:idle"), QStringLiteral("Orvane"),
                     QStringLiteral("A run is in progress"), QStringLiteral("block"));
    // A failed call leaves g_inhibitor empty, so the next request tries again.
    if (reply.isValid())
        g_inhibitor = reply.value(); // held while the descriptor is open
}

} // namespace

quint32 setThreadExecutionState(quint32 flags)
{
    QMutexLocker lock(&g_mutex);
    const quint32 previous = g_state;
    const bool keep = (flags & (EsSystemRequired | EsDisplayRequired | EsAwayModeRequired)) != 0;
    if (flags & EsContinuous) {
        // Flags replace the old ones and are not merged: 0x80000001 followed by 0x80000000 drops
        // the inhibitor and returns 0x80000001.
        g_state = flags;
        if (keep)
            takeInhibitor();
        else
            g_inhibitor.reset();
    } else if (keep && !g_inhibitor) {
        takeInhibitor(); // a one-time request: best effort, released with the next continuous state
    }
    return previous;
}

quint32 threadExecutionState()
{
    QMutexLocker lock(&g_mutex);
    return g_state;
}

} // namespace win
