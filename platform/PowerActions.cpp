/*
 * Carries out a session or power action in one of two ways, chosen anew at each call by
 * ORVANE_POWER_LOG: a line appended to the named file, or a blocking request to logind. Both ways
 * report through the same bool and error code, so a caller cannot tell them apart.
 */
#include "PowerActions.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>

namespace win {

namespace {

// Windows error codes, as callers expect them in lastError: no D-Bus or errno value leaves this
// code.
constexpr unsigned kErrorAccessDenied = 5;
constexpr unsigned kErrorNotSupported = 50;
constexpr unsigned kErrorWriteFault = 29;

bool appendToLog(const QString &logName, TPowerAction action, bool force, unsigned &err)
{
    QFile f(logName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        err = kErrorWriteFault;
        return false;
    }
    QByteArray line = PowerActionName(action).toUtf8();
    if (force)
        line += " force";
    line += '\n';
    if (f.write(line) != line.size()) {
        err = kErrorWriteFault;
        return false;
    }
    return true;
}

// A missing bus or login service gives "not supported" before any request is made. The call waits
// for the reply, so true means that logind accepted the request, not that the action has finished.
bool callLogind(TPowerAction action, bool force, unsigned &err)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        err = kErrorNotSupported;
        return false;
    }
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (!manager.isValid()) {
        err = kErrorNotSupported;
        return false;
    }
    // "interactive" lets polkit ask for authorisation; a forced action does not wait for that.
    const bool interactive = !force;
    QDBusMessage reply;
    switch (action) {
    case TPowerAction::paShutdown:
    case TPowerAction::paPowerOff:
        reply = manager.call(QStringLiteral("PowerOff"), interactive);
        break;
    case TPowerAction::paReboot:
        reply = manager.call(QStringLiteral("Reboot"), interactive);
        break;
    case TPowerAction::paSuspend:
        reply = manager.call(QStringLiteral("Suspend"), interactive);
        break;
    case TPowerAction::paHibernate:
        reply = manager.call(QStringLiteral("Hibernate"), interactive);
        break;
    case TPowerAction::paLock:
    case TPowerAction::paLogOff: {
        // Unlike the machine-wide actions, these two need to name a session. Without
        // XDG_SESSION_ID there is none to name, so nothing is sent.
        const QByteArray session = qgetenv("XDG_SESSION_ID");
        if (session.isEmpty()) {
            err = kErrorNotSupported;
            return false;
        }
        reply = manager.call(action == TPowerAction::paLock ? QStringLiteral("LockSession")
                                                            : QStringLiteral("TerminateSession"),
                             QString::fromLatin1(session));
        break;
    }
    }
    // Refusals are told from other errors by a part of the error name:
    // "org.freedesktop.DBus.Error.AccessDenied" gives 5, while an unknown method gives 50.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        err = reply.errorName().contains(QLatin1String("AccessDenied")) ||
                      reply.errorName().contains(QLatin1String("InteractiveAuthorizationRequired"))
                  ? kErrorAccessDenied
                  : kErrorNotSupported;
        return false;
    }
    return true;
}

} // namespace

// These words form the lines of the power log, so whatever reads that log depends on their
// spelling.
QString PowerActionName(TPowerAction action)
{
    switch (action) {
    case TPowerAction::paLogOff: return QStringLiteral("logoff");
    case TPowerAction::paShutdown: return QStringLiteral("shutdown");
    case TPowerAction::paReboot: return QStringLiteral("reboot");
    case TPowerAction::paPowerOff: return QStringLiteral("poweroff");
    case TPowerAction::paSuspend: return QStringLiteral("suspend");
    case TPowerAction::paHibernate: return QStringLiteral("hibernate");
    case TPowerAction::paLock: return QStringLiteral("lock");
    }
    return QString();
}

bool PerformPowerAction(TPowerAction action, bool force, unsigned *lastError)
{
    unsigned err = 0;
    // An empty variable counts as unset, so the real action is then requested.
    const QString logName = qEnvironmentVariable("ORVANE_POWER_LOG");
    const bool ok = logName.isEmpty() ? callLogind(action, force, err) : appendToLog(logName, action, force, err);
    // Written on success too, so an old code does not linger in the caller's variable.
    if (lastError)
        *lastError = ok ? 0 : err;
    return ok;
}

} // namespace win
