// The rules of the main window without widgets: the list edits, the key table, the deletion of old
// logs, the information pane of a task file, the notification texts and the command lines of
// child runs.
#include "app/MainWindowModel.h"

#include "foundation/AutoTask.h"
#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/Destinations.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Feeds hand-written tables and small task files to the main window's free functions and compares
// what comes back, with no window created. Lists are written as plain strings: this helper turns
// them into a TTaskList, a leading "&" becoming the Marked flag, and namesOf turns the edited list
// back for the comparison. The list functions change the list they are given and return the index
// or selection that follows from the edit, so tests that call several in a row depend on their
// order. Tests that need files create them through TempDrives under Windows-style paths and reach
// the real file through the host path it returns.
TTaskList listOf(const QStringList &names)
{
    TTaskList l;
    for (const QString &n : names)
        l << TTaskListEntry{n.startsWith(u'&') ? n.mid(1) : n, n.startsWith(u'&')};
    return l;
}

// Inverse of listOf: a marked entry gets its "&" back, so an edit that dropped or misplaced the
// mark fails the string comparison as well as a wrong name would.
QStringList namesOf(const TTaskList &l)
{
    QStringList s;
    for (const TTaskListEntry &e : l)
        s << (e.Marked ? QStringLiteral("&") : QString()) + e.Name;
    return s;
}

} // namespace

TEST(MainWindowModel, SortingKeepsCommentsInPlaceAndSortsEachGroup)
{
    const struct
    {
        // Marked entries are fixed borders and only the runs between them are sorted. In the
        // second case "z","y" before "&== one" becomes "y","z", and "b","a" after it becomes
        // "a","b"; no name crosses a border.
        QStringList in, out;
    } cases[] = {
        {{"c", "A", "b"}, {"A", "b", "c"}},
        {{"z", "y", "&== one", "b", "a", "&== two", "d"}, {"y", "z", "&== one", "a", "b", "&== two", "d"}},
        {{"&head", "b", "a"}, {"&head", "a", "b"}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        TTaskList l = listOf(c.in);
        SortTaskGroups(l);
        EXPECT_EQ(namesOf(l), c.out) << c.in.join(u',').toStdString();
    }
}

TEST(MainWindowModel, MovingKeepsABlockAtTheEdgeTogether)
{
    const struct
    {
        QStringList in;
        // Indexes into the list before the move, in no fixed order: one case passes them
        // descending.
        QList<int> selected;
        bool up;
        QStringList out;
        // Where the selected entries are afterwards, in the same order as they were passed. For
        // {3, 2, 0} moving down, 3 is at the bottom and stays, 2 is held up by it, and 0 changes
        // places with 1, which gives {3, 2, 1}.
        QList<int> after;
    } cases[] = {
        {{"a", "b", "c", "d"}, {2}, true, {"a", "c", "b", "d"}, {1}},
        // the first entry is at the top already: only the others move, the block keeps its order
        {{"a", "b", "c", "d"}, {0, 1, 3}, true, {"a", "b", "d", "c"}, {0, 1, 2}},
        {{"a", "b", "c", "d"}, {0, 2}, true, {"a", "c", "b", "d"}, {0, 1}},
        {{"a", "b", "c", "d"}, {1}, false, {"a", "c", "b", "d"}, {2}},
        {{"a", "b", "c", "d"}, {3, 2, 0}, false, {"b", "a", "c", "d"}, {3, 2, 1}},
        {{"a"}, {0}, false, {"a"}, {0}},
    };
    for (const auto &c : cases) {
        TTaskList l = listOf(c.in);
        const QList<int> after = c.up ? MoveEntriesUp(l, c.selected) : MoveEntriesDown(l, c.selected);
        EXPECT_EQ(namesOf(l), c.out) << c.in.join(u',').toStdString() << (c.up ? " up" : " down");
        EXPECT_EQ(after, c.after);
    }
}

TEST(MainWindowModel, RemovingTellsWhichEntryTakesThePlace)
{
    TTaskList l = listOf({"a", "b", "c", "d"});
    // With "b" and "c" gone, "d" has moved up to index 1, so the entry that followed the removed
    // ones is returned.
    EXPECT_EQ(RemoveEntries(l, {1, 2}), 1);
    EXPECT_EQ(namesOf(l), (QStringList{"a", "d"}));
    EXPECT_EQ(RemoveEntries(l, {1}), 0); // the list got shorter: its last entry
    // An emptied list has no entry left to take the place, hence -1 and not 0.
    EXPECT_EQ(RemoveEntries(l, {0}), -1);
    EXPECT_TRUE(l.isEmpty());
}

TEST(MainWindowModel, InsertingATaskKeepsItOnceAndMovesItToTheTop)
{
    orvtest::TempDrives drives;
    // Entries inside this folder are listed by bare name, so a full path has to be matched against
    // "b.buj" and not against its own text.
    const QString tasks = QStringLiteral("C:\\Tasks\\");
    TTaskList l = listOf({"a.buj", "&note", "b.buj"});
    // The wanted position 1 is ignored because the task is already in the list; the result is its
    // present index 2.
    EXPECT_EQ(InsertTask(tasks, l, QStringLiteral("C:\\Tasks\\b.buj"), 1), 2); // listed: stays
    // A position of -1 asks for the top even when the task is listed. The match ignores case, and
    // the entry keeps the spelling it had, "b.buj".
    EXPECT_EQ(InsertTask(tasks, l, QStringLiteral("C:\\Tasks\\B.buj"), -1), 0); // moved to the top
    EXPECT_EQ(namesOf(l), (QStringList{"b.buj", "a.buj", "&note"}));
    // A new task goes in at the wanted index, here before "&note". It lies outside the task
    // folder, so its full path is kept as the name.
    EXPECT_EQ(InsertTask(tasks, l, QStringLiteral("D:\\other\\c.buj"), 2), 2);
    EXPECT_EQ(l[2].Name, QStringLiteral("D:\\other\\c.buj"));
    EXPECT_EQ(IndexOfTask(tasks, l, QStringLiteral("C:\\Tasks\\A.BUJ")), 1);
}

TEST(MainWindowModel, KeyTable)
{
    const Qt::KeyboardModifiers alt = Qt::AltModifier, ctrl = Qt::ControlModifier, none = Qt::NoModifier;
    const struct
    {
        int key;
        Qt::KeyboardModifiers mods;
        // Two pieces of window state that change a key's meaning: Alt+B starts the selected tasks
        // only while the backup page shows, and Return opens the task log only while the log has
        // the focus.
        bool backupPage, logFocused;
        TMainKey kind;
        // For ShowAutoBackup a zero-based index. Ctrl+1 to Ctrl+9 give 0 to 8 and Ctrl+0 gives 9;
        // Shift with Ctrl, or Alt with the numpad, adds ten, so Ctrl+Shift+6 is 10 + 6 - 1 = 15.
        // With Shift the key may arrive as the character it types, which is why "!" has to count
        // as 1. For ToolsPage it tells the tools apart, and for the other kinds it is 0.
        int arg;
    } cases[] = {
        {Qt::Key_0, ctrl, true, false, TMainKey::ShowAutoBackup, 9},
        {Qt::Key_1, ctrl, true, false, TMainKey::ShowAutoBackup, 0},
        {Qt::Key_9, ctrl | Qt::KeypadModifier, true, false, TMainKey::ShowAutoBackup, 8},
        {Qt::Key_3, alt | Qt::KeypadModifier, true, false, TMainKey::ShowAutoBackup, 12},
        {Qt::Key_3, alt, true, false, TMainKey::None, 0}, // the digit row is no numpad key
        {Qt::Key_1, ctrl | Qt::ShiftModifier, true, false, TMainKey::ShowAutoBackup, 10},
        {Qt::Key_Exclam, ctrl | Qt::ShiftModifier, true, false, TMainKey::ShowAutoBackup, 10},
        {Qt::Key_6, ctrl | Qt::ShiftModifier, true, false, TMainKey::ShowAutoBackup, 15},
        {Qt::Key_B, alt, true, false, TMainKey::StartSelected, 0},
        {Qt::Key_B, alt, false, false, TMainKey::None, 0},
        {Qt::Key_L, alt, true, false, TMainKey::ShowTaskLog, 0},
        {Qt::Key_Down, alt, true, false, TMainKey::MoveDown, 0},
        {Qt::Key_Up, alt, true, false, TMainKey::MoveUp, 0},
        {Qt::Key_A, ctrl, true, false, TMainKey::AutoPage, 0},
        {Qt::Key_B, ctrl, false, false, TMainKey::BackupPage, 0},
        {Qt::Key_P, ctrl, true, false, TMainKey::SchedulerPage, 0},
        {Qt::Key_V, ctrl, true, false, TMainKey::ToolsPage, 1},
        {Qt::Key_C, ctrl, true, false, TMainKey::ToolsPage, 2},
        {Qt::Key_E, ctrl, true, false, TMainKey::EditTask, 0},
        {Qt::Key_F10, none, true, false, TMainKey::OpenMenu, 0},
        {Qt::Key_F1, none, true, false, TMainKey::HelpContext, 0},
        {Qt::Key_F2, none, true, false, TMainKey::HelpOverview, 0},
        {Qt::Key_Escape, none, true, false, TMainKey::CloseWindow, 0},
        {Qt::Key_Return, none, true, true, TMainKey::ShowTaskLog, 0},
        {Qt::Key_Return, none, true, false, TMainKey::None, 0},
        {Qt::Key_X, ctrl, true, false, TMainKey::None, 0},
    };
    for (const auto &c : cases) {
        const TMainKeyAction a = MainKeyAction(c.key, c.mods, c.backupPage, c.logFocused);
        EXPECT_EQ(int(a.Kind), int(c.kind)) << "key " << std::hex << c.key << " mods " << int(c.mods);
        EXPECT_EQ(a.Arg, c.arg) << "key " << std::hex << c.key;
    }
}

TEST(MainWindowModel, LogDeletionDates)
{
    const TDateTime now = EncodeDateTime(2026, 3, 31, 12, 0, 0);
    const struct
    {
        // Mode 1 counts days, 2 weeks, 3 months and 4 years back from now. Mode 0 and the unlisted
        // 9 take the fixed date and ignore the count. A TDateTime counts in days, so two weeks are
        // now - 14.
        int mode, count;
        TDateTime expected;
    } cases[] = {
        {1, 3, now - 3},
        {2, 2, now - 14},
        {3, 1, EncodeDateTime(2026, 2, 28, 12, 0, 0)}, // the day clipped to February
        {4, 1, EncodeDateTime(2025, 3, 31, 12, 0, 0)},
        {0, 5, EncodeDate(2026, 1, 1)},
        {9, 5, EncodeDate(2026, 1, 1)},
    };
    for (const auto &c : cases) {
        TDateSelection s;
        s.Mode = c.mode;
        s.Count = c.count;
        // Set for every mode, so a counting mode that wrongly used the fixed date would show up.
        s.Date = EncodeDate(2026, 1, 1);
        EXPECT_DOUBLE_EQ(LogDeleteDate(s, now), c.expected) << "mode " << c.mode;
    }
    TDateSelection s;
    s.Mode = 2;
    // The preset fills in a date of its own: four weeks back for the week mode.
    EXPECT_DOUBLE_EQ(PresetLogDeleteSelection(s, now).Date, now - 28);
    s.Mode = 0;
    // For the fixed-date mode the preset is six months back. September has no 31st, so 31 March
    // becomes 30 September of the year before.
    EXPECT_DOUBLE_EQ(PresetLogDeleteSelection(s, now).Date, EncodeDateTime(2025, 9, 30, 12, 0, 0));
}

TEST(MainWindowModel, OldLogDeletionRemovesOnlyOldLogFilesOfTheFolder)
{
    orvtest::TempDrives drives;
    const QString folder = QStringLiteral("C:\\Logs\\");
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    // Creates a file on the test drive and, if asked, backdates it by 30 days, well past the
    // two-week limit used below. The time is set through the host path, and the file has to be
    // open for setFileTime to work.
    auto write = [&](const QString &name, bool isOld) {
        const QString host = drives.write(folder + name, "x");
        if (isOld) {
            QFile f(host);
            EXPECT_TRUE(f.open(QIODevice::ReadWrite));
            EXPECT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
    };
    write(QStringLiteral("old.log"), true);
    write(QStringLiteral("OLDER.LOG"), true);
    write(QStringLiteral("new.log"), false);
    write(QStringLiteral("notes.txt"), true);
    write(QStringLiteral("old.log.bak"), true);
    write(QStringLiteral("sub\\deep.log"), true);
    TDateSelection twoWeeks;
    twoWeeks.Mode = 2;
    twoWeeks.Count = 2;
    // Two files, because the extension is matched without regard to case.
    EXPECT_EQ(DeleteOldLogs(folder, twoWeeks, Now()), 2);
    for (const char *gone : {"old.log", "OLDER.LOG"})
        EXPECT_FALSE(QFile::exists(drives.host(folder + QLatin1String(gone)))) << gone;
    // Each of these is spared for a different reason: too recent, another extension, ".log" not at
    // the end of the name, and lying in a subfolder.
    for (const char *kept : {"new.log", "notes.txt", "old.log.bak", "sub\\deep.log"})
        EXPECT_TRUE(QFile::exists(drives.host(folder + QLatin1String(kept)))) << kept;
    EXPECT_EQ(DeleteOldLogs(folder, twoWeeks, Now()), 0);
    EXPECT_TRUE(DeletedLogsText(folder, 0).endsWith(QStringLiteral("No files deleted")));
    EXPECT_TRUE(DeletedLogsText(folder, 3).endsWith(QStringLiteral("3 files deleted")));
}

TEST(MainWindowModel, TaskInfoOfATaskFile)
{
    // Only drive C is created, which leaves Q: below as a missing drive.
    orvtest::TempDrives drives({QStringLiteral("C")});
    TProgramContext program;
    program.TaskFolder = QStringLiteral("C:\\Tasks\\");
    drives.write(QStringLiteral("C:\\Data\\x.txt"), "x");
    drives.write(QStringLiteral("C:\\Tasks\\zip.buj"),
                 "[Global]\r\nNote=#first line#,###quoted## line#\r\nDestination=C:\\Backup\r\nDestMode=4\r\n"
                 "ZipName=daily\r\nCompress=1\r\nEncrypt=1\r\nSendMail=1\r\nBakFiles=1\r\nLogFile=2\r\n"
                 "LastBackup=2026-01-02 10:00\r\n[User]\r\nUsername=someone\r\n"
                 "[Mail]\r\nSMTP=mail.example.org\r\nRecipients=a@example.org\r\n");
    // A bare name is completed with the task folder and ".buj"; the full path used further down is
    // taken as it is.
    TTaskInfo z = ReadTaskInfo(program, QStringLiteral("zip"));
    ASSERT_TRUE(z.Shown);
    EXPECT_EQ(z.File, QStringLiteral("C:\\Tasks\\zip.buj"));
    EXPECT_EQ(z.Name, QStringLiteral("zip"));
    // Commas separate the lines, "#" encloses each one and "##" inside stands for one double
    // quote. So "###quoted## line#" reads as an opening "#", a quote, the word, a quote and the
    // rest.
    EXPECT_EQ(z.Description, (QStringList{"first line", "\"quoted\" line"}));
    // the note as the task window stores it: a comma text with "#" for double quotes
    EXPECT_EQ(LinesToNote(z.Description), QStringLiteral("#first line#,###quoted## line#"));
    EXPECT_EQ(z.ModeImage, 2);
    // The pane shows the archive itself: destination folder, ZipName and ".zip" joined.
    EXPECT_EQ(z.Destination, QStringLiteral("C:\\Backup\\daily.zip"));
    EXPECT_EQ(z.DestTag, 1);
    EXPECT_EQ(z.DestStatus, int(dsLocalDrive));
    EXPECT_TRUE(z.HasMail && z.HasSec && z.HasUser);
    EXPECT_FALSE(z.HasExec);
    EXPECT_EQ(z.LogMode, 2);
    EXPECT_TRUE(z.LastBackupText.endsWith(QStringLiteral(" 2026-01-02 10:00")));
    EXPECT_TRUE(z.LogHint.startsWith(QStringLiteral("Show log file:\r\n")));

    // a destination on a missing drive with a log in it: the log is not available
    drives.write(QStringLiteral("C:\\Tasks\\away.buj"),
                 "[Global]\r\nDestination=Q:\\Backup\r\nLogName=%DEST%\\run.log\r\n");
    const TTaskInfo a = ReadTaskInfo(program, QStringLiteral("C:\\Tasks\\away.buj"));
    ASSERT_TRUE(a.Shown);
    EXPECT_EQ(a.DestStatus, int(dsNotAvailable));
    // The path stays as written in the task file, with %DEST% not replaced.
    EXPECT_EQ(a.LogHint, QStringLiteral("Log not available:\r\n%DEST%\\run.log"));
    // a mail report without a server sends nothing, and the pane says so
    drives.write(QStringLiteral("C:\\Tasks\\nomail.buj"), "[Global]\r\nDestination=C:\\Backup\r\nSendMail=1\r\n");
    EXPECT_FALSE(ReadTaskInfo(program, QStringLiteral("nomail")).HasMail);
    // A task file without a note gives one empty line, not an empty list.
    EXPECT_TRUE(a.Description == QStringList{QString()});

    // A missing file and an empty name both come back with Shown false, so callers need to test
    // Shown before using the other fields.
    EXPECT_FALSE(ReadTaskInfo(program, QStringLiteral("missing")).Shown);
    EXPECT_FALSE(ReadTaskInfo(program, QString()).Shown);
}

TEST(MainWindowModel, DestinationColoursByStatusAndStyle)
{
    EXPECT_EQ(DestStatusColor(0, false), TColor(0x008000));
    EXPECT_EQ(DestStatusColor(1, false), TColor(0xFF0000));
    EXPECT_EQ(DestStatusColor(2, false), TColor(0x0000FF));
    // The flag swaps in a lighter shade for each status; the three stay distinct in both styles.
    EXPECT_EQ(DestStatusColor(0, true), TColor(0x90EE90));
    EXPECT_EQ(DestStatusColor(1, true), TColor(0xE6D8AD));
    EXPECT_EQ(DestStatusColor(2, true), TColor(0x7AA0FF));
}

TEST(MainWindowModel, NotificationTexts)
{
    const QString title = QStringLiteral("Orvane");
    // Nothing follows the colon, since the text is made from the number alone.
    EXPECT_EQ(MakeTrayTip(title, "Backup task", "#12"), "Orvane\r\nBackup task: \r\n- Automatic backup 12: ");
    for (const char *all : {"#0", "#"})
        EXPECT_EQ(MakeTrayTip(title, "Backup task", all), "Orvane\r\nBackup task: \r\n- all Automatic backups");
    QStringList many;
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("C:\\Some rather long folder name\\task number %1.buj").arg(i);
    // The paths contain spaces, so each is put in double quotes before the commas join them.
    const QString tip = MakeTrayTip(title, "Backup task", "\"" + many.join("\",\"") + "\"");
    EXPECT_LT(tip.size() - tip.count(QStringLiteral(" ff.")) * 4, 245);
    EXPECT_TRUE(tip.contains(QStringLiteral("task number 0.buj")));
    EXPECT_TRUE(tip.endsWith(QStringLiteral(" ff.")));
    // the items left out in a row are marked once: the text stays within the balloon's 255
    // characters instead of ending in a row of cut marks
    EXPECT_EQ(tip.count(QStringLiteral(" ff.")), 1) << tip.toStdString();
    EXPECT_LT(tip.size(), 250);
    // a shorter item after a long one that did not fit still comes in
    const QString mixed = MakeTrayTip(title, "Backup task",
                                      QString(238, QLatin1Char('x')) + QStringLiteral(",short,")
                                          + QString(300, QLatin1Char('y')) + QStringLiteral(",zz"));
    // The first item would bring the text to 21 + 4 + 238 = 263 characters, so it becomes " ff."
    // right after the heading's own space, hence the two spaces. "short" fits, the 300 characters
    // after it do not, and "zz" fits again. The two marks both stay because an item stands between
    // them.
    EXPECT_EQ(mixed, "Orvane\r\nBackup task:  ff.\r\n- short ff.\r\n- zz") << mixed.toStdString();

    // Each part brings its own separator: an operation is preceded by " - ", a task name by a line
    // break. An empty part drops out along with it, down to " - 0%" when both are missing.
    EXPECT_EQ(ProgressInfoText({}, "daily", 42), "\r\ndaily - 42%");
    EXPECT_EQ(ProgressInfoText("Copy", "daily", 5), " - Copy\r\ndaily - 5%");
    EXPECT_EQ(ProgressInfoText({}, {}, 0), " - 0%");
}

TEST(MainWindowModel, StartBackupsMenuNumbersTheAutomaticBackupsInHex)
{
    std::vector<std::unique_ptr<TAutoTask>> tasks;
    for (int i = 0; i < 16; ++i)
        tasks.push_back(std::make_unique<TAutoTask>(QString()));
    // Without a single named task the menu is empty; even the "All" item is left out.
    EXPECT_TRUE(TaskMenuItems(tasks).isEmpty());
    for (int i = 0; i < 16; ++i)
        tasks[size_t(i)]->TaskName = QStringLiteral("t%1").arg(i + 1);
    const QList<TTaskMenuItem> items = TaskMenuItems(tasks);
    // The "All" item comes first as number 0, so the item at index n belongs to tasks[n - 1].
    ASSERT_EQ(items.size(), 17);
    EXPECT_EQ(items[0].Number, 0);
    EXPECT_EQ(items[0].Caption, QStringLiteral("All \"By request\""));
    EXPECT_EQ(items[1].Caption, QStringLiteral("1 - t1"));
    EXPECT_EQ(items[15].Caption, QStringLiteral("f - t15"));
    EXPECT_EQ(items[16].Caption, QStringLiteral("10 - t16"));
    // The command-line side counts in decimal although the captions are hexadecimal: the item
    // shown as "10" starts "#16". Number 0 gives "#0", which MakeTrayTip reads as all automatic
    // backups, and a number above the count gives an empty text.
    EXPECT_EQ(TaskMenuList(0, 16), "#0");
    EXPECT_EQ(TaskMenuList(16, 16), "#16");
    EXPECT_EQ(TaskMenuList(17, 16), QString());
}

TEST(MainWindowModel, ChildCommandLines)
{
    EXPECT_EQ(ChildCommandPrefix("/opt/my apps/orvane", "wait", "C:\\Cfg\\orvane.ini"),
              "\"/opt/my apps/orvane\" /force /noaction /prompt:wait /ini:C:\\Cfg\\orvane.ini /hide");
    // Quotes are added only where a space needs them, and they enclose the whole "/ini:" argument,
    // not just its path.
    EXPECT_EQ(ChildCommandPrefix("/opt/orvane", "delay", "C:\\My Cfg\\o.ini"),
              "/opt/orvane /force /noaction /prompt:delay \"/ini:C:\\My Cfg\\o.ini\" /hide");
    // The leading space lets the result be appended directly to the prefix, which ends in "/hide"
    // without one.
    EXPECT_EQ(SequenceArguments({"C:\\a.buj", "C:\\my task.buj"}), " C:\\a.buj \"C:\\my task.buj\"");
}
