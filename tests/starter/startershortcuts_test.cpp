// Desktop shortcuts and scheduled tasks of groups: the starter's own command line built and read
// back, and a shortcut (a desktop entry) and a scheduled task (the task service of this system)
// written for a group, each started as the desktop and the service start it, running the group.
#include "StarterProgram.h"
#include "foundation/PasswordCipher.h"

#include "starter/StarterShortcuts.h"

#include "foundation/OrvUtils.h"
#include "foundation/WinTask.h"
#include "platform/WinShellLink.h"
#include "platform/WinPath.h"
#include "platform/WinTaskService.h"

#include "support/ProgramRun.h"
#include "support/ShippedLanguage.h"
#include "support/WaitUntil.h"

using namespace starter_test;

// Builds a command line from options, compares it word for word, then parses it again and compares
// the options, so builder and reader cannot drift apart.
TEST(ShortcutCommandLine, BuiltInTheOrderTheStarterReads)
{
    const QStringList groups = {QStringLiteral("Night"), QStringLiteral("Week end"), QStringLiteral("Other")};
    // The values after the action are Terminate, LockScreen, WriteLog, ActErr and IniPath.
    // "/force" appears in the expected text of all rows although no option asks for it. An
    // argument with a blank is quoted as a whole, "/ini:" included.
    const struct
    {
        TShortcutOptions options;
        QString cmdLine;
    } cases[] = {
        {{{"Night", "Week end"}, TShortcutAction::Shutdown, true, false, true, 0, {}},
         "Night \"Week end\" /force /logmode:1 /end:shutdown /term"},
        {{{"Night"}, TShortcutAction::Standby, true, false, false, 0, {}}, "Night /force /suspend:standby"},
        {{{"Night"}, TShortcutAction::Prompt, false, true, false, 3, "C:\\my cfg\\"},
         "Night /force \"/ini:C:\\my cfg\\\" /lockscreen /prompt /erractions:3"},
        {{{"Other"}, TShortcutAction::Restart, false, false, true, 0, "C:\\cfg\\"}, "Other /force /ini:C:\\cfg\\ /logmode:1 /end:restart"},
        {{{"Other"}, TShortcutAction::Logoff, true, false, false, 0, {}}, "Other /force /end:logoff /term"},
        {{{"Night"}, TShortcutAction::Hibernate, false, false, false, 0, {}}, "Night /force /suspend:hibernate"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ShortcutCommandLine(c.options), c.cmdLine);
        TShortcutOptions back;
        // A fresh object per row keeps values of the row before from hiding an option that was not
        // read. The flag true stands for a lock box that is shown; with false, /lock would be
        // ignored.
        ParseShortcutCommandLine(c.cmdLine, groups, true, back);
        EXPECT_EQ(back.Groups, c.options.Groups) << c.cmdLine.toStdString();
        EXPECT_EQ(back.Action, c.options.Action) << c.cmdLine.toStdString();
        // Terminate goes with the actions from Logoff upwards. The Standby row sets it, but its
        // command line has no /term, so it must come back as false.
        EXPECT_EQ(back.Terminate, c.options.Terminate && c.options.Action >= TShortcutAction::Logoff) << c.cmdLine.toStdString();
        EXPECT_EQ(back.LockScreen, c.options.LockScreen);
        EXPECT_EQ(back.WriteLog, c.options.WriteLog);
        EXPECT_EQ(back.ActErr, c.options.ActErr);
        // In the row with "C:\my cfg\" a backslash stands right before the closing quote. It has
        // to come back as part of the path and must not be taken as an escape for the quote.
        EXPECT_EQ(back.IniPath, c.options.IniPath);
    }
}

// Checks the about text line by line, with and without a version number, with the backup program
// absent, and in another language.
TEST(StarterAbout, NamesTheBackupProgramOfThePackageWhenItsVersionCanBeRead)
{
    const QString orvane = win::fromHostPath(orvtest::builtProgram(QStringLiteral("orvane")));
    QStringList lines = GetAboutText(orvane, QStringLiteral("16.12.2026"), 3).split(QLatin1Char('\n'));
    // The lines are accessed by index below, so a wrong count has to end the test here.
    ASSERT_EQ(lines.size(), 4) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], ProgramVersionText(4) + QStringLiteral(" - 16.12.2026"));
    EXPECT_EQ(lines[1], NoticeText());
    EXPECT_EQ(lines[2], QStringLiteral("Part of program package:"));
    const QString version = QStringLiteral(ORV_VERSION).split(QLatin1Char('.')).mid(0, 3).join(QLatin1Char('.'));
    EXPECT_EQ(lines[3], QStringLiteral("Orvane") + BitnessSuffix() + QStringLiteral(" (") + version + QLatin1Char(')'));
    // no version number asked for: the name alone
    lines = GetAboutText(orvane, QStringLiteral("16.12.2026"), 0).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[3], QStringLiteral("Orvane") + BitnessSuffix());
    // a backup program that is not there (or has no version): the starter's own lines only
    lines = GetAboutText(QStringLiteral("C:\\nowhere\\orvane.exe"), QStringLiteral("16.12.2026"), 3).split(QLatin1Char('\n'));
    // What remains is the line with version and date and the notice; the heading for the package
    // goes away together with the program's name.
    EXPECT_EQ(lines.size(), 2);
    // in German from the shipped catalogue
    orvtest::useShippedLanguage(QStringLiteral("de"));
    lines = GetAboutText(orvane, QStringLiteral("16.12.2026"), 0).split(QLatin1Char('\n'));
    // Language and catalogue folder hold for the whole process. They are put back before the
    // checks, so that a failed assertion cannot leave German switched on for later tests.
    UseLanguage(QString());
    SetCatalogueFolder(QString());
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[2], QStringLiteral("Teil des Programmpakets:"));
}

TEST(ShortcutCommandLine, ReadingOptionsAndNames)
{
    const QStringList groups = {QStringLiteral("Night"), QStringLiteral("Week end")};
    TShortcutOptions o;
    // "poweroff" selects Shutdown; unknown names select nothing; a hidden lock box stays off;
    // "logmode" with a non-number writes the log; letter case of names follows the list.
    ParseShortcutCommandLine(QStringLiteral("night Ghost \"week END\" -end:poweroff /lock /logm:x /erract:z"), groups,
                             false, o);
    EXPECT_EQ(o.Groups, groups);
    EXPECT_EQ(o.Action, TShortcutAction::Shutdown);
    EXPECT_FALSE(o.LockScreen);
    EXPECT_TRUE(o.WriteLog);
    // A value that is not a number leaves ActErr at 0.
    EXPECT_EQ(o.ActErr, 0);
    TShortcutOptions off;
    // The reader takes /term even without an end action. Leaving it out for actions that do not
    // need it is the work of ShortcutCommandLine.
    ParseShortcutCommandLine(QStringLiteral("/logmode:0 /term"), groups, true, off);
    EXPECT_FALSE(off.WriteLog);
    EXPECT_TRUE(off.Terminate);

    EXPECT_TRUE(ShortcutNameError(QStringLiteral("Night backup")).isEmpty());
    EXPECT_EQ(ShortcutNameError(QStringLiteral("C:night")),
              QStringLiteral("\"C:night\" contains invalid characters (* ? < > : \" / \\ |)!"));
    // A slash alone is enough to refuse a name.
    EXPECT_FALSE(ShortcutNameError(QStringLiteral("a/b")).isEmpty());
    // A name made of blanks counts as empty and gets its own message.
    EXPECT_EQ(ShortcutNameError(QStringLiteral("  ")), QStringLiteral("Please specify a name for this task!"));
}

namespace {

// Saves a settings file with one group and prepares the options for a shortcut or task that starts
// it. The tests judge a start by the group's line in the log and the end action, not by the result
// of the backup.
class GroupStarts : public StarterProgram
{
protected:
    void SetUp() override
    {
        // Has to come first, because the steps below use what the base class provides.
        StarterProgram::SetUp();
        Group(QStringLiteral("Night run"), QStringLiteral("no-such-user-xyz"), QStringLiteral("pw"))
            ->AddTask(Task(QStringLiteral("a.buj")), true);
        // Writes the group and its task to disk; the started program is a process of its own and
        // sees nothing of the objects in this test.
        SaveStarterSettings(DefaultPasswordKeyText(), cfg + QStringLiteral("OrvStarter.ini"), settings);
        options.Groups = {QStringLiteral("Night run")};
        // Leads the started program to the file saved above through /ini. Without it, the usual
        // settings folder would be used, which knows nothing of this group.
        options.IniPath = cfg;
        // ExpectGroupRan reads the run log, so the command line must ask for one.
        options.WriteLog = true;
        options.Action = TShortcutAction::Logoff;
    }
    // The run log shows the group ran, and the end action of the command line followed.
    void ExpectGroupRan()
    {
        const QStringList log = RunLog();
        EXPECT_TRUE(log.contains(QStringLiteral("  ->  Backup group: Night run - User name: no-such-user-xyz")))
            << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("  ==> The user will be logged off!")));
        // Compares the whole list, so a second or a different power request would fail as well.
        EXPECT_EQ(PowerLog(), QStringList{QStringLiteral("logoff force")});
    }
    TShortcutOptions options;
};

} // namespace

// Creates the shortcut, reads it back through the shell link interface, then runs what the desktop
// entry really contains.
TEST_F(GroupStarts, DesktopShortcutStartsTheGroup)
{
    QDir().mkpath(dir.file(QStringLiteral("desktop")));
    const QString desktop = Win(dir.file(QStringLiteral("desktop")));
    ASSERT_EQ(CreateGroupShortcut(desktop, QStringLiteral("Night backup"), Win(starter), ShortcutCommandLine(options)), 0);

    const QString entry = dir.file(QStringLiteral("desktop/Night backup.desktop"));
    ASSERT_TRUE(QFile::exists(entry));
    win::ShellLinkData link;
    // The shortcut is asked for under its Windows name with .lnk, while the file on disk ends in
    // .desktop. Both names must lead to the same entry.
    ASSERT_EQ(win::loadShellLink(desktop + QStringLiteral("\\Night backup.lnk"), &link), 0u);
    EXPECT_EQ(link.Target, Win(starter));
    EXPECT_EQ(link.Description, QStringLiteral("Night backup"));

    // Started as a desktop starts it: the Exec line of the entry.
    QString exec;
    // The program and its arguments are taken from the file instead of from the options, so wrong
    // quoting in the entry would show. The 5 skips "Exec=".
    for (const QString &line : QString::fromUtf8(orvtest::readFile(entry)).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Exec=")))
            exec = line.mid(5);
    const QStringList argv = win::splitExecLine(exec);
    // One element would mean that the entry starts the program without its group and options.
    ASSERT_GE(argv.size(), 2) << exec.toStdString();
    // The entry must hold the host path, since the desktop starts it without knowing Windows
    // paths.
    EXPECT_EQ(argv.first(), starter);
    orvtest::ProgramRun program(argv.first());
    // The power log receives the logoff request, which ExpectGroupRan then looks for.
    program.args(argv.mid(1)).powerLog(PowerLogFile()).workDir(dir.path());
    const orvtest::ProgramResult r = program.run();
    ASSERT_TRUE(r.finished);
    ExpectGroupRan();
}

TEST_F(GroupStarts, ScheduledTaskStartsTheGroup)
{
    // Must be set before the scheduler is opened, so that the tasks of this test are stored in the
    // temporary folder. The last line undoes it.
    win::setTaskStoreFolder(dir.file(QStringLiteral("taskstore")));
    std::unique_ptr<TWinTaskScheduler> scheduler;
    // Negative results are failures, as with HRESULT values, so zero and above pass.
    ASSERT_GE(int(OpenTaskScheduler(scheduler)), 0);
    ASSERT_TRUE(scheduler);
    QString error;
    ASSERT_EQ(CreateGroupScheduledTask(*scheduler, QStringLiteral("Night run"), Win(starter), ShortcutCommandLine(options),
                                       error),
              0u)
        << error.toStdString();
    // Tasks are registered under the group name with "Starter-" in front, and the list gives back
    // that full name.
    EXPECT_EQ(GroupScheduledTasks(*scheduler, Win(starter)), QStringList{QStringLiteral("Starter-Night run")});

    win::RegisteredTaskInfo info;
    ASSERT_EQ(win::getRegisteredTask(QStringLiteral("\\"), QStringLiteral("Starter-Night run"), info), 0u);
    EXPECT_EQ(info.Definition.Description, QStringLiteral("This task was created by Orvane"));
    EXPECT_EQ(info.Definition.Data, QStringLiteral("Starter-Night run"));
    ASSERT_EQ(info.Definition.Actions.size(), 1);
    EXPECT_EQ(info.Definition.Actions[0].Arguments, ShortcutCommandLine(options));
    ASSERT_EQ(info.Definition.Triggers.size(), 1);
    EXPECT_EQ(info.Definition.Triggers[0].Type, win::TaskTriggerDaily);

    // The edit road: new options for the same task, read back as they were written.
    QString name, cmdLine;
    // The search takes the group name without prefix and in any letter case. The name it returns
    // is the registered one, which the update below needs.
    ASSERT_TRUE(FindGroupScheduledTask(*scheduler, Win(starter), QStringLiteral("night run"), name, cmdLine));
    EXPECT_EQ(name, QStringLiteral("Starter-Night run"));
    EXPECT_EQ(cmdLine, ShortcutCommandLine(options));
    TShortcutOptions edited = options;
    edited.Action = TShortcutAction::Shutdown;
    ASSERT_EQ(UpdateGroupScheduledTask(*scheduler, name, ShortcutCommandLine(edited), error), 0u) << error.toStdString();
    ASSERT_EQ(win::getRegisteredTask(QStringLiteral("\\"), name, info), 0u);
    EXPECT_EQ(info.Definition.Actions[0].Arguments, ShortcutCommandLine(edited));
    // An update replaces the arguments and leaves the one trigger in place, so a changed option
    // does not add a second schedule.
    EXPECT_EQ(info.Definition.Triggers.size(), 1);
    // Puts the logoff command line back, because the run below is checked for logoff and not for
    // shutdown.
    ASSERT_EQ(UpdateGroupScheduledTask(*scheduler, name, ShortcutCommandLine(options), error), 0u);

    // The service runs it as it would on its schedule: the environment of this test reaches it.
    const QByteArray powerLog = qgetenv("ORVANE_POWER_LOG");
    // The started program inherits this variable and writes its power request to that file.
    qputenv("ORVANE_POWER_LOG", PowerLogFile().toUtf8());
    ASSERT_EQ(win::runTask(QStringLiteral("\\"), QStringLiteral("Starter-Night run"), {}), 0u);
    // Starting the task does not mean that the program has ended. Waiting for the log line alone
    // could be too early for the power log, so both are awaited.
    EXPECT_TRUE(orvtest::waitUntil([&] {
        return RunLog().contains(QStringLiteral("  ==> The user will be logged off!")) && !PowerLog().isEmpty();
    }));
    qputenv("ORVANE_POWER_LOG", powerLog);
    ExpectGroupRan();
    win::setTaskStoreFolder(QString());
}
