// What the progress window shows, without widgets: the texts and numbers of the next redraw,
// the rules by which the engine's settings change them, the end-screen result codes and
// countdown, and the placement and layout arithmetic. The window binds its controls to this.
#pragma once

#include "WindowMessages.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/EnumSet.h"
#include "foundation/FileProgress.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

struct TOrvSettings;

enum class TBuResult : quint8; // foundation/ProgramSettings.h

enum class TProgressOption { Backup, Action, Minimize, Pause, AutoTask };
using TProgressOptions = TEnumSet<TProgressOption>;

// The outcome given to ShowStatus.
enum class TResultStatus { OK, Cancel, Error, Warning };

// What the current source is.
enum class TSourceSelection { None, File, Dir, Zip, TempZip };

// Messages the progress window posts to the engine's window.
constexpr int WM_PAUSEBACKUP = WM_USER + 2;    // wParam 1 pause, 0 continue
constexpr int WM_CANCELBACKUP = WM_USER + 3;   // wParam 0 the current job, 1 all jobs
constexpr int WM_MINIMIZEBACKUP = WM_USER + 4; // wParam: paused
constexpr int WM_STOPPROGRAM = WM_USER + 5;    // stop waiting for the external program

// Result codes of ShowStatus and Terminate.
constexpr int prcNone = 1;      // finished, subsequent action "None"
constexpr int prcCancel = 7;    // cancelled
constexpr int prcShutdown = 9;
constexpr int prcLogoff = 10;
constexpr int prcStandby = 11;
constexpr int prcHibernate = 12;
constexpr int prcRepeat = 13;   // "Repeat" was ticked
constexpr int prcShowLog = 256; // added when the "Log" button was pressed

// Flag in the Wait value of ShowStatus: no countdown after a cancel or an error.
constexpr int WaitNoCountdownOnError = 4096;

// Lock states of the window.
constexpr int lsNormal = 0;
constexpr int lsQuestion = 1;  // a question of the window is open: its buttons are ignored
constexpr int lsExternal = 2;  // the engine waits for an external program

// The texts and numbers that the next redraw shows.
struct TProgressDisplay
{
    QString Subject;
    QString Action;
    QString Hint;
    QString Status1;
    QString Status2;
    QString Speed;
    QString ElapsedTime;
    QString TotAmount;
    qint64 FSize = 0;
    int Single = 0;
    int Total = 0;
};

// ---- result codes -----------------------------------------------------------------------

// Code of a subsequent action by its index (0 "None" .. 4 "Hibernate"); 1 for any other index.
int ActionResultCode(int actionIndex);
// The result of the end screen: 13 with "Repeat" ticked; else the action's code unless the
// run was cancelled (7); plus 256 when the log was asked for.
int StatusResultCode(TResultStatus mode, bool repeat, int actionIndex, bool showLog);
// The run result of a result code (the "Log" flag does not count).
TBuResult ResultCodeToBuResult(int code);

// ---- end screen -------------------------------------------------------------------------

// The Wait the end screen uses: AutoWaitTime replaces the caller's Wait when the user chose a
// subsequent action during the run (action group visible with a choice, none preselected).
int EffectiveStatusWait(TResultStatus mode, int wait, bool actionVisible, int actionIndex, int selAction,
                        int autoWaitTime);

// The view settings of the program that the end screen follows.
struct TProgressViewSettings
{
    int AutoWaitTime = 0; // Wait after a subsequent action chosen during the run
    bool PlaySound = false;
};
TProgressViewSettings ProgressViewSettings(const TOrvSettings &settings);

struct TStatusWaitPlan
{
    bool Shown = false;
    bool Counting = false; // a countdown closes the window (else it waits for the user)
    int Countdown = 0;     // seconds of the countdown (a countdown of 0 closes at the first tick)
};
// How the end screen shows for a Wait value (seconds in the low 12 bits, flag 4096).
TStatusWaitPlan StatusWaitPlan(TResultStatus mode, int wait);
// Caption of the "Done" button while the countdown runs.
QString CountdownCaption(int seconds);

// ---- texts ------------------------------------------------------------------------------

// Hours (at least two digits, may exceed 23) + ":" + "nn:ss".
QString ElapsedTimeText(TDateTime elapsed);
// "File " ... with a trailing blank; empty for TSourceSelection::None.
QString SourceTypeText(TSourceSelection source);
// The action text of a file action; TFileAction::AddVerify appends to the current text.
QString ActionText(TFileAction action, const QString &current);
// Speed + " - " + elapsed time when both are set, else whichever is set.
QString SpeedLabelText(const QString &speed, const QString &elapsed);
// Percentage and size of the current file; empty unless FSize > 0 and the action names one.
QString FilePercentText(int single, qint64 fsize, TFileAction action);
// Percentage and amount of the run; empty without an amount.
QString TotalPercentText(int total, const QString &amount);
// The F11 text: the total progress during the run, the outcome at the end.
QString ProgressInfoText(bool running, const QString &totalPercent, const QString &status1,
                         const QString &status2);

using TTextWidth = std::function<int(const QString &)>;
// The current file shortened to a width: first as a path, then by dropping three characters
// at a time from the front (while at least 10 are left) with "..." put in front.
// Shortened tells whether the text was changed.
QString ShortenHintText(const QString &text, const TTextWidth &width, int maxWidth, bool *shortened = nullptr);

// ---- layout and placement -------------------------------------------------------------

// Client height: 1.5 button heights + the progress panel, plus the action group when visible.
int ProgressLayoutHeight(int buttonHeight, int progressPanelHeight, bool actionVisible, int actionHeight);
struct TActionGroupLayout
{
    int Columns = 5;
    int Height = 0;
};
// The action group: 5 columns at its design height when at least its design width wide,
// else 3 columns at 1.5 times the design height.
TActionGroupLayout ActionGroupLayout(int width, int designWidth, int designHeight);
// Keeps a saved position inside a work area (50 pixels from an edge it would cross).
QPoint ProgressWindowPos(const QRect &workArea, QPoint saved, int clientWidth, int clientHeight);
// The cell of a parallel child process (instance number from 1) in the grid of windows.
QPoint ProgressGridPos(int instance, const QRect &workArea, int windowWidth, int windowHeight);

// ---- the model ------------------------------------------------------------------------

// The display state of a run and the rules of the engine's setters.
class TProgressModel
{
public:
    TProgressDisplay UpdateStatus;
    int LastTotal = 0;
    bool UseFirstStatus = true;
    bool SwappedStatus = false;
    TSourceSelection FSource = TSourceSelection::None;
    TFileAction FAction = TFileAction::None;
    // Ranges of the two bars.
    int StepMin = 0, StepMax = 100;
    int TotalMin = 0, TotalMax = 100;

    // Everything back to the start of a run (bars, texts, numbers, source and action).
    void Reset();

    // True when the source kind changed.
    bool SetSourceType(TSourceSelection source);
    // True when the action changed.
    bool SetAction(TFileAction action);
    void SetActionHint(const QString &hint);
    void SetStepProgress(int value);
    void SetTotalProgress(int value);
    void SetTempTotalProgress(int value);
    void UpdateTotalProgress(int value);
    void SetElapsedTime(TDateTime elapsed) { UpdateStatus.ElapsedTime = ElapsedTimeText(elapsed); }
    // Index 1 is the first line (2 when the lines are swapped); other indexes go to the first
    // line as well until the first index has been written.
    void WriteStatus(int index, const QString &text);
    void UpdatePrompt(TSourceSelection source, const QString &hint, const QString &prompt, qint64 fileSize);
};

// ---- status list window -----------------------------------------------------------------

enum class TStatusListPos { Center, TopLeft, TopRight, BottomLeft, BottomRight };
// Where the non-modal list window goes, from the size of its monitor's work area; nothing for
// TStatusListPos::Center (centred on the screen).
std::optional<QPoint> StatusListWindowPos(TStatusListPos pos, const QSize &workArea, const QSize &window);
