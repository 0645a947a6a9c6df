// The task questions answered once for every layer: the backup mode, whether synchronisation is
// possible and on, and the load's normalisation. A table over every combination of the eight
// methods, the three switches "ClearDest", "UseArch", "ArchBit", synchronisation and one or two
// source entries states what the task window shows and checks that a task file loaded for a
// run (the engine's road) and read for the main window's task pane say the same.
#include "foundation/FormatSettings.h"
#include "foundation/ProgramContext.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "tasks/BackupMode.h"
#include "tasks/OptionRules.h"
#include "tasks/TaskFile.h"
#include "tasks/TaskSummary.h"

#include <gtest/gtest.h>

namespace {

const char *const kModeNames[] = {"Update", "Full (new)", "Differential", "Incremental"};

// What the task window shows for stored switches, stated from its rules: zip methods show
// "Full (new)", one folder with several entries "Update"; otherwise a cleared destination shows
// the archive-bit switches ("Reset" 1 + "Use" 2) and anything else "Update".
TBackupMode shownMode(int Method, bool Clear, bool Use, bool Reset, int Sources)
{
    if (Method >= 4)
        return TBackupMode::Full;
    if (Method == 2 && Sources > 1)
        return TBackupMode::Update;
    return Clear ? static_cast<TBackupMode>((Reset ? 1 : 0) + (Use ? 2 : 0)) : TBackupMode::Update;
}

// Synchronisation shows as on for separate files (one folder only with one entry) in "Update".
bool shownSync(int Method, int Sync, TBackupMode Mode, int Sources)
{
    return Sync != 0 && (Method == 0 || Method == 1 || Method == 3 || (Method == 2 && Sources <= 1))
           && Mode == TBackupMode::Update;
}

class BackupModeTable : public ::testing::Test
{
protected:
    BackupModeTable() : formats(TFormatSettings::Fixed())
    {
        drives.write(QStringLiteral("C:\\src0\\a.txt"), "a");
        drives.write(QStringLiteral("C:\\src1\\b.txt"), "b");
    }
    QString writeTask(int Method, bool Clear, bool Use, bool Reset, bool Only, int Sync, int Sources)
    {
        QString t = QStringLiteral("[Global]\r\nDestination=E:\\bk\r\nDestMode=%1\r\nClearDest=%2\r\nUseArch=%3\r\n"
                                   "ArchBit=%4\r\nOnlyArch=%5\r\nSyncMode=%6\r\nDirCount=%7\r\n")
                        .arg(Method).arg(int(Clear)).arg(int(Use)).arg(int(Reset)).arg(int(Only)).arg(Sync).arg(Sources);
        for (int i = 0; i < Sources; ++i)
            t += QStringLiteral("[Dir%1]\r\nSource=C:\\src%2\r\nEnabled=1\r\n").arg(i, 3, 10, QLatin1Char('0')).arg(i);
        QByteArray data("\xFF\xFE", 2);
        data.append(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
        drives.write(QStringLiteral("C:\\Tasks\\t.buj"), data);
        return QStringLiteral("C:\\Tasks\\t.buj");
    }
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    TFormatSettingsScope formats;
};

} // namespace

TEST_F(BackupModeTable, WindowEngineAndTaskPaneAgreeForEveryCombination)
{
    int disagreements = 0;
    for (int method = 0; method < 8; ++method)
        for (int bits = 0; bits < 8; ++bits)
            for (int sync : {0, 1})
                for (int sources : {1, 2}) {
                    const bool clear = bits & 1, use = bits & 2, reset = bits & 4;
                    const QString file = writeTask(method, clear, use, reset, true, sync, sources);
                    const std::string row = QStringLiteral("method %1 clear %2 use %3 reset %4 sync %5 sources %6")
                                                .arg(method).arg(clear).arg(use).arg(reset).arg(sync).arg(sources)
                                                .toStdString();
                    // the task as a run loads it
                    TTaskFile task(ProgramContext());
                    ASSERT_TRUE(task.LoadTaskFile(file, true, TInteraction::None)) << row;
                    ASSERT_EQ(task.Sources.Count(), sources) << row;
                    const TTaskSettings &s = task.Settings;
                    const TBackupMode mode = shownMode(method, clear, use, reset, sources);
                    const bool syncOn = shownSync(method, sync, mode, sources);
                    EXPECT_EQ(BackupModeOf(s, sources), mode) << row;
                    EXPECT_EQ(IsSyncAllowed(s, sources), syncOn) << row;
                    // the engine clears exactly for the single-file modes other than "Update"
                    EXPECT_EQ(s.ClearDest, method < 4 && mode != TBackupMode::Update) << row;

                    // the window shows the same and, opened, changes nothing the run reads
                    TOptionContext ctx;
                    ctx.SourceCount = sources;
                    const TOptionStates r = OptionAvailability(s, TFileSystem::Ntfs, ctx);
                    EXPECT_EQ(r.BackupMode, mode) << row;
                    EXPECT_EQ(r.SyncMode != 0, syncOn) << row;
                    TTaskSettings shown = s;
                    ApplyOptionStates(shown, r);
                    EXPECT_EQ(shown.ClearDest, s.ClearDest) << row;
                    EXPECT_EQ(IsSyncAllowed(shown, sources), syncOn) << row;
                    if (method < 4 && mode != TBackupMode::Update) {
                        EXPECT_EQ(shown.UseArchive, s.UseArchive) << row;
                        EXPECT_EQ(shown.ResetArchive, s.ResetArchive) << row;
                    }

                    // the main window's task pane reads the same mode
                    const TTaskSummary summary = ReadTaskSummary(ProgramContext(), file);
                    ASSERT_TRUE(summary.Read) << row;
                    const QString expected = syncOn ? QStringLiteral("Update/Synchronize - All files")
                                                    : QStringLiteral("Backup mode: ") + QLatin1String(kModeNames[Ord(mode)]);
                    EXPECT_EQ(TaskModeText(summary), expected) << row;
                    disagreements += ::testing::Test::HasFailure() ? 1 : 0;
                    if (disagreements > 3)
                        return; // enough to see the rule that broke
                }
}

// The mended fault: a destination to be cleared without either archive-bit switch is the
// "Update" both windows show, so the run neither clears nor drops synchronisation, and an
// "Only files with archive bit set" without "Use" is dropped as for any update.
TEST_F(BackupModeTable, ClearedDestinationWithoutArchiveBitsLoadsAsUpdate)
{
    TTaskFile task(ProgramContext());
    ASSERT_TRUE(task.LoadTaskFile(writeTask(0, true, false, false, true, 1, 1), true, TInteraction::None));
    EXPECT_FALSE(task.Settings.ClearDest);
    EXPECT_EQ(task.Settings.SyncMode, 1);
    EXPECT_FALSE(task.Settings.ArchiveOnly);
    EXPECT_EQ(BackupModeOf(task.Settings, 1), TBackupMode::Update);
    // "Full (new)" keeps clearing and has synchronisation off
    ASSERT_TRUE(task.LoadTaskFile(writeTask(0, true, false, true, false, 1, 1), true, TInteraction::None));
    EXPECT_TRUE(task.Settings.ClearDest);
    EXPECT_FALSE(IsSyncAllowed(task.Settings, 1));
    EXPECT_EQ(BackupModeOf(task.Settings, 1), TBackupMode::Full);
}

TEST(TaskSummary, SourcesLinesLogFileAndZipName)
{
    TFormatSettingsScope fs(TFormatSettings::Fixed());
    orvtest::TempDrives drives({QStringLiteral("C"), QStringLiteral("E")});
    const QString t = QStringLiteral(
        "[Global]\r\nDestination=E:\\bk\r\nDestMode=4\r\nZipName=week\r\nLogName=%taskname%-x.log\r\nDirCount=3\r\n"
        "[Dir000]\r\nSource=D:\\Data\\\r\nEnabled=1\r\nFileCount=2\r\nByteCountL=1024\r\n"
        "[Dir001]\r\nSource=E:\\Off\r\nEnabled=0\r\nFileCount=5\r\n"
        "[Dir002]\r\nSource=E:\\x\r\nVolume=USB\r\nEnabled=1\r\nFileCount=1\r\nByteCountL=1024\r\n");
    QByteArray data("\xFF\xFE", 2);
    data.append(reinterpret_cast<const char *>(t.utf16()), t.size() * 2);
    drives.write(QStringLiteral("C:\\Tasks\\night.buj"), data);
    const TTaskSummary s = ReadTaskSummary(ProgramContext(), QStringLiteral("C:\\Tasks\\night.buj"));
    ASSERT_TRUE(s.Read);
    EXPECT_TRUE(TaskSourcesText(s).startsWith(QStringLiteral("  D:\\Data\r\n  :USB:\\x\r\n  3 files totaling ")))
        << TaskSourcesText(s).toStdString();
    EXPECT_EQ(s.ZipFileName(), QStringLiteral("week.zip"));
    EXPECT_TRUE(TaskLogFileName(ProgramContext(), s).endsWith(QStringLiteral("night-x.log"))) << TaskLogFileName(ProgramContext(), s).toStdString();

    EXPECT_EQ(TaskSourcesText(ReadTaskSummary(ProgramContext(), QStringLiteral("C:\\Tasks\\none.buj"))),
              QStringLiteral("No directory specified!"));
    EXPECT_FALSE(ReadTaskSummary(ProgramContext(), QStringLiteral("C:\\Tasks\\none.buj")).Exists);
    EXPECT_EQ(TaskLogFileName(ProgramContext(), QStringLiteral("C:\\Tasks\\none.buj")), ProgramContext().DefaultLogName);
}
