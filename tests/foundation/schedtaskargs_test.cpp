// Names and arguments of scheduled tasks: new tasks, the option text of the program page, reading
// arguments back and the arguments written on saving.
#include "foundation/SchedTaskArgs.h"

#include <gtest/gtest.h>

namespace {

// Follows the argument line of a scheduled task in both directions: from a kind and its files to a
// task name and a first line, from that line into a program page, and from the page back to the
// line that is saved. File names change form on the way: pages hold those in the task folder
// relative to it, saved lines hold full paths. The folder ends in a backslash because the tests
// put file names directly behind it.
const QString Folder = QStringLiteral("C:\\Users\\anna\\Documents\\orvane\\");

// Compares field by field, so a failure names the field that was lost. A new page field must be
// added here, or the round trip will not notice it. WaitEnabled is not compared and has its own
// checks.
void ExpectSamePage(const TSchedProgramPage &a, const TSchedProgramPage &b)
{
    EXPECT_EQ(a.OrvAction, b.OrvAction);
    EXPECT_EQ(a.Tasks, b.Tasks);
    EXPECT_EQ(a.NoSplash, b.NoSplash);
    EXPECT_EQ(a.Parallel, b.Parallel);
    EXPECT_EQ(a.Status, b.Status);
    EXPECT_EQ(a.WaitSeconds, b.WaitSeconds);
    EXPECT_EQ(a.ErrActions, b.ErrActions);
    EXPECT_EQ(a.Priority, b.Priority);
    EXPECT_EQ(a.IniFile, b.IniFile);
    EXPECT_EQ(a.LogMode, b.LogMode);
    EXPECT_EQ(a.EndAction, b.EndAction);
    EXPECT_EQ(a.UserOptions, b.UserOptions);
}

} // namespace

TEST(SchedTaskArgs, KindsAndNewTasks)
{
    EXPECT_EQ(OrvTaskPrefix(TOrvAction::MailSaver), QStringLiteral("Thunderbird Backup-"));
    EXPECT_EQ(OrvActionExt(TOrvAction::Verify), QStringLiteral(".vfj"));
    EXPECT_EQ(OrvUserData(TOrvAction::Starter, QStringLiteral("Night")), QStringLiteral("Starter-Night"));
    // For a backup the name is left out, unlike for the starter above.
    EXPECT_EQ(OrvUserData(TOrvAction::Backup, QStringLiteral("x.buj")), QStringLiteral("Backup"));

    // The first file of the list gives the task name, without folder and extension. Files in the
    // task folder lose their path, and a file with a blank or comma is quoted. In "D:\a,b.buj" the
    // quotes keep the comma from splitting the name. Starter and mail saver put their text into
    // the name only, so their arguments are just the options.
    const struct {
        TOrvAction kind;
        const char *text;
        const char *name;
        const char *args;
    } cases[] = {
        {TOrvAction::Backup, "C:\\Users\\anna\\Documents\\orvane\\Daily Backup.buj,C:\\Users\\anna\\Documents\\orvane\\b.buj",
         "Backup-Daily Backup", "\"Daily Backup.buj\" b.buj  /x"},
        {TOrvAction::Backup, "\"D:\\a,b.buj\"", "Backup-a,b", "\"D:\\a,b.buj\"  /x"},
        {TOrvAction::Restore, "C:\\Users\\anna\\Documents\\orvane\\r.rsj", "Restore-r", "r.rsj  /x"},
        {TOrvAction::Verify, "D:\\v.vfj", "Verify-v", "D:\\v.vfj  /x"},
        {TOrvAction::Schedule, "Week end", "Schedule-Week end", "\"Week end\"  /x"},
        {TOrvAction::Starter, "Night", "Starter-Night", " /x"},
        {TOrvAction::MailSaver, "default", "Thunderbird Backup-default", " /x"},
    };
    for (const auto &c : cases) {
        QString name, args;
        NewTaskNameAndArguments(c.kind, QString::fromLatin1(c.text), QStringLiteral(" /x"), Folder, name, args);
        EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.text;
        EXPECT_EQ(args, QString::fromLatin1(c.args)) << c.text;
    }
}

TEST(SchedTaskArgs, OptionTexts)
{
    TSchedProgramPage page; // the wizard's defaults: no splash screen, close automatically, 3 s
    EXPECT_EQ(GetArguments(page, true), QStringLiteral(" /force /startapp:scheduler /hide /prompt:delay /wait:3"));
    page.OrvAction = TOrvAction::Restore;
    // The kind decides the start of the text: /restore takes the place of /force and
    // /startapp:scheduler. For a schedule nothing does, and the expected text below keeps two
    // blanks.
    EXPECT_EQ(GetArguments(page, true), QStringLiteral(" /restore /hide /prompt:delay /wait:3"));
    page.OrvAction = TOrvAction::Schedule;
    EXPECT_EQ(GetArguments(page, true), QStringLiteral("  /hide /prompt:delay /wait:3"));
    page.OrvAction = TOrvAction::Backup;
    // /wait belongs to the delay and error prompts. With status 0 or 2 it is left out, although
    // WaitSeconds still holds 3.
    page.Status = 0;
    EXPECT_EQ(GetArguments(page, true), QStringLiteral(" /force /startapp:scheduler /hide /prompt:wait"));
    page.Status = 2;
    EXPECT_EQ(GetArguments(page, true), QStringLiteral(" /force /startapp:scheduler /hide /prompt:quiet"));

    // Sets every optional value at once to pin the order of the options. The blank in the ini path
    // puts the quotes around the whole option, switch included.
    TSchedProgramPage all;
    all.Parallel = true;
    all.Status = 3;
    all.WaitSeconds = 10;
    all.ErrActions = 5;
    all.Priority = 2;
    all.IniFile = QStringLiteral("C:\\My Ini\\orvane.ini");
    all.LogMode = 2;
    all.EndAction = 5;
    EXPECT_EQ(GetArguments(all, true),
              QStringLiteral(" /force /startapp:scheduler /hide /parallel /prompt:error /wait:10 /erractions:5"
                             " /speed:fast \"/ini:C:\\My Ini\\orvane.ini\" /logmode:2 /end:restart"));
    EXPECT_FALSE(GetArguments(all, false).contains(QStringLiteral("/ini")));
    // The index is the EndAction value: 0 writes nothing, 1 and 2 use /suspend, 3 to 5 use /end.
    // Without the ini option /logmode:2 comes right before it, so endsWith also proves that 0 adds
    // nothing.
    const char *ends[] = {"", " /suspend:standby", " /suspend:hibernate", " /end:logoff", " /end:shutdown", " /end:restart"};
    for (int e = 0; e < 6; ++e) {
        all.EndAction = e;
        EXPECT_TRUE(GetArguments(all, false).endsWith(QStringLiteral("/logmode:2") + QLatin1String(ends[e]))) << e;
    }
}

TEST(SchedTaskArgs, SavedAndReadBack)
{
    QString name, first;
    NewTaskNameAndArguments(TOrvAction::Backup, Folder + QStringLiteral("Daily Backup.buj,") + Folder + QStringLiteral("b.buj"),
                            QString(), Folder, name, first);
    TSchedProgramPage page;
    SetArguments(page, first, Folder);
    // The page separates files with commas, the argument line with blanks.
    EXPECT_EQ(page.Tasks, QStringLiteral("\"Daily Backup.buj\",b.buj"));
    const QString saved = SavedArguments(page, first, Folder);
    EXPECT_EQ(saved, QStringLiteral("\"C:\\Users\\anna\\Documents\\orvane\\Daily Backup.buj\" "
                                    "C:\\Users\\anna\\Documents\\orvane\\b.buj  /force /startapp:scheduler /hide "
                                    "/prompt:delay /wait:3"));

    // Every value comes back from the saved arguments, the files relative to the task folder.
    TSchedProgramPage full;
    // One file lies in the task folder and one outside, so the round trip has to shorten the first
    // and leave the second alone.
    full.Tasks = QStringLiteral("\"Daily Backup.buj\",D:\\other\\x.buj");
    full.Parallel = true;
    full.Status = 3;
    full.WaitSeconds = 12;
    full.ErrActions = 6;
    full.Priority = 1;
    full.IniFile = QStringLiteral("C:\\My Ini\\orvane.ini");
    full.LogMode = 3;
    full.EndAction = 2;
    // Options the page does not know must survive unchanged and in order.
    full.UserOptions = QStringLiteral("/xyz /lang:de");
    const QString args = SavedArguments(full, QString(), Folder);
    TSchedProgramPage back;
    // The default is already true, so a lost /hide would go unnoticed without this. The status is
    // likewise moved away from the expected 3.
    back.NoSplash = false;
    back.Status = 0;
    SetArguments(back, args, Folder);
    ExpectSamePage(back, full);
    EXPECT_TRUE(back.WaitEnabled);

    // The kind follows its option; the markers of scheduled starts go and come back for backups.
    TSchedProgramPage restore;
    // /sched and /startapp:scheduler are swallowed and do not turn up as user options. /hide is
    // not in this text but is written below, because reading leaves NoSplash at its default when
    // the option is absent.
    SetArguments(restore, QStringLiteral("r.rsj /restore /sched /startapp:scheduler /prompt:wait"), Folder);
    EXPECT_EQ(restore.OrvAction, TOrvAction::Restore);
    EXPECT_FALSE(restore.WaitEnabled);
    EXPECT_EQ(restore.UserOptions, QString());
    EXPECT_EQ(SavedArguments(restore, QString(), Folder),
              QStringLiteral("C:\\Users\\anna\\Documents\\orvane\\r.rsj  /restore /hide /prompt:wait"));
    TSchedProgramPage backup;
    // The short /f goes in, the full pair of markers comes out.
    SetArguments(backup, QStringLiteral("a.buj /sched /f"), Folder);
    EXPECT_TRUE(SavedArguments(backup, QString(), Folder).contains(QStringLiteral(" /force /startapp:scheduler")));
    TSchedProgramPage schedule;
    // /mode only selects the kind; it is not written again, and the schedule name gets no folder.
    SetArguments(schedule, QStringLiteral("\"Week end\" /mode /hide"), Folder);
    EXPECT_EQ(schedule.OrvAction, TOrvAction::Schedule);
    EXPECT_EQ(SavedArguments(schedule, QString(), Folder), QStringLiteral("\"Week end\"  /hide /prompt:delay /wait:3"));
    TSchedProgramPage starter;
    starter.OrvAction = TOrvAction::Starter;
    // For a starter the previous arguments come back as they are, and the page's options are not
    // added.
    EXPECT_EQ(SavedArguments(starter, QStringLiteral(" /force /logmode:1"), Folder), QStringLiteral(" /force /logmode:1"));
}

TEST(SchedTaskArgs, OptionsAbbreviatedAndOdd)
{
    // Each row is read into a page with status 1, wait 3 and zeros elsewhere, so other numbers
    // show what the option did. A wait that is no number becomes 5, not the default 3, while bad
    // error actions stay 0. /end:reboot has an unknown value and is dropped, but /end without a
    // value is kept as a user option.
    const struct {
        const char *item;
        int status, wait, errActions, priority, end;
        bool noSplash;
        const char *user;
    } cases[] = {
        {"/H", 1, 3, 0, 0, 0, true, ""},
        {"-p:d", 1, 3, 0, 0, 0, false, ""},
        {"/P:S", 4, 3, 0, 0, 0, false, ""},
        {"/q", 2, 3, 0, 0, 0, false, ""},
        {"/s:fast", 1, 3, 0, 0, 0, false, ""},   // taken as "suspend", whose value it is not
        {"/sp:fast", 1, 3, 0, 2, 0, false, ""},
        {"/wait:abc", 1, 5, 0, 0, 0, false, ""},
        {"/erractions:abc", 1, 3, 0, 0, 0, false, ""},
        {"/erractions:12", 1, 3, 12, 0, 0, false, ""},
        {"/end:poweroff", 1, 3, 0, 0, 4, false, ""},
        {"/end:reboot", 1, 3, 0, 0, 0, false, ""},
        {"/su:h", 1, 3, 0, 0, 2, false, ""},
        {"/xyz", 1, 3, 0, 0, 0, false, "/xyz"},
        {"/end", 1, 3, 0, 0, 0, false, "/end"},
    };
    for (const auto &c : cases) {
        TSchedProgramPage page;
        // Cleared so that the /H row can show the option setting it.
        page.NoSplash = false;
        SetArguments(page, QString::fromLatin1(c.item), Folder);
        EXPECT_EQ(page.Status, c.status) << c.item;
        EXPECT_EQ(page.WaitSeconds, c.wait) << c.item;
        EXPECT_EQ(page.ErrActions, c.errActions) << c.item;
        EXPECT_EQ(page.Priority, c.priority) << c.item;
        EXPECT_EQ(page.EndAction, c.end) << c.item;
        EXPECT_EQ(page.NoSplash, c.noSplash) << c.item;
        EXPECT_EQ(page.UserOptions, QString::fromLatin1(c.user)) << c.item;
    }
    // The mail saver's "force" is no kind: it stays an option of the user.
    TSchedProgramPage mail;
    mail.OrvAction = TOrvAction::MailSaver;
    SetArguments(mail, QStringLiteral("/force"), Folder);
    EXPECT_EQ(mail.OrvAction, TOrvAction::MailSaver);
    EXPECT_EQ(mail.UserOptions, QStringLiteral("/force"));
}
