// The real orvane runs a hand-written task file in the backup mode that the main window's task
// pane (and the task window) show for it: a destination marked to be cleared without either
// archive-bit switch is an update that keeps the destination's other files, while "Full (new)"
// and "Differential" clear it first.
#include "support/ProgramRun.h"
#include "foundation/ProgramContext.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include "tasks/TaskSummary.h"

#include "ToolRunFixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class OrvaneBackupMode : public ToolRunTest
{
protected:
    int orvane(const QString &task) { return ToolRunTest::orvane(QStringLiteral("force"), task); }

    QString writeTask(const QString &globalKeys)
    {
        const QString t = QStringLiteral("[Global]\r\nDestination=E:\\bk\r\nDestMode=1\r\nLogFile=3\r\n"
                                         "LogName=C:\\logs\\run.log\r\nDirCount=1\r\n")
                          + globalKeys + QStringLiteral("[Dir000]\r\nSource=C:\\data\r\nEnabled=1\r\nBackupMode=1\r\n");
        QByteArray data("\xFF\xFE", 2);
        data.append(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        drives.write(QStringLiteral("C:\\Tasks\\mode.buj"), data);
        return QStringLiteral("C:\\Tasks\\mode.buj");
    }
};

} // namespace

TEST_F(OrvaneBackupMode, RunsTheModeTheWindowsShow)
{
    struct Case
    {
        const char *keys;   // the archive-bit and clearing keys of [Global]
        const char *mode;   // what the task pane shows and the log names
        bool cleared;       // the destination's other files are gone after the run
    } cases[] = {
        {"ClearDest=1\r\nUseArch=0\r\nArchBit=0\r\n", "Update", false},
        {"ClearDest=1\r\nUseArch=0\r\nArchBit=0\r\nOnlyArch=1\r\n", "Update", false},
        {"ClearDest=0\r\nUseArch=0\r\nArchBit=1\r\n", "Update", false},
        {"ClearDest=1\r\nUseArch=0\r\nArchBit=1\r\n", "Full (new)", true},
        {"ClearDest=1\r\nUseArch=1\r\nArchBit=0\r\n", "Differential", true},
    };
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        // a changed source file, whose archive bit is set again after the previous full run
        drives.write(QStringLiteral("C:\\data\\a.txt"), "version " + QByteArray::number(++run));
        QFile::remove(drives.host(QStringLiteral("C:\\logs\\run.log")));
        // a fresh destination: one cleared today is not cleared again in the archive-bit modes
        QDir(drives.host(QStringLiteral("E:\\bk"))).removeRecursively();
        drives.write(QStringLiteral("E:\\bk\\data\\kept.txt"), "an older backup of a file the source no longer has");
        const QString task = writeTask(QString::fromLatin1(c.keys));
        EXPECT_EQ(TaskModeText(ReadTaskSummary(ProgramContext(), task)), QStringLiteral("Backup mode: ") + QLatin1String(c.mode));

        EXPECT_EQ(orvane(task), 0);
        const QString log = QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\run.log")));
        EXPECT_TRUE(log.contains(QStringLiteral("  Backup mode: ") + QLatin1String(c.mode) + QStringLiteral(" to \"E:\\bk\"")))
            << log.toStdString();
        EXPECT_TRUE(QFileInfo::exists(drives.host(QStringLiteral("E:\\bk\\data\\a.txt"))));
        EXPECT_EQ(QFileInfo::exists(drives.host(QStringLiteral("E:\\bk\\data\\kept.txt"))), !c.cleared);
    }
}
