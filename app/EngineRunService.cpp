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
    explicit TControlledHost(TRunControl &Control) : m_control(Control) {}
    void SetExitCode(int Code, int AutoIndex) override { m_control.SetExitCode(Code, AutoIndex); }
    int ExitCode() const override { return m_control.ResultCode(); }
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
};

} // namespace

TEngineRunService::TEngineRunService(TRunControl &Control) : m_control(Control) {}

TBuResult TEngineRunService::DoBackupJob(const TRunRequest &Request)
{
    TTaskFile task;
    TRunDisplay display;
    TControlledHost host(m_control);
    host.BuAction = Request.PendingAction;
    TBackupContext context{task, ProgramLog(), display, host, Request};
    // The engine leaves the code alone when a task file exists but cannot be loaded; such a run
    // must not end the program with the success code of the run before it.
    m_control.SetExitCode(0, 0);
    const TBuResult result = RunEngine(context);
    if (result == brError && m_control.ResultCode() == 0)
        m_control.SetExitCode(6, Request.AutoIndex);
    m_status = m_control.ResultCode() == 5 ? bsCanceled : bsOK;
    return result;
}

TBuResult TEngineRunService::RunEngine(TBackupContext &Context)
{
    return ::DoBackupJob(Context);
}
