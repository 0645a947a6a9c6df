// The programs before and after a backup: how their exit codes are judged, time-outs, programs
// not found, the placeholders of their command lines and the password that only the program
// sees; then the run around them: the abort of a run by the program before it, and when the
// program after it runs or is skipped.
#include "EngineFixture.h"

#include "engine/ExternalProgs.h"
#include "foundation/ProgramSettings.h"
#include "support/TestSupport.h"
#include "foundation/ProgramContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

using namespace orvtest;

namespace {

// A script that writes its arguments after the first one line by line into args.txt beside it
// and ends with the first one as its exit code.
const QByteArray kArgsScript = "#!/bin/sh\nd=$(dirname \"$0\")\ncode=$1\nshift\nprintf '%s\\n' \"$@\" > \"$d/args.txt\"\n"
                               "exit $code\n";

class ExtProgTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        program.TaskFolder = QStringLiteral("C:\\tasks\\");
        script(QStringLiteral("C:\\tasks\\prog.sh"), kArgsScript);
        log.OpenLogFile(3, QStringLiteral("run.log"), false);
    }
    void TearDown() override
    {
        log.CloseLogFile(false);
        EngineTest::TearDown();
    }

    void script(const QString &name, const QByteArray &text)
    {
        const QString h = drives.write(name, text);
        QFile::setPermissions(h, QFile::permissions(h) | QFile::ExeOwner | QFile::ExeUser);
    }

    TExtProgResult runProg(const QString &command, int errorLevel, int status, int wait = epEnabled,
                           TInteraction interaction = TInteraction::Quiet)
    {
        TExternalProg p;
        p.Command = command;
        p.ErrorLevel = errorLevel;
        p.Wait = wait;
        TExtProgContext c{log, host, program};
        c.TaskName = QStringLiteral("C:\\tasks\\t.buj");
        c.BaseDest = QStringLiteral("E:\\backup");
        const TExtProgResult r = RunExternalProgram(p, interaction, status, c);
        log.FlushLogFile(1);
        return r;
    }

    QStringList args() const
    {
        return QString::fromUtf8(drives.read(QStringLiteral("C:\\tasks\\args.txt"))).split(u'\n', Qt::SkipEmptyParts);
    }
};

TEST_F(ExtProgTest, ExitCodesAgainstTheLimitAndTheFlags)
{
    struct Case {
        const char *name;
        int code;       // the program's exit code
        int limit;      // ErrorLevel
        int status;     // -1 before the backup, else the run's outcome
        quint8 kind;
        const char *line;
    };
    const Case cases[] = {
        {"before, 0 under limit 1", 0, 1, -1, epSuccess, "  ### External program was successful: C:\\tasks\\prog.sh"},
        {"before, 1 reaches limit 1", 1, 1, -1, epBadLevel,
         "  ### Error executing: C:\\tasks\\prog.sh -> Returned errorlevel = 1"},
        {"before, 3 below limit 5", 3, 5, -1, epSuccess,
         "  ### External program (C:\\tasks\\prog.sh) returned accepted errorlevel: 3"},
        {"after, any level with ignore flag", 7, epcIgnoreExitCode, 0, epSuccess,
         "  ### External program (C:\\tasks\\prog.sh) returned accepted errorlevel: 7"},
        {"after, level without ignore flag", 2, epcErrors, 0, epBadLevel,
         "  ### Error executing: C:\\tasks\\prog.sh -> Returned errorlevel = 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        log.CloseLogFile(false);
        log.OpenLogFile(3, QStringLiteral("run.log"), false);
        const TExtProgResult r = runProg(QStringLiteral("C:\\tasks\\prog.sh %1").arg(c.code), c.limit, c.status);
        EXPECT_EQ(r.Kind, c.kind);
        EXPECT_EQ(r.Value, c.code);
        EXPECT_TRUE(logText().contains(QString::fromUtf8(c.line).replace(QStringLiteral(".sh"), QStringLiteral(".sh %1").arg(c.code))))
            << logText().toStdString();
    }
}

TEST_F(ExtProgTest, NotFoundAndNotEnabled)
{
    TExtProgResult r = runProg(QStringLiteral("C:\\tasks\\missing.sh 0"), 1, -1);
    EXPECT_EQ(r.Kind, epNotFound);
    EXPECT_TRUE(logText().contains(QStringLiteral("  ### External program not found: C:\\tasks\\missing.sh 0")));
    // a relative name is looked for in the task folder
    EXPECT_EQ(runProg(QStringLiteral("prog.sh 0"), 1, -1).Kind, epSuccess);
    // switched off or empty: nothing runs, nothing is logged
    clearLog();
    EXPECT_EQ(runProg(QStringLiteral("C:\\tasks\\prog.sh 0"), 1, -1, 0).Kind, epNotRun);
    EXPECT_EQ(runProg(QString(), 1, -1).Kind, epNotRun);
    EXPECT_FALSE(logText().contains(QStringLiteral("###")));
}

TEST_F(ExtProgTest, TimeOutEndsTheWaitAndCanBeIgnored)
{
    script(QStringLiteral("C:\\tasks\\slow.sh"), "#!/bin/sh\nsleep 20\n");
    TExtProgResult r = runProg(QStringLiteral("C:\\tasks\\slow.sh"), 1, -1, epEnabled | 1);
    EXPECT_EQ(r.Kind, epNotRunOk);
    EXPECT_EQ(r.Value, 258);
    EXPECT_TRUE(logText().contains(QStringLiteral("  ### Time out executing external program: C:\\tasks\\slow.sh")));
    r = runProg(QStringLiteral("C:\\tasks\\slow.sh"), 1, -1, epEnabled | epIgnoreTimeout | 1);
    EXPECT_EQ(r.Kind, epSuccess);
}

TEST_F(ExtProgTest, PlaceholdersOfTheCommandLine)
{
    qputenv("ORVTEST_EXT", "from-env");
    const TExtProgResult r = runProg(
        QStringLiteral("C:\\tasks\\prog.sh 0 %TaskName% %dest% %status% %logfile% %ORVTEST_EXT% %taskdir% %nosuchvar%"), 1,
        4);
    qunsetenv("ORVTEST_EXT");
    ASSERT_EQ(r.Kind, epSuccess);
    EXPECT_EQ(args(), (QStringList{QStringLiteral("C:\\tasks\\t.buj"), QStringLiteral("E:\\backup"), QStringLiteral("4"),
                                   QStringLiteral("C:\\logs\\run.log"), QStringLiteral("from-env"),
                                   QStringLiteral("C:\\tasks"), QStringLiteral("%nosuchvar%")}));
    // the log was given up while the program ran and is appended to afterwards
    log.WriteToLog(QStringLiteral("after the program"));
    log.FlushLogFile(1);
    const QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral("Starting external program")));
    EXPECT_TRUE(text.contains(QStringLiteral("after the program")));
}

// The program works in the task folder; the process that starts it keeps its own current folder
// all the while (other runs' threads resolve paths against it).
TEST_F(ExtProgTest, ProgramWorksInTheTaskFolderAndTheProgramsFolderStays)
{
    script(QStringLiteral("C:\\tasks\\where.sh"),
           "#!/bin/sh\nd=$(dirname \"$0\")\npwd > \"$d/args.txt\"\nreadlink /proc/$1/cwd >> \"$d/args.txt\"\n");
    const QString before = QDir::currentPath();
    const TExtProgResult r =
        runProg(QStringLiteral("C:\\tasks\\where.sh ") + QString::number(QCoreApplication::applicationPid()), 1, 0);
    ASSERT_EQ(r.Kind, epSuccess);
    const QStringList lines = args();
    ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    EXPECT_EQ(QDir(lines.at(0)).canonicalPath(), QDir(drives.host(QStringLiteral("C:\\tasks"))).canonicalPath());
    EXPECT_EQ(QDir(lines.at(1)).canonicalPath(), QDir(before).canonicalPath());
    EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(ExtProgTest, PasswordReachesOnlyTheProgram)
{
    // a password that looks like placeholders is passed as typed
    host.ProgramPassword = QStringLiteral("Pw-%date%-%taskname%");
    const TExtProgResult r = runProg(QStringLiteral("C:\\tasks\\prog.sh 0 --pw=%PASSWORD%"), 1, -1, epEnabled, TInteraction::Prompt);
    ASSERT_EQ(r.Kind, epSuccess);
    EXPECT_EQ(args(), QStringList{QStringLiteral("--pw=Pw-%date%-%taskname%")});
    ASSERT_EQ(host.PasswordQuestions.size(), 1);
    EXPECT_EQ(host.PasswordQuestions.first(),
              QStringLiteral("External program before backup|Executing the external program:\r\n"
                             "C:\\tasks\\prog.sh 0 --pw=<password prompt>\r\nrequires a password!"));
    const QString text = logText();
    EXPECT_FALSE(text.contains(QStringLiteral("Pw-")));
    EXPECT_TRUE(text.contains(QStringLiteral("  ### External program was successful: C:\\tasks\\prog.sh 0 --pw=<password prompt>")));

    // a cancelled prompt: not run, nothing logged
    host.ProgramPassword.clear();
    clearLog();
    log.CloseLogFile(false);
    log.OpenLogFile(3, QStringLiteral("run.log"), false);
    EXPECT_EQ(runProg(QStringLiteral("C:\\tasks\\prog.sh 0 %password%"), 1, -1).Kind, epNotRunOk);
    EXPECT_FALSE(logText().contains(QStringLiteral("###")));
}

// ---- the run around them ----

class ExtProgRunTest : public ExtProgTest
{
protected:
    void SetUp() override
    {
        ExtProgTest::SetUp();
        log.CloseLogFile(false);
        clearLog();
        drives.write(QStringLiteral("C:\\src\\a.txt"), "a");
        addSource(QStringLiteral("C:\\src"));
        task.ActTaskName = QStringLiteral("C:\\tasks\\t.buj");
    }
};

TEST_F(ExtProgRunTest, ProgramBeforeAbortsTheRunWithExitFour)
{
    task.Settings.BuPreCmd = {QStringLiteral("C:\\tasks\\prog.sh 3"), 2, epEnabled};
    EXPECT_EQ(run(), TBuResult::Error);
    EXPECT_EQ(host.Exit, 4);
    EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup"), false));
    const QString text = logText();
    EXPECT_TRUE(text.contains(QStringLiteral("  ### Error executing: C:\\tasks\\prog.sh 3 -> Returned errorlevel = 3")));
    EXPECT_TRUE(text.contains(QStringLiteral("  ==> End: ")));
    EXPECT_TRUE(host.Mail.contains(QStringLiteral("  ### Error executing: C:\\tasks\\prog.sh 3 (Returned errorlevel = 3)")));

    // not found: the run goes on; its status names the failed program
    host = RecordingHost();
    clearLog();
    task.Settings.BuPreCmd = {QStringLiteral("C:\\tasks\\none.sh"), 1, epEnabled};
    EXPECT_EQ(run(), TBuResult::OK);
    EXPECT_EQ(host.Exit, 0);
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(host.MailStatus, QStringLiteral("  Status: OK (External program failed)"));
    EXPECT_TRUE(host.Mail.contains(QStringLiteral("  ### External program not found: C:\\tasks\\none.sh")));
}

TEST_F(ExtProgRunTest, ProgramAfterRunsOrIsSkippedByTheOutcome)
{
    script(QStringLiteral("C:\\tasks\\after.sh"), "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/status.txt\"\n");
    ForceDirectories(QStringLiteral("C:\\empty"));
    enum Scene { Copied, NothingNew, MissingSource, Cancelled };
    struct Case {
        const char *name;
        Scene scene;
        int flags;
        int outcome;
        bool runs;
    };
    const Case cases[] = {
        {"files copied, flag idle", Copied, epcIdle, 0, true},
        {"nothing copied, flag idle", NothingNew, epcIdle, 0, false},
        {"nothing copied, no flag", NothingNew, 0, 0, true},
        {"missing source, flag errors", MissingSource, epcErrors, 4, false},
        {"missing source, flag cancel", MissingSource, epcCanceled, 4, true},
        {"cancelled, flag cancel", Cancelled, epcCanceled, 5, false},
        {"cancelled, flag errors", Cancelled, epcErrors | epcIdle, 5, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host = RecordingHost();
        clearLog();
        QFile::remove(drives.host(QStringLiteral("C:\\tasks\\status.txt")));
        RemoveFileIfExists(QStringLiteral("E:\\backup\\C\\src\\a.txt"), true);
        task.Sources.Clear();
        display.Hook = nullptr;
        addSource(c.scene == MissingSource ? QStringLiteral("C:\\nowhere")
                  : c.scene == NothingNew  ? QStringLiteral("C:\\empty")
                                           : QStringLiteral("C:\\src"));
        if (c.scene == Cancelled)
            display.Hook = [this] {
                if (current && current->BuStatus == TBuStatus::OK)
                    current->CancelJob(true);
            };
        task.Settings.BuPostCmd = {QStringLiteral("C:\\tasks\\after.sh %status%"), c.flags, epEnabled};
        run();
        const QByteArray status = drives.read(QStringLiteral("C:\\tasks\\status.txt")).trimmed();
        if (c.runs) {
            EXPECT_EQ(status, QByteArray::number(c.outcome));
        } else {
            EXPECT_TRUE(status.isEmpty());
            EXPECT_TRUE(logText().contains(QStringLiteral("  ### External program after backup was skipped [%1]").arg(c.outcome)))
                << logText().toStdString();
        }
    }
}

} // namespace
