// A backup run from start to end without windows: exit codes of the ways a run can fail, the log
// header, the mode letters and "%mode%", the cycle folders of alternating schedules, the
// time-stamp file and the lock file.
#include "EngineFixture.h"

#include "foundation/OrvUtils.h"
#include "platform/WinExecState.h"
#include "platform/WinFile.h"
#include "support/TestSupport.h"

using namespace orvtest;

namespace {

using BackupRunTest = EngineTest;

// With no task file loaded, the message is looked for in the default log under C:\cfg, and the
// error log gets its own line for the exit code.
TEST_F(BackupRunTest, MissingTaskFileExitOneWithFailedRunLog)
{
    // An error log that already exists is removed, so the text checked at the end can only come
    // from this run.
    QFile::remove(drives.host(QStringLiteral("C:\\logs\\OrvErrors.log")));
    // The lambda reads host.Exit when the log asks for it, not now, so the value set during the
    // run is the one reported: 1, matching BackupResultText(1) below.
    log.Hooks.ResultCode = [this] { return host.Exit; };
    EXPECT_EQ(runJob(QStringLiteral("C:\\tasks\\nope.buj"), 0, TInteraction::Quiet), TBuResult::Error);
    EXPECT_EQ(host.Exit, 1);
    const QString t = QString::fromUtf8(drives.read(QStringLiteral("C:\\cfg\\default.log")));
    EXPECT_TRUE(t.contains(QStringLiteral("File not found: C:\\tasks\\nope.buj")));
    const QString errors = QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\OrvErrors.log")));
    EXPECT_TRUE(errors.contains(QStringLiteral("  *** ") + BackupResultText(1)));
}

// No source entry is added before run(), and that alone gives exit code 6.
TEST_F(BackupRunTest, NoSourcesIsInvalidConfiguration)
{
    EXPECT_EQ(run(), TBuResult::Error);
    EXPECT_EQ(host.Exit, 6);
    EXPECT_TRUE(logText().contains(QStringLiteral("  *** Invalid task configuration: C:\\tasks\\t.buj")));
}

TEST_F(BackupRunTest, UnavailableDestinationExitTwo)
{
    drives.write(QStringLiteral("C:\\src\\a.txt"), "a");
    addSource(QStringLiteral("C:\\src"));
    task.Settings.Destination = QStringLiteral("X:\\backup");
    // The return value and the exit code are separate answers: the run returns OK here although
    // host.Exit is 2, so a caller has to look at the exit code to notice the unavailable
    // destination.
    EXPECT_EQ(run(), TBuResult::OK);
    EXPECT_EQ(host.Exit, 2);
    EXPECT_TRUE(logText().contains(QStringLiteral("  *** Directory \"X:\\backup\" not available for backup!")));
    EXPECT_EQ(host.FinalText, QString()); // quiet: no window
}

TEST_F(BackupRunTest, MissingSourceExitThreeAndNextEntryRuns)
{
    drives.write(QStringLiteral("C:\\src\\a.txt"), "a");
    // The missing folder comes first on purpose of the check: copied == 1 then proves that the run
    // went on to the second entry, and exit code 3 that the later success did not overwrite the
    // earlier failure.
    addSource(QStringLiteral("C:\\missing"));
    addSource(QStringLiteral("C:\\src"));
    run();
    EXPECT_EQ(host.Exit, 3);
    EXPECT_EQ(copied, 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("Directory \"C:\\missing\" not found!")));
}

TEST_F(BackupRunTest, CancelledRunExitFive)
{
    // Several files, so that work is left when the hook cancels after the first one.
    for (int i = 0; i < 5; ++i)
        drives.write(QStringLiteral("C:\\src\\f%1.txt").arg(i), QByteArray(1000, 'x'));
    addSource(QStringLiteral("C:\\src"));
    // The display calls this during the run. current is tested because a call may come without a
    // job, and the status test stops further CancelJob calls once the run has left the OK state.
    display.Hook = [this] {
        if (current && current->FilesProcessed >= 1 && current->BuStatus == TBuStatus::OK)
            current->CancelJob(true);
    };
    run();
    EXPECT_EQ(host.Exit, 5);
    EXPECT_TRUE(logText().contains(QStringLiteral("Canceled by user")));
}

TEST_F(BackupRunTest, LockFileHeldDuringTheRunAndReleasedAfter)
{
    drives.write(QStringLiteral("C:\\src\\a.txt"), "a");
    addSource(QStringLiteral("C:\\src"));
    bool seen = false, awake = false;
    // The lock and the wake request can be seen only from inside the run, so the hook samples
    // them. Both flags are sticky: one sighting is enough, and a later look cannot clear it.
    display.Hook = [&] {
        seen = seen || FileExists(QStringLiteral("C:\\cfg\\orvane.lock"), false);
        awake = awake || (win::threadExecutionState() & win::EsSystemRequired);
    };
    run();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(awake);
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\cfg\\orvane.lock"), false));
    // Also after a run that fails at the destination.
    seen = false;
    // An unavailable destination ends the run early; seen was reset, so it proves that the lock
    // was taken in this second run too and given back on the failure path.
    task.Settings.Destination = QStringLiteral("X:\\nowhere");
    run();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\cfg\\orvane.lock"), false));
}

// A source file under the lock file's name, in any case, is never backed up; names alike in
// length or spelling are. One folder per spelling (a folder holds one of them only).
TEST_F(BackupRunTest, LockFileNamesOfTheSourceAreLeftOut)
{
    const QString kelvin(QChar(0x212A)); // folds to "k" as the comparison without case takes it
    const QString cedilla(QChar(0xE7));
    const struct
    {
        // lock is the name that must be left out, other the near miss that must be stored: one
        // letter changed, one letter appended, a zero for the first letter, and a c with cedilla
        // in place of the plain c.
        QString lock, other;
    } cases[] = {
        {QStringLiteral("orvane.lock"), QStringLiteral("orvane.lick")},
        {QStringLiteral("ORVANE.LOCK"), QStringLiteral("orvane.lockx")},
        {QStringLiteral("Orvane.Lock"), QStringLiteral("0rvane.lock")},
        {QStringLiteral("orvane.loc") + kelvin, QStringLiteral("orvane.lo") + cedilla + QStringLiteral("k")},
    };
    QStringList expected;
    for (int i = 0; i < 4; ++i) {
        const QString folder = QStringLiteral("C:\\src\\d%1\\").arg(i);
        drives.write(folder + cases[i].lock, "lock");
        drives.write(folder + cases[i].other, "other");
        expected << QStringLiteral("d%1/").arg(i) + cases[i].other;
    }
    addSource(QStringLiteral("C:\\src"));
    run();
    EXPECT_EQ(host.Exit, 0);
    // Eight files are in the source, one pair per folder; four copies mean that one of each pair
    // was skipped.
    EXPECT_EQ(copied, 4);
    QStringList stored;
    const QString root = drives.host(QStringLiteral("E:\\backup"));
    for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString f = it.next();
        // Keeps files whose parent folder is d0 to d3 and drops others the run may write to the
        // destination, such as a time-stamp file. The test is case-sensitive, so a parent named
        // "Drive_C" would not match.
        if (QFileInfo(f).dir().dirName().startsWith(QLatin1Char('d')))
            stored << QFileInfo(f).dir().dirName() + QLatin1Char('/') + QFileInfo(f).fileName();
    }
    // QDirIterator promises no order, so both lists are sorted before they are compared as one
    // string.
    stored.sort();
    expected.sort();
    EXPECT_EQ(stored.join(QLatin1Char(' ')).toStdString(), expected.join(QLatin1Char(' ')).toStdString());
}

TEST_F(BackupRunTest, HeaderLinesModeLetterAndModePlaceholder)
{
    drives.write(QStringLiteral("C:\\src\\a.txt"), "a");
    addSource(QStringLiteral("C:\\src"));
    task.Settings.Destination = QStringLiteral("E:\\bk\\%MODE%");
    task.Settings.Verify = true;
    // Forced mode 3 shows up in three places below: the letter (I) in the header, "Incremental" in
    // the mode line, and the folder Incr that replaces %MODE% in the destination.
    ctx.Options.SpecMode = 3;
    ctx.Options.StartAppKind = 5;
    run();
    const QString t = logText();
    EXPECT_TRUE(t.contains(QStringLiteral(" - Backup task: C:\\tasks\\t.buj (I)\r\n"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("  Filename: C:\\tasks\\t.buj\r\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("  ->  Started by OrvWatch\r\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("  Computer: ")));
    EXPECT_TRUE(t.contains(QStringLiteral("  Method: ")));
    EXPECT_TRUE(t.contains(QStringLiteral("  Settings: Copy creation time\r\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("            Verify copied files\r\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("  Backup mode: Incremental to \"E:\\bk\\Incr\"\r\n")));
    // The path is built from the expanded destination, the drive folder and the source path
    // without its drive: E:\bk\Incr, then Drive_C, then src\a.txt.
    EXPECT_TRUE(FileExists(QStringLiteral("E:\\bk\\Incr\\Drive_C\\src\\a.txt"), false));
}

TEST(BackupRunRules, ModeLettersAndCycleFolders)
{
    // Manual runs: a letter only for synchronisation or a forced mode.
    EXPECT_EQ(SettleRunMode(TBackupMode::Update, nullptr, 0, false).Letter, QString());
    EXPECT_EQ(SettleRunMode(TBackupMode::Update, nullptr, 0, true).Letter, QStringLiteral(" (S)"));
    EXPECT_EQ(SettleRunMode(TBackupMode::Update, nullptr, 2, false).Letter, QStringLiteral(" (D)"));
    const TBackupMode s = TBackupMode::Differential; // without a schedule: no letter
    EXPECT_EQ(SettleRunMode(s, nullptr, 0, false).Letter, QString());

    // Step mode 2 gives the prefix BW and 1 gives BD. The step number has at least two digits and
    // takes the width of the cycle length: step 7 of 30 is 07, of 120 it is 007. Diff2 with length
    // 10 is full at steps 1 and 6. For Incr, the full day counts from 0 while the step counts from
    // 1, so day 2 makes step 3 the full one.
    struct Case { TSchedMode mode; int num, cur, full; int step; const char *folder; const char *letter; } cases[] = {
        {TSchedMode::Diff2, 10, 1, 0, 2, "BW01F", " (F)"}, {TSchedMode::Diff2, 10, 6, 0, 2, "BW06F", " (F)"},
        {TSchedMode::Diff2, 10, 7, 0, 2, "BW07D", " (D)"}, {TSchedMode::Diff2, 5, 3, 0, 2, "BW03D", " (D)"},
        {TSchedMode::Incr, 14, 3, 2, 1, "BD03F", " (F)"},  {TSchedMode::Incr, 14, 1, 2, 1, "BD01I", " (I)"},
        {TSchedMode::Incr, 120, 7, 0, 1, "BD007I", " (I)"}, {TSchedMode::Diff, 30, 7, 0, 1, "BD07D", " (D)"},
    };
    for (const Case &c : cases) {
        TSchedule sch;
        sch.SchedMode = c.mode;
        sch.CycleLength = c.num;
        sch.CycleStep = c.cur;
        sch.FullBackupDay = c.full;
        sch.StepMode = c.step;
        const TRunMode m = SettleRunMode(s, &sch, 0, false);
        EXPECT_EQ(m.Letter, QLatin1String(c.letter)) << c.folder;
        EXPECT_EQ(CycleFolderName(sch, m), QLatin1String(c.folder));
    }
    TSchedule weekly;
    weekly.StepMode = 2;
    weekly.CycleStep = 3;
    weekly.CycleLength = 4;
    // A default TRunMode carries no letter, so the folder name ends after the number.
    EXPECT_EQ(CycleFolderName(weekly, TRunMode()), QStringLiteral("BW03"));
    EXPECT_EQ(CycleText(weekly), QStringLiteral(" (week 3)"));

    EXPECT_EQ(ReplaceModePlaceholder(QStringLiteral("D:\\Backup\\%MODE%"), 3), QStringLiteral("D:\\Backup\\Incr"));
    // An existing extension is recognised without regard to case and left as typed; otherwise
    // ".zip" is appended.
    EXPECT_EQ(MakeZipName(QStringLiteral("Data.ZIP"), QString(), 1), QStringLiteral("Data.ZIP"));
    EXPECT_EQ(MakeZipName(QStringLiteral("Data"), QString(), 1), QStringLiteral("Data.zip"));
    // Bit 0x2000 in either argument is enough, also beside other bits as in 0x2001; the last pair
    // has it in neither.
    EXPECT_TRUE(ExtActive(0x2000, 0));
    EXPECT_TRUE(ExtActive(0, 0x2001));
    EXPECT_FALSE(ExtActive(0x1000, 0x4000));
    // The same source under four layouts: Drives puts the drive letter in place of "?" and stops
    // there, Origin keeps the path without the drive, Root keeps the last folder name, and OneDir
    // adds nothing.
    EXPECT_EQ(DestinationTestFolder(StorageModes::Drives, QStringLiteral("Drive_?"), QStringLiteral("E:\\Backup"), QStringLiteral("C:\\Data\\Mail")),
              QStringLiteral("E:\\Backup\\Drive_C"));
    EXPECT_EQ(DestinationTestFolder(StorageModes::Origin, QString(), QStringLiteral("E:\\Backup"), QStringLiteral("C:\\Data\\Mail")),
              QStringLiteral("E:\\Backup\\Data\\Mail"));
    EXPECT_EQ(DestinationTestFolder(StorageModes::Root, QString(), QStringLiteral("E:\\Backup"), QStringLiteral("C:\\Data\\Mail")),
              QStringLiteral("E:\\Backup\\Mail"));
    EXPECT_EQ(DestinationTestFolder(StorageModes::OneDir, QString(), QStringLiteral("E:\\Backup"), QStringLiteral("C:\\Data\\Mail")),
              QStringLiteral("E:\\Backup"));
}

TEST_F(BackupRunTest, AlternatingRunUsesItsCycleFolder)
{
    drives.write(QStringLiteral("C:\\src\\a.txt"), "a");
    addSource(QStringLiteral("C:\\src"));
    // The schedule must be in place before run(). Step 1 of this Diff cycle is a full backup,
    // hence BD01F, which holds the copies and the time stamp alike.
    Auto = std::make_unique<TAutoTask>(QStringLiteral("Auto"));
    Auto->SchedProps.StepMode = 1;
    Auto->SchedProps.CycleLength = 7;
    Auto->SchedProps.CycleStep = 1;
    Auto->SchedProps.SchedMode = TSchedMode::Diff;
    run(1);
    EXPECT_TRUE(FileExists(QStringLiteral("E:\\backup\\BD01F\\Drive_C\\src\\a.txt"), false));
    EXPECT_TRUE(FileExists(QStringLiteral("E:\\backup\\BD01F\\$TimeStamp.orvu"), false));
    // The finished step is recorded in the schedule.
    EXPECT_EQ(Auto->SchedProps.LastCycleStep, 1);
}

TEST_F(BackupRunTest, TimestampFileBytes)
{
    // The last part of the path is taken as a file name and not created; a folder x would make the
    // emptiness check below fail, as sub does.
    ForceDirectoriesFor(QStringLiteral("E:\\ts\\x"));
    const TDateTime stamp = EncodeDateTime(2024, 1, 1, 12, 0, 0);
    ASSERT_TRUE(WriteTimestampFile(QStringLiteral("E:\\ts"), stamp));
    // The file is the bare eight-byte double, lowest byte first. Its value is the day count 45292
    // plus .5 for noon, as the next check reads it back.
    EXPECT_EQ(drives.read(QStringLiteral("E:\\ts\\$TimeStamp.orvu")), QByteArray::fromHex("000000009" "01DE640"));
    EXPECT_DOUBLE_EQ(ReadTimestampFile(QStringLiteral("E:\\ts")), 45292.5);
    // A missing stamp file reads as 0.0, not as an error.
    EXPECT_EQ(ReadTimestampFile(QStringLiteral("E:\\none")), 0.0);
    // The time-stamp file alone does not count as content, whereas a subfolder does.
    EXPECT_TRUE(IsDestinationEmpty(QStringLiteral("E:\\ts")));
    ForceDirectoriesFor(QStringLiteral("E:\\ts\\sub\\x"));
    EXPECT_FALSE(IsDestinationEmpty(QStringLiteral("E:\\ts")));
}

} // namespace

namespace {

TEST_F(BackupRunTest, ExampleTaskFileOfTheReadme)
{
    // The sample task is run as it is, so these folders, the backup path and the log name below
    // must match what it contains; change them together.
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\hello.txt"), "hello");
    drives.write(QStringLiteral("C:\\tmp\\orvane-example\\data\\docs\\note.txt"), "note");
    QFile sample(sourceDir() + QStringLiteral("/examples/backup-folder.buj"));
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    // The bytes are copied unchanged, so the sample's encoding is tested as well.
    drives.write(QStringLiteral("C:\\tasks\\backup-folder.buj"), sample.readAll());
    EXPECT_EQ(runJob(QStringLiteral("C:\\tasks\\backup-folder.buj"), 0, TInteraction::Quiet), TBuResult::OK);
    EXPECT_EQ(host.Exit, 0);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\tmp\\orvane-example\\backup\\tmp\\orvane-example\\data\\docs\\note.txt")),
              QByteArray("note"));
    const QString t = QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\orvane-example.log")));
    EXPECT_TRUE(t.contains(QStringLiteral("Status: 2 files copied and verified")));
    EXPECT_EQ(win::threadExecutionState() & (win::EsSystemRequired | win::EsDisplayRequired), 0u); // withdrawn
}

} // namespace
