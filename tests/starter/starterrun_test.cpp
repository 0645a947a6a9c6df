// Runs of backup groups: the command line of the backup program, the argument lists that a
// recording stand-in of it receives in sequential and parallel runs, exit codes and their
// messages, and the run log of an unattended run. The processes start as the current user
// here; starts under another account are tested with the program itself (starterforce_test).
#include "starter/StarterRun.h"

#include "foundation/ProgramContext.h"
#include "foundation/ProcessUtils.h"

#include "platform/WinPath.h"

#include "support/TestSupport.h"
#include "StarterProgram.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using starter_test::ChildRecords;
using starter_test::FakeOrvane;
using starter_test::Win;

namespace {

class StarterRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The space in the folder name is deliberate: the program path then has to be quoted in
        // each command line built from it.
        fake = dir.write(QStringLiteral("prog dir/orvane"), FakeOrvane);
        QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(dir.file(QStringLiteral("records")));
        // Set in the test process itself because the started children inherit its environment. The
        // folder must exist by the time they write to it.
        qputenv("ORV_FAKE_RECORD", dir.file(QStringLiteral("records")).toUtf8());
        run.OrvPath = Win(fake);
        // The parameter dir hides the fixture's member of that name inside this function.
        // Capturing this is fine because run is a member too and does not outlive the fixture.
        run.StartFunc = [this](const QString &user, const QString &, const QString &password, const QString &cmdLine,
                               const QString &dir) {
            users << user;
            passwords << password;
            commandLines << cmdLine;
            return StartProcess(cmdLine, dir);
        };
    }
    // The variable belongs to the whole process, so it would otherwise still be set for later
    // tests.
    void TearDown() override { qunsetenv("ORV_FAKE_RECORD"); }

    QString Task(const QString &name) { return Win(dir.write(QStringLiteral("tasks/") + name, "[Global]\r\n")); }

    // The argument lists recorded, in the order of their instance numbers (or of their start).
    QList<QStringList> Records()
    {
        return ChildRecords(dir.file(QStringLiteral("records")), true, true);
    }

    orvtest::TempDir dir;
    QString fake;
    TStarterRun run;
    // Filled by the StartFunc of SetUp, one entry in each list per start, so equal indexes belong
    // to the same start. They stay unchanged once a test installs its own StartFunc.
    QStringList users, passwords, commandLines;
};

} // namespace

TEST(StarterCommandLine, OfTheBackupProgram)
{
    TStarterRun run;
    run.OrvPath = QStringLiteral("C:\\Program Files\\Orvane\\orvane.exe");
    TTaskProperties g(QStringLiteral("G"));
    const char *prompts[] = {"quiet", "delay", "wait", "error", "silent"};
    // The status is the index into prompts. Only 1 (delay) and 3 (error) add a wait time, which is
    // 5 as long as the group sets no Delay.
    for (int status = 0; status < 5; ++status) {
        g.Status = status;
        const QString wait = status == 1 || status == 3 ? QStringLiteral(" /wait:5") : QString();
        EXPECT_EQ(run.BuildBackupCommandLine(g),
                  QStringLiteral("\"C:\\Program Files\\Orvane\\orvane.exe\" /startapp:orvstarter /prompt:") +
                      QLatin1String(prompts[status]) + QStringLiteral(" /nosound") + wait + QStringLiteral(" /force /noaction"));
    }
    // A path without spaces stays unquoted, while the log folder below has one, so that whole
    // option is quoted, its name included.
    run.OrvPath = QStringLiteral("C:\\Orvane\\orvane.exe");
    run.AIniPath = QStringLiteral("C:\\Cfg\\");
    g.Status = 3;
    // Takes the place of the 5 seen above, giving "/wait:9".
    g.Delay = 9;
    g.AltLogDir = QStringLiteral("D:\\Backup Logs\\");
    g.NoSplash = true;
    // Sound is on here, so "/nosound" must be gone from the expected line.
    g.PlaySound = true;
    g.RunAs = true;
    EXPECT_EQ(run.BuildBackupCommandLine(g),
              QStringLiteral("C:\\Orvane\\orvane.exe /startapp:orvstarter /prompt:error /ini:C:\\Cfg\\ "
                             "\"/logdir:D:\\Backup Logs\\\" /hide /elevate /wait:9 /force /noaction"));
}

TEST(StarterExitCodes, ResultsAndMessages)
{
    const struct {
        // With ExitCodeFlag set, the other bits are the exit code of the program; without it, the
        // value is a system error number. So 5 with the flag means an aborted backup and result 5,
        // while a plain 5 means "Access is denied" and result 8.
        quint32 wait;
        // The low byte of the exit code: 0xC0000005 gives 5. If that byte is 0 but the code is
        // not, as with 0x100, the result is 255, so that a failure never looks like success.
        int result;
        const char *message;
    } cases[] = {
        {0, 0, ""},
        {ExitCodeFlag | 1, 1, "Error reported by Orvane: Task not found!"},
        {ExitCodeFlag | 2, 2, "Error reported by Orvane: Destination path not found!"},
        {ExitCodeFlag | 3, 3, "Error reported by Orvane: Source directory not found!"},
        {ExitCodeFlag | 4, 4, "Error reported by Orvane: Errors during backup!"},
        {ExitCodeFlag | 5, 5, "Error reported by Orvane: The backup was aborted by the user or due to an error!"},
        {ExitCodeFlag | 6, 6, "Error reported by Orvane: Invalid task configuration!"},
        {ExitCodeFlag | 0x2A, 0x2A, "Error reported by Orvane: Unexpected error!"},
        // Not 0, yet its low byte is: a failure all the same.
        {ExitCodeFlag | 0x100, 255, "Error reported by Orvane: Unexpected error!"},
        {ExitCodeFlag | 0xC0000005u, 5, "Error reported by Orvane: The backup was aborted by the user or due to an error!"},
        {5, 8, "Error on executing Orvane: Access is denied. (0x00000005)"},
    };
    for (const auto &c : cases) {
        // Fresh for each case, so that a message left from the case before cannot satisfy the
        // comparison.
        QString msg;
        EXPECT_EQ(StartResultOfWait(c.wait, msg), c.result) << c.wait;
        EXPECT_EQ(msg.compare(QString::fromLatin1(c.message), Qt::CaseInsensitive), 0) << msg.toStdString();
    }
}

TEST_F(StarterRunTest, SequentialRunGetsAllCheckedFiles)
{
    TTaskProperties g(QStringLiteral("Night"));
    // Only the part behind the backslash reaches StartFunc as the user, here "backup".
    g.User = QStringLiteral("PC\\backup");
    g.Pwd = QStringLiteral("pw");
    g.PwdPrompt = false;
    const QString a = Task(QStringLiteral("a b.buj"));
    const QString b = Task(QStringLiteral("b.buj"));
    const QString c = Task(QStringLiteral("c.buj"));
    g.AddTask(a, true);
    // Unchecked, so this file must appear neither among the arguments nor in the log.
    g.AddTask(b, false);
    g.AddTask(c, true);
    ASSERT_TRUE(run.RunGroup(g, false));
    EXPECT_EQ(users, QStringList{QStringLiteral("backup")});
    EXPECT_EQ(passwords, QStringList{QStringLiteral("pw")});
    EXPECT_TRUE(commandLines.value(0).startsWith(QLatin1Char('"') + Win(fake) + QStringLiteral("\" /startapp")));
    // Quoting is decided for each file: "a b.buj" needs it, "c.buj" does not.
    EXPECT_TRUE(commandLines.value(0).endsWith(QStringLiteral(" /noaction \"") + a + QStringLiteral("\" ") + c));
    const QList<QStringList> rec = Records();
    // A sequential run is one process that gets all checked files. The quotes are gone in its
    // record, and the path with the space arrives as a single argument.
    ASSERT_EQ(rec.size(), 1);
    EXPECT_EQ(rec[0], QStringList({"/startapp:orvstarter", "/prompt:delay", "/nosound", "/wait:5", "/force", "/noaction", a, c}));
    EXPECT_EQ(run.LogList, QStringList({"      Backup task: " + a, "      Backup task: " + c}));
    EXPECT_EQ(run.ErrCount, 0);
}

TEST_F(StarterRunTest, ParallelRunNumbersAndDelaysByListPosition)
{
    TTaskProperties g(QStringLiteral("Par"));
    g.User = QStringLiteral("backup");
    g.Pwd = QStringLiteral("pw");
    g.PwdPrompt = false;
    g.ParProc = true;
    // The delay is this value times the position in the list, counted from 0, and "/xinst" is the
    // position plus 1. Unchecked tasks keep their place: with p1 left out, "p 2.buj" still gets 2
    // * 10 = 20 and instance 3. The first task has a delay of 0 and so no "/delay" at all.
    g.StartDelay = 10;
    g.Status = 0;
    g.PlaySound = true;
    const QString f[] = {Task(QStringLiteral("p0.buj")), Task(QStringLiteral("p1.buj")), Task(QStringLiteral("p 2.buj")),
                         Task(QStringLiteral("p3exit4.buj"))};
    g.AddTask(f[0], true);
    g.AddTask(f[1], false);
    g.AddTask(f[2], true);
    g.AddTask(f[3], true);
    int processed = 0;
    run.ProcessMessages = [&processed] { ++processed; };
    ASSERT_TRUE(run.RunGroup(g, false));
    // Three processes are started, so the callback has to come more often than once for each of
    // them.
    EXPECT_GT(processed, 3);
    const QStringList base = {"/startapp:orvstarter", "/prompt:quiet", "/force", "/noaction"};
    const QList<QStringList> rec = Records();
    ASSERT_EQ(rec.size(), 3);
    EXPECT_EQ(rec[0], base + QStringList({"/xinst:1", f[0]}));
    EXPECT_EQ(rec[1], base + QStringList({"/delay:20", "/xinst:3", f[2]}));
    EXPECT_EQ(rec[2], base + QStringList({"/delay:30", "/xinst:4", f[3]}));
    EXPECT_EQ(run.ErrCount, 1);
    // With one process per file, the message names the task that failed; the message of a
    // sequential run has no such ending.
    EXPECT_EQ(run.LogList.last(), QStringLiteral("  *** Error reported by Orvane: Errors during backup! - Backup task: ") + f[3]);
}

TEST_F(StarterRunTest, ExitCodesInTheRunLogAndOnScreen)
{
    TStarterSettings settings;
    TStarterOptions options;
    options.Force = true;
    for (int code = 0; code <= 6; ++code) {
        auto g = std::make_unique<TTaskProperties>(QStringLiteral("G%1").arg(code));
        g->User = QStringLiteral("backup");
        g->Pwd = QStringLiteral("pw");
        g->PwdPrompt = false;
        g->AddTask(Task(QStringLiteral("exit%1.buj").arg(code)), true);
        settings.Groups.push_back(std::move(g));
        // The groups are asked for in lower case, "g0" for "G0", so the names have to match
        // regardless of case.
        options.ConfigList << QStringLiteral("g%1").arg(code);
    }
    // Index 3 lies behind g0, g1 and g2. As g0 reports nothing, the unknown group must be the
    // third error, which shows that the run goes on after it and keeps the order of the list.
    options.ConfigList.insert(3, QStringLiteral("Nobody"));
    options.LogOffMode = TStarterDownMode::Restart;
    ASSERT_TRUE(run.CheckForce(options, settings));
    const QStringList &log = run.LogList;
    EXPECT_TRUE(log.value(0).endsWith(QStringLiteral(".0)"))) << log.value(0).toStdString(); // title (version)
    EXPECT_TRUE(log.value(1).startsWith(QStringLiteral("  ==> Start: ")));
    QStringList errors;
    for (const QString &l : log)
        if (l.startsWith(QStringLiteral("  *** ")))
            errors << l;
    EXPECT_EQ(errors, QStringList({"  *** Error reported by Orvane: Task not found!",
                                   "  *** Error reported by Orvane: Destination path not found!",
                                   "  *** Unknown group: Nobody",
                                   "  *** Error reported by Orvane: Source directory not found!",
                                   "  *** Error reported by Orvane: Errors during backup!",
                                   "  *** Error reported by Orvane: The backup was aborted by the user or due to an error!",
                                   "  *** Error reported by Orvane: Invalid task configuration!"}));
    // The six exit codes from 1 to 6 and the unknown group; code 0 is no error.
    EXPECT_EQ(run.ErrCount, 7);
    EXPECT_TRUE(log.contains(QStringLiteral("  ->  Backup group: G0 - User name: backup")));
    // The announcement of the restart comes after the end line, so the end line is the last but
    // one.
    EXPECT_TRUE(log.value(log.size() - 2).startsWith(QStringLiteral("  ==> End: ")));
    EXPECT_EQ(log.last(), QStringLiteral("  ==> The system will be restarted!"));

    // From the window: a box for each failure, except "errors during backup" where orvane shows
    // its own status window.
    QStringList boxes;
    run.ShowError = [&boxes](const QString &text) { boxes << text; };
    TTaskProperties g(QStringLiteral("W"));
    g.Pwd = QStringLiteral("pw");
    g.PwdPrompt = false;
    g.AddTask(Task(QStringLiteral("exit4.buj")), true);
    // Status 3 is the "error" prompt, the case without a box; with status 1 below the same exit
    // code does show one.
    g.Status = 3;
    run.RunGroup(g, true);
    EXPECT_TRUE(boxes.isEmpty());
    g.Status = 1;
    run.RunGroup(g, true);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Error reported by Orvane: Errors during backup!")});
    // An empty task list is reported in a box as well, before anything could be started.
    g.Tasks.clear();
    run.RunGroup(g, true);
    EXPECT_EQ(boxes.last(), QStringLiteral("No backup tasks specified!"));
}

TEST_F(StarterRunTest, PasswordsStartFailuresAndTheLogFile)
{
    TStarterSettings settings;
    // Neither group sets a password or touches PwdPrompt, so the run has to ask for one.
    for (const char *name : {"Ask", "Later"}) {
        auto g = std::make_unique<TTaskProperties>(QString::fromLatin1(name));
        g->User = QStringLiteral("backup");
        g->AddTask(Task(QStringLiteral("a.buj")), true);
        settings.Groups.push_back(std::move(g));
    }
    TStarterOptions options;
    options.Force = true;
    options.WriteLog = true;
    options.ConfigList = {QStringLiteral("Ask"), QStringLiteral("Later")};
    run.LogName = Win(dir.file(QStringLiteral("cfg/OrvStarter.log")));
    QDir().mkpath(dir.file(QStringLiteral("cfg")));

    // The question names user and group; cancelling it stops the run.
    QStringList prompts;
    // Returning false stands for a cancelled question.
    run.AskPassword = [&prompts](const QString &prompt, QString &) {
        prompts << prompt;
        return false;
    };
    ASSERT_TRUE(run.CheckForce(options, settings));
    // One prompt only: cancelling ends the whole run, so the question for Later is never put.
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Enter the password for user \"backup\"\r\nto start the the backups of group \"Ask\"")});
    EXPECT_TRUE(run.LogList.contains(QStringLiteral("  *** Canceled by user")));
    EXPECT_FALSE(run.LogList.contains(QStringLiteral("  ->  Backup group: Later - User name: backup")));
    EXPECT_TRUE(commandLines.isEmpty());

    // An answered question; then a start that fails.
    run.AskPassword = [](const QString &, QString &pwd) {
        pwd = QStringLiteral("typed");
        return true;
    };
    // Throws as a failed logon would. The text of the exception has to end up in the log behind
    // "Error on starting Orvane: ", and CheckForce still returns true.
    run.StartFunc = [](const QString &, const QString &, const QString &, const QString &, const QString &) -> win::ProcessHandle {
        throw EProcessError(QStringLiteral("The user name or password is incorrect. (0x0000052E)"));
    };
    options.ConfigList = {QStringLiteral("Later")};
    ASSERT_TRUE(run.CheckForce(options, settings));
    EXPECT_TRUE(run.LogList.contains(
        QStringLiteral("  *** Error on starting Orvane: The user name or password is incorrect. (0x0000052E)")));
    EXPECT_EQ(run.ErrCount, 1);

    // Both runs are in the log file, each followed by an empty line, with CR LF line ends.
    const QByteArray text = orvtest::readFile(dir.file(QStringLiteral("cfg/OrvStarter.log")));
    // Two start lines show that the second run was added to the file and did not replace the
    // first.
    EXPECT_EQ(text.count("  ==> Start: "), 2);
    EXPECT_EQ(text.count("\r\n\r\n"), 2);
    // Two line feeds in a row would mean an empty line written without its CR.
    EXPECT_FALSE(text.contains("\n\n"));

    // Without the backup program nothing runs, and with "force" the program ends.
    run.OrvPath.clear();
    QString shown;
    run.ShowError = [&shown](const QString &t) { shown = t; };
    EXPECT_TRUE(run.CheckForce(options, settings));
    EXPECT_EQ(shown, QStringLiteral("\"orvane.exe\" not found on this system!"));
    // The result tells whether the program is to end. The same missing backup program gives false
    // once "force" is off.
    options.Force = false;
    EXPECT_FALSE(run.CheckForce(options, settings));
}

TEST_F(StarterRunTest, EditingATaskAndItsLog)
{
    TTaskProperties g(QStringLiteral("Edit"));
    g.User = QStringLiteral("backup");
    g.Pwd = QStringLiteral("pw");
    g.AltLogDir = QStringLiteral("D:\\Logs");
    const QString a = Task(QStringLiteral("a b.buj"));
    const QString e3 = Task(QStringLiteral("exit3.buj"));
    g.AddTask(a, true);
    g.AddTask(e3, false);
    // Editing uses a shorter command line than a backup: no prompt, "/force" or "/noaction", and
    // "/edit" stands behind the file.
    EXPECT_EQ(run.BuildEditCommandLine(g, a),
              QLatin1Char('"') + Win(fake) + QStringLiteral("\" /startapp:orvstarter /logdir:D:\\Logs \"") + a + QStringLiteral("\" /edit"));
    QStringList boxes;
    run.ShowError = [&boxes](const QString &t) { boxes << t; };
    // Index -1 opens the first task of the list, as the recorded path of a shows.
    run.EditTaskAsUser(g, -1);
    EXPECT_EQ(Records(), QList<QStringList>({{"/startapp:orvstarter", "/logdir:D:\\Logs", a, "/edit"}}));
    EXPECT_TRUE(boxes.isEmpty());
    // Index 1 is unchecked, yet it is opened: the check mark does not matter for editing. Its exit
    // code 3 must lead to a box.
    run.EditTaskAsUser(g, 1);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Error reported by Orvane: Source directory not found!")});

    // The log of a task file, the way orvane names it.
    const QString settingsFolder = Win(dir.path()) + QStringLiteral("\\cfg\\");
    // The task file sets no LogName and no log folder is passed, so the default name in the
    // settings folder applies.
    EXPECT_EQ(FindTaskLog(NoProgramContext(), a, run.OrvPath, QString(), settingsFolder), settingsFolder + QStringLiteral("orvane.log"));
    // For a task file that does not exist the answer is an empty string.
    EXPECT_EQ(FindTaskLog(NoProgramContext(), Win(dir.file(QStringLiteral("tasks/none.buj"))), run.OrvPath, QString(), settingsFolder), QString());
    const QString named = Win(dir.write(QStringLiteral("tasks/Night.buj"), "[Global]\r\nLogName=%TaskName%.log\r\n"));
    // %TaskName% becomes the file name without its extension, so Night.buj gives Night.log.
    EXPECT_EQ(FindTaskLog(NoProgramContext(), named, run.OrvPath, QString(), settingsFolder), settingsFolder + QStringLiteral("Night.log"));
    const QString logDir = Win(dir.file(QStringLiteral("logs")));
    QDir().mkpath(dir.file(QStringLiteral("logs")));
    // A log folder passed in takes the place of the settings folder. It has no backslash at its
    // end here, so one has to be added.
    EXPECT_EQ(FindTaskLog(NoProgramContext(), named, run.OrvPath, logDir, settingsFolder), logDir + QStringLiteral("\\Night.log"));
    // A LogName with a full path wins over both folders, and the placeholder is replaced in lower
    // case too: C:\Logs\%taskname%.txt becomes C:\Logs\Full.txt.
    const QString full = Win(dir.write(QStringLiteral("tasks/Full.buj"), "[Global]\r\nLogName=C:\\Logs\\%taskname%.txt\r\n"));
    EXPECT_EQ(FindTaskLog(NoProgramContext(), full, run.OrvPath, logDir, settingsFolder), QStringLiteral("C:\\Logs\\Full.txt"));
}
