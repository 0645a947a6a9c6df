// The run service of the program body: backup task files run through the backup engine, the
// restore, verify and clean-up task files through the tools (the base class). Without a main
// window every run is shown nowhere and asks nothing (the quiet run of the engine).
#pragma once

#include "RunControl.h"

#include "engine/BackupHost.h"

struct TBackupContext;
class TRunDisplay;
class TRunWindows;

// The engine's results go to the controller; everything else keeps the unattended defaults
// (no question is asked, an error box goes to the error output).
class TControlledHost : public TBackupHost
{
public:
    explicit TControlledHost(TRunControl &Control);
    void SetExitCode(int Code, int AutoIndex) override { m_control.SetExitCode(Code, AutoIndex); }
    int ExitCode() const override { return m_control.ResultCode(); }
    void ErrorBox(const QString &Text, int TimeoutSeconds) override;

protected:
    TRunControl &m_control;
};

class TEngineRunService : public TRunService
{
public:
    explicit TEngineRunService(TRunControl &Control);

    TBuResult DoBackupJob(const TRunRequest &Request) override;
    TBuStatus RunStatus() const override { return m_status; }
    void SetRunStatus(TBuStatus Status) override { m_status = Status; }
    // The windows of runs a person can see (the progress window and the run's questions); null:
    // every run is quiet.
    void SetWindows(TRunWindows *Windows) { m_windows = Windows; }

protected:
    // The engine's run of the context that the request was turned into.
    virtual TBuResult RunEngine(TBackupContext &Context);

private:
    TBuResult runWith(const TRunRequest &Request, TRunDisplay &Display, TBackupHost &Host);

    TRunControl &m_control;
    TRunWindows *m_windows = nullptr;
    TBuStatus m_status = TBuStatus::OK;
};
