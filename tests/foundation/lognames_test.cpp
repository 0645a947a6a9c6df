// Log file names from their patterns: the log-name placeholders with a fixed clock, and the log
// file of task files with and without destination placeholders.
#include "foundation/ProgramSettings.h"
#include "foundation/LogNames.h"
#include "foundation/Placeholders.h"
#include "foundation/UnicodeIniFile.h"
#include "platform/WinDrives.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Checks how log file names are built from patterns, first by expanding placeholders alone and
// then through the functions that add a task file, a destination and the program's settings. The
// fixture is built anew for each test and fixes what the results depend on: two private drives
// with labels, a set clock, user and computer name, a default log and a log folder. Expected
// values can therefore be literal text. Task files written during a test are noted in a list that
// the destructor walks through.
class LogNames : public ::testing::Test
{
protected:
    LogNames() : drives({QStringLiteral("C"), QStringLiteral("E")}), scope(sources())
    {
        // The label of E: is what destinations such as ":BACKUP1:\bak" are matched against,
        // without regard to case.
        drives.setLabel('C', QStringLiteral("SYS"));
        drives.setLabel('E', QStringLiteral("Backup1"));
        drives.setType('E', win::DriveRemovable);
        // The default log and the log folder lie in different folders, so a result shows whether
        // the fallback or the pattern was used.
        program.DefaultLogName = QStringLiteral("C:\\cfg\\orvane.log");
        program.Settings.Directories.LogDir = QStringLiteral("C:\\logs");
    }
    ~LogNames() override
    {
        for (const QString &file : written)
            QFile::remove(file);
    }
    // Static, because the constructor calls it while the members are still being initialised.
    static TPlaceholderSources sources()
    {
        TPlaceholderSources s = TPlaceholderSources::System();
        // The week belongs to another year than the day: %yaw% gives 2025-01 while %year% gives
        // 2024. The one-digit time parts show the padding, 070509.
        s.Now = [] { return QDateTime(QDate(2024, 12, 30), QTime(7, 5, 9)); }; // ISO week 1 of 2025
        s.UserName = [] { return QStringLiteral("anna"); };
        s.ComputerName = [] { return QStringLiteral("PC1"); };
        return s;
    }
    // Task files are named by Windows paths on drive C: of the private table.
    QString taskFile(const QString &name, const QStringList &lines)
    {
        // The process id becomes part of the task name, so a test that expands %taskname% must
        // build the same prefix.
        const QString file = QStringLiteral("C:\\t") + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('_') + name;
        written << file;
        auto ini = TUnicodeIniFile::CreateForWrite(file, true);
        for (const QString &line : lines) {
            // A line is "section|key|value". All three parts must be present, and a "|" inside the
            // value would cut it short.
            const QStringList p = line.split(QLatin1Char('|'));
            ini->WriteString(p.at(0), p.at(1), p.at(2));
        }
        // The writer is released before the name is returned, so the caller reads the file only
        // after writing has ended.
        ini->Free();
        return file;
    }
    // Members are destroyed in reverse order, so the placeholder scope ends while the drives still
    // exist.
    orvtest::TempDrives drives;
    TPlaceholderSourcesScope scope;
    TProgramContext program;
    QStringList written;
};

TEST_F(LogNames, PlaceholdersExpand)
{
    // A destination given by label yields the drive letter and the label as typed, an absent label
    // yields two empty texts, and a network path yields its share as the drive and no volume.
    struct Case { const char *pattern, *dest, *expected; } cases[] = {
        {"%DATE%_%time%.log", "", "2024-12-30_070509.log"},
        {"%yaw% %yam% %year%", "", "2025-01 2024-12 2024"},
        {"%username%@%computername%", "", "anna@PC1"},
        {"%dest%|%drive%|%volume%", "E:\\bak", "E:\\bak|E:|Backup1"},
        {"%drive%|%volume%", ":BACKUP1:\\bak", "E:|BACKUP1"},
        {"%drive%|%volume%", ":GONE:\\bak", "|"},
        {"%drive%|%volume%", "\\\\srv\\share\\x", "\\\\srv\\share|"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandLogPlaceholders(QString::fromLatin1(c.pattern), QString::fromLatin1(c.dest)),
                  QString::fromLatin1(c.expected))
            << c.pattern << " " << c.dest;
}

TEST_F(LogNames, LogFileOfATaskFile)
{
    const QString task = QStringLiteral("C:\\tasks\\daily.buj");
    // A null expected value stands for the default log. A result without a folder of its own is
    // placed in the log folder, as with "daily-2024-12-30.log".
    struct Case { const char *pattern, *dest; int count; const char *volume, *expected; } cases[] = {
        {"", "E:\\b", 1, "", nullptr}, // no pattern: the default log
        {"%taskname%-%date%.log", "", 1, "", "C:\\logs\\daily-2024-12-30.log"},
        {"D:\\x\\%year%.log", "", 1, "", "D:\\x\\2024.log"},
        {"%dest%\\%volume%.log", ":backup1:\\b", 1, "", "E:\\b\\Backup1.log"},
        // the destination's own placeholders are expanded with the task's counter and volume
        {"%dest%\\x.log", "E:\\b%year%-%volume%", 3, "V1", "E:\\b2024-V1\\x.log"},
        // a label whose medium is away: the destination as it is
        {"%dest%\\x.log", ":GONE:\\b", 1, "", ":GONE:\\b\\x.log"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BackupLogFileName(program, task, QString::fromLatin1(c.pattern), QString::fromLatin1(c.dest), c.count,
                                    QString::fromLatin1(c.volume)),
                  c.expected ? QString::fromLatin1(c.expected) : program.DefaultLogName)
            << c.pattern << " " << c.dest;

    EXPECT_EQ(LogNameOfTaskFile(program, taskFile("r.rsj", {"Restore|LogName|%taskname%_%date%.txt"}), QStringLiteral("Restore")),
              QStringLiteral("C:\\logs\\t") + QString::number(QCoreApplication::applicationPid()) + QStringLiteral("_r_2024-12-30.txt"));
    // The file has only a "Restore" section, so asking for "Verify" finds no pattern and gives the
    // default log.
    EXPECT_EQ(LogNameOfTaskFile(program, taskFile("v.vfj", {"Restore|LogName|x.txt"}), QStringLiteral("Verify")), program.DefaultLogName);
}

TEST_F(LogNames, MakeLogFileName)
{
    // Here a missing pattern, or %taskname% without a task file, gives an empty name and not the
    // default log.
    EXPECT_EQ(MakeLogFileName(program, QString(), QStringLiteral("t.buj"), QString(), true), QString());
    EXPECT_EQ(MakeLogFileName(program, QStringLiteral("%taskname%.log"), QString(), QString(), true), QString());
    EXPECT_EQ(LogFileNameInFolder(program, QStringLiteral("%TaskName%.log"), QStringLiteral("C:\\t\\job.buj"), true),
              QStringLiteral("C:\\logs\\job.log"));
    // Unlike the call above, this one returns the bare name without the log folder.
    EXPECT_EQ(LogFileNameOfTask(program, QStringLiteral("%taskname%.log"), QStringLiteral("job.buj")), QStringLiteral("job.log"));
    EXPECT_EQ(LogFileNameForDest(program, QStringLiteral("%dest%\\a.log"), QString(), QStringLiteral(":backup1:\\d")),
              QStringLiteral("E:\\d\\a.log"));
    // An absent label leads to the default log here, whereas BackupLogFileName keeps such a
    // destination in the name.
    EXPECT_EQ(LogFileNameForDest(program, QStringLiteral("%dest%\\a.log"), QString(), QStringLiteral(":gone:\\d")), program.DefaultLogName);
}

} // namespace
