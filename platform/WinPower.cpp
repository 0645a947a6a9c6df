/*
 * Hands suspend and hibernate to PerformPowerAction, reads the sleep states the kernel offers, and
 * keeps one shutdown inhibitor per window. An inhibitor lasts as long as its descriptor sits in
 * g_blocks, so create inserts it and destroy removes it. With ORVANE_POWER_LOG set, create and
 * destroy only write a line and leave that table alone. Failures come back as false.
 */
#include "WinPower.h"

#include "PowerActions.h"
#include "WinError.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QHash>
#include <QMutex>

namespace win {

namespace {

// Guards g_blocks. It is taken only after the D-Bus call has answered, so a slow bus does not hold
// up other windows.
QMutex g_mutex;
QHash<quintptr, QDBusUnixFileDescriptor> g_blocks;

bool appendPowerLog(const QString &logName, const QByteArray &line)
{
    QFile f(logName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        setLastError(ErrorAccessDenied);
        return false;
    }
    return f.write(line + '\n') == line.size() + 1;
}

} // namespace

bool setSuspendState(bool hibernate, bool force, bool disableWakeEvents)
{
    Q_UNUSED(disableWakeEvents);
    // err is passed on whether or not the action worked, so a success also replaces an older last
    // error.
    unsigned err = 0;
    const bool ok = PerformPowerAction(hibernate ? TPowerAction::paHibernate : TPowerAction::paSuspend, force, &err);
    setLastError(err);
    return ok;
}

SystemPowerCapabilities powerCapabilitiesFromStates(const QString &states)
{
    SystemPowerCapabilities c;
    // The kernel ends the list with a newline; simplified() drops it, or a final "disk" would not
    // match. "freeze mem disk" sets S3, S4 and HiberFilePresent, while "freeze" alone sets none of
    // them.
    const QStringList list = states.simplified().split(u' ', Qt::SkipEmptyParts);
    c.SystemS1 = list.contains(QLatin1String("standby"));
    c.SystemS3 = list.contains(QLatin1String("mem"));
    c.SystemS4 = c.HiberFilePresent = list.contains(QLatin1String("disk"));
    c.PowerButtonPresent = true;
    return c;
}

bool getPwrCapabilities(SystemPowerCapabilities *caps)
{
    QFile f(QStringLiteral("/sys/power/state"));
    if (!f.open(QIODevice::ReadOnly)) {
        setLastError(ErrorNotSupported);
        return false;
    }
    *caps = powerCapabilitiesFromStates(QString::fromLatin1(f.readAll()));
    return true;
}

bool shutdownBlockReasonCreate(quintptr window, const QString &reason)
{
    const QString logName = qEnvironmentVariable("ORVANE_POWER_LOG");
    if (!logName.isEmpty())
        return appendPowerLog(logName, "block " + reason.simplified().toUtf8());
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        setLastError(ErrorNotSupported);
        return false;
    }
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), bus);
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        manager.call(QStringLiteral("Inhibit"), QStringLiteral("shutdown"), QStringLiteral("Orvane"), reason,
                     QStringLiteral("delay"));
    if (!reply.isValid()) {
        setLastError(ErrorAccessDenied);
        return false;
    }
    QMutexLocker lock(&g_mutex);
    // A second reason for the same window replaces the first, whose descriptor closes with its
    // last copy.
    g_blocks.insert(window, reply.value());  // the lock holds while the descriptor is open
    return true;
}

bool shutdownBlockReasonDestroy(quintptr window)
{
    const QString logName = qEnvironmentVariable("ORVANE_POWER_LOG");
    if (!logName.isEmpty())
        return appendPowerLog(logName, "unblock");
    QMutexLocker lock(&g_mutex);
    if (!g_blocks.remove(window)) {
        setLastError(ErrorInvalidParameter);
        return false;
    }
    return true;
}

} // namespace win
