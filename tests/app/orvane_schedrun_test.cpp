// A scheduled task made as the wizard makes it, for a backup task file, run by the task service
// as it would run on its schedule: the real orvane backs up, and the service keeps the run's time
// and result, which the Task Scheduler page lists.
#include "app/SchedTaskList.h"
#include "app/TaskSchedUtils.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/ProgramContext.h"
#include "foundation/SchedTaskArgs.h"
#include "foundation/WinTask.h"
#include "platform/WinPath.h"
#include "platform/WinTaskService.h"
#include "support/ProgramRun.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"
#include "tasks/TaskFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "OrvTestPaths.h"

namespace {

class ScheduledRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        win::setTaskStoreFolder(dir.file(QStringLiteral("store")));
        ASSERT_EQ(OpenTaskScheduler(scheduler), 0u);
        // what the service starts inherits this environment: the drive table, the power log, a
        // home of the test
        saved = {{"ORVANE_DRIVES", qgetenv("ORVANE_DRIVES")}, {"HOME", qgetenv("HOME")},
                 {"QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM")}};
        qputenv("ORVANE_DRIVES", drives.environmentValue().toUtf8());
        QDir().mkpath(dir.file(QStringLiteral("home")));
        qputenv("HOME", dir.file(QStringLiteral("home")).toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        drives.write(QStringLiteral("C:\\Data\\a.txt"), "alpha");
        QDir().mkpath(drives.host(QStringLiteral("C:\\cfg")));
    }
    void TearDown() override
    {
        for (const auto &[name, value] : saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
        scheduler.reset();
        win::setTaskStoreFolder(QString());
    }

    // A backup task of C:\Data into C:\Bak, logging into C:\Logs.
    QString BackupTask(const QString &name)
    {
        TTaskFile task(ProgramContext());
        task.ResetTask();
        task.Settings.Destination = QStringLiteral("C:\\Bak");
        task.Settings.DestMode = StorageModes::OneDir;
        task.Settings.TaskLogMode = 2;
        task.Settings.TaskLogName = QStringLiteral("C:\\Logs\\%taskname%.log");
        auto e = std::make_unique<TExtensionList>(TTimePeriod(), TSubDirMode::Normal);
        e->SPath = e->VPath = QStringLiteral("C:\\Data");
        e->Selected = true;
        task.Sources.Add(std::move(e));
        const QString file = folder + name;
        QDir().mkpath(drives.host(folder));
        EXPECT_TRUE(task.SaveTaskFile(file));
        return file;
    }

    // Registers a scheduled task for the task files as the wizard saves a new one with its
    // defaults and a daily schedule; its name.
    QString Schedule(const QString &files, const TSchedProgramPage &options = {})
    {
        QString name, first;
        NewTaskNameAndArguments(TOrvAction::Backup, files, QString(), folder, name, first);
        auto task = NewScheduledTaskDefinition(*scheduler, program, first);
        TSchedProgramPage page = options;
        SetArguments(page, first, folder);
        page.NoSplash = options.NoSplash;
        page.Status = options.Status;
        page.WaitSeconds = options.WaitSeconds;
        page.UserOptions = options.UserOptions;
        page.IniFile = QStringLiteral("C:\\cfg\\orvane.ini");
        TSchedSaveValues save;
        save.Kind = TOrvAction::Backup;
        save.Description = task->Description();
        save.ProgramFile = program;
        TAdvancedSettings adv;
        ApplyDefinitionValues(*task, save, page, first, folder, adv);
        TSchedTriggerValues v;
        v.Start = Now() + 1;
        ApplyTriggerValues(*task->NewTrigger(TWinTaskTriggerType::Daily), v, adv, 0, 0);
        int nr = 0;
        QString error;
        EXPECT_EQ(RegisterScheduledTask(*scheduler->TaskFolder(), name, *task, QString(), QString(), nr, error), 1)
            << error.toStdString();
        return name;
    }

    win::RegisteredTaskInfo Info(const QString &name)
    {
        win::RegisteredTaskInfo info;
        EXPECT_EQ(win::getRegisteredTask(QStringLiteral("\\"), name, info), 0u);
        return info;
    }

    // Runs the task as its schedule would and waits for its end; the service's record of it.
    win::RegisteredTaskInfo RunAndWait(const QString &name)
    {
        EXPECT_EQ(win::runTask(QStringLiteral("\\"), name, {}), 0u);
        win::RegisteredTaskInfo info;
        EXPECT_TRUE(orvtest::waitUntil([&] {
            info = Info(name);
            return info.State != win::TaskStateRunning;
        }, 60000));
        return info;
    }

    orvtest::TempDir dir;
    orvtest::TempDrives drives;
    std::unique_ptr<TWinTaskScheduler> scheduler;
    const QString folder = QStringLiteral("C:\\Tasks\\");
    // the program's folder lies on no drive of the test: the program names itself by its host path
    const QString program = QStringLiteral(ORV_BINARY_DIR "/bin/orvane");
    QList<QPair<const char *, QByteArray>> saved;
};

} // namespace

TEST_F(ScheduledRun, TheServiceRunsTheBackupAndKeepsItsTimeAndResult)
{
    const QString file = BackupTask(QStringLiteral("daily.buj"));
    const QString name = Schedule(file);
    EXPECT_EQ(name, QStringLiteral("Backup-daily"));
    const double before = win::localNow();
    const win::RegisteredTaskInfo info = RunAndWait(name);
    EXPECT_EQ(drives.read(QStringLiteral("C:\\Bak\\a.txt")), QByteArray("alpha"));
    EXPECT_EQ(info.LastTaskResult, 0u);
    EXPECT_GE(info.LastRunTime, before - 1.0 / 86400);
    EXPECT_GT(info.NextRunTime, info.LastRunTime);
    EXPECT_FALSE(drives.read(QStringLiteral("C:\\Logs\\daily.log")).isEmpty());
}

// A start while the task still runs is dropped (the wizard's tasks run one instance at a time),
// and a run whose task file has gone since it was scheduled ends with the program's code for a
// missing task, which the service keeps as the last result.
TEST_F(ScheduledRun, ASecondStartIsDroppedAndAMissingTaskFileIsTheLastResult)
{
    const QString file = BackupTask(QStringLiteral("daily.buj"));
    TSchedProgramPage slow;
    slow.UserOptions = QStringLiteral("/delay:2"); // the run waits before it starts
    const QString name = Schedule(file, slow);
    ASSERT_EQ(win::runTask(QStringLiteral("\\"), name, {}), 0u);
    ASSERT_EQ(Info(name).State, win::TaskStateRunning);
    const win::RegisteredTaskInfo info = RunAndWait(name);
    EXPECT_EQ(info.LastTaskResult, 0u);
    const QString log = QString::fromUtf8(drives.read(QStringLiteral("C:\\Logs\\daily.log")));
    EXPECT_EQ(log.count(QStringLiteral("  ==> Start: ")), 1) << log.toStdString();

    ASSERT_TRUE(QFile::rename(drives.host(file), drives.host(folder + QStringLiteral("moved.buj"))));
    EXPECT_EQ(RunAndWait(name).LastTaskResult, 1u);
}
