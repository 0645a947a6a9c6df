// The automatic-task record: its ini section as stored, the readers' rules for old and odd
// entries, and the schedule description texts.
#include "foundation/AutoTask.h"
#include "foundation/FormatSettings.h"
#include "foundation/UnicodeIniFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const QString S = QStringLiteral("AutoTask1");

// Gives each test a temporary folder with its own ini file, and fixed format settings so that the
// expected texts do not hang on the system's locale.
class AutoTaskIni : public ::testing::Test
{
protected:
    AutoTaskIni() : fs(TFormatSettings::Fixed()), file(dir.file("orvane.ini")) {}
    // Stores "key=value" lines as the section and hands back a reader on the file, so a test can
    // state an entry exactly as an older or damaged file would hold it.
    std::unique_ptr<TUnicodeIniFile> section(const QStringList &lines)
    {
        auto ini = TUnicodeIniFile::CreateForWrite(file, true);
        for (const QString &line : lines) {
            // Splits at the first "=", so a value may contain further ones.
            const int eq = line.indexOf(QLatin1Char('='));
            ini->WriteString(S, line.left(eq), line.mid(eq + 1));
        }
        // The writer is finished before the reader opens the same file.
        ini->Free();
        return TUnicodeIniFile::CreateForRead(file);
    }
    // Members are initialised in this order: file is built from dir, so it has to stay behind it.
    TFormatSettingsScope fs;
    orvtest::TempDir dir;
    QString file;
};

TEST_F(AutoTaskIni, DefaultsAndCreate)
{
    TAutoTask t(QStringLiteral("C:\\Tasks\\Daily job.buj"));
    EXPECT_EQ(t.TaskName, QStringLiteral("Daily job"));
    EXPECT_EQ(t.BuProcess, TAutoStart::None);
    EXPECT_EQ(t.AutoEnd, TInteraction::Delay);
    EXPECT_EQ(t.SchedProps.LastCycleStep, 1000);
    EXPECT_EQ(t.SchedProps.CycleStep, 1);
    EXPECT_EQ(t.SchedProps.CycleLength, 1);
    // One bit for each weekday; 0x7F is all seven.
    EXPECT_EQ(t.WeekDay, 0x7Fu);
    EXPECT_TRUE(t.RunIfMissed);
    // A third of a day is 08:00, here still without a date.
    EXPECT_DOUBLE_EQ(t.NextTime, 1.0 / 3);
    EXPECT_FALSE(t.IsActive());
}

// Pins the key names, their order and the packed numbers, since files already stored must stay
// readable. The values set here differ from the defaults, so the load at the end cannot succeed by
// leaving a field alone.
TEST_F(AutoTaskIni, WrittenSectionHasTheStoredForm)
{
    TAutoTask t(QStringLiteral("C:\\t\\job.buj"));
    t.BuProcess = TAutoStart::DailyAt;
    t.AutoEnd = TInteraction::Quiet;
    t.SchedProps.StepMode = 1;
    t.SchedProps.FullBackupDay = 2;
    t.SchedProps.CycleLength = 14;
    t.SchedProps.CycleWeek = 1;
    t.SchedProps.CycleStep = 3;
    t.SchedProps.SchedMode = TSchedMode::Incr;
    t.WeekDay = 0x03;
    t.RunIfMissed = false;
    t.LastTime = EncodeDateTime(2024, 3, 5, 10, 11, 12, 500);
    t.NextTime = EncodeDateTime(2024, 3, 6, 8, 0, 0);
    {
        auto ini = TUnicodeIniFile::CreateForWrite(file, true);
        // A key the task does not know must be gone after saving, as the exact key list below
        // shows.
        ini->WriteString(S, QStringLiteral("Stale"), QStringLiteral("x"));
        t.SaveToIni(*ini, S);
        ini->Free();
    }
    auto ini = TUnicodeIniFile::CreateForRead(file);
    QStringList keys;
    ini->ReadSection(S, keys);
    EXPECT_EQ(keys.join(QLatin1Char(',')),
              QStringLiteral("Name,Caption,Mode,AutoEnd,Priority,ErrorStatus,StepMode,Cycles,ActCycle,SchedMode,"
                             "LastCycle,WeekDay,LastDate,LastTime,BackupDate,BackupTime"));
    // A missing key reads as "?", which none of the expected values equals.
    auto v = [&](const char *k) { return ini->ReadString(S, QLatin1String(k), QStringLiteral("?")); };
    EXPECT_EQ(v("Name"), QStringLiteral("C:\\t\\job.buj"));
    EXPECT_EQ(v("Mode"), QStringLiteral("3"));
    EXPECT_EQ(v("AutoEnd"), QStringLiteral("2"));
    // Two fields share one number: full backup day 2 * 1000 + cycle length 14.
    EXPECT_EQ(v("Cycles"), QStringLiteral("2014"));
    // Packed the same way: cycle week 1 * 1000 + step 3.
    EXPECT_EQ(v("ActCycle"), QStringLiteral("1003"));
    // 515 is 512 + 3: the two day bits, plus a marker above the seven day bits that the reader
    // looks for.
    EXPECT_EQ(v("WeekDay"), QStringLiteral("515"));
    // The date is the TDateTime day number plus 693594: 45356 + 693594 = 738950. The part after
    // the semicolon repeats it in readable form.
    EXPECT_EQ(v("LastDate"), QStringLiteral("738950 ; 2024-03-05"));
    // Milliseconds since midnight: 10:11:12.500 is 36672 * 1000 + 500.
    EXPECT_EQ(v("LastTime"), QStringLiteral("36672500 ; 10:11:12"));
    EXPECT_EQ(v("BackupDate"), QStringLiteral("738951 ; 2024-03-06"));
    EXPECT_EQ(v("BackupTime"), QStringLiteral("28800000 ; 08:00:00"));

    TAutoTask back(QStringLiteral("C:\\t\\job.buj"));
    back.LoadFromIni(*ini, S);
    EXPECT_EQ(back.BuProcess, TAutoStart::DailyAt);
    EXPECT_EQ(back.AutoEnd, TInteraction::Quiet);
    EXPECT_EQ(back.SchedProps.FullBackupDay, 2);
    EXPECT_EQ(back.SchedProps.CycleLength, 14);
    EXPECT_EQ(back.SchedProps.CycleWeek, 1);
    EXPECT_EQ(back.SchedProps.CycleStep, 3);
    EXPECT_EQ(back.SchedProps.SchedMode, TSchedMode::Incr);
    EXPECT_EQ(back.WeekDay, 0x03u);
    EXPECT_FALSE(back.RunIfMissed);
    // 1e-8 of a day is about 0.86 ms, so the stored milliseconds have to survive the round trip.
    EXPECT_NEAR(back.LastTime, t.LastTime, 1e-8);
    EXPECT_NEAR(back.NextTime, t.NextTime, 1e-8);
}

TEST_F(AutoTaskIni, ReaderRules)
{
    TAutoTask t(QStringLiteral("x.buj"));
    // An old daily-at entry without the weekday marker runs every day.
    t.LoadFromIni(*section({"Mode=3"}), S);
    EXPECT_EQ(t.WeekDay, 0x7Fu);
    t.LoadFromIni(*section({"Mode=3", "WeekDay=515"}), S);
    EXPECT_EQ(t.WeekDay, 0x03u);
    EXPECT_FALSE(t.RunIfMissed);
    // The same day bits without the 512 marker count as an old entry, and the 3 is ignored.
    t.LoadFromIni(*section({"Mode=3", "WeekDay=3"}), S);
    EXPECT_EQ(t.WeekDay, 0x7Fu);

    // 693595 is day 1 of the TDateTime count and still means no last run, like 0 and text that is
    // no number.
    struct Case { const char *lastDate; bool zero; } cases[] = {
        {"0", true}, {"693595", true}, {"junk", true}, {"738950 ; 2024-03-05", false},
    };
    for (const auto &c : cases) {
        // A valid time of one second stands beside each date, so a result of exactly 0 shows that
        // the time is dropped together with an unusable date.
        t.LoadFromIni(*section({QStringLiteral("LastDate=") + QLatin1String(c.lastDate), "LastTime=1000"}), S);
        EXPECT_EQ(t.LastTime == 0, c.zero) << c.lastDate;
    }
    // A last run that lies in the future is not believed and reads as none.
    const qint64 inTwoDays = qint64(std::trunc(Today())) + 693594 + 2;
    t.LoadFromIni(*section({QStringLiteral("LastDate=%1").arg(inTwoDays)}), S);
    EXPECT_EQ(t.LastTime, 0);
    // With no stored backup date the next run falls on today at 08:00.
    t.LoadFromIni(*section({}), S);
    EXPECT_NEAR(t.NextTime, Today() + 1.0 / 3, 1e-8);

    t.LoadFromIni(*section({"StepMode=1", "Cycles=2005"}), S);
    EXPECT_EQ(t.SchedProps.FullBackupDay, 2);
    EXPECT_EQ(t.SchedProps.CycleLength, 5);
    // The same number under step mode 2 yields no full backup day. The task still holds 2 from the
    // load before, so loading has to reset the field.
    t.LoadFromIni(*section({"StepMode=2", "Cycles=2005"}), S);
    EXPECT_EQ(t.SchedProps.FullBackupDay, 0);
    EXPECT_EQ(t.SchedProps.CycleLength, 5);
}

// After a run just the schedule part is updated in place: the status is written both times, the
// next backup time only when the last argument is true, and the foreign Mode value stays as it
// was.
TEST_F(AutoTaskIni, ScheduleAfterARun)
{
    TAutoTask t(QStringLiteral("x.buj"));
    // The 400 ms are there to be lost: the stored time below is 0, on the full second.
    t.NextTime = EncodeDateTime(2024, 3, 6, 0, 0, 0, 400);
    auto ini = TUnicodeIniFile::CreateForWrite(file, true);
    ini->WriteString(S, QStringLiteral("Mode"), QStringLiteral("5"));
    t.SaveScheduleToIni(*ini, S, 4, false);
    EXPECT_EQ(ini->ReadString(S, QStringLiteral("ErrorStatus"), {}), QStringLiteral("4"));
    EXPECT_FALSE(ini->ValueExists(S, QStringLiteral("BackupTime")));
    t.SaveScheduleToIni(*ini, S, 0, true);
    EXPECT_EQ(ini->ReadString(S, QStringLiteral("BackupTime"), {}), QStringLiteral("0 ; 00:00:00"));
    EXPECT_EQ(ini->ReadString(S, QStringLiteral("Mode"), {}), QStringLiteral("5"));
}

TEST_F(AutoTaskIni, DescriptionTexts)
{
    TAutoTask t(QStringLiteral("x.buj"));
    // Step modes 1, 2 and 3 give the prefixes D, DW and W, followed by the cycle length and a
    // suffix for the backup mode, which Normal leaves out. Step mode 0 gives an empty text
    // whatever the other fields hold.
    struct Alt { int step, num; TSchedMode mode; const char *text; } alts[] = {
        {0, 7, TSchedMode::Incr, ""}, {1, 7, TSchedMode::Incr, "D7-I"}, {3, 4, TSchedMode::Normal, "W4"}, {2, 4, TSchedMode::Incr2, "DW4-I2"},
    };
    for (const auto &a : alts) {
        t.SchedProps.StepMode = a.step;
        t.SchedProps.CycleLength = a.num;
        t.SchedProps.SchedMode = a.mode;
        EXPECT_EQ(t.GetAltSchedDesc(), QLatin1String(a.text));
    }

    t.SchedProps.StepMode = 0;
    EXPECT_EQ(t.GetScheduleInfo(), QStringLiteral("No schedule configured!"));
    // Values in order: step mode, last step, current step, cycle week, cycle length, full backup
    // day, backup mode. 14 days read as a 2-week cycle, and since the week counts from 0, step 2
    // in week 1 is Tuesday of the 2nd week.
    t.SchedProps = {1, 1000, 2, 1, 14, 0, TSchedMode::Diff};
    EXPECT_EQ(t.GetScheduleInfo(), QStringLiteral("Mode: As in task + Differential\r\nDaily - 2-week cycle\r\n"
                                                  "Full on each 2nd Monday\r\nCurrent step: Tue, 2nd week"));
    // With Incr2 a length of 4 is shown as 2x2 weeks.
    t.SchedProps = {3, 1000, 2, 0, 4, 0, TSchedMode::Incr2};
    EXPECT_EQ(t.GetScheduleInfo(),
              QStringLiteral("Mode: As in task + Incremental\r\nWeekly change (2x2 weeks)\r\nCurrent step: 2nd week"));
    // 5 days are no whole number of weeks, so the step is given as a numbered day instead of a
    // weekday.
    t.SchedProps = {1, 1000, 1, 0, 5, 0, TSchedMode::Normal};
    EXPECT_EQ(t.GetScheduleInfo(),
              QStringLiteral("Mode: As defined in task\r\nDaily change (5 days)\r\nCurrent step: 1st day"));

    t.BuProcess = TAutoStart::ByRequest;
    EXPECT_EQ(t.GetScheduleDesc(), QStringLiteral("By request"));
    t.BuProcess = TAutoStart::Logoff;
    // 0.75 of a day is 18:00. For a logoff task this is the earliest moment, for a daily one the
    // start time itself.
    t.NextTime = Today() + 0.75;
    EXPECT_EQ(t.GetScheduleDesc(), QStringLiteral("On logoff not before 18:00"));
    t.BuProcess = TAutoStart::DailyAt;
    EXPECT_EQ(t.GetScheduleDesc(), QStringLiteral("Today at 18:00"));
    // From tomorrow on the text names the weekday, which depends on the day the test runs, so the
    // expected text is formatted from the same value.
    t.NextTime = Today() + 1 + 0.75;
    EXPECT_EQ(t.GetScheduleDesc(),
              QStringLiteral("Next ") + FormatDateTime(QStringLiteral("dddd"), t.NextTime) + QStringLiteral(" at 18:00"));
    t.BuProcess = TAutoStart::None;
    EXPECT_EQ(t.GetScheduleDesc(), QStringLiteral("Deactivated"));
    // A task without a path has no description at all, not even "Deactivated".
    t.TaskPath.clear();
    EXPECT_EQ(t.GetScheduleDesc(), QString());
}

} // namespace
