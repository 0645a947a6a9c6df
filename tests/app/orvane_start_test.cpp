// The real orvane program started headless: it reads its options (also from an option file),
// ends by itself, and its exit code is the program's result code.
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct RunResult
{
    bool finished = false;
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString stdErr;
};

RunResult runOrvane(const QStringList &args, const QString &workDir)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(ORV_BINARY_DIR "/bin/orvane"), args);
    RunResult r;
    if (!p.waitForStarted(10000))
        return r;
    r.finished = p.waitForFinished(60000);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    r.stdErr = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

TEST(OrvaneStart, QuietStartWithAConfigurationEndsWithZero)
{
    orvtest::TempDir dir;
    const QString ini = dir.file("cfg/orvane.ini");
    const RunResult r = runOrvane({"/ini:" + ini, "/hide", "/prompt:quiet"}, dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.status, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.stdErr);
    // The folder of the configuration named on the command line was made for it.
    EXPECT_TRUE(QFileInfo(dir.file("cfg")).isDir());
}

TEST(OrvaneStart, OptionFileOnTheCommandLineIsRead)
{
    orvtest::TempDir dir;
    const QString opts = dir.write("start.opt", "; options of a test start\n/hide\n/ini:" + dir.file("fromfile/orvane.ini").toUtf8()
                                                  + " ; the configuration\n/prompt:quiet\n");
    const RunResult r = runOrvane({"@" + opts}, dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.stdErr);
    EXPECT_TRUE(QFileInfo(dir.file("fromfile")).isDir());
}

TEST(OrvaneStart, MissingOptionFileIsReportedAndTheCommandLineIgnored)
{
    orvtest::TempDir dir;
    const RunResult r = runOrvane({"/hide", "/ini:" + dir.file("ignored/orvane.ini"), "@" + dir.file("nothere.opt")},
                                  dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.stdErr.contains(QStringLiteral("not found!"))) << qPrintable(r.stdErr);
    EXPECT_TRUE(r.stdErr.contains(QStringLiteral("nothere.opt"))) << qPrintable(r.stdErr);
    EXPECT_FALSE(QFileInfo(dir.file("ignored")).exists()); // the "ini" option was not applied
}

} // namespace
