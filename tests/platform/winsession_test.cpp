// The session manager's notices from the file stand-in: lines already there and lines appended
// later (also a line written in two pieces) reach the handlers in order, unknown lines are
// ignored, and the answers to end-of-session queries land in the power log.
#include "platform/WinSession.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QString &value) : m_name(name), m_saved(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_saved;
    bool m_had;
};

void append(const QString &file, const QByteArray &data)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write(data);
}

TEST(SessionMonitor, FileNoticesReachTheHandlersAndAnswersAreRecorded)
{
    int argc = 1;
    char name[] = "winsession_test";
    char *argv[] = {name};
    QCoreApplication app(argc, argv);
    orvtest::TempDir dir;
    const QString events = dir.write("events", "suspend\nquery logoff\nres");
    ScopedEnv e("ORVANE_SESSION_EVENTS", events);
    ScopedEnv p("ORVANE_POWER_LOG", dir.file("power.log"));

    QStringList seen;
    win::SessionMonitor monitor;
    monitor.QueryEndSession = [&seen](bool logoff) {
        seen << (logoff ? "query logoff" : "query shutdown");
        return !logoff; // hold back a log-off, let a shutdown pass
    };
    monitor.Suspending = [&seen] { seen << "suspend"; };
    monitor.Resumed = [&seen] { seen << "resume"; };
    ASSERT_TRUE(monitor.start());
    EXPECT_EQ(seen, (QStringList{"suspend", "query logoff"})); // the half line waits

    append(events, "ume\nnonsense\nquery shutdown\n");
    QDeadlineTimer deadline(5000);
    while (seen.size() < 4 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(seen, (QStringList{"suspend", "query logoff", "resume", "query shutdown"}));
    EXPECT_EQ(orvtest::readFile(dir.file("power.log")), QByteArray("query logoff held\nquery shutdown allowed\n"));
}

} // namespace
