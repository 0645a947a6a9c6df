// Desktop shortcuts of tool tasks start the real orvane program: the arguments a shortcut carries
// run its restore, verify or clean-up task, and the exit code is the run's result code; a missing
// task file is reported and gives 1.
#include "app/ToolsPageModel.h"
#include "foundation/PasswordCipher.h"

#include "foundation/ProgramSettings.h"
#include "foundation/WinShell.h"
#include "platform/WinProcess.h"
#include "platform/WinShellLink.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "tasks/ToolTasks.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class OrvaneToolShortcuts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        drives.write(QStringLiteral("C:\\Desk\\.keep"), "");
        drives.write(QStringLiteral("C:\\Tasks\\.keep"), "");
    }

    // Writes the shortcut of a task as the tools page does, and runs the program with the
    // arguments read back from the shortcut file (the test adds its settings file and the quiet
    // prompt, so that nothing waits).
    orvtest::ProgramResult runShortcut(TToolKind kind, const QString &taskFile)
    {
        const TToolShortcut s = ToolShortcutFor(kind, taskFile, QStringLiteral("C:\\Desk"),
                                                QStringLiteral("C:\\Orvane\\orvane.exe"), QStringLiteral("C:\\Tasks\\"));
        EXPECT_EQ(CreateShellLink(s.LinkFile, s.Data.Target, s.Data.Arguments, s.Data.WorkingDir, s.Data.Description,
                                  s.Data.IconFile, s.Data.IconIndex, false),
                  0);
        win::ShellLinkData data;
        EXPECT_EQ(win::loadShellLink(s.LinkFile, &data), 0u);
        // the desktop entry's own command line holds the same arguments
        const QStringList exec = win::splitExecLine(
            QString::fromUtf8(drives.read(QStringLiteral("C:\\Desk\\") + s.Name + QStringLiteral(".desktop")))
                .section(QStringLiteral("\nExec="), 1)
                .section(u'\n', 0, 0)
                .replace(QStringLiteral("\\\\"), QStringLiteral("\\")));
        EXPECT_EQ(exec.mid(1), win::CommandLineToArgv(QStringLiteral("x ") + data.Arguments).mid(1));
        const QString ini = dir.file(QStringLiteral("cfg/orvane.ini"));
        const QStringList args = win::CommandLineToArgv(QStringLiteral("x ") + data.Arguments).mid(1)
            + QStringList{QStringLiteral("/prompt:quiet"), QStringLiteral("/ini:") + ini};
        return orvtest::ProgramRun().args(args).drives(drives).workDir(dir.path()).run();
    }

    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir;
};

} // namespace

TEST_F(OrvaneToolShortcuts, ShortcutArgumentsRunTheTaskWithItsExitCode)
{
    drives.write(QStringLiteral("E:\\Bak\\a.txt"), "alpha");
    drives.write(QStringLiteral("E:\\Bak\\sub\\b.txt"), "beta");
    drives.write(QStringLiteral("C:\\Data\\a.txt"), "alpha");
    drives.write(QStringLiteral("C:\\Data\\sub\\b.txt"), "betA");

    TRestoreSettings r;
    InitRestoreSettings(r);
    r.Source = QStringLiteral("E:\\Bak");
    r.DestDir = QStringLiteral("C:\\Out");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\My restore.rsj"), r));
    const orvtest::ProgramResult rr = runShortcut(TToolKind::Restore, QStringLiteral("C:\\Tasks\\My restore.rsj"));
    EXPECT_EQ(rr.exitCode, 0) << rr.errText().toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Out\\sub\\b.txt")), QByteArray("beta"));

    TVerifySettings v;
    InitVerifySettings(v);
    v.Source = QStringLiteral("E:\\Bak");
    v.Origin = false;
    v.DestDir = QStringLiteral("C:\\Data");
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), v));
    // one file differs
    EXPECT_EQ(runShortcut(TToolKind::Verify, QStringLiteral("C:\\Tasks\\v.vfj")).exitCode, 4);

    TCleanupSettings c;
    InitCleanupSettings(c);
    c.Directory = QStringLiteral("E:\\Bak");
    c.AgeMode = 0;
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\c.cuj"), c));
    EXPECT_EQ(runShortcut(TToolKind::Cleanup, QStringLiteral("C:\\Tasks\\c.cuj")).exitCode, 0);
    EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("E:\\Bak\\a.txt"))));

    // the shortcut of a task file that was deleted meanwhile: reported, exit code 1, nothing runs
    const orvtest::ProgramResult gone = runShortcut(TToolKind::Restore, QStringLiteral("C:\\Tasks\\gone.rsj"));
    EXPECT_EQ(gone.exitCode, 1);
}
