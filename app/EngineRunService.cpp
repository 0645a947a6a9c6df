#include "EngineRunService.h"

#include "engine/BackupRun.h"
#include "engine/LogService.h"
#include "tasks/TaskFile.h"

#include <cstdio>

namespace {

// The engine's questions and results go to the controller; everything else keeps the
// unattended defaults.
class TControlledHost : public TBackupHost
{
public:
    TControlledHost(TRunControl &Control, const TBackupJob &Job) : m_control(Control), m_job(Job) {}
    void SetExitCode(int Code, int AutoIndex) override { m_control.SetExitCode(Code, AutoIndex); }
    int ExitCode() const override { return m_control.ResultCode(); }
    // The automatic backup of the job: its alternating schedule settles the run's mode.
    TAutoTask *AutoTask(int AutoIndex) override
    {
        return AutoIndex > 0 && AutoIndex == m_job.Index ? m_job.Entry : nullptr;
    }
    int CallerKind() const override { return m_startAppKind; }
    int m_startAppKind = 0;
    // No window shows a box here: the message goes to the error output.
    void ErrorBox(const QString &Text, int TimeoutSeconds) override
    {
        Q_UNUSED(TimeoutSeconds);
        QString line = Text;
        line.replace(QLatin1String("\r\n"), QLatin1String(" "));
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    }

private:
    TRunControl &m_control;
    const TBackupJob &m_job;
};

} // namespace

TEngineRunService::TEngineRunService(TRunControl &Control) : m_control(Control) {}

TBuResult TEngineRunService::DoBackupJob(const TBackupJob &Job)
{
    TTaskFile task;
    TRunDisplay display;
    TControlledHost host(m_control, Job);
    host.BuAction = m_pendingAction;
    host.m_startAppKind = m_options.StartAppKind;
    TLogService &log = ProgramLog();
    if (m_options.CmdProtMode >= 0)
        log.CmdProtMode = m_options.CmdProtMode;
    // The values of the command line that the task takes over: a source folder in place of the
    // task's, the account of the destination.
    task.ReplSourceDir = m_options.ReplSourceDir;
    task.CmdAltUser = m_options.AltUser;
    task.CmdAltPwd = m_options.AltPassword;
    TBackupContext context{task, log, display, host, {}};
    context.Options.CmdZip = m_options.CmdZip;
    context.Options.BuDir = m_options.BuDir;
    context.Options.SpecMode = m_options.SpecMode;
    context.Options.DelTemp = m_options.DeleteTemp;
    context.Options.CmdTmPeriod = m_options.CmdTmPeriod;
    context.Options.ReplSourceDrv = m_options.ReplSourceDrv;
    context.Options.CopyPriority = Job.Priority;
    // The engine leaves the code alone when a task file exists but cannot be loaded; such a run
    // must not end the program with the success code of the run before it.
    m_control.SetExitCode(0, 0);
    const TBuResult result = ::DoBackupJob(context, Job.Index, Job.Interaction, Job.TaskFile);
    if (result == brError && m_control.ResultCode() == 0)
        m_control.SetExitCode(6, Job.Index);
    m_status = m_control.ResultCode() == 5 ? bsCanceled : bsOK;
    return result;
}
