// The rules of the automatic backups page: finding and adding entries, the flags, storing the page
// into an entry and the defaults of a new start kind, the list rows, the clipboard text, the log
// mode of a task and the autostart entry written, kept and removed (in a temporary drive).
#include "app/AutoBackups.h"
#include "app/AutoSchedule.h"
#include "foundation/AutoTask.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/WinShell.h"
#include "support/TempDrives.h"
#include "foundation/ProgramContext.h"

#include <gtest/gtest.h>

namespace {

// 2024-05-13 is a Monday.
TDateTime at(int d, int h, int m = 0) { return EncodeDateTime(2024, 5, d, h, m, 0); }

// Sixteen entries without a task, the full size of the list. Each place counts as free until it
// gets a task.
TAutoTaskList makeList()
{
    TAutoTaskList list;
    for (int i = 0; i < 16; ++i)
        list.push_back(std::make_unique<TAutoTask>(QString()));
    return list;
}

// Fills an entry directly, without the steps that add one in the program: no next start is
// computed. The name is the part between the last backslash and the first dot, so "C:\T\a.buj"
// gives "a".
void use(TAutoTaskList &list, int i, const QString &file, TAutoStart kind)
{
    list[i]->TaskPath = file;
    list[i]->TaskName = file.section(QLatin1Char('\\'), -1).section(QLatin1Char('.'), 0, 0);
    list[i]->BuProcess = kind;
}

} // namespace

TEST(AutoBackups, FindsFreeAndActiveEntriesAndRefusesTheSeventeenth)
{
    TAutoTaskList list = makeList();
    EXPECT_EQ(AutoTaskIndexOf(list, QStringLiteral("C:\\T\\a.buj")), -1);
    EXPECT_EQ(GetFreeAutoTask(list), 0);
    use(list, 0, QStringLiteral("C:\\T\\a.buj"), TAutoStart::None);
    // The same task stands at 0 and 3 with places free between them, which shows where a search
    // begins and that gaps are found.
    use(list, 3, QStringLiteral("C:\\T\\a.buj"), TAutoStart::DailyAt);
    // The search ignores case and returns the first match.
    EXPECT_EQ(AutoTaskIndexOf(list, QStringLiteral("c:\\t\\A.BUJ")), 0);
    // The last argument is the index where the search begins; from 1 on, the entry at 0 is passed
    // over.
    EXPECT_EQ(AutoTaskIndexOf(list, QStringLiteral("C:\\T\\a.buj"), 1), 3);
    EXPECT_EQ(AutoTaskIndexOf(list, QString()), -1);
    EXPECT_FALSE(AutoTaskIsActive(list, 0));
    EXPECT_TRUE(AutoTaskIsActive(list, 3));
    // An index just past the end or below zero counts as not active, so callers may pass on a
    // failed search as it is.
    EXPECT_FALSE(AutoTaskIsActive(list, 16));
    EXPECT_FALSE(AutoTaskIsActive(list, -1));
    EXPECT_EQ(GetFreeAutoTask(list), 1);
    EXPECT_EQ(GetSchedule(list, 99), QString());

    // Starts at a value that no call here returns, to show that the index is set to -1 even when
    // nothing is added.
    int index = 7;
    EXPECT_EQ(AddScheduleEntry(list, QString(), &index), TAddSchedule::Nothing);
    EXPECT_EQ(index, -1);
    // Takes the first gap, which is 1, and not the place behind the last used entry.
    EXPECT_EQ(AddScheduleEntry(list, QStringLiteral("C:\\T\\new task.buj"), &index), TAddSchedule::Added);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list[1]->TaskName, QStringLiteral("new task"));
    // Entries 0, 1 and 3 have names by now, so this fills the other 13 and leaves no place free.
    for (int i = 0; i < 16; ++i)
        if (list[i]->TaskName.isEmpty())
            use(list, i, QStringLiteral("C:\\T\\x%1.buj").arg(i), TAutoStart::None);
    EXPECT_EQ(GetFreeAutoTask(list), -1);
    EXPECT_EQ(AddScheduleEntry(list, QStringLiteral("C:\\T\\17th.buj"), &index), TAddSchedule::Full);
    EXPECT_EQ(index, -1);
}

TEST(AutoBackups, FlagsFollowTheStartKindsOfUsedEntries)
{
    struct Case
    {
        TAutoStart kind;
        bool autoActive, wait, logOff;
    };
    // Every kind but None makes the list active. Only DailyAt, Logoff and WeekDay make the program
    // wait, and of these DailyAt has nothing to do with logging off.
    const Case cases[] = {
        {TAutoStart::None, false, false, false},      {TAutoStart::Logon, true, false, false},   {TAutoStart::Daily, true, false, false},
        {TAutoStart::DailyAt, true, true, false},     {TAutoStart::Logoff, true, true, true},    {TAutoStart::Weekly, true, false, false},
        {TAutoStart::WeekDay, true, true, true},      {TAutoStart::ByRequest, true, false, false},
    };
    for (const Case &c : cases) {
        TAutoTaskList list = makeList();
        use(list, 5, QStringLiteral("C:\\T\\a.buj"), c.kind);
        // an unused entry with a kind counts for nothing
        list[9]->BuProcess = TAutoStart::Logoff;
        const TAutoFlags f = UpdateAutoFlags(list);
        EXPECT_EQ(f.AutoActive, c.autoActive) << int(c.kind);
        EXPECT_EQ(f.WaitActive, c.wait) << int(c.kind);
        EXPECT_EQ(f.LogOffActive, c.logOff) << int(c.kind);
    }
}

TEST(AutoBackups, NewStartKindDefaultsAndWhatThePageStores)
{
    // A day counts as 1, so 20 / 86400 adds 20 seconds. They are there to show that the picker
    // drops them.
    const TDateTime now = at(15, 10, 37) + 20.0 / 86400; // Wednesday 10:37:20
    // "Daily at selected time": all days, the current time in whole minutes, "Close automatically"
    TAutoModeDefaults d = AutoModeDefaults(TAutoStart::DailyAt, now);
    EXPECT_EQ(d.Days, 0x7Fu);
    // 10:37 is 637 of 1440 minutes, about 0.4424. The 20 seconds would add about 0.0002, far more
    // than the tolerance allows.
    EXPECT_NEAR(d.PickerTime, (10 * 60 + 37) / 1440.0, 1e-9);
    EXPECT_EQ(d.Interaction, 1);
    EXPECT_TRUE(d.RunIfMissed);
    // "On first logon": Monday only, "Wait for prompt"
    d = AutoModeDefaults(TAutoStart::Weekly, now);
    EXPECT_EQ(d.Days, 1u);
    EXPECT_EQ(d.Interaction, 0);
    d = AutoModeDefaults(TAutoStart::Logoff, now);
    // Logoff does not start from the current time but from a fixed 08:00.
    EXPECT_NEAR(d.PickerTime, 8 / 24.0, 1e-9);
    EXPECT_EQ(d.Interaction, 1);
    EXPECT_FALSE(d.RunIfMissed);
    EXPECT_EQ(AutoModeDefaults(TAutoStart::ByRequest, now).Days, 0x7Fu);
    EXPECT_TRUE(AutoModeView(TAutoStart::Logoff).NotBefore);
    EXPECT_FALSE(AutoModeView(TAutoStart::ByRequest).RunIfMissedVisible);
    EXPECT_TRUE(AutoModeView(TAutoStart::ByRequest).DaysVisible);

    TAutoTask t(QStringLiteral("C:\\T\\a.buj"));
    TAutoPageValues page;
    page.TaskName = QStringLiteral("a");
    // at logon: the next start is today at the picker's time, tomorrow when that has passed
    page.Mode = TAutoStart::Logon;
    page.PickerTime = 9 / 24.0;
    page.Interaction = 5; // no such index: "Close automatically"
    page.Priority = 2;
    StoreAutoTask(t, page, now);
    // 09:00 has already passed at 10:37 on the 15th, so the next start is the 16th.
    EXPECT_DOUBLE_EQ(t.NextTime, at(16, 9));
    EXPECT_FALSE(t.RunIfMissed);
    EXPECT_EQ(t.AutoEnd, TInteraction::Delay);
    EXPECT_EQ(t.ThPr, int(TThreadPriority::Lower));
    // on the first logon of Mondays: a changed kind computes the next Monday
    page.Mode = TAutoStart::Weekly;
    page.Days = 1;
    page.RunIfMissed = true;
    // There is no such index in the list of priorities; it must end up as Normal and not as a
    // value out of range.
    page.Priority = 7;
    StoreAutoTask(t, page, now);
    // Only the day is compared. From Wednesday the 15th the next Monday is the 20th.
    EXPECT_DOUBLE_EQ(std::floor(t.NextTime), std::floor(at(20, 0)));
    EXPECT_TRUE(t.RunIfMissed);
    EXPECT_EQ(t.ThPr, int(TThreadPriority::Normal));
    // unchanged kind and days keep the next start
    t.NextTime = at(27, 0);
    StoreAutoTask(t, page, now);
    EXPECT_DOUBLE_EQ(t.NextTime, at(27, 0));
    page.Mode = TAutoStart::ByRequest;
    StoreAutoTask(t, page, now);
    // The page still says true, but the option is hidden for this kind and must not be stored from
    // a control the user cannot see.
    EXPECT_FALSE(t.RunIfMissed);

    // the picker's next start: today or tomorrow, then the first selected day
    EXPECT_DOUBLE_EQ(PickerNextTime(TAutoStart::DailyAt, 12 / 24.0, 0x7F, now), at(15, 12));
    EXPECT_DOUBLE_EQ(PickerNextTime(TAutoStart::DailyAt, 9 / 24.0, 0x7F, now), at(16, 9));
    EXPECT_DOUBLE_EQ(PickerNextTime(TAutoStart::DailyAt, 12 / 24.0, 0x10, now), at(17, 12)); // Friday only
    // With no day selected there is nothing to look for, so the result is simply tomorrow at
    // 08:00.
    EXPECT_DOUBLE_EQ(PickerNextTime(TAutoStart::Logoff, 8 / 24.0, 0, now), at(16, 8));

    EXPECT_EQ(PriorityIndex(Ord(TThreadPriority::Highest)), 0);
    // Each of the four indexes must survive the way to a priority and back, or opening and storing
    // an entry would change it.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PriorityIndex(PriorityFromIndex(i)), i);
    EXPECT_EQ(InteractionIndex(TInteraction::None), 1);
}

TEST(AutoBackups, ListRowsClipboardTextAndScheduleText)
{
    TAutoTaskList list = makeList();
    // An empty list still yields one row, with 0 as its data, which leads to no entry.
    EXPECT_EQ(ScheduleRows(list).size(), 1);
    EXPECT_EQ(ScheduleRows(list).first().Data, 0);
    EXPECT_EQ(GetSchedulesAsText(list), QStringLiteral("No automatic backups configured"));

    use(list, 1, QStringLiteral("C:\\T\\Documents.buj"), TAutoStart::DailyAt);
    list[1]->NextTime = at(15, 21, 30);
    // Bits 0 to 4, Monday to Friday.
    list[1]->WeekDay = 0x1F;
    list[1]->SchedProps.StepMode = 1;
    list[1]->SchedProps.CycleLength = 7;
    list[1]->SchedProps.SchedMode = TSchedMode::Diff;
    // Any error state would do; it has to show up as the error bit in the detail row.
    list[1]->ErrStatus = 3;
    // Has the same cycle as the first entry but is not active, so the two differ only in what an
    // active entry shows.
    use(list, 10, QStringLiteral("C:\\T\\Photos.buj"), TAutoStart::None);
    list[10]->SchedProps.StepMode = 1;
    list[10]->SchedProps.CycleLength = 7;

    const QList<TScheduleRow> rows = ScheduleRows(list);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].Head);
    EXPECT_EQ(rows[0].Caption, OrdinalText(2));
    EXPECT_EQ(rows[0].Text, QStringLiteral("Backup task: Documents"));
    EXPECT_EQ(rows[0].Data, 2);
    // The data of a row is the index plus one, here 1 + 1 = 2, with the flags added on top. The
    // plus one leaves 0 free for "no entry", and ScheduleRowIndex() takes the flags off again.
    EXPECT_EQ(rows[1].Data, 2 + SchedActiveBit + SchedErrorBit);
    EXPECT_EQ(rows[1].Extra, QStringLiteral(" (D7-D)"));
    EXPECT_EQ(rows[3].Data, 11);
    EXPECT_TRUE(rows[3].Extra.isEmpty()); // inactive: no alternating schedule shown
    // every row, head or detail, leads to the same entry
    EXPECT_EQ(ScheduleRowIndex(rows[0].Data), 1);
    EXPECT_EQ(ScheduleRowIndex(rows[1].Data), 1);
    EXPECT_EQ(ScheduleRowIndex(rows[3].Data), 10);
    EXPECT_EQ(ScheduleRowIndex(0), -1);

    const QStringList text = ScheduleListText(list, QStringLiteral("Orvane 1.0")).split(QStringLiteral("\r\n"));
    // Title, underline, column heads, rule and one line for each of the two used entries.
    ASSERT_EQ(text.size(), 6);
    EXPECT_EQ(text[0], QStringLiteral("Orvane 1.0 - Automatic backups"));
    EXPECT_EQ(text[1], QString(text[0].size(), QLatin1Char('=')));
    EXPECT_EQ(text[2], QStringLiteral("     Backup task              Schedule"));
    // The whole part of the value is the date, so what is left is the time of day. It is formatted
    // by the program's own function, which keeps the test independent of the time format in use.
    const QString at2130 = TimeToStr(list[1]->NextTime - std::floor(list[1]->NextTime));
    // The columns are 5 characters for the number, 25 for the name and 35 for the schedule,
    // followed by the cycle.
    const QString first = QStringLiteral("02:  Documents                ")
                          + (SafeFormat(QStringLiteral("At %s on %s"), at2130, WeekdaySetText(0x1F)))
                                .leftJustified(35, QLatin1Char(' '))
                          + QStringLiteral("D7-D");
    EXPECT_EQ(text[4], first);
    EXPECT_EQ(text[5], QStringLiteral("11:  Photos                   Deactivated"));
    // The rule is as long as the first entry's line, the longer of the two.
    EXPECT_EQ(text[3], QString(first.size(), QLatin1Char('-')));

    const QString sched = GetSchedulesAsText(list);
    // Only the beginning and the end are compared, since the date between them depends on the
    // format in use.
    EXPECT_TRUE(sched.startsWith(OrdinalText(2) + QStringLiteral(": Backup task: Documents\r\n     - Next backup: ")))
        << sched.toStdString();
    EXPECT_TRUE(sched.endsWith(OrdinalText(11) + QStringLiteral(": Backup task: Photos\r\n     - Deactivated")))
        << sched.toStdString();
}

TEST(AutoBackups, TaskLogModeAndShadowCopies)
{
    orvtest::TempDrives drives;
    drives.write(QStringLiteral("C:\\T\\log.buj"), "[Global]\r\nLogFile=5\r\nUseVss=1\r\n");
    drives.write(QStringLiteral("C:\\T\\plain.buj"), "[Global]\r\nDestination=C:\\B\\\r\n");
    const TProgramContext program;
    // Taken from fresh settings instead of a fixed number, so the test still holds when the
    // default changes.
    const int programMode = program.Settings.LogSettings.LogMode;
    EXPECT_EQ(ReadTaskLogMode(program, QStringLiteral("C:\\T\\log.buj")), 5);
    // A missing file gives 0 and does not fall back to the program's mode.
    EXPECT_EQ(ReadTaskLogMode(program, QStringLiteral("C:\\T\\missing.buj")), 0);
    // The file exists but says nothing about the log, so the program's mode applies, reduced to
    // the bits contained in 71.
    EXPECT_EQ(ReadTaskLogMode(program, QStringLiteral("C:\\T\\plain.buj")), programMode & 71);
    TAutoTaskList list = makeList();
    use(list, 0, QStringLiteral("C:\\T\\log.buj"), TAutoStart::None);
    use(list, 1, QStringLiteral("C:\\T\\plain.buj"), TAutoStart::Logon);
    // The task with shadow copies is not active and the active one does without them, so neither
    // condition alone is enough.
    EXPECT_FALSE(ActiveTaskUsesShadowCopies(program, list));
    list[0]->BuProcess = TAutoStart::Logon;
    EXPECT_TRUE(ActiveTaskUsesShadowCopies(program, list));
}

TEST(AutoBackups, AutostartEntryIsWrittenKeptAndRemoved)
{
    orvtest::TempDrives drives;
    TStartupLinkSpec spec;
    spec.LinkFile = QStringLiteral("C:\\Startup\\orvane.lnk");
    spec.ProgramFile = QStringLiteral("C:\\Program\\orvane.exe");
    spec.ProfileFolder = QStringLiteral("C:\\Profile");
    spec.Description = QStringLiteral("Orvane");
    // Creates the folder, and shows at the end that only the program's own entry is removed.
    drives.write(QStringLiteral("C:\\Startup\\other.txt"), "x");

    // nothing active and not staying: no entry, nothing to do
    EXPECT_EQ(UpdateStartupShortcut(spec), TStartupLink::Kept);
    // staying in the background: "/auto /stay"
    spec.KeepRunning = true;
    EXPECT_EQ(UpdateStartupShortcut(spec), TStartupLink::Written);
    QString target, args, dir, desc;
    // Starts as true, so that the false below must come from the link.
    bool admin = true;
    ASSERT_EQ(ReadShellLink(spec.LinkFile, target, args, dir, desc, admin), 0);
    EXPECT_EQ(target, spec.ProgramFile);
    EXPECT_EQ(args, QStringLiteral("/auto /stay"));
    EXPECT_EQ(dir, spec.ProfileFolder);
    EXPECT_EQ(desc, spec.Description);
    EXPECT_FALSE(admin);
    // The link is stored as a desktop entry beside the requested name. That is why the file itself
    // is looked up as .desktop, while ReadShellLink() is given the .lnk name.
    const QByteArray entry = drives.read(QStringLiteral("C:\\Startup\\orvane.desktop"));
    EXPECT_TRUE(entry.contains("Type=Application")) << entry.constData();
    EXPECT_TRUE(entry.contains("/auto /stay")) << entry.constData();
    // the same program and elevation: kept
    spec.AutoActive = true;
    EXPECT_EQ(UpdateStartupShortcut(spec), TStartupLink::Kept);
    // another program: written again, with "/auto" alone for active entries
    spec.ProgramFile = QStringLiteral("C:\\Other\\orvane.exe");
    EXPECT_EQ(UpdateStartupShortcut(spec), TStartupLink::Written);
    ASSERT_EQ(ReadShellLink(spec.LinkFile, target, args, dir, desc, admin), 0);
    // KeepRunning is still set, so active entries take precedence: "/stay" is added only when
    // nothing but staying in the background calls for the entry.
    EXPECT_EQ(args, QStringLiteral("/auto"));
    // nothing active and not staying: removed, the folder's other files stay
    spec.AutoActive = spec.KeepRunning = false;
    EXPECT_EQ(UpdateStartupShortcut(spec), TStartupLink::Removed);
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\Startup\\orvane.desktop")));
    EXPECT_EQ(ReadShellLink(spec.LinkFile, target, args, dir, desc, admin), 2);
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\Startup\\other.txt")));
}
