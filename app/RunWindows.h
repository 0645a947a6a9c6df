// The window side of a backup run that a person started: the progress window shows the run and
// takes its pause and cancel commands, and every question the engine asks through its host
// (encryption password, medium, volume, network password, full destination, copy time-out, time
// slot, program password) opens its dialog. The engine decides whether a run may ask at all; an
// unattended run never gets here (a program without a screen has no run windows).
#pragma once

#include "EngineRunService.h"
#include "foundation/ProgressHost.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class TStatusWindow;
class TProgressWindow;
struct TProgramContext;

class TRunWindows
{
public:
    // Program: the program whose runs the windows show (whether a screen reader runs).
    explicit TRunWindows(const TProgramContext &Program);
    ~TRunWindows();
    TRunWindows(const TRunWindows &) = delete;
    TRunWindows &operator=(const TRunWindows &) = delete;

    // The progress window of the program, created on first use and kept (it becomes the
    // program's one progress window when there is none yet).
    TProgressWindow *Progress();
    // The main window's services for the progress window (taskbar, sounds); null: none.
    TProgressHost *ProgressHost = nullptr;
    // Whether the progress window stays above all other windows (the view setting and the
    // option "status"); asked whenever a run takes the window, so a changed setting holds from
    // the next run on. Empty: never on top.
    std::function<bool()> StaysOnTop;
    // The main window's notification icon during a quiet run: its animation starts with the
    // letter of the run and stops (true: back to the normal or error icon).
    std::function<void(const QString &letter)> StartIconAnimate;
    std::function<void(bool normal)> StopIconAnimate;
    // The run's progress for the notification icon's tooltip: the name of the task the progress
    // window shows (RunName) and its total percentage; null: not shown.
    QString RunName;
    std::function<void(const QString &name, int percent)> ProgressInfo;
    // Shows the log of a run that ended ("Log" of the end screen); null: the shared viewer
    // (LogViewerCmds.h), where "Select" of a missing log picks another one with SelectLog.
    std::function<void(const QString &)> ShowLog;
    std::function<bool(QString &)> SelectLog;

    // The status window of the mail report ("Sending mail" with its bar), created on first use.
    // While the windows exist, a run that may ask (backup or tool) shows its mail delivery there
    // and a failed delivery in an error box; the run's window is disabled while the mail goes out.
    TStatusWindow *MailStatus();

private:
    void showMailStatus(const QString &Text);
    void hideMailStatus();

    const TProgramContext &m_program;
    std::unique_ptr<TProgressWindow> m_progress;
    std::unique_ptr<TStatusWindow> m_mailStatus;
    QPointer<QWidget> m_disabled;
};

// What the progress window takes of the program's run flags: sounds ("nosound"), the number of a
// parallel child ("xinst") and a backup held for the end of the session.
class TControlProgressHost : public TProgressHost
{
public:
    explicit TControlProgressHost(const TRunControl &Control) : m_control(Control) {}
    bool IdleBackup() const override;
    bool SoundOn() const override;
    int OrvInstance() const override;
    TProgressViewSettings ViewSettings() const override;
    // The total progress goes on to the windows' ProgressInfo.
    void UpdateTaskBar(unsigned position, unsigned maximum) override;
    TRunWindows *Windows = nullptr;

private:
    const TRunControl &m_control;
};

// The engine's questions answered in dialogs, the final status on the progress window, and the
// controller's exit code as the unattended host keeps it.
class TWindowRunHost : public TControlledHost
{
public:
    TWindowRunHost(TRunControl &Control, TRunWindows &Windows);

    bool AskEncryptionPassword(const QString &Title, const QString &Text, int MinLength, QString &Password) override;
    bool Confirm(const QString &Text) override;
    bool AskNewMedium(const QString &Text) override;
    bool SelectFolder(const QString &Title, const QString &StartDir, QString &Folder) override;
    bool AskRetry(const QString &Text) override;
    bool SelectTimeSlot(TTimePeriod &Period) override;
    int AskVolume(const QString &Title, const QString &Text) override;
    bool AskNetworkPassword(const QString &Text, QString &Password) override;
    void ErrorBox(const QString &Text, int TimeoutSeconds) override;
    void InfoBox(const QString &Text) override;
    int ShowFinalStatus(TResultStatus Kind, const QString &Title, const QString &Text1, const QString &Text2,
                        int Colour, int Timeout) override;
    int TerminateProgress() override;
    void ShowLog(const QString &FileName) override;
    bool AskProgramPassword(const QString &Title, const QString &Text, QString &Password) override;
    void StartIconAnimate(const QString &Letter) override;
    void StopIconAnimate(bool Restore) override;

private:
    TRunWindows &m_windows;
};

// The buttons of the volume question (a missing source volume): "Skip" 0, "Retry" 1.
QStringList VolumeQuestionButtons();
