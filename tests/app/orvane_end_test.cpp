// The real orvane with end actions and parallel runs, on the recording power backend.
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

orvtest::ProgramResult runOrvane(const QStringList &args, const orvtest::TempDir &dir, const QString &powerLog)
{
    return orvtest::ProgramRun().args(args).powerLog(powerLog).workDir(dir.path()).run();
}

TEST(OrvaneEnd, EndActionWithoutTaskReachesThePowerBackend)
{
    orvtest::TempDir dir;
    const QString log = dir.file("power.log");
    const auto r = runOrvane({"/ini:" + dir.file("orvane.ini"), "/hide", "/end:restart"}, dir, log);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    EXPECT_EQ(orvtest::readFile(log), QByteArray("reboot force\n"));

    const QString log2 = dir.file("power2.log");
    const auto s = runOrvane({"/ini:" + dir.file("orvane.ini"), "/hide", "/end:lockdown"}, dir, log2);
    ASSERT_TRUE(s.finished);
    EXPECT_EQ(orvtest::readFile(log2), QByteArray("lock\nshutdown force\n"));
}

TEST(OrvaneEnd, ParallelChildrenAndTheParentEndsWithZero)
{
    orvtest::TempDir dir;
    dir.write("a.buj", "[Global]\r\n");
    dir.write("b c.buj", "[Global]\r\n");
    const QString log = dir.file("power.log");
    const auto r = runOrvane({"/ini:" + dir.file("orvane.ini"), "/hide", "/force", "/parallel", "/prompt:quiet",
                                "/end:poweroff", dir.file("a.buj"), dir.file("b c.buj"), dir.file("missing.buj")},
                               dir, log);
    ASSERT_TRUE(r.finished);
    // The children fail (no engine run can succeed on these files), the parent still ends
    // with 0 and performs its end action; the children never act on the power.
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    EXPECT_EQ(orvtest::readFile(log), QByteArray("poweroff force\n"));
}

} // namespace
