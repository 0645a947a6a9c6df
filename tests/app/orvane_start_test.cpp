// The real orvane program started headless: it reads its options (also from an option file),
// ends by itself, and its exit code is the program's result code.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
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

TEST(OrvaneStart, MissingOptionFileIsReportedAndTheStartFails)
{
    orvtest::TempDir dir;
    const auto r = runOrvane({"/hide", "/ini:" + dir.file("ignored/orvane.ini"), "@" + dir.file("nothere.opt")},
                                  dir.path());
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.errText().contains(QStringLiteral("not found!"))) << qPrintable(r.errText());
    EXPECT_TRUE(r.errText().contains(QStringLiteral("nothere.opt"))) << qPrintable(r.errText());
    EXPECT_FALSE(QFileInfo(dir.file("ignored")).exists()); // the "ini" option was not applied
}

// A copy of the program in a folder that no drive of the table maps: it finds an option file of
// its own folder all the same.
TEST(OrvaneStart, OptionFileInAProgramFolderOutsideTheDriveTable)
{
    orvtest::TempDir dir;
    orvtest::TempDrives drives;
    const QString program = dir.file("prog/orvane");
    QDir().mkpath(dir.file("prog"));
    ASSERT_TRUE(QFile::copy(orvtest::builtProgram("orvane"), program));
    QFile::setPermissions(program, QFile::permissions(orvtest::builtProgram("orvane")));
    dir.write("prog/start.opt", "/hide\n/prompt:quiet\n/ini:C:\\cfg\\orvane.ini\n");
    const auto r = orvtest::ProgramRun(program).args({"@start.opt"}).drives(drives).workDir(drives.root(u'C')).run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    EXPECT_FALSE(r.errText().contains(QStringLiteral("not found!"))) << qPrintable(r.errText());
    EXPECT_TRUE(QFileInfo(drives.host("C:\\cfg")).isDir());
}

// An "ini" value that names no file (empty) or names a folder: the configuration is the file of
// the default name there, and the program runs instead of failing on a folder.
TEST(OrvaneStart, ConfigurationNamedByNothingOrByAFolderTakesTheDefaultFile)
{
    orvtest::TempDrives drives;
    QDir().mkpath(drives.host("C:\\cfg\\my.ini"));
    for (const QString ini : {QStringLiteral("/ini:"), QStringLiteral("/ini:C:\\cfg\\my.ini")}) {
        SCOPED_TRACE(ini.toStdString());
        const auto r = orvtest::ProgramRun()
                           .args({"/hide", "/prompt:quiet", ini})
                           .drives(drives)
                           .homeBelow(drives.root(u'C'))
                           .workDir(drives.root(u'C'))
                           .run();
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed) << qPrintable(r.errText());
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
        EXPECT_FALSE(r.errText().contains(QStringLiteral("is a directory"))) << qPrintable(r.errText());
    }
}

} // namespace
