// The seams a run crosses, with the real pieces on both sides: a command line read by the real
// parser reaches the backup engine's run with every value (controller -> run service -> engine),
// the step of an alternating schedule reaches the run (schedule -> engine), and a tool command
// line reaches the restore, verify and clean-up runs (tool command line -> tool run). A value
// lost between two layers fails here.
#include "app/AutoSchedule.h"
#include "app/EngineRunService.h"
#include "app/MainConfig.h"
#include "app/ProgramStart.h"
#include "engine/BackupRun.h"
#include "foundation/AutoTask.h"
#include "foundation/DateTimeUtils.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "tasks/TaskFile.h"
#include "tools/ToolServices.h"
#include "tasks/ToolTasks.h"
#include "foundation/ProgramContext.h"
#include "support/OwnProgramContext.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The program's run service with the engine behind it; it keeps the request of every run the
// engine is handed.
class RecordingService : public TEngineRunService
{
public:
    using TEngineRunService::TEngineRunService;
    QList<TRunRequest> requests;
    QList<int> steps; // the schedule step of each run as the engine saw it (-1: no schedule)

protected:
    TBuResult RunEngine(TBackupContext &context) override
    {
        requests.append(context.Options);
        steps.append(context.Options.AutoEntry ? context.Options.AutoEntry->SchedProps.CycleStep : -1);
        return TEngineRunService::RunEngine(context);
    }
};

// The windows of the tool runs: the wait of every final status.
class StatusUi : public TToolUi
{
public:
    QList<int> waits;
    int ShowStatus(TToolStatusKind, const QString &, const QString &, const QString &, quint32, int wait) override
    {
        waits.append(wait);
        return 0;
    }
};

class RunContracts : public ::testing::Test
{
protected:
    // A task that copies C:\data into E:\backup with its own verbose log C:\logs\<name>.log.
    QString saveTask(const QString &name)
    {
        TTaskFile task(ProgramContext());
        task.ResetTask();
        TTaskSettings &s = task.Settings;
        s.Destination = QStringLiteral("E:\\backup");
        s.DestMode = StorageModes::OneDir;
        s.TaskBufferSize = 65536;
        s.TaskLogMode = 3;
        s.TaskLogName = QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
        QDir().mkpath(drives.host(QStringLiteral("C:\\logs")));
        const QString path = QStringLiteral("C:\\Tasks\\") + name + QStringLiteral(".buj");
        EXPECT_TRUE(task.SaveTaskFile(path));
        return path;
    }
    QString logOf(const QString &name) const
    {
        return QString::fromUtf8(drives.read(QStringLiteral("C:\\logs\\") + name + QStringLiteral(".log")));
    }
    // Where below E:\backup a file of this name was stored ("" when nowhere), with "/".
    QString storedAt(const QString &name) const
    {
        const QString root = drives.host(QStringLiteral("E:\\backup"));
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (f.endsWith(QLatin1Char('/') + name))
                return f.mid(root.size() + 1);
        }
        return QString();
    }
    void setAge(const QString &windowsPath, int days)
    {
        QFile f(drives.host(windowsPath));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
    }
    // The start of orvane without windows up to its start-up actions (the end of the program
    // with its power action is left out).
    void start(TProgram &program, const QStringList &arguments)
    {
        program.WaitSeconds = [](int) {};
        program.Control.SuspendSystem = [this](TSuspendMode mode) { suspended = mode; };
        QStringList args{QStringLiteral("/ini:") + dir.file(QStringLiteral("cfg/orvane.ini")), QStringLiteral("/hide"),
                         QStringLiteral("/logdir:C:\\logs")};
        args += arguments;
        const TCmdLineContext context;
        program.InitFolders(context);
        program.ProcessArguments(args, context);
        program.ResolveIniName();
        program.InitProgram();
        program.RunStartActions();
    }

    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};
    orvtest::TempDir dir;
    TSuspendMode suspended = TSuspendMode::None;
    // The program's state of the test, handed to the program and installed for the parts that
    // read the installed one.
    orvtest::OwnProgramContext own;
};

} // namespace

// Every value of a command line that a backup run takes over reaches the engine's run, and the
// run does what each asks: the source folder read through another drive, the destination
// subfolder, the time slot, the full mode, the log mode, the caller and the end action offered.
TEST_F(RunContracts, CommandLineReachesTheEnginesRun)
{
    const QString taskFile = saveTask(QStringLiteral("t"));
    drives.write(QStringLiteral("C:\\other\\new.txt"), "from C");
    drives.write(QStringLiteral("E:\\other\\new.txt"), "from E");
    drives.write(QStringLiteral("C:\\other\\old.txt"), "old");
    drives.write(QStringLiteral("E:\\other\\old.txt"), "old");
    setAge(QStringLiteral("C:\\other\\old.txt"), 10);
    setAge(QStringLiteral("E:\\other\\old.txt"), 10);

    TProgram program(own.program);
    RecordingService service(program.Control);
    program.Control.SetRunService(&service);
    start(program, {"/prompt:quiet", "/force", "/directory:C:\\other", "/backupdir:sub", "/mode:full", "/timeslot:D2",
                    "/logmode:2", "/startapp:scheduler", "/speed:slow", "/retain", "/wait:17", "/user:bob:se:cret",
                    "/zipname:z.zip", "/repldrive:C=E:", "/xinst:3", "/nosound", "/end:shutdown", taskFile});

    ASSERT_EQ(service.requests.size(), 1);
    const TRunRequest &r = service.requests[0];
    EXPECT_EQ(r.TaskFile, taskFile);
    EXPECT_EQ(r.AutoIndex, -1);
    EXPECT_EQ(r.AutoEntry, nullptr);
    EXPECT_EQ(r.Interaction, TInteraction::Quiet);
    EXPECT_EQ(r.CopyPriority, TThreadPriority::Lowest);
    EXPECT_EQ(r.PendingAction, 1);
    EXPECT_EQ(r.StartAppKind, 1);
    EXPECT_EQ(r.Instance, 3);
    EXPECT_EQ(r.WaitTime, 17);
    EXPECT_EQ(r.CmdZip, QStringLiteral("z"));
    EXPECT_EQ(r.BuDir, QStringLiteral("sub"));
    EXPECT_EQ(r.SpecMode, 1);
    EXPECT_EQ(r.CmdTmPeriod.Mode, TTimeMode::LastDays);
    EXPECT_EQ(r.CmdTmPeriod.Days, 2);
    EXPECT_EQ(r.ReplSourceDrv, QStringLiteral("C=E:"));
    EXPECT_EQ(r.ReplSourceDir, QStringLiteral("C:\\other"));
    EXPECT_EQ(r.AltUser, QStringLiteral("bob"));
    EXPECT_EQ(r.AltPassword, QStringLiteral("se:cret"));
    EXPECT_EQ(r.LogMode, 2);
    EXPECT_FALSE(r.DelTemp);
    EXPECT_FALSE(r.SoundOn);

    // what the engine made of them
    const QString log = logOf(QStringLiteral("t"));
    EXPECT_EQ(program.ExitCode(), 0) << log.toStdString();
    const QString stored = storedAt(QStringLiteral("new.txt"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("sub/"))) << stored.toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\") + QString(stored).replace(u'/', u'\\')), QByteArray("from E"));
    EXPECT_TRUE(storedAt(QStringLiteral("old.txt")).isEmpty()) << "the time slot keeps the old file out";
    EXPECT_TRUE(log.contains(QStringLiteral(" (F)\r\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Started by Windows Task Scheduler"))) << log.toStdString();
    // "logmode:2" (long) in place of the task's verbose log: the verbose file-name line is left out
    EXPECT_FALSE(log.contains(QStringLiteral("  Filename: ") + taskFile)) << log.toStdString();
    // the run ended with the end action it offered
    EXPECT_TRUE(program.Control.DownTask);
    EXPECT_EQ(program.Control.LogOffMode, TDownMode::Shutdown);
}

// The step of an automatic backup's alternating schedule reaches the engine's run: its cycle
// folder and mode, and the step the run took is kept in the entry.
TEST_F(RunContracts, ScheduleStepReachesTheEnginesRun)
{
    const QString taskFile = saveTask(QStringLiteral("s"));
    drives.write(QStringLiteral("C:\\data\\a.txt"), "a");

    TRunControl control(own.program);
    TMainConfig config(own.program);
    RecordingService service(control);
    control.SetRunService(&service);
    TAutoScheduler scheduler(control, config);
    const TDateTime now = Now();
    scheduler.Now = [now] { return now; };
    scheduler.SaveAutoTask = [](int) {};
    config.AutoTasks[0] = std::make_unique<TAutoTask>(taskFile);
    TAutoTask &e = *config.AutoTasks[0];
    e.BuProcess = TAutoStart::Logon;
    e.AutoEnd = TInteraction::Quiet;
    e.SchedProps.StepMode = 1; // daily steps
    e.SchedProps.CycleLength = 5;
    e.SchedProps.SchedMode = TSchedMode::Diff;
    e.SchedProps.CycleStep = 2;
    e.SchedProps.LastCycleStep = 1;
    e.LastTime = now - 1.0 / 24;
    control.LogonTime = now - 2.0 / 24;

    scheduler.RunBackups({}, okStartUp, TThreadPriority::Normal, TInteraction::None);

    ASSERT_EQ(service.requests.size(), 1);
    EXPECT_EQ(service.requests[0].AutoIndex, 1);
    EXPECT_EQ(service.requests[0].AutoEntry, &e);
    EXPECT_EQ(service.requests[0].TaskFile, taskFile);
    EXPECT_EQ(service.steps, QList<int>{2});
    const QString log = logOf(QStringLiteral("s"));
    EXPECT_EQ(control.ResultCode(), 0) << log.toStdString();
    EXPECT_TRUE(storedAt(QStringLiteral("a.txt")).startsWith(QStringLiteral("BD02D/"))) << storedAt(QStringLiteral("a.txt")).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" (D)\r\n"))) << log.toStdString();
    EXPECT_EQ(e.SchedProps.LastCycleStep, 2);
}

// A restore, verify or clean-up command line reaches the tool's run: its interaction and wait
// time (the wait of its final status) and the end action it offers (the result of the list).
TEST_F(RunContracts, ToolCommandLineReachesTheToolRun)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
    drives.write(QStringLiteral("E:\\bak\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\junk\\x.txt"), "x"); // what the clean-up deletes
    QDir().mkpath(drives.host(QStringLiteral("C:\\Tasks")));
    QDir().mkpath(drives.host(QStringLiteral("C:\\logs")));

    TRestoreSettings restore;
    InitRestoreSettings(restore);
    restore.Source = QStringLiteral("E:\\bak");
    restore.DestDir = QStringLiteral("C:\\out");
    restore.Overwrite = 0;
    restore.LogName = QStringLiteral("C:\\logs\\restore.log");
    ASSERT_TRUE(SaveRestoreTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\r.rsj"), restore));
    TVerifySettings verify;
    InitVerifySettings(verify);
    verify.Source = QStringLiteral("E:\\bak");
    verify.DestDir = QStringLiteral("C:\\data");
    verify.Origin = false;
    verify.LogName = QStringLiteral("C:\\logs\\verify.log");
    ASSERT_TRUE(SaveVerifyTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\v.vfj"), verify));
    TCleanupSettings cleanup;
    InitCleanupSettings(cleanup);
    cleanup.Directory = QStringLiteral("C:\\junk");
    cleanup.AgeMode = 0;
    cleanup.LogName = QStringLiteral("C:\\logs\\clean.log");
    ASSERT_TRUE(SaveCleanupTask(DefaultPasswordKeyText(), QStringLiteral("C:\\Tasks\\c.cuj"), cleanup));

    struct Case
    {
        const char *action;
        const char *task;
        const char *prompt;
        int wait;              // the wait the final status is shown with
        TSuspendMode end;      // the end action the run offered and ended with
    } cases[] = {
        {"/restore", "C:\\Tasks\\r.rsj", "/prompt:quiet", -17, TSuspendMode::Standby},
        {"/verify", "C:\\Tasks\\v.vfj", "/prompt:delay", 17, TSuspendMode::Hibernate},
        {"/clean", "C:\\Tasks\\c.cuj", "/prompt:quiet", -17, TSuspendMode::Standby},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        suspended = TSuspendMode::None;
        TProgram program(own.program);
        RecordingService service(program.Control);
        StatusUi ui;
        service.ToolUi = &ui;
        program.Control.SetRunService(&service);
        start(program, {QString::fromLatin1(c.action), QString::fromLatin1(c.prompt), "/wait:17",
                        c.end == TSuspendMode::Standby ? "/end:standby" : "/end:hibernate", QString::fromLatin1(c.task)});
        EXPECT_EQ(program.ExitCode(), 0);
        EXPECT_EQ(ui.waits, QList<int>{c.wait});
        EXPECT_EQ(suspended, c.end);
        EXPECT_TRUE(service.requests.isEmpty());
    }
}
