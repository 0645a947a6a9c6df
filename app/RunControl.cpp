/*
 * Runs lists of backup tasks through the service and decides what follows them: the exit code with
 * its failed task, and the shutdown or suspend action. RunTaskList builds a request per item with
 * NewRunRequest, and the result codes that the runs leave here are read back after each one.
 * SetEndAction later turns a run's result into LogOffMode or SuspendMode, so the codes must be set
 * before it is called.
 */
#include "RunControl.h"

#include "CmdLine.h"
#include "RunTasks.h"
#include "ToolTaskRuns.h"

#include "foundation/OrvUtils.h"
#include "foundation/ProgramContext.h"

TBuResult TRunService::RunToolTasks(TToolKind kind, const QString &tasks, const TRunRequest &request)
{
    // The list starts from the controller's present code, and the outcome is stored there again;
    // without a controller it starts at 0 and is dropped.
    int code = Control ? Control->ResultCode() : 0;
    // a service that no controller drives runs with the defaults of a program (no event log)
    const TProgramContext defaults;
    const TBuResult r = RunToolTaskList(kind, tasks, request, code, Control ? Control->Program : defaults, ToolUi);
    if (Control)
        Control->SetResultCode(code);
    return r;
}

TRunControl::TRunControl(TProgramContext &Program) : Program(Program)
{
    tp.Mode = TTimeMode::Off;
}

TRunControl::~TRunControl() = default;

int ListResultCode(int listCode, int runCode)
{
    // The first failure wins: codes 0, 3, 0, 2 taken in turn give 3.
    return listCode != 0 ? listCode : runCode;
}

void TRunControl::SetExitCode(int code, int task)
{
    m_resultCode = code;
    FailedTask = task;
}

int TRunControl::GetPendingAction() const
{
    if (!AllowAction)
        return 0;
    // A shutdown-type action goes before a suspend. The numbers are those SetEndAction takes; an
    // idle-off is reported as 1 like a shutdown, and IdleOffAsked tells them apart there.
    if (DownTask)
        return LogOffMode == TDownMode::LogOff ? 2 : 1;
    switch (SuspendMode) {
    case TSuspendMode::Standby: return 3;
    case TSuspendMode::Hibernate: return 4;
    default: return 0;
    }
}

namespace {

// Mask bit per result code: 1 -> code 1, 2 -> 2, 4 -> 3, 8 -> 6, 16 -> 4.
bool maskedCode(quint32 mask, int code)
{
    static const struct { quint32 bit; int code; } bits[] = {{1, 1}, {2, 2}, {4, 3}, {8, 6}, {16, 4}};
    // A mask of 10 (2 + 8) matches codes 2 and 6. Code 5 has no bit, so no mask matches it.
    for (const auto &b : bits)
        if ((mask & b.bit) != 0 && b.code == code)
            return true;
    return false;
}

} // namespace

bool TRunControl::EndActionAllowed() const
{
    if (NoActionOnError == 0)
        return true;
    // the children's codes count as this start's own: the worst of them decides
    for (int code : ChildResultCodes)
        if (maskedCode(NoActionOnError, code))
            return false;
    const int code = ResultCode();
    return code == 5 || !maskedCode(NoActionOnError, code);
}

void TRunControl::SetEndAction(int runResult)
{
    // Both modes are cleared first, so a result of 0 or a masked code leaves no mode from an
    // earlier call.
    LogOffMode = TDownMode::None;
    SuspendMode = TSuspendMode::None;
    if (EndActionAllowed() && runResult != 0 && AllowAction) {
        switch (runResult) {
        case 1: LogOffMode = IdleOffAsked ? TDownMode::IdleOff : TDownMode::Shutdown; break;
        case 2: LogOffMode = TDownMode::LogOff; break;
        case 3: SuspendMode = TSuspendMode::Standby; break;
        case 4: SuspendMode = TSuspendMode::Hibernate; break;
        default: break;
        }
    }
    // A suspend is requested at once through the callback, while a shutdown, log-off or idle-off
    // is only marked in DownTask.
    if (SuspendMode != TSuspendMode::None) {
        if (SuspendSystem)
            SuspendSystem(SuspendMode);
    } else {
        DownTask = LogOffMode != TDownMode::None;
    }
}

bool TRunControl::ProgressStaysOnTop(bool statusOnTopSetting) const
{
    switch (StatusStyle) {
    case TStatusStyle::OnTop: return true;
    case TStatusStyle::Normal:
    case TStatusStyle::Behind: return false;
    case TStatusStyle::Default: break;
    }
    // By default a start with OrvInstance 2 or higher stays off the top even when the setting is
    // on.
    return OrvInstance <= 1 && statusOnTopSetting;
}

// The order of the checks is the priority when several flags are set: RestTask together with
// ForceTask gives Restore.
TStartAction TRunControl::StartActionKind() const
{
    if (ShowLogTask)
        return TStartAction::ShowLog;
    if (CleanTask)
        return TStartAction::Clean;
    if (VerifyTask)
        return TStartAction::Verify;
    if (RestTask)
        return TStartAction::Restore;
    if (ForceTask)
        return TStartAction::Force;
    if (StartTask)
        return TStartAction::Auto;
    return TStartAction::None;
}

TRunRequest TRunControl::NewRunRequest(const QString &taskFile, int autoIndex, TThreadPriority priority,
                                       TInteraction interaction) const
{
    TRunRequest r;
    r.TaskFile = taskFile;
    r.AutoIndex = autoIndex;
    r.Interaction = interaction;
    r.CopyPriority = priority;
    // only a plain run of the command line offers the pending end action in its progress
    r.PendingAction = autoIndex < 0 ? GetPendingAction() : 0;
    r.StartAppKind = StartAppKind;
    r.Instance = OrvInstance;
    // A negative Wt means no value was given and the setting applies; 0 counts as a given wait
    // time.
    r.WaitTime = Wt >= 0 ? Wt : Program.Settings.ViewSettings.AutoWaitTime;
    QString zip = AltZip;
    // The extension is removed in any letter case, so "Set.ZIP" is passed on as "Set".
    if (zip.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        zip.chop(4);
    r.CmdZip = zip;
    r.CmdTmPeriod = tp;
    r.LogMode = Pm;
    r.BuDir = SubDir;
    // a replacement drive holds only for the runs that "force" starts
    if (ForceTask)
        r.ReplSourceDrv = ReplSDrv;
    r.ReplSourceDir = SDir;
    r.AltUser = User;
    r.AltPassword = Pwd;
    r.SpecMode = BuM > 0 ? BuM : 0;
    r.DelTemp = DelTemp;
    r.SoundOn = SoundOn;
    return r;
}

TBuResult TRunControl::RunTaskList(const QString &tasks, TThreadPriority priority, TInteraction interaction)
{
    // Clears the code of an earlier list, which would otherwise be read as the outcome of this
    // one.
    SetExitCode(0, 0);
    TBuResult overall = TBuResult::OK;
    if (!m_service) {
        // Nothing can run a backup: never report that as success.
        SetExitCode(5, 0);
        return TBuResult::Error;
    }
    // With -1 NewRunRequest puts the pending end action into the request; with 0 it leaves it out.
    const int index = AllowAction ? -1 : 0;
    const TInteraction ia = interaction == TInteraction::None ? TInteraction::Delay : interaction;
    // Each run sets its own code (and its entry in the error log); the list ends with the code
    // of its first failed run, which a later success does not hide.
    int listCode = 0, listTask = 0;
    for (const QString &item : SplitTaskList(tasks)) {
        const QString file = ExpandTaskFilePath(Program.TaskFolder, item, QStringLiteral("buj"));
        TBuResult r;
        // A repeat builds a new request for the same file, so settings changed during the last run
        // are picked up.
        do {
            r = m_service->DoBackupJob(NewRunRequest(file, index, priority, ia));
        } while (r == TBuResult::Repeat);
        listCode = ListResultCode(listCode, ResultCode());
        if (listCode != 0 && listTask == 0)
            listTask = FailedTask;
        // Any other status ends the list and the remaining tasks are not started. The code of this
        // run was taken above, so it still counts.
        if (m_service->RunStatus() != TBuStatus::OK)
            break;
        if (overall == TBuResult::OK)
            overall = r;
    }
    if (listCode != 0)
        SetExitCode(listCode, listTask);
    return overall;
}

// Writes the run settings as command-line switches. Normal priority, an interaction outside Prompt
// to QuietError and a startAppKind outside 1 to 5 add no switch, so such values give a shorter or
// empty string.
QString BuildRunOptions(TThreadPriority priority, TInteraction interaction, int startAppKind)
{
    // Picked by Ord(interaction), so the order must follow the enum; callers is picked by
    // startAppKind - 1, so 2 gives "mailsaver".
    static const char *const prompts[] = {"wait", "delay", "quiet", "error", "silent"};
    static const char *const callers[] = {"scheduler", "mailsaver", "orvstarter", "orvagenda", "orvwatch"};
    QString s;
    if (interaction >= TInteraction::Prompt && interaction <= TInteraction::QuietError)
        s += SwitchWithValue(QStringLiteral("prompt"), QLatin1String(prompts[Ord(interaction)]));
    // Only Higher becomes "fast"; every other priority except Normal becomes "slow", so finer
    // steps are not carried over.
    if (priority == TThreadPriority::Higher)
        s += SwitchWithValue(QStringLiteral("speed"), QStringLiteral("fast"));
    else if (priority != TThreadPriority::Normal)
        s += SwitchWithValue(QStringLiteral("speed"), QStringLiteral("slow"));
    if (startAppKind >= 1 && startAppKind <= 5)
        s += SwitchWithValue(QStringLiteral("startapp"), QLatin1String(callers[startAppKind - 1]));
    return s;
}
