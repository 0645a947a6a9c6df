// The progress window as the display of a run: texts and numbers go to TProgressWindow, its
// pause and cancel commands come back to the run's TProgressCommands, its Stopped flag is the
// run's stop flag, and the end screen is shown through its ShowStatus. A new text, action or
// state is shown at the next message processing; the bars follow within the display's interval.
#pragma once

#include "engine/BackupHost.h"
#include "engine/RunDisplay.h"

#include "foundation/ProgressCommands.h"
#include "ui/ProgressWindow.h"

#include <memory>

class TProgressWindowDisplay : public TRunDisplay
{
public:
    // Commands: the receiver of the window's commands until a run names itself (SetCommands).
    explicit TProgressWindowDisplay(TProgressWindow *Window, TProgressCommands *Commands = nullptr);
    ~TProgressWindowDisplay() override;

    bool Stopped() const override { return m_window->Stopped || TRunDisplay::Stopped(); }
    void SetStopped(bool value) override;
    bool Paused() const override { return m_window->Paused; }
    bool Visible() const override { return m_window->isVisible(); }
    void WriteStatus(int Index, const QString &Text) override
    {
        m_window->WriteStatus(Index, Text);
        ShowSoon();
    }
    void SetStepProgress(int Percent) override { m_window->SetStepProgress(Percent); }
    // the run's share of its total so far (the window shows at most 99 until the end screen)
    void SetTotalProgress(int Percent) override { m_window->SetTotalProgress(Percent); }
    void SetRunIncomplete() override { m_window->RunIncomplete = true; }
    void SetTotalAmount(const QString &Text) override
    {
        m_window->SetTotalAmount(Text);
        ShowSoon();
    }
    void SetDestination(const QString &Text) override
    {
        m_window->SetDestination(Text);
        ShowSoon();
    }
    void SetDescription(const QString &Text) override
    {
        m_window->SetDescription(Text);
        ShowSoon();
    }
    void SetAction(TFileAction Action) override
    {
        m_window->SetAction(Action);
        ShowSoon();
    }
    void SetActionHint(const QString &Text) override
    {
        m_window->SetActionHint(Text);
        ShowSoon();
    }
    void SetSpeed(const QString &Text) override
    {
        m_window->SetSpeed(Text);
        ShowSoon();
    }
    void SetPauseEnabled(bool Enabled) override
    {
        m_window->SetPauseEnabled(Enabled);
        ShowSoon();
    }
    void SetStepStyle(int Style) override
    {
        m_window->SetStepStyle(TNewProgressBarStyle(Style));
        ShowSoon();
    }
    void UpdatePrompt(const QString &Hint, const QString &Prompt, qint64 FileSize) override
    {
        m_window->UpdatePrompt(TSourceSelection::File, Hint, Prompt, FileSize);
        ShowSoon();
    }
    void UpdateProgramPrompt(const QString &Title, const QString &Prompt) override
    {
        m_window->UpdatePrompt(TSourceSelection::None, Title, Prompt, 0);
        ShowSoon();
    }
    void UpdateView() override
    {
        m_window->UpdateView();
        ShowSoon();
    }
    void StartRun(const QString &Caption, int Timeout, bool DeletionFirst) override;
    void CloseRun() override { m_window->Terminate(); }
    void SetLockStatus(int Status) override
    {
        m_window->SetLockStatus(Status);
        ShowSoon();
    }
    void SetCommands(TProgressCommands *Commands) override { m_commands = Commands; }

    TProgressWindow *Window() const { return m_window; }
    // What the next StartRun shows: the window's options and the end action preselected.
    TProgressOptions Options{TProgressOption::Backup, TProgressOption::Minimize, TProgressOption::Pause};
    int Action = 0;
    // The user chose "Cancel all" (the runs after this one are cancelled too).
    bool CancelAll = false;

private:
    TProgressWindow *m_window;
    // Commands posted after the run ended find no receiver and are dropped.
    TProgressCommands *m_commands = nullptr;
    std::unique_ptr<TMessageReceiver> m_receiver;
};

// The progress window's options of a run: a run from a window offers the end actions, an
// automatic backup "Only current" and "Cancel all" (and the end actions when it is the last
// one that starts at log-on).
TProgressOptions RunProgressOptions(int AutoIndex, bool LastLogonTask);

// A host whose final status is the progress window's end screen; everything else as the
// unattended host.
class TProgressWindowHost : public TBackupHost
{
public:
    explicit TProgressWindowHost(TProgressWindow *Window) : m_window(Window) {}
    int ShowFinalStatus(TResultStatus Kind, const QString &Title, const QString &Text1, const QString &Text2, int Colour,
                        int Timeout) override;
    int TerminateProgress() override { return m_window->Terminate(); }

private:
    TProgressWindow *m_window;
};
