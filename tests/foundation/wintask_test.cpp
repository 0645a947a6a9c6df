// Scheduled-task definitions: the ISO conversions, the trigger and settings accessors with their
// guards, the XML form of a definition and the one-line trigger descriptions.
#include "foundation/FormatSettings.h"
#include "foundation/WinTask.h"

#include "support/TestSupport.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

// Wraps a fresh win::TaskDefinition in memory, so these tests need no connection to a task
// service. The caller owns the result. The tests use the raw trigger, action and settings pointers
// it hands out without deleting them, so the task has to outlive their use.
std::unique_ptr<TWinTask> NewDefinition()
{
    return std::make_unique<TWinTask>(TTaskDefinitionObject::From(win::TaskDefinition()));
}

// Replaces the UTC offset for one block, so that zone suffixes don't depend on the machine's time
// zone. The destructor puts nullptr back instead of the earlier source, so these scopes must not
// be nested: the end of an inner one would also drop the outer one's offset.
struct OffsetScope
{
    // The lambda copies the minutes, since it is called after the constructor's parameter is gone.
    // Positive values lie east of UTC.
    explicit OffsetScope(int minutes) { SetUtcOffsetSource([minutes] { return minutes; }); }
    ~OffsetScope() { SetUtcOffsetSource(nullptr); }
};

} // namespace

// The day part wins over what follows it: P1DT2H gives 86400, not 93600. Weeks and a text without
// the leading P give 0, the same value as PT0S, so a caller can't tell a zero duration from one
// that was not understood. Letter case doesn't matter.
TEST(WinTaskIso, DurationsToSeconds)
{
    const struct {
        const char *text;
        qint64 seconds;
    } cases[] = {
        {"PT1H30M", 5400}, {"P1D", 86400}, {"P1DT2H", 86400}, {"PT0S", 0}, {"P1W", 0}, {"", 0},
        {"pt2m", 120}, {"T1H", 0}, {"PT45S", 45}, {"PT72H", 259200}, {"P3D", 259200},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsoToSeconds(QString::fromLatin1(c.text)), c.seconds) << c.text;
}

// From one day up only whole days are written: 90000 is 86400 + 3600 and becomes P1D, losing the
// hour on the way back. Zero gives an empty text, not PT0S, so code that needs an explicit zero
// duration has to write it itself.
TEST(WinTaskIso, SecondsToDurations)
{
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {
        {90000, "P1D"}, {3600, "PT1H"}, {61, "PT1M1S"}, {0, ""}, {3660, "PT1H1M"}, {45, "PT45S"}, {86400, "P1D"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SecondsToIso(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(WinTaskIso, DateTimesReadAndWritten)
{
    // Starts as true so that the false expected below proves the call writes the flag even when
    // the text has no offset.
    bool zone = true;
    const TDateTime d = IsoToDateTime(QStringLiteral("2024-03-05T07:30:00"), zone);
    EXPECT_DOUBLE_EQ(d, EncodeDateTime(2024, 3, 5, 7, 30, 0));
    EXPECT_FALSE(zone);
    // The offset is noted, never applied.
    EXPECT_DOUBLE_EQ(IsoToDateTime(QStringLiteral("2024-03-05T07:30:00+01:00"), zone), d);
    EXPECT_TRUE(zone);
    // Month 13 and day 40 give 0.0 instead of an exception. The flag is still true from the call
    // before, so the next check shows that a failed conversion clears it.
    EXPECT_DOUBLE_EQ(IsoToDateTime(QStringLiteral("2024-13-40T00:00:00"), zone), 0.0);
    EXPECT_FALSE(zone);
    EXPECT_DOUBLE_EQ(IsoToDateTime(QString(), zone), 0.0);

    // The separators are fixed, whatever the locale says.
    TFormatSettings fs = TFormatSettings::Fixed();
    // If the writer took its separators from the current settings, the text would come out as
    // 2024.03.05T07.30.00, which is no ISO date.
    fs.DateSeparator = QLatin1Char('.');
    fs.TimeSeparator = QLatin1Char('.');
    TFormatSettingsScope scope(fs);
    EXPECT_EQ(DateTimeToIso(false, d), QStringLiteral("2024-03-05T07:30:00"));
    {
        // An offset of zero is written as Z, not as +00:00.
        OffsetScope utc(0);
        EXPECT_EQ(DateTimeToIso(true, d), QStringLiteral("2024-03-05T07:30:00Z"));
    }
    {
        OffsetScope east(120);
        EXPECT_EQ(DateTimeToIso(true, d), QStringLiteral("2024-03-05T07:30:00+02:00"));
    }
    {
        // -330 minutes is 5 hours and 30 minutes west. The sign belongs to the whole offset, so
        // hours and minutes have to be split from the absolute value: -05:30, without a second
        // minus before the 30.
        OffsetScope west(-330);
        EXPECT_EQ(DateTimeToIso(true, d), QStringLiteral("2024-03-05T07:30:00-05:30"));
    }
    EXPECT_EQ(DateTimeToIso(false, 0), QString());
    // Besides 0, day 1.0 also counts as no date, and asking for the zone must not leave a lone
    // suffix behind.
    EXPECT_EQ(DateTimeToIso(true, 1.0), QString());
}

TEST(WinTaskIso, DisplayTextAndCompatibility)
{
    // The last day of 1999 is treated as no real date and shows as empty text; display starts with
    // the first day of 2000.
    EXPECT_EQ(DateToDisplayText(EncodeDate(1999, 12, 31)), QString());
    EXPECT_FALSE(DateToDisplayText(EncodeDate(2000, 1, 1)).isEmpty());
    // The first number of the version is decided before the others: {1, 10, 0} gives AT although
    // its second number is 10. Version 6.3 has no level of its own and falls back to Win7.
    const struct {
        TOsVersion v;
        TWinTaskCompatibility c;
    } cases[] = {
        {{1, 10, 0}, TWinTaskCompatibility::AT}, {{2, 5, 1}, TWinTaskCompatibility::XP}, {{2, 6, 0}, TWinTaskCompatibility::Vista}, {{2, 6, 1}, TWinTaskCompatibility::Win7}, {{2, 6, 3}, TWinTaskCompatibility::Win7},
        {{2, 10, 0}, TWinTaskCompatibility::Win10},
    };
    for (const auto &c : cases) {
        // The init capture copies the version, so the stored source keeps no reference to the
        // loop's row.
        SetOsVersionSource([v = c.v] { return v; });
        EXPECT_EQ(GetTaskCompatibility(), c.c) << c.v.Major << "." << c.v.Minor;
    }
    // The source outlives the test unless it is reset here, and a leftover version would change
    // the result of later tests. The check that follows also covers the default source.
    SetOsVersionSource(nullptr);
    EXPECT_EQ(GetTaskCompatibility(), TWinTaskCompatibility::Win10);
}

TEST(WinTaskDefinition, TriggerGuardsFollowTheType)
{
    auto task = NewDefinition();
    TWinTaskTrigger *weekly = task->NewTrigger(TWinTaskTriggerType::Weekly);
    weekly->SetDaysOfWeek(2);
    // The day mask has seven bits, so 1 to 127 is valid. Both 0 and 128 are refused without an
    // error and the earlier 2 stays.
    weekly->SetDaysOfWeek(0);
    weekly->SetDaysOfWeek(128);
    EXPECT_EQ(weekly->DaysOfWeek(), 2);
    // A setter that doesn't fit the trigger type does nothing, and its getter reports 0. The
    // stored field below still holds its default of 1, so the 0 comes from the guard in the getter
    // and not from the data.
    weekly->SetDaysInterval(5); // not a daily trigger
    EXPECT_EQ(weekly->DaysInterval(), 0);
    EXPECT_EQ(weekly->TaskTrigger()->DaysInterval, 1);
    // Zero is refused as an interval, which leaves the default of one week.
    weekly->SetWeeksInterval(0);
    EXPECT_EQ(weekly->WeeksInterval(), 1);
    weekly->SetDelay(60); // only event, boot and log-on triggers wait
    EXPECT_EQ(weekly->Delay(), 0);
    weekly->SetRandomDelay(300);
    EXPECT_EQ(weekly->RandomDelay(), 300);

    TWinTaskTrigger *monthly = task->NewTrigger(TWinTaskTriggerType::Monthly);
    // Bit 31 stands for the last day of the month, so the mask uses the full 32 bits and has to
    // stay unsigned. The 0 that follows is refused, since it would name no day.
    monthly->SetDaysOfMonth(0x80000000u);
    monthly->SetDaysOfMonth(0);
    EXPECT_EQ(monthly->DaysOfMonth(), 0x80000000u);
    monthly->SetMonthsOfYear(4096);
    monthly->SetMonthsOfYear(1);
    EXPECT_EQ(monthly->MonthsOfYear(), 1);

    TWinTaskTrigger *dow = task->NewTrigger(TWinTaskTriggerType::MonthlyDow);
    dow->SetWeeksOfMonth(17); // first and last week
    EXPECT_EQ(dow->WeeksOfMonth(), 17);
    // Weeks take five bits, 1 to 16 for the first to the last, so 31 is the highest mask. 32 is
    // the first bit outside and leaves 17 in place.
    dow->SetWeeksOfMonth(32);
    EXPECT_EQ(dow->WeeksOfMonth(), 17);

    TWinTaskTrigger *logon = task->NewTrigger(TWinTaskTriggerType::Logon);
    // The accessors speak seconds while the definition stores ISO text: 30 becomes PT30S and reads
    // back as 30.
    logon->SetDelay(30);
    EXPECT_EQ(logon->Delay(), 30);
    EXPECT_EQ(logon->TaskTrigger()->Delay, QStringLiteral("PT30S"));
    logon->SetDaysOfWeek(1);
    EXPECT_EQ(logon->DaysOfWeek(), 0);

    // Repetitions of a day or more keep whole days.
    TWinTaskTrigger *daily = task->NewTrigger(TWinTaskTriggerType::Daily);
    // 1500 minutes are 90000 seconds, one day and one hour; the hour is lost as in SecondsToIso.
    daily->SetInterval(1500 * 60);
    EXPECT_EQ(daily->TaskTrigger()->RepetitionInterval, QStringLiteral("P1D"));
    EXPECT_EQ(task->TriggerCount(), 5);
    // An index past the end is reported as success but removes nothing: of the five triggers only
    // the one at index 0 goes, with the next call. The others move down, so the monthly trigger is
    // now first, and the list in the definition must shrink together with the wrappers.
    EXPECT_TRUE(task->DeleteTrigger(7));
    EXPECT_TRUE(task->DeleteTrigger(0));
    EXPECT_EQ(task->TriggerCount(), 4);
    EXPECT_EQ(task->Triggers(0)->TriggerType(), TWinTaskTriggerType::Monthly);
    EXPECT_EQ(task->Definition()->Triggers.size(), 4);
}

TEST(WinTaskDefinition, SettingsConversions)
{
    auto task = NewDefinition();
    TWinTaskSettings *s = task->Settings();
    // -1 means that expired tasks are not deleted, while 0 means deleted at once. The setter
    // therefore has to write PT0S for 0, where SecondsToIso would return an empty text, and a
    // negative value such as -5 takes the setting back to -1.
    EXPECT_EQ(s->DeleteExpiredTaskAfter(), -1);
    s->SetDeleteExpiredTaskAfter(0);
    EXPECT_EQ(task->Definition()->Base.Settings.DeleteExpiredTaskAfter, QStringLiteral("PT0S"));
    s->SetDeleteExpiredTaskAfter(-5);
    EXPECT_EQ(s->DeleteExpiredTaskAfter(), -1);
    // This limit is in hours: 25 hours are 90000 seconds, stored as P1D and read back as 24.
    s->SetExecutionTimeLimit(25);
    EXPECT_EQ(task->Definition()->Base.Settings.ExecutionTimeLimit, QStringLiteral("P1D"));
    EXPECT_EQ(s->ExecutionTimeLimit(), 24);
    // This interval is in minutes: 90 minutes are 5400 seconds, stored as PT1H30M.
    s->SetRestartInterval(90);
    EXPECT_EQ(task->Definition()->Base.Settings.RestartInterval, QStringLiteral("PT1H30M"));
    EXPECT_EQ(s->RestartInterval(), 90);

    // Paired by index with the stored numbers below, where a lower number is a higher priority.
    // The loop's 7 is the length of both arrays, so a new row has to change all three.
    const TThreadPriority written[] = {TThreadPriority::Idle, TThreadPriority::Lowest, TThreadPriority::Lower, TThreadPriority::Normal, TThreadPriority::Higher, TThreadPriority::Highest, TThreadPriority::TimeCritical};
    const int stored[] = {10, 9, 7, 5, 3, 1, 0};
    for (int i = 0; i < 7; ++i) {
        s->SetPriority(written[i]);
        EXPECT_EQ(task->Definition()->Base.Settings.Priority, stored[i]);
        EXPECT_EQ(s->Priority(), written[i]);
    }
    // Stored numbers the setter doesn't write but a definition may hold: 2 reads as Higher, 4 and
    // 6 as Normal, 8 as Lower. Outside 0 to 10 the result is Normal. Reading 2 and writing it back
    // would thus store 3.
    const struct {
        int stored;
        TThreadPriority read;
    } reads[] = {{2, TThreadPriority::Higher}, {4, TThreadPriority::Normal}, {6, TThreadPriority::Normal}, {8, TThreadPriority::Lower}, {11, TThreadPriority::Normal}, {-1, TThreadPriority::Normal}};
    for (const auto &r : reads) {
        // Written straight into the definition, as the setter can't produce these values.
        task->Definition()->Base.Settings.Priority = r.stored;
        EXPECT_EQ(s->Priority(), r.read) << r.stored;
    }
    // An unknown policy number must not leave the enum's range; it reads as Parallel.
    task->Definition()->Base.Settings.MultipleInstances = 7;
    EXPECT_EQ(s->MultipleInstances(), TMultipleInstances::Parallel);
    task->Definition()->Base.Settings.Compatibility = 6;
    EXPECT_EQ(s->Compatibility(), TWinTaskCompatibility::Win10);
    EXPECT_EQ(task->CompatibilityAsString(), QStringLiteral("Windows 10"));
}

TEST(WinTaskDefinition, ProgramActions)
{
    auto task = NewDefinition();
    TWinTaskAction *mail = task->NewAction(TWinTaskActionType::Mail);
    // A new action becomes the selected one, so the selection moves from 0 to 1 with the second.
    EXPECT_EQ(task->SelectedAction(), 0);
    TWinTaskAction *a = task->NewAction(TWinTaskActionType::Exec);
    EXPECT_EQ(task->SelectedAction(), 1);
    a->SetApplicationPath(QStringLiteral("\"C:\\Program Files\\Orvane\\Orvane.exe\""));
    EXPECT_EQ(a->ApplicationPath(), QStringLiteral("C:\\Program Files\\Orvane\\Orvane.exe"));
    // Only the file name is compared, without regard to case, and the mail action at index 0 is
    // passed over.
    EXPECT_EQ(task->IndexOfApp(QStringLiteral("orvane.EXE")), 1);
    EXPECT_EQ(task->IndexOfApp(QStringLiteral("OrvStarter.exe")), -1);
    // The failed search above also cleared the selection, so code that relies on the selected
    // action must not search for another program in between.
    EXPECT_EQ(task->SelectedAction(), -1);
    EXPECT_EQ(task->IndexOfNextExecAction(0), 1);
    // With two actions, 2 is already past the end; the search answers -1 instead of reading
    // outside the list.
    EXPECT_EQ(task->IndexOfNextExecAction(2), -1);
    mail->SetApplicationPath(QStringLiteral("x.exe")); // no program action
    EXPECT_EQ(mail->ApplicationPath(), QString());
    EXPECT_EQ(mail->ActionTypeAsString(), QStringLiteral("Send an email"));

    // One outer pair of quotes is removed first, then doubled quotes inside become single ones. In
    // the last row the outer pair goes and the inner pair stays, because no doubled quotes are
    // left by then.
    const struct {
        const char *stored;
        const char *read;
    } paths[] = {
        {"C:\\x.exe", "C:\\x.exe"},
        {"\"C:\\a b\\x.exe\"", "C:\\a b\\x.exe"},
        {"\"C:\\a \"\"b\"\"\\x.exe\"", "C:\\a \"b\"\\x.exe"},
        {"\"\"C:\\x.exe\"\"", "\"C:\\x.exe\""},
    };
    for (const auto &p : paths) {
        a->SetApplicationPath(QString::fromLatin1(p.stored));
        EXPECT_EQ(a->ApplicationPath(), QString::fromLatin1(p.read)) << p.stored;
    }
}

TEST(WinTaskDescription, TriggerTexts)
{
    TFormatSettings fs = TFormatSettings::Fixed();
    // The slash is a placeholder for the date separator, so the dates below come out as
    // 05.03.2024.
    fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    fs.DateSeparator = QLatin1Char('.');
    fs.TimeSeparator = QLatin1Char(':');
    TFormatSettingsScope scope(fs);
    auto task = NewDefinition();
    const TDateTime start = EncodeDateTime(2024, 3, 5, 6, 0, 0);

    TWinTaskTrigger *daily = task->NewTrigger(TWinTaskTriggerType::Daily);
    daily->SetStartTime(start);
    EXPECT_EQ(daily->TriggerString(), QStringLiteral("At 06:00 every day"));
    daily->SetDaysInterval(3);
    // Repetition and duration are given in seconds: 7200 turns into 2 hours and 43200 into 12
    // hours.
    daily->SetInterval(7200);
    daily->SetDuration(43200);
    EXPECT_EQ(daily->TriggerString(),
              QStringLiteral("At 06:00 every 3 days - After triggered, repeat every 2 hours for a duration of 12 hours"));

    TWinTaskTrigger *once = task->NewTrigger(TWinTaskTriggerType::Time);
    once->SetStartTime(start);
    EXPECT_EQ(once->TriggerString(), QStringLiteral("At 06:00 on 05.03.2024"));

    TWinTaskTrigger *weekly = task->NewTrigger(TWinTaskTriggerType::Weekly);
    weekly->SetStartTime(start);
    weekly->SetDaysOfWeek(2 | 32); // Monday, Friday
    EXPECT_EQ(weekly->TriggerString(), QStringLiteral("At 06:00 every Monday, Friday of every week, starting 05.03.2024"));
    weekly->SetWeeksInterval(2);
    EXPECT_EQ(weekly->TriggerString(), QStringLiteral("At 06:00 every Monday, Friday of every 2 weeks, starting 05.03.2024"));

    TWinTaskTrigger *monthly = task->NewTrigger(TWinTaskTriggerType::Monthly);
    monthly->SetStartTime(start);
    // Bit 0 is day 1 and bit 31 is written as Last. In the months, 1 is January and 2048 is
    // December.
    monthly->SetDaysOfMonth(1u | 0x80000000u);
    monthly->SetMonthsOfYear(1 | 2048);
    EXPECT_EQ(monthly->TriggerString(), QStringLiteral("At 06:00 on 1, Last of January, December, starting 05.03.2024"));

    TWinTaskTrigger *dow = task->NewTrigger(TWinTaskTriggerType::MonthlyDow);
    dow->SetStartTime(start);
    dow->SetWeeksOfMonth(1 | 16);
    dow->SetDaysOfWeek(1);
    // 4095 sets all twelve month bits. Only the beginning of the long text is compared.
    dow->SetMonthsOfYear(4095);
    EXPECT_TRUE(dow->TriggerString().startsWith(QStringLiteral("Runs on the First, Last Sunday, each January, February")));

    TWinTaskTrigger *logon = task->NewTrigger(TWinTaskTriggerType::Logon);
    // Without a start boundary the sentence ends after the user; once SetStartTime is called
    // below, the starting part is added.
    logon->TaskTrigger()->StartBoundary.clear();
    EXPECT_EQ(logon->TriggerString(), QStringLiteral("At logon of any user"));
    logon->SetLogonUserId(QStringLiteral("PC\\anna"));
    logon->SetStartTime(start);
    EXPECT_EQ(logon->TriggerString(), QStringLiteral("At logon of PC\\anna, starting at 06:00 on 05.03.2024"));

    EXPECT_EQ(task->NewTrigger(TWinTaskTriggerType::Idle)->TriggerString(), QStringLiteral("When computer is idle"));
    EXPECT_EQ(task->NewTrigger(TWinTaskTriggerType::SessionStateChange)->TriggerString(), QStringLiteral("Unknown"));
    // A single unit drops its number, so 60 gives "every minute" and not "every 1 minutes". 59
    // stays in seconds, and 90000 is cut to a whole day.
    EXPECT_EQ(RepeatPhrase(60), QStringLiteral("every minute"));
    EXPECT_EQ(RepeatPhrase(90000), QStringLiteral("every day"));
    EXPECT_EQ(RepeatPhrase(59), QStringLiteral("every 59 seconds"));
}

TEST(WinTaskXml, DefinitionRoundTripsAndIsWellFormed)
{
    auto task = NewDefinition();
    // The ampersand and the angle brackets break the XML unless the writer escapes them.
    task->SetAuthor(QStringLiteral("Anna & <Bob>"));
    task->SetDescription(QStringLiteral("This task was created by Orvane"));
    task->SetDate(EncodeDateTime(2024, 3, 5, 7, 30, 0));
    task->SetUserId(QStringLiteral("PC\\anna"));
    task->SetLogonType(TLogonType::Password);
    task->SetHighestRunLevel(true);
    task->SetUserData(QStringLiteral("Backup"));
    task->Settings()->SetMultipleInstances(TMultipleInstances::StopExisting);
    task->Settings()->SetExecutionTimeLimit(5);
    task->Settings()->SetPriority(TThreadPriority::Lower);
    task->Settings()->SetRunIfMissed(true);
    task->Settings()->SetCompatibility(TWinTaskCompatibility::Win7);
    task->Settings()->IdleSettings()->SetIdleDuration(600);
    TWinTaskAction *a = task->NewAction(TWinTaskActionType::Exec);
    a->SetApplicationPath(QStringLiteral("C:\\Program Files\\Orvane\\orvane.exe"));
    // The two spaces before /force are deliberate: they have to survive the round trip, since the
    // arguments are compared unchanged below.
    a->SetArguments(QStringLiteral("\"C:\\Tasks\\Daily Backup.buj\"  /force /startapp:scheduler"));
    a->SetWorkingDirectory(QStringLiteral("C:\\Tasks"));
    TWinTaskTrigger *w = task->NewTrigger(TWinTaskTriggerType::Weekly);
    w->SetStartTime(EncodeDateTime(2024, 3, 5, 6, 0, 0));
    // 0x41 is 1 + 64, Sunday and Saturday, the two ends of the day mask. 0x801 below does the same
    // for the months with January and December.
    w->SetDaysOfWeek(0x41);
    w->SetWeeksInterval(2);
    w->SetInterval(3600);
    w->SetDuration(7200);
    TWinTaskTrigger *m = task->NewTrigger(TWinTaskTriggerType::MonthlyDow);
    m->SetWeeksOfMonth(17);
    m->SetDaysOfWeek(4);
    m->SetMonthsOfYear(0x801);
    TWinTaskTrigger *d = task->NewTrigger(TWinTaskTriggerType::Monthly);
    d->SetDaysOfMonth(0x80000001u);
    d->SetMonthsOfYear(0xFFF);
    task->NewTrigger(TWinTaskTriggerType::Logon)->SetDelay(120);

    const QString xml = task->XmlText();
    auto copy = NewDefinition();
    copy->SetXmlText(xml);
    // Comparing the two exports catches a field that is written but lost on reading. The single
    // checks that follow are still needed, because a field missing from both texts would not show
    // here.
    EXPECT_EQ(copy->XmlText(), xml);
    EXPECT_EQ(copy->Author(), QStringLiteral("Anna & <Bob>"));
    EXPECT_EQ(copy->LogonType(), TLogonType::Password);
    EXPECT_TRUE(copy->HighestRunLevel());
    EXPECT_EQ(copy->Settings()->MultipleInstances(), TMultipleInstances::StopExisting);
    EXPECT_EQ(copy->Settings()->Compatibility(), TWinTaskCompatibility::Win7);
    // Fatal on a mismatch, as the lines below index the triggers.
    ASSERT_EQ(copy->TriggerCount(), 4);
    EXPECT_EQ(copy->Triggers(0)->DaysOfWeek(), 0x41);
    EXPECT_EQ(copy->Triggers(0)->Duration(), 7200);
    EXPECT_EQ(copy->Triggers(1)->WeeksOfMonth(), 17);
    EXPECT_EQ(copy->Triggers(2)->DaysOfMonth(), 0x80000001u);
    EXPECT_EQ(copy->Triggers(3)->Delay(), 120);
    ASSERT_EQ(copy->ActionCount(), 1);
    EXPECT_EQ(copy->Actions(0)->Arguments(), a->Arguments());

    // The first text is cut off in the middle; the one after it is well-formed but has the wrong
    // root element. Both have to raise before the definition is touched.
    EXPECT_THROW(copy->SetXmlText(QStringLiteral("<Task><Triggers>")), EOleSysError);
    EXPECT_THROW(copy->SetXmlText(QStringLiteral("<Other/>")), EOleSysError);
    EXPECT_EQ(copy->TriggerCount(), 4); // a failed import changes nothing
}

TEST(WinTaskXml, HandWrittenTaskImportsEveryField)
{
    const QString xml = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-16"?>
<Task version="1.4" xmlns="http://schemas.microsoft.com/windows/2004/02/mit/task">
  <RegistrationInfo>
    <Date>2023-11-02T18:04:10</Date>
    <Author>PC\anna</Author>
    <Description>This task was created by Orvane</Description>
    <Documentation>See the help</Documentation>
    <URI>\Backup-Daily</URI>
  </RegistrationInfo>
  <Triggers>
    <CalendarTrigger id="t1">
      <Repetition>
        <Interval>PT30M</Interval>
        <Duration>PT4H</Duration>
        <StopAtDurationEnd>true</StopAtDurationEnd>
      </Repetition>
      <StartBoundary>2023-11-03T06:15:00+01:00</StartBoundary>
      <EndBoundary>2024-11-03T06:15:00</EndBoundary>
      <ExecutionTimeLimit>PT2H</ExecutionTimeLimit>
      <Enabled>false</Enabled>
      <RandomDelay>PT10M</RandomDelay>
      <ScheduleByDay>
        <DaysInterval>2</DaysInterval>
      </ScheduleByDay>
    </CalendarTrigger>
    <CalendarTrigger>
      <StartBoundary>2023-11-03T20:00:00</StartBoundary>
      <ScheduleByMonthDayOfWeek>
        <Weeks><Week>2</Week><Week>Last</Week></Weeks>
        <DaysOfWeek><Saturday /></DaysOfWeek>
        <Months><March /><September /></Months>
      </ScheduleByMonthDayOfWeek>
    </CalendarTrigger>
    <EventTrigger>
      <Enabled>true</Enabled>
      <Subscription>&lt;QueryList&gt;&lt;/QueryList&gt;</Subscription>
      <Delay>PT1M</Delay>
    </EventTrigger>
    <BootTrigger><Delay>PT5M</Delay></BootTrigger>
  </Triggers>
  <Principals>
    <Principal id="Author">
      <UserId>PC\anna</UserId>
      <LogonType>S4U</LogonType>
      <RunLevel>HighestAvailable</RunLevel>
    </Principal>
  </Principals>
  <Settings>
    <MultipleInstancesPolicy>Queue</MultipleInstancesPolicy>
    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>
    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>
    <AllowHardTerminate>false</AllowHardTerminate>
    <StartWhenAvailable>true</StartWhenAvailable>
    <RunOnlyIfNetworkAvailable>true</RunOnlyIfNetworkAvailable>
    <IdleSettings>
      <Duration>PT5M</Duration>
      <WaitTimeout>PT2H</WaitTimeout>
      <StopOnIdleEnd>false</StopOnIdleEnd>
      <RestartOnIdle>true</RestartOnIdle>
    </IdleSettings>
    <AllowStartOnDemand>false</AllowStartOnDemand>
    <Enabled>true</Enabled>
    <Hidden>true</Hidden>
    <RunOnlyIfIdle>true</RunOnlyIfIdle>
    <WakeToRun>true</WakeToRun>
    <ExecutionTimeLimit>PT8H</ExecutionTimeLimit>
    <DeleteExpiredTaskAfter>P2D</DeleteExpiredTaskAfter>
    <Priority>4</Priority>
    <RestartOnFailure><Interval>PT15M</Interval><Count>3</Count></RestartOnFailure>
  </Settings>
  <Data>Schedule-Weekend</Data>
  <Actions Context="Author">
    <Exec>
      <Command>"C:\Program Files\Orvane\orvane.exe"</Command>
      <Arguments>"C:\Users\anna\Documents\orvane\Daily.buj" /force</Arguments>
      <WorkingDirectory>C:\Users\anna</WorkingDirectory>
    </Exec>
    <ShowMessage><Title>Hello</Title><Body>World</Body></ShowMessage>
  </Actions>
</Task>
)");
    orvtest::TempDir dir;
    // The XML declares UTF-16, so the file is written that way with a byte order mark.
    // ReadTaskXmlFile has to turn these bytes back into text before SetXmlText sees it.
    QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QString file = dir.write(QStringLiteral("import.xml"), enc.encode(xml));
    QString text;
    ASSERT_TRUE(ReadTaskXmlFile(file, text));
    auto t = NewDefinition();
    t->SetXmlText(text);

    EXPECT_DOUBLE_EQ(t->Date(), EncodeDateTime(2023, 11, 2, 18, 4, 10));
    EXPECT_EQ(t->Author(), QStringLiteral("PC\\anna"));
    EXPECT_EQ(t->Description(), QStringLiteral("This task was created by Orvane"));
    EXPECT_EQ(t->Documentation(), QStringLiteral("See the help"));
    EXPECT_EQ(t->UserId(), QStringLiteral("PC\\anna"));
    EXPECT_EQ(t->LogonType(), TLogonType::S4U);
    EXPECT_TRUE(t->HighestRunLevel());
    EXPECT_EQ(t->UserData(), QStringLiteral("Schedule-Weekend"));
    EXPECT_EQ(t->Id(), QStringLiteral("Author"));

    TWinTaskSettings *s = t->Settings();
    // The settings contain no compatibility element, yet the task, marked as version 1.4, reads as
    // Win10.
    EXPECT_EQ(s->Compatibility(), TWinTaskCompatibility::Win10);
    EXPECT_EQ(s->MultipleInstances(), TMultipleInstances::Queue);
    EXPECT_FALSE(s->DisallowOnBatteries());
    EXPECT_FALSE(s->StopOnBatteries());
    EXPECT_FALSE(s->AllowHardTerminate());
    EXPECT_TRUE(s->RunIfMissed());
    EXPECT_TRUE(s->RunOnlyIfNetwork());
    EXPECT_FALSE(s->AllowDemandStart());
    EXPECT_TRUE(s->Hidden());
    EXPECT_TRUE(s->RunOnlyIfIdle());
    EXPECT_TRUE(s->WakeToRun());
    // The units differ between accessors: this limit and the expiry are in hours (P2D gives 48),
    // the restart interval is in minutes, and the idle times are in seconds.
    EXPECT_EQ(s->ExecutionTimeLimit(), 8);
    EXPECT_EQ(s->DeleteExpiredTaskAfter(), 48);
    EXPECT_EQ(s->Priority(), TThreadPriority::Normal);
    EXPECT_EQ(s->RestartInterval(), 15);
    EXPECT_EQ(s->RestartCount(), 3);
    EXPECT_EQ(s->IdleSettings()->IdleDuration(), 300);
    EXPECT_EQ(s->IdleSettings()->WaitTimeout(), 7200);
    EXPECT_FALSE(s->IdleSettings()->StopOnIdleEnd());
    EXPECT_TRUE(s->IdleSettings()->RestartOnIdle());

    ASSERT_EQ(t->TriggerCount(), 4);
    TWinTaskTrigger *d = t->Triggers(0);
    // Daily and monthly triggers share the CalendarTrigger element; the schedule element inside
    // decides the type, ScheduleByDay here and ScheduleByMonthDayOfWeek for the next one.
    EXPECT_EQ(d->TriggerType(), TWinTaskTriggerType::Daily);
    EXPECT_EQ(d->Id(), QStringLiteral("t1"));
    EXPECT_FALSE(d->Enabled());
    EXPECT_TRUE(d->UseTimeZone());
    // The +01:00 in the file only sets UseTimeZone; the time stays 06:15.
    EXPECT_DOUBLE_EQ(d->StartTime(), EncodeDateTime(2023, 11, 3, 6, 15, 0));
    EXPECT_DOUBLE_EQ(d->EndTime(), EncodeDateTime(2024, 11, 3, 6, 15, 0));
    // In seconds, unlike the limit of the same name in the settings, which is in hours.
    EXPECT_EQ(d->ExecutionTimeLimit(), 7200);
    EXPECT_EQ(d->Interval(), 1800);
    EXPECT_EQ(d->Duration(), 14400);
    EXPECT_TRUE(d->StopAtDurationEnd());
    EXPECT_EQ(d->RandomDelay(), 600);
    EXPECT_EQ(d->DaysInterval(), 2);
    TWinTaskTrigger *m = t->Triggers(1);
    EXPECT_EQ(m->TriggerType(), TWinTaskTriggerType::MonthlyDow);
    // Week 2 is the second bit, value 2, and Last is 16.
    EXPECT_EQ(m->WeeksOfMonth(), 2 | 16);
    EXPECT_TRUE(m->RunOnLastWeekOfMonth());
    EXPECT_EQ(m->DaysOfWeek(), 64);
    EXPECT_EQ(m->MonthsOfYear(), 4 | 256);
    EXPECT_EQ(t->Triggers(2)->TriggerType(), TWinTaskTriggerType::Event);
    // The query is XML kept as text, so its entities must be decoded once into plain angle
    // brackets.
    EXPECT_EQ(t->Triggers(2)->Subscription(), QStringLiteral("<QueryList></QueryList>"));
    EXPECT_EQ(t->Triggers(2)->Delay(), 60);
    EXPECT_EQ(t->Triggers(3)->TriggerType(), TWinTaskTriggerType::Boot);
    EXPECT_EQ(t->Triggers(3)->Delay(), 300);

    ASSERT_EQ(t->ActionCount(), 2);
    // The quotes around the command are removed on reading, while those in the arguments must
    // stay, since they hold the path together.
    EXPECT_EQ(t->Actions(0)->ApplicationPath(), QStringLiteral("C:\\Program Files\\Orvane\\orvane.exe"));
    EXPECT_EQ(t->Actions(0)->Arguments(), QStringLiteral("\"C:\\Users\\anna\\Documents\\orvane\\Daily.buj\" /force"));
    EXPECT_EQ(t->Actions(0)->WorkingDirectory(), QStringLiteral("C:\\Users\\anna"));
    EXPECT_EQ(t->Actions(1)->ActionType(), TWinTaskActionType::Message);
    EXPECT_EQ(t->Actions(1)->TaskAction()->MessageBody, QStringLiteral("World"));
}
