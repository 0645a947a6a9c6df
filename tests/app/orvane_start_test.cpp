// The real orvane program started headless: it reads its options (also from an option file),
// ends by itself, and its exit code is the program's result code.
#include "support/ProgramRun.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

orvtest::ProgramResult runOrvane(const QStringList &args, const QString &workDir)
{
    return orvtest::ProgramRun().args(args).workDir(workDir).run();
}

TEST(OrvaneStart, QuietStartWithAConfigurationEndsWithZero)
{
    orvtest::TempDir dir;
    const QString ini = dir.file("cfg/orvane.ini");
    const auto r = runOrvane({"/ini:" + ini, "/hide", "/prompt:quiet"}, dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_FALSE(r.crashed);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    // The folder of the configuration named on the command line was made for it.
    EXPECT_TRUE(QFileInfo(dir.file("cfg")).isDir());
}

TEST(OrvaneStart, OptionFileOnTheCommandLineIsRead)
{
    orvtest::TempDir dir;
    const QString opts = dir.write("start.opt", "; options of a test start\n/hide\n/ini:" + dir.file("fromfile/orvane.ini").toUtf8()
                                                  + " ; the configuration\n/prompt:quiet\n");
    const auto r = runOrvane({"@" + opts}, dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    EXPECT_TRUE(QFileInfo(dir.file("fromfile")).isDir());
}

TEST(OrvaneStart, MissingOptionFileIsReportedAndTheCommandLineIgnored)
{
    orvtest::TempDir dir;
    const auto r = runOrvane({"/hide", "/ini:" + dir.file("ignored/orvane.ini"), "@" + dir.file("nothere.opt")},
                                  dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.errText().contains(QStringLiteral("not found!"))) << qPrintable(r.errText());
    EXPECT_TRUE(r.errText().contains(QStringLiteral("nothere.opt"))) << qPrintable(r.errText());
    EXPECT_FALSE(QFileInfo(dir.file("ignored")).exists()); // the "ini" option was not applied
}

} // namespace
