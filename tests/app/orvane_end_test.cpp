// The real orvane with end actions and parallel runs, on the recording power backend.
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct Result
{
    bool finished = false;
    int exitCode = -1;
    QString stdErr;
};

Result runOrvane(const QStringList &args, const orvtest::TempDir &dir, const QString &powerLog)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ORVANE_POWER_LOG"), powerLog);
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(ORV_BINARY_DIR "/bin/orvane"), args);
    Result r;
    if (!p.waitForStarted(10000))
        return r;
    r.finished = p.waitForFinished(90000);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.stdErr = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

TEST(OrvaneEnd, EndActionWithoutTaskReachesThePowerBackend)
{
    orvtest::TempDir dir;
    const QString log = dir.file("power.log");
    const Result r = runOrvane({"/ini:" + dir.file("orvane.ini"), "/hide", "/end:restart"}, dir, log);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.stdErr);
    EXPECT_EQ(orvtest::readFile(log), QByteArray("reboot force\n"));

    const QString log2 = dir.file("power2.log");
    const Result s = runOrvane({"/ini:" + dir.file("orvane.ini"), "/hide", "/end:lockdown"}, dir, log2);
    ASSERT_TRUE(s.finished);
    EXPECT_EQ(orvtest::readFile(log2), QByteArray("lock\nshutdown force\n"));
}

TEST(OrvaneEnd, ParallelChildrenAndTheParentEndsWithZero)
{
    orvtest::TempDir dir;
    dir.write("a.buj", "[Global]\r\n");
    dir.write("b c.buj", "[Global]\r\n");
    const QString log = dir.file("power.log");
    const Result r = runOrvane({"/ini:" + dir.file("orvane.ini"), "/hide", "/force", "/parallel", "/prompt:quiet",
                                "/end:poweroff", dir.file("a.buj"), dir.file("b c.buj"), dir.file("missing.buj")},
                               dir, log);
    ASSERT_TRUE(r.finished);
    // The children fail (no engine run can succeed on these files), the parent still ends
    // with 0 and performs its end action; the children never act on the power.
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.stdErr);
    EXPECT_EQ(orvtest::readFile(log), QByteArray("poweroff force\n"));
}

} // namespace
