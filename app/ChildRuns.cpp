// Runs started from a window as child processes of this program: the parallel runner and the
// children that run a list of tasks in sequence, both watched without blocking the window.
#include "RunControl.h"
#include "RunTasks.h"

#include "MainConsts.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/ProcessUtils.h"

#include <exception>

bool TRunControl::StartChildRuns(const QString &commandPrefix, const QStringList &files, bool parallel)
{
    if (files.isEmpty())
        return false;
    if (parallel) {
        if (m_parallel && m_parallel->Terminated())
            m_parallel.reset();
        if (!m_parallel) {
            m_parallel = std::make_unique<TRunTasks>(commandPrefix);
            if (StartChild)
                m_parallel->Start = StartChild;
            m_parallel->ShowError = ShowChildError;
        }
        m_parallel->SetPaused(true);
        for (const QString &f : files)
            m_parallel->AddTask(f);
        m_parallel->SetPaused(false);
        m_parallel->Step();
        return true;
    }
    QString cmd = commandPrefix;
    for (const QString &f : files)
        cmd += QLatin1Char(' ') + (f.contains(QLatin1Char(' ')) ? QLatin1Char('"') + f + QLatin1Char('"') : f);
    try {
        win::ProcessHandle child = StartChild ? StartChild(cmd) : StartProcess(cmd, QString());
        if (!child)
            return false;
        m_sequences << child;
        return true;
    } catch (const std::exception &e) {
        if (ShowChildError)
            ShowChildError(SafeFormat(MainConsts::rsErrorStartingOrvane(), QString::fromUtf8(e.what())));
        return false;
    }
}

bool TRunControl::PollChildRuns()
{
    if (m_parallel) {
        m_parallel->Step();
        if (m_parallel->Terminated())
            m_parallel.reset();
    }
    for (qsizetype i = m_sequences.size() - 1; i >= 0; --i)
        if (win::WaitForSingleObject(m_sequences[i], 0) == win::WaitObject0) {
            win::CloseProcess(m_sequences[i]);
            m_sequences.removeAt(i);
        }
    return ChildRunsActive();
}

bool TRunControl::ChildRunsActive() const
{
    return (m_parallel && !m_parallel->Terminated()) || !m_sequences.isEmpty();
}
