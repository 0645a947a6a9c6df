// The real orvane with end actions and parallel runs, on the recording power backend.
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "tasks/TaskFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include "foundation/ProgramContext.h"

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

// Parallel children from a copy of the program in a folder that no drive of the table maps: the
// program starts itself by its host path.
class OrvaneParallelCopy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(dir.file("prog"));
        program = dir.file("prog/orvane");
        ASSERT_TRUE(QFile::copy(orvtest::builtProgram("orvane"), program));
        QFile::setPermissions(program, QFile::permissions(orvtest::builtProgram("orvane")));
        for (const char *name : {"a", "b"})
            ASSERT_NO_FATAL_FAILURE(saveTask(QLatin1String(name), QStringLiteral("C:\\data")));
        drives.write(QStringLiteral("C:\\data\\f.txt"), "data");
    }
    // C:\Tasks\<name>.buj backing up the source folder into C:\backup\<name>.
    void saveTask(const QString &name, const QString &source)
    {
        TTaskFile task(ProgramContext());
        task.ResetTask();
        task.Settings.Destination = QStringLiteral("C:\\backup\\") + name;
        task.Settings.DestMode = StorageModes::OneDir;
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = source;
        e->Selected = true;
        task.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        ASSERT_TRUE(task.SaveTaskFile(QStringLiteral("C:\\Tasks\\") + name + QStringLiteral(".buj")));
    }
    QStringList args(const QStringList &more) const
    {
        return QStringList{"/ini:C:\\cfg\\orvane.ini", "/hide", "/prompt:quiet", "/force", "/parallel"} + more
               + QStringList{"C:\\Tasks\\a.buj", "C:\\Tasks\\b.buj"};
    }

    orvtest::TempDir dir;
    orvtest::TempDrives drives;
    QString program;
};

TEST_F(OrvaneParallelCopy, ChildrenStartFromAFolderOutsideTheDriveTable)
{
    const auto r = orvtest::ProgramRun(program).args(args({})).drives(drives).workDir(dir.path()).run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
    EXPECT_EQ(drives.read(QStringLiteral("C:\\backup\\a\\f.txt")), QByteArray("data")) << qPrintable(r.errText());
    EXPECT_EQ(drives.read(QStringLiteral("C:\\backup\\b\\f.txt")), QByteArray("data")) << qPrintable(r.errText());
}

TEST_F(OrvaneParallelCopy, ChildrenThatCannotStartMakeTheParentFail)
{
    const QString log = dir.file("power.log");
    orvtest::ProgramRun run(program);
    run.args(args({"/delay:3", "/end:poweroff"})).drives(drives).powerLog(log).workDir(dir.path());
    ASSERT_TRUE(run.start());
    // the program file cannot be started any more once the start delay is over
    ASSERT_TRUE(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const orvtest::ProgramResult r = run.finish();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 5) << qPrintable(r.errText());
    EXPECT_TRUE(r.errText().contains(QStringLiteral("Error on starting Orvane"))) << qPrintable(r.errText());
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("C:\\backup\\a\\f.txt"))));
    // code 5 never holds back the end action of the command line
    EXPECT_EQ(orvtest::readFile(log), QByteArray("poweroff force\n"));
}

// The error mask of "erractions" sees the children's codes: a child whose source folder is
// missing (code 3) holds the end action back when the mask names that code, not when it names
// another one. The parent's own exit code stays 0 either way.
TEST_F(OrvaneParallelCopy, ErrorMaskSeesTheChildrensCodes)
{
    ASSERT_NO_FATAL_FAILURE(saveTask(QStringLiteral("b"), QStringLiteral("C:\\nosuchdata")));
    const struct
    {
        const char *mask;
        QByteArray power;
    } rows[] = {{"/erractions:4", ""}, {"/erractions:16", "poweroff force\n"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mask);
        const QString log = dir.file(QStringLiteral("power-%1.log").arg(QLatin1String(row.mask).mid(12)));
        const auto r = orvtest::ProgramRun(program)
                           .args(args({QLatin1String(row.mask), "/end:poweroff"}))
                           .drives(drives)
                           .powerLog(log)
                           .workDir(dir.path())
                           .run();
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << qPrintable(r.errText());
        EXPECT_EQ(drives.read(QStringLiteral("C:\\backup\\a\\f.txt")), QByteArray("data")) << qPrintable(r.errText());
        EXPECT_EQ(orvtest::readFile(log), row.power);
    }
}

} // namespace
