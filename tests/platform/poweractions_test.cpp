// Power and session actions never act in tests: they are appended to ORVANE_POWER_LOG.
#include "platform/PowerActions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {
// Sends power actions to a log of the test's own while the object lives, so that
// PerformPowerAction writes lines there and the tests can read them back. The old value is fetched
// before the constructor's body replaces it, and the destructor puts it back.
struct PowerLogEnv
{
    explicit PowerLogEnv(const QString &path) : m_old(qgetenv("ORVANE_POWER_LOG"))
    {
        qputenv("ORVANE_POWER_LOG", path.toLocal8Bit());
    }
    ~PowerLogEnv() { qputenv("ORVANE_POWER_LOG", m_old); }
    QByteArray m_old;
};
} // namespace

TEST(PowerActions, AreAppendedToTheLogInsteadOfDone)
{
    orvtest::TempDir dir;
    const QString log = dir.file(QStringLiteral("power.log"));
    PowerLogEnv env(log);
    // Starts away from zero, so the zero expected below has to come from the call.
    unsigned err = 99;
    EXPECT_TRUE(win::PerformPowerAction(win::TPowerAction::paLock, false, &err));
    EXPECT_EQ(err, 0u);
    EXPECT_TRUE(win::PerformPowerAction(win::TPowerAction::paPowerOff, true));
    EXPECT_EQ(orvtest::readFile(log), QByteArray("lock\npoweroff force\n"));
}

TEST(PowerActions, AnUnwritableLogIsAFailureNotAnAction)
{
    orvtest::TempDir dir;
    PowerLogEnv env(dir.file(QStringLiteral("missing/folder/power.log")));
    unsigned err = 0;
    EXPECT_FALSE(win::PerformPowerAction(win::TPowerAction::paShutdown, false, &err));
    EXPECT_NE(err, 0u);
}
