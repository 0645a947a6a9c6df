// What the run does with a task file, for every combination of the eight methods, the switches
// "ClearDest", "UseArch", "ArchBit", synchronisation and one or two source entries: the backup
// mode it logs, whether it clears the entry's folder and whether it synchronises are those the
// task window shows for the same file (OptionAvailability of the loaded task).
#include "EngineFixture.h"

#include "foundation/Ordinals.h"
#include "tasks/BackupMode.h"
#include "tasks/OptionRules.h"

using namespace orvtest;

namespace {

using BackupModeRun = EngineTest;

const char *const kModeNames[] = {"Update", "Full (new)", "Differential", "Incremental"};

} // namespace

TEST_F(BackupModeRun, LogsClearsAndSynchronisesAsTheWindowShows)
{
    drives.write(QStringLiteral("C:\\src0\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\src1\\b.txt"), "b");
    const QString file = QStringLiteral("C:\\tasks\\mode.buj");
    int failures = 0;
    for (int method = 0; method < 8; ++method)
        for (int bits = 0; bits < 8; ++bits)
            for (int sync : {0, 1})
                for (int sources : {1, 2}) {
                    const bool clear = bits & 1, use = bits & 2, reset = bits & 4;
                    const std::string row = QStringLiteral("method %1 clear %2 use %3 reset %4 sync %5 sources %6")
                                                .arg(method).arg(clear).arg(use).arg(reset).arg(sync).arg(sources)
                                                .toStdString();
                    QString t = QStringLiteral("[Global]\r\nDestination=E:\\bk\r\nDriveId=Drv?\r\nDestMode=%1\r\n"
                                               "ClearDest=%2\r\nUseArch=%3\r\nArchBit=%4\r\nSyncMode=%5\r\n"
                                               "LogFile=3\r\nLogName=C:\\logs\\run.log\r\nDirCount=%6\r\n")
                                    .arg(method).arg(int(clear)).arg(int(use)).arg(int(reset)).arg(sync).arg(sources);
                    for (int i = 0; i < sources; ++i)
                        t += QStringLiteral("[Dir%1]\r\nSource=C:\\src%2\r\nEnabled=1\r\n").arg(i, 3, 10, QLatin1Char('0')).arg(i);
                    QByteArray data("\xFF\xFE", 2);
                    data.append(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
                    drives.write(file, data);

                    // what the task window shows for the file
                    TTaskFile shown(program);
                    ASSERT_TRUE(shown.LoadTaskFile(file, true, TInteraction::None)) << row;
                    TOptionContext octx;
                    octx.SourceCount = sources;
                    const TOptionStates window = OptionAvailability(shown.Settings, TFileSystem::Ntfs, octx);
                    const bool zip = method >= 4;

                    // a file of the entry's folder that the source does not have
                    const TStorageMode mode = StorageModeFromNumber(method);
                    const QString stale = EntryTargetFolder(mode.Layout, QStringLiteral("Drv?"), QStringLiteral("E:\\bk"),
                                                            QStringLiteral("C:"), QStringLiteral("src0"))
                                          + QStringLiteral("\\stale.txt");
                    QDir(drives.host(QStringLiteral("E:\\bk"))).removeRecursively();
                    if (!zip)
                        drives.write(stale, "old");
                    clearLog();
                    runJob(file);
                    const QString log = logText();
                    const QString modeLine = QStringLiteral("  Backup mode: ")
                                             + (zip ? QStringLiteral("Create new zip archives")
                                                    : QLatin1String(kModeNames[Ord(window.BackupMode)]) + QStringLiteral(" to \"E:\\bk\""));
                    EXPECT_TRUE(log.contains(modeLine + QStringLiteral("\r\n"))) << row << "\n" << log.toStdString();
                    EXPECT_EQ(log.contains(QStringLiteral("Synchronization: ")), window.SyncMode != 0) << row;
                    if (!zip) {
                        const bool gone = window.BackupMode != TBackupMode::Update || window.SyncMode != 0;
                        EXPECT_EQ(FileExists(stale, false), !gone) << row;
                    }
                    failures += HasFailure() ? 1 : 0;
                    if (failures > 3)
                        return;
                }
}
