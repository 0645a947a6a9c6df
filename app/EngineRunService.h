// The run service of the program body: backup task files run through the backup engine, the
// restore, verify and clean-up task files through the tools (the base class). Without a main
// window every run is shown nowhere and asks nothing (the quiet run of the engine).
#pragma once

#include "RunControl.h"

class TEngineRunService : public TRunService
{
public:
    explicit TEngineRunService(TRunControl &Control);

    void SetCommandOptions(const TCmdTaskOptions &Options) override
    {
        TRunService::SetCommandOptions(Options);
        m_options = Options;
    }
    TBuResult DoBackupJob(const TBackupJob &Job) override;
    TBuStatus RunStatus() const override { return m_status; }
    void SetRunStatus(TBuStatus Status) override { m_status = Status; }
    void SetPendingAction(int Action) override { m_pendingAction = Action; }

private:
    TRunControl &m_control;
    TCmdTaskOptions m_options;
    TBuStatus m_status = bsOK;
    int m_pendingAction = 0;
};
