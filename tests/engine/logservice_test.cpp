// The log of a run: level rule, error numbering and summary, roll-over, locked names, the
// temporary copy, the command-line log mode and the error log of failed runs.
#include "engine/LogService.h"

#include "foundation/ProgramSettings.h"
#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "support/TempDrives.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Gives each test a log service bound to its own program settings, with clock, result code and
// pauses replaced by hooks so that file names and time stamps can be predicted. A test opens the
// log, writes lines of various levels, closes it and reads the file back. Paths are Windows paths
// that drives maps to files on the host. The members depend on their order: log is declared last
// and so destroyed first, while the program it points to still exists.
class LogServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log.Program = &own.program;
        own.program.Settings.Directories.LogDir = QStringLiteral("C:\\logs");
        own.program.Settings.Directories.TempDir = QStringLiteral("C:\\tmp");
        // LogSize counts units of 1024 bytes while DecimalSizes is off, so 1000 means 1,024,000
        // bytes. No test writes that much, which keeps roll-over out of the way until a test
        // lowers the limit.
        own.program.Settings.LogSettings.LogSize = 1000;
        own.program.Settings.LogSettings.DecimalSizes = false;
        own.program.Settings.LogSettings.MailLogPrefix = QStringLiteral("MailLog");
        own.program.DefaultLogName = QStringLiteral("C:\\cfg\\default.log");
        // The fixed time shows up in expected names, such as "r 2026-03-05.log" for a rolled-over
        // log and "MailLog 26-03-05 14-07-09" for a temporary copy. Changing it means changing
        // those strings too.
        log.Hooks.Now = [] { return EncodeDateTime(2026, 3, 5, 14, 7, 9, 123); };
        // The hook reads the member when it is called, so a test can set result after SetUp and
        // still have it count at closing.
        log.Hooks.ResultCode = [this] { return result; };
        log.Hooks.Sleep = [](int) {};
    }
    QString text(const QString &winPath) { return QString::fromUtf8(drives.read(winPath)); }

    orvtest::TempDrives drives;
    // The program's settings and folders of the test: the log's program, installed for the log
    // folder's name.
    orvtest::OwnProgramContext own;
    int result = 0;
    TLogService log;
};

TEST(LogLevelRule, Table)
{
    // The low digit is the mode and 4 is a flag on top of it. Mode 1 alone admits level 1 only;
    // with the flag it also admits 6 and 7. Mode 2 takes 6 without the flag but refuses 7 even
    // with it, and mode 0 admits nothing, flag or not.
    struct Case { int mode, level; bool in; } cases[] = {
        {1, 1, true}, {1, 2, false}, {1, 3, false}, {1, 6, false}, {1 | 4, 6, true}, {1 | 4, 7, true},
        {2, 1, true}, {2, 2, true}, {2, 3, false}, {2, 6, true}, {2 | 4, 7, false},
        {3, 3, true}, {3, 6, true}, {3, 7, true}, {0, 1, false}, {0 | 4, 6, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TLogService::LevelAdmits(c.mode, c.level), c.in) << c.mode << " " << c.level;
}

TEST_F(LogServiceTest, FileFormatHeaderAndLevels)
{
    // A relative name is placed below LogDir, including its subfolder.
    ASSERT_EQ(log.OpenLogFile(2 | lmErrorSummary, QStringLiteral("sub\\run.log"), false), 0);
    EXPECT_EQ(log.LastLogFile, QStringLiteral("C:\\logs\\sub\\run.log"));
    log.InitLog(QStringLiteral("Data backup"));
    log.BeginLog(QStringLiteral("Task"), EncodeDateTime(2026, 3, 5, 14, 7, 9));
    // Mode 2 drops level 3 and keeps level 2, so "long line" must directly follow the start line,
    // at index 3.
    log.WriteToLog(3, QStringLiteral("verbose only"));
    log.WriteToLog(2, QStringLiteral("long line"));
    log.CloseLogFile(false);
    const QByteArray raw = drives.read(QStringLiteral("C:\\logs\\sub\\run.log"));
    ASSERT_TRUE(raw.startsWith("\xEF\xBB\xBF"));
    // The three bytes of the UTF-8 mark are cut off first, otherwise they could get in the way of
    // the comparison of the first line.
    const QStringList lines = QString::fromUtf8(raw.mid(3)).split(QStringLiteral("\r\n"));
    // Fatal on purpose: the checks below index up to lines[4].
    ASSERT_GE(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Orvane - ")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(") [02] - Data backup"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("  Operating system: ")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("  ==> Start: ")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" - Task")));
    EXPECT_EQ(lines[3], QStringLiteral("long line"));
    EXPECT_EQ(lines[4], QString()); // the end of the run's block
    EXPECT_FALSE(raw.contains("verbose only"));
}

// The log works with the program it was given, not with the installed one: its default log
// file, its size limit and the count of failed runs are that program's.
TEST_F(LogServiceTest, TheLogUsesItsOwnProgram)
{
    TProgramContext other;
    other.DefaultLogName = QStringLiteral("C:\\other\\mine.log");
    other.Settings.LogSettings.LogSize = 1000;
    TLogService mine;
    mine.Program = &other;
    // Code 4 is one that raises ErrorCount; with 5 the count would stay 0 and the check on the
    // other program would show nothing.
    mine.Hooks.ResultCode = [] { return 4; };
    mine.Hooks.Sleep = [](int) {};
    own.program.ErrorCount = 0;
    // An empty name makes the log fall back to DefaultLogName of its program.
    ASSERT_EQ(mine.OpenLogFile(1, QString(), false), 0);
    EXPECT_EQ(mine.LastLogFile, QStringLiteral("C:\\other\\mine.log"));
    mine.WriteToLog(QStringLiteral("a line"));
    mine.CloseLogFile(true);
    EXPECT_TRUE(text(QStringLiteral("C:\\other\\mine.log")).contains(QStringLiteral("a line")));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\cfg\\default.log"), true));
    EXPECT_EQ(other.ErrorCount, 1);
    EXPECT_EQ(own.program.ErrorCount, 0);
}

TEST_F(LogServiceTest, NumberingAndSummaryBeyondHundred)
{
    ASSERT_EQ(log.OpenLogFile(2 | lmErrorSummary, QStringLiteral("n.log"), false), 0);
    // Five errors more than the summary lists: the log itself numbers all 105, while the summary
    // stops at (100) and folds the rest into one line, 105 - 100 = 5.
    for (int i = 1; i <= 105; ++i)
        log.WriteErrorToLog(1, QStringLiteral("B"), QStringLiteral("err %1").arg(i), QStringLiteral("detail"));
    // Level 6 is a warning: it gets no number and is not counted, or the summary would speak of 6
    // more errors.
    log.WriteErrorToLog(6, QStringLiteral("B"), QStringLiteral("a warning"));
    log.WriteErrorSummary();
    log.CloseLogFile(false);
    const QString t = text(QStringLiteral("C:\\logs\\n.log"));
    EXPECT_TRUE(t.contains(QStringLiteral("  *** (1) B: err 1\r\n      -> detail\r\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("  *** (105) B: err 105\r\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("\r\n  *** a warning\r\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("  *** Summary of errors:\r\n      => (1) B: err 1\r\n")));
    EXPECT_TRUE(t.contains(QStringLiteral("      => (100) B: err 100\r\n      => 5 more errors\r\n")));
    EXPECT_FALSE(t.contains(QStringLiteral("=> (101)")));
}

TEST_F(LogServiceTest, ShortLogNeitherNumbersNorShowsDetails)
{
    // Mode 1 wins over lmErrorSummary: errors keep neither number, "B:" prefix nor detail, the
    // level 6 line is refused, and no summary is written.
    ASSERT_EQ(log.OpenLogFile(1 | lmErrorSummary, QStringLiteral("s.log"), false), 0);
    log.WriteErrorToLog(1, QStringLiteral("B"), QStringLiteral("failed"), QStringLiteral("detail"));
    log.WriteErrorToLog(6, QStringLiteral("B"), QStringLiteral("warned"));
    log.WriteErrorSummary();
    log.CloseLogFile(false);
    const QString t = text(QStringLiteral("C:\\logs\\s.log"));
    EXPECT_TRUE(t.contains(QStringLiteral("  *** failed\r\n")));
    EXPECT_FALSE(t.contains(QStringLiteral("detail")));
    EXPECT_FALSE(t.contains(QStringLiteral("warned")));
    EXPECT_FALSE(t.contains(QStringLiteral("Summary")));
}

TEST_F(LogServiceTest, CommandLineModeTwelveStartsAnewWithoutSummaryOrCopy)
{
    // Earlier content that has to vanish, because this mode replaces the file instead of
    // appending.
    drives.write(QStringLiteral("C:\\logs\\c.log"), QByteArray("\xEF\xBB\xBF" "old run\r\n"));
    log.CmdLogMode = 12;
    ASSERT_EQ(log.OpenLogFile(3 | lmErrorSummary | lmPrint, QStringLiteral("c.log"), false), 0);
    // The command-line mode overrides the mode passed in: 3 becomes 2, and the summary and print
    // flags are dropped.
    EXPECT_EQ(log.ActMode, 2);
    EXPECT_FALSE(log.ErrorSummary);
    EXPECT_FALSE(log.TempLog);
    log.WriteErrorToLog(1, QStringLiteral("B"), QStringLiteral("x"));
    log.CloseLogFile(false);
    const QString t = text(QStringLiteral("C:\\logs\\c.log"));
    EXPECT_FALSE(t.contains(QStringLiteral("old run")));
    // Without the summary the error has no number, although mode 2 with the summary writes "(1) B:
    // " before the text.
    EXPECT_TRUE(t.contains(QStringLiteral("  *** x\r\n")));
}

TEST_F(LogServiceTest, RollOverOnceADayAndContinuationLine)
{
    own.program.Settings.LogSettings.LogSize = 1; // 1024 bytes
    // 3 + 2000 = 2003 bytes, above the limit of 1024, so the next opening moves the file away.
    drives.write(QStringLiteral("C:\\logs\\r.log"), QByteArray("\xEF\xBB\xBF") + QByteArray(2000, 'a'));
    ASSERT_EQ(log.OpenLogFile(1, QStringLiteral("r.log"), false), 0);
    log.WriteToLog(QStringLiteral("new run"));
    log.CloseLogFile(false);
    // The same 2003 bytes under the dated name show that the old log was moved whole.
    EXPECT_EQ(drives.read(QStringLiteral("C:\\logs\\r 2026-03-05.log")).size(), 2003);
    EXPECT_TRUE(text(QStringLiteral("C:\\logs\\r.log"))
                    .contains(QStringLiteral("Continuation of \"C:\\logs\\r 2026-03-05.log\"\r\n\r\nnew run\r\n")));

    // Grown again the same day: the move is refused, the large file stays in use.
    drives.write(QStringLiteral("C:\\logs\\r.log"), QByteArray("\xEF\xBB\xBF") + QByteArray(3000, 'b'));
    // The clock still gives the same day, so the dated name is taken. The check for 2003 bytes
    // below proves that the first archive was not overwritten by the 3003 bytes of this file.
    ASSERT_EQ(log.OpenLogFile(1, QStringLiteral("r.log"), false), 0);
    log.WriteToLog(QStringLiteral("second"));
    log.CloseLogFile(false);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\logs\\r 2026-03-05.log")).size(), 2003);
    const QString t = text(QStringLiteral("C:\\logs\\r.log"));
    EXPECT_TRUE(t.contains(QStringLiteral("second")));
    EXPECT_FALSE(t.contains(QStringLiteral("Continuation")));
}

TEST_F(LogServiceTest, LockedLogMovesToNumberedName)
{
    TLogService other;
    other.Program = &own.program;
    ASSERT_EQ(other.OpenLogFile(1, QStringLiteral("p.log"), false), 0);
    // The other service still holds p.log open, so this one succeeds under the next free number
    // instead of failing.
    ASSERT_EQ(log.OpenLogFile(1, QStringLiteral("p.log"), false), 0);
    EXPECT_EQ(log.LastLogFile, QStringLiteral("C:\\logs\\p-1.log"));
    log.WriteToLog(QStringLiteral("second run"));
    other.WriteToLog(QStringLiteral("first run"));
    log.CloseLogFile(false);
    other.CloseLogFile(false);
    EXPECT_TRUE(text(QStringLiteral("C:\\logs\\p-1.log")).contains(QStringLiteral("second run")));
    EXPECT_TRUE(text(QStringLiteral("C:\\logs\\p.log")).contains(QStringLiteral("first run")));
    // Free again: the first name is used.
    ASSERT_EQ(log.OpenLogFile(1, QStringLiteral("p.log"), false), 0);
    EXPECT_EQ(log.LastLogFile, QStringLiteral("C:\\logs\\p.log"));
    log.CloseLogFile(false);
}

TEST_F(LogServiceTest, TemporaryCopyGetsShortLinesWhenLogIsOff)
{
    // The last argument asks for the temporary copy, which exists even though mode 0 writes no log
    // file at all.
    ASSERT_EQ(log.OpenLogFile(0, QStringLiteral("off.log"), true), 0);
    EXPECT_EQ(log.ActMode, 0);
    ASSERT_TRUE(log.TempLog);
    EXPECT_TRUE(log.TempLogName.startsWith(QStringLiteral("C:\\tmp\\MailLog 26-03-05 14-07-09")));
    log.WriteToLog(1, QStringLiteral("short line"));
    log.WriteToLog(2, QStringLiteral("long line"));
    const QString temp = log.TempLogName;
    // Closing the copy makes it ready to be read but leaves it on disk; only CloseLogFile below
    // deletes it.
    log.CloseTempLog();
    const QString t = QString::fromUtf8(drives.read(temp));
    EXPECT_TRUE(t.contains(QStringLiteral("short line")));
    EXPECT_FALSE(t.contains(QStringLiteral("long line")));
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\logs\\off.log"), true));
    log.CloseLogFile(false);
    EXPECT_FALSE(FileExists(temp, true));
}

// Runs side by side start in the same second: each mails the copy of its own log, never the
// other's (nor a mix of both).
TEST_F(LogServiceTest, TemporaryCopiesOfRunsStartedInTheSameSecondStaySeparate)
{
    TLogService other;
    other.Program = &own.program;
    // Sharing the clock forces both copies to the same time stamp, so that the second one has to
    // take the suffix "-1".
    other.Hooks.Now = log.Hooks.Now;
    ASSERT_EQ(other.OpenLogFile(1, QStringLiteral("a.log"), true), 0);
    ASSERT_EQ(log.OpenLogFile(1, QStringLiteral("b.log"), true), 0);
    ASSERT_TRUE(other.TempLog && log.TempLog);
    EXPECT_EQ(other.TempLogName, QStringLiteral("C:\\tmp\\MailLog 26-03-05 14-07-09.log"));
    EXPECT_EQ(log.TempLogName, QStringLiteral("C:\\tmp\\MailLog 26-03-05 14-07-09-1.log"));
    other.WriteToLog(1, QStringLiteral("task a"));
    log.WriteToLog(1, QStringLiteral("task b"));
    other.CloseTempLog();
    log.CloseTempLog();
    // The copies must be read here, before CloseLogFile removes them.
    const QString a = text(other.TempLogName), b = text(log.TempLogName);
    EXPECT_TRUE(a.contains(QStringLiteral("task a")));
    EXPECT_FALSE(a.contains(QStringLiteral("task b")));
    EXPECT_TRUE(b.contains(QStringLiteral("task b")));
    EXPECT_FALSE(b.contains(QStringLiteral("task a")));
    other.CloseLogFile(false);
    log.CloseLogFile(false);
}

TEST_F(LogServiceTest, FailedRunLog)
{
    // A result of 0 leaves no entry, 5 is written but not counted, and 4 is both written and
    // counted.
    struct Case { int result; bool written; int counted; } cases[] = {{0, false, 0}, {5, true, 0}, {4, true, 1}};
    for (const Case &c : cases) {
        // The previous case may have left its entry; the checks for an empty file and for exactly
        // five lines need a fresh start.
        QFile::remove(drives.host(QStringLiteral("C:\\logs\\OrvErrors.log")));
        own.program.ErrorCount = 0;
        result = c.result;
        ASSERT_EQ(log.OpenLogFile(1, QStringLiteral("f.log"), false), 0);
        log.InitLog(QStringLiteral("Data backup"));
        log.BeginLog(QStringLiteral("T"), EncodeDateTime(2026, 3, 5, 14, 7, 9));
        // Passing true requests the handling of failed runs, which the other tests leave out with
        // false.
        log.CloseLogFile(true);
        EXPECT_EQ(own.program.ErrorCount, c.counted) << c.result;
        const QByteArray raw = drives.read(QStringLiteral("C:\\logs\\OrvErrors.log"));
        if (!c.written) {
            EXPECT_TRUE(raw.isEmpty());
            continue;
        }
        ASSERT_TRUE(raw.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(raw.mid(3)).split(QStringLiteral("\r\n"));
        // Header, start line and result, then a blank line that ends the entry; the fifth element
        // is the empty rest after the last line break.
        ASSERT_EQ(lines.size(), 5);
        EXPECT_EQ(lines[0], log.LogHeader);
        EXPECT_EQ(lines[1], log.LogBegin);
        EXPECT_EQ(lines[2], QStringLiteral("  *** ") + BackupResultText(c.result));
        EXPECT_EQ(lines[3], QString());
    }
}

} // namespace
