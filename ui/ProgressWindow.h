// The progress window of backup, verify, restore and clean-up runs. It never drives the job:
// the engine hands it the handle of its window (ShowProgress), pushes texts and numbers into
// it while it works, polls Stopped and Paused, and receives the user's pause, cancel,
// minimise and stop-waiting commands as posted messages (ProgressCommands.h). ShowStatus
// shows the outcome, waits for the user or a countdown, and returns the result code that the
// engine turns into its run result (ResultCodeToBuResult).
//
// The window is created once and kept. What it shows is kept in a TProgressModel; the
// timer redraws it every 100 ms.
#pragma once

#include "Form.h"
#include "Graphics.h"
#include "NewProgressBar.h"
#include "foundation/ProgressHost.h"
#include "foundation/ProgressModel.h"
#include "RadioGroup.h"
#include "Timer.h"
#include "foundation/WindowMessages.h"

#include <QByteArray>
#include <QCheckBox>
#include <QLabel>
#include <functional>

class TProgressWindow : public TForm
{
    Q_OBJECT
public:
    // ScreenReader: a screen reader runs (static texts and read-only edits take the focus too).
    explicit TProgressWindow(QWidget *parent = nullptr, bool ScreenReader = false);
    ~TProgressWindow() override;

    // The main window's services (taskbar, idle backup, sounds, instance number); null: none.
    void SetHost(TProgressHost *host) { FHost = host; }

    // ---- run protocol ----
    // Starts a run. Wait < 0 keeps the window hidden (the job runs without it).
    void ShowProgress(const TWindowHandle &CfHandle, const QString &Task, const QString &Desc, const QString &Dest,
                      TProgressOptions AOptions, int SelectedAction, int Wait, bool Swapped);
    // Shows the outcome and waits (see ProgressModel.h for the codes and the Wait value).
    int ShowStatus(TResultStatus Mode, const QString &Hint, const QString &AStatus1, const QString &AStatus2,
                   TColor AColor, int Wait);
    // Ends a run without the end screen; the code of the chosen subsequent action.
    int Terminate();
    // Ends a waiting ShowStatus from outside while AutoUpdate is off.
    void CloseStatus();

    // ---- setters of the engine (the next redraw shows them) ----
    void SetDestination(const QString &value);
    void SetDescription(const QString &value);
    void SetSourceType(TSourceSelection value);
    void SetAction(TFileAction value);
    void SetActionHint(const QString &value);
    void SetPrompt(const QString &value) { Model.UpdateStatus.Hint = value; }
    void SetSpeed(const QString &value) { Model.UpdateStatus.Speed = value; }
    void SetElapsedTime(TDateTime value) { Model.SetElapsedTime(value); }
    TNewProgressBarStyle StepStyle() const;
    void SetStepStyle(TNewProgressBarStyle value);
    void SetStepProgress(int value);
    void SetStepAmount(qint64 value) { Model.UpdateStatus.FSize = value; }
    void SetTotalProgress(int value);
    void SetTempTotalProgress(int value);
    void SetTotalAmount(const QString &value) { Model.UpdateStatus.TotAmount = value; }
    void SetPauseEnabled(bool value);
    void SetTitle(const QString &value) { setWindowTitle(value); }
    void UpdateTotalProgress(int Value) { Model.UpdateTotalProgress(Value); }
    void WriteStatus(int Index, const QString &AText) { Model.WriteStatus(Index, AText); }
    void UpdatePrompt(TSourceSelection ASource, const QString &AHint, const QString &APrompt, qint64 FileSize);
    void UpdateView();

    // ---- questions during the run (the window's buttons are ignored meanwhile) ----
    bool Confirm(const QString &Msg);
    void ShowError(const QString &Msg);
    TModalResult GetPassword(const QString &Title, const QString &Prompt, bool Skip, QByteArray &Pwd);
    // The same prompt for a run that may encrypt; the key mode is left to the caller.
    TModalResult GetPassword(const QString &Title, const QString &Prompt, bool Skip, bool Enc, QByteArray &Pwd,
                             int &EncMode);

    // ---- position and texts ----
    void LoadFromIni(const QString &AIniName);
    void SaveToIni();
    void ResetPosition();
    void ResetSize();
    void WriteVersion(const QString &AVersion, const QString &AUser);
    QString TaskDescription() const { return TaskDesc; }

    int LockStatus() const { return FLockStatus; }
    void SetLockStatus(int value) { FLockStatus = value; }
    void SetShowOnTop(bool value);

    // ---- state read by the engines and the main window ----
    bool Stopped = false;    // the user confirmed a cancel
    bool Paused = false;
    bool IsActive = false;   // from ShowProgress until ShowStatus ends
    bool Minimized = false;  // the minimise message was posted
    bool AutoUpdate = false; // the timer redraws
    bool ShowOnTop = false;
    // The run ended before it went through (it failed): the end screen keeps the total bar where
    // the run left it instead of filling it. Cleared for each run.
    bool RunIncomplete = false;

    // The pause of the end screen's wait loop (100 ms); tests replace it so that nothing
    // sleeps and the countdown can be fired.
    std::function<void(int ms)> Sleep;

    // ---- controls ----
    QWidget *pnProgress;
    QLabel *laDesc;
    QLabel *DestLabel;
    QLabel *FileLabel;
    QLabel *ActionLabel;
    QLabel *SpeedLabel;
    QLabel *HintLabel;
    QLabel *FilePercentLabel;
    TNewProgressBar *FileBar;
    QLabel *TotalLabel;
    QLabel *StatusLabel1;
    QLabel *StatusLabel2;
    QCheckBox *cbRepeat;
    QLabel *TotalPercentLabel;
    TNewProgressBar *TotalBar;
    TRadioGroup *rgAction;
    QWidget *pnButton;
    QLabel *VersionLabel;
    QLabel *UserLabel;
    TButton *Button;
    TButton *ViewLog;
    TButton *MinimizeBtn;
    TButton *PauseBtn;
    TTimer *tmWait;
    TTimer *tmUpdate;
    TImageList imlIcons{40, 20};

    TProgressModel Model;

    // Handlers of the buttons (public so that a caller can press them as the user would).
    void ButtonClick();
    void PauseBtnClick();
    void MinimizeBtnClick();
    void ViewLogClick();

    int CloseCountValue() const { return CloseCount; }
    int SelectedActionValue() const { return SelAction; }

protected:
    void FormShow() override;
    void KeyDown(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Closing the window while a run works asks as the Cancel button does and keeps it open.
    bool CloseQuery() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Shows the window so that it takes input, also above a modal window.
    void showForInput();
    void ResetView();
    void doLayout();
    int layoutHeight() const;
    void placeStatusLines();
    void setTaskBarState(int state);
    void tmUpdateTimer();
    void tmWaitTimer();
    void applyWindowFlags();
    void screenChanged();
    QPixmap glyph(int index) const;

    QString FIniName;
    QString AppTitle;
    QString TaskDesc;
    int DefWidth = 0;
    int ActHeight = 0;
    int ActWidth = 0;
    int Top1 = 0, Top2 = 0, Left1 = 0, Left2 = 0;
    int SelAction = 0;
    int CloseCount = 0;
    int FLockStatus = 0;
    bool CloseWin = false;
    bool IsBackup = false;
    bool IsAutoTask = false;
    bool ShowLog = false;
    TWindowHandle FHandle;
    TProgressHost *FHost = nullptr;
    int FPpi = 96;
};

// The window of the program (created at start-up; null before).
extern TProgressWindow *ActiveProgressWindow;
