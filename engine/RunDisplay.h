// What a run shows and asks while it works, as the engine sees it. The base class is the quiet
// run: it shows nothing, never asks (every question counts as Cancel) and stops only when
// Stop is called. The progress window's binding (app/ProgressDisplay.h) shows the run.
#pragma once

#include "foundation/FileProgress.h"

#include <QElapsedTimer>
#include <QString>

class TProgressCommands;

class TRunDisplay
{
public:
    virtual ~TRunDisplay() = default;

    // The user confirmed a cancel (the run polls it after every file).
    virtual bool Stopped() const { return m_stopped; }
    virtual void SetStopped(bool value) { m_stopped = value; }
    virtual bool Paused() const { return false; }
    // Keeps the program responsive while the run works on the GUI thread. The walk calls it
    // after every file; the events are looked at only every EventIntervalMs (a look costs
    // system calls, and a walk decides thousands of files a second), or at the next call after
    // the display was given something to show. Pause and cancel come through these events.
    virtual void ProcessMessages();
    static constexpr int EventIntervalMs = 25;
    // The window is shown (questions may be asked there).
    virtual bool Visible() const { return false; }

    virtual void WriteStatus(int Index, const QString &Text) { (void)Index, (void)Text; }
    virtual void SetStepProgress(int Percent) { (void)Percent; }
    virtual void SetTotalProgress(int Percent) { (void)Percent; }
    virtual void SetTotalAmount(const QString &Text) { (void)Text; }
    virtual void SetDestination(const QString &Text) { (void)Text; }
    virtual void SetDescription(const QString &Text) { (void)Text; }
    virtual void SetAction(TFileAction Action) { (void)Action; }
    virtual void SetActionHint(const QString &Text) { (void)Text; }
    virtual void SetSpeed(const QString &Text) { (void)Text; }
    virtual void SetPauseEnabled(bool Enabled) { (void)Enabled; }
    // Style of the per-file bar: 0 a position bar, 2 a block sliding across (work of open length).
    virtual void SetStepStyle(int Style) { (void)Style; }
    // The file in work: its text and size.
    virtual void UpdatePrompt(const QString &Hint, const QString &Prompt, qint64 FileSize)
    {
        (void)Hint, (void)Prompt, (void)FileSize;
    }
    // Work that is no file (an external program): its title and its text, without a subject.
    virtual void UpdateProgramPrompt(const QString &Title, const QString &Prompt) { UpdatePrompt(Title, Prompt, 0); }
    virtual void UpdateView() {}

    // Starts the run's display: caption, final-window time-out (< 0: no window), whether the
    // deletion lines come first.
    virtual void StartRun(const QString &Caption, int Timeout, bool DeletionFirst)
    {
        (void)Caption, (void)Timeout, (void)DeletionFirst;
    }
    // Closes the window without the end screen.
    virtual void CloseRun() {}
    // The run failed before it went through: its end screen does not show it complete.
    virtual void SetRunIncomplete() {}
    // 0 normal, 1 a question is open (the window's buttons are ignored).
    virtual void SetLockStatus(int Status) { (void)Status; }
    // The run that takes the window's pause and cancel commands while it exists (null after).
    virtual void SetCommands(TProgressCommands *Commands) { (void)Commands; }

protected:
    // Something new to show: the next ProcessMessages looks at the events whatever the time.
    void ShowSoon() { m_showSoon = true; }

private:
    bool m_stopped = false;
    bool m_showSoon = false;
    QElapsedTimer m_sinceEvents;
};
