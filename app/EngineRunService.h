// The run service of the program body: backup task files run through the backup engine, the
// restore, verify and clean-up task files through the tools (the base class). Without a main
// window every run is shown nowhere and asks nothing (the quiet run of the engine).
#pragma once

#include "RunControl.h"

struct TBackupContext;

class TEngineRunService : public TRunService
{
public:
    explicit TEngineRunService(TRunControl &Control);

    TBuResult DoBackupJob(const TRunRequest &Request) override;
    TBuStatus RunStatus() const override { return m_status; }
    void SetRunStatus(TBuStatus Status) override { m_status = Status; }

protected:
    // The engine's run of the context that the request was turned into.
    virtual TBuResult RunEngine(TBackupContext &Context);

private:
    TRunControl &m_control;
    TBuStatus m_status = bsOK;
};
