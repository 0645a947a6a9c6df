#include "EngineRunService.h"

#include "engine/BackupRun.h"
#include "engine/LogService.h"
#include "tasks/TaskFile.h"

namespace {

// The engine's questions and results go to the controller; everything else keeps the
// unattended defaults.
class TControlledHost : public TBackupHost
{
public:
    explicit TControlledHost(TRunControl &Control) : m_control(Control) {}
    void SetExitCode(int Code, int AutoIndex) override { m_control.SetExitCode(Code, AutoIndex); }
    int ExitCode() const override { return m_control.ResultCode(); }

private:
    TRunControl &m_control;
};

} // namespace

TEngineRunService::TEngineRunService(TRunControl &Control) : m_control(Control) {}

TBuResult TEngineRunService::DoBackupJob(const TBackupJob &Job)
{
    TTaskFile task;
    TRunDisplay display;
    TControlledHost host(m_control);
    host.BuAction = m_pendingAction;
    TLogService &log = ProgramLog();
    if (m_options.CmdProtMode >= 0)
        log.CmdProtMode = m_options.CmdProtMode;
    TBackupContext context{task, log, display, host, {}};
    context.Options.CmdZip = m_options.CmdZip;
    context.Options.BuDir = m_options.BuDir;
    context.Options.SpecMode = m_options.SpecMode;
    context.Options.DelTemp = m_options.DeleteTemp;
    // The engine leaves the code alone when a task file exists but cannot be loaded; such a run
    // must not end the program with the success code of the run before it.
    m_control.SetExitCode(0, 0);
    const TBuResult result = ::DoBackupJob(context, Job.Index, Job.Interaction, Job.TaskFile);
    if (result == brError && m_control.ResultCode() == 0)
        m_control.SetExitCode(6, Job.Index);
    m_status = m_control.ResultCode() == 5 ? bsCanceled : bsOK;
    return result;
}
