#include "EngineRunService.h"
#include "ProgressDisplay.h"
#include "RunWindows.h"

#include "engine/BackupRun.h"
#include "engine/LogService.h"
#include "foundation/PathUtils.h"
#include "tasks/TaskFile.h"
#include "foundation/ProgramContext.h"

#include <cstdio>
#include "foundation/ProgramContext.h"

void TControlledHost::ErrorBox(const QString &Text, int TimeoutSeconds)
{
    // No window shows a box here: the message goes to the error output.
    Q_UNUSED(TimeoutSeconds);
    QString line = Text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

TControlledHost::TControlledHost(TRunControl &Control) : m_control(Control)
{
    UseEventLog = Control.Program.UseEventLog;
}

TEngineRunService::TEngineRunService(TRunControl &Control) : m_control(Control) {}

TBuResult TEngineRunService::DoBackupJob(const TRunRequest &Request)
{
    if (m_windows) {
        m_windows->RunName = DelExt(ExtractFileName(Request.TaskFile));
        TWindowRunHost host(m_control, *m_windows);
        TProgressWindowDisplay display(m_windows->Progress());
        display.Options = RunProgressOptions(Request.AutoIndex,
                                             Request.AutoIndex > 0 && Request.AutoIndex == host.LastLogonAutoTask());
        display.Action = Request.PendingAction;
        const TBuResult result = runWith(Request, display, host);
        if (display.CancelAll)
            m_status = TBuStatus::CancelAll;
        return result;
    }
    TRunDisplay display;
    TControlledHost host(m_control);
    return runWith(Request, display, host);
}

TBuResult TEngineRunService::runWith(const TRunRequest &Request, TRunDisplay &Display, TBackupHost &Host)
{
    TTaskFile task(m_control.Program);
    Host.BuAction = Request.PendingAction;
    TBackupContext context{task, ProgramLog(), Display, Host, Request, m_control.Program};
    // The engine leaves the code alone when a task file exists but cannot be loaded; such a run
    // must not end the program with the success code of the run before it.
    m_control.SetExitCode(0, 0);
    const TBuResult result = RunEngine(context);
    if (result == TBuResult::Error && m_control.ResultCode() == 0)
        m_control.SetExitCode(6, Request.AutoIndex);
    m_status = m_control.ResultCode() == 5 ? TBuStatus::Canceled : TBuStatus::OK;
    return result;
}

TBuResult TEngineRunService::RunEngine(TBackupContext &Context)
{
    return ::DoBackupJob(Context);
}
