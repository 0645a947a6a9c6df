// Notices of the session manager to a program that keeps running in the background: the session
// is about to end (a log-off, or a shutdown or restart of the machine), the machine suspends, the
// machine resumed.
//
// The notices come from logind on the system bus: PrepareForSleep gives the suspend and resume
// notices, PrepareForShutdown a query for a shutdown. A shutdown that logind has begun cannot be
// refused there: holding it back only lets the program do its work while its delay inhibitors
// last. A log-off reaches the program through the desktop's session manager (the GUI layer's
// commit-data request), which hands it to the same query.
//
// When the environment variable ORVANE_SESSION_EVENTS names a file, the notices come from lines
// appended to that file instead and nothing is asked of logind:
//   "query logoff", "query shutdown", "suspend", "resume"
// and the answer to each query is appended to the power log (ORVANE_POWER_LOG, see
// PowerActions.h) as "query <kind> allowed" or "query <kind> held", among the actions that
// follow it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace win {

class SessionMonitor : public QObject
{
    Q_OBJECT

public:
    explicit SessionMonitor(QObject *parent = nullptr);
    ~SessionMonitor() override;

    // Starts listening; false when no source of notices is available.
    bool start();

    // A query to end the session: true lets it end now, false holds it back.
    std::function<bool(bool logoff)> QueryEndSession;
    std::function<void()> Suspending;
    std::function<void()> Resumed;

    // Hands one query to the handler and records the answer (also for the GUI layer's request).
    bool query(bool logoff);

private slots:
    void prepareForSleep(bool start);
    void prepareForShutdown(bool start);
    void poll();

private:
    void handle(const QByteArray &line);

    QString m_file;
    qint64 m_offset = 0;
    QByteArray m_pending;
    QTimer m_timer;
};

} // namespace win
