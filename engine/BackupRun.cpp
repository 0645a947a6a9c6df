/*
 * Drives one backup run from the task's settings to its end status. Execute prepares in a fixed
 * order: destination, password, log heading, time slot, progress window, then an optional shadow
 * copy and the expected totals. After that runAndFinish prepares the destination, applies the
 * mode's switches, enters the cycle folder and walks the source entries. The steps hand results on
 * through members such as Mode, ActPwd, FullTitle and m_dest, so moving one changes what the later
 * ones read. A guard in Execute undoes the run's outside effects on every way out.
 */
#include "BackupRun.h"

#include "EngineConsts.h"
#include "ExternalProgs.h"
#include "FtpDest.h"
#include "SecurityCopies.h"
#include "VssThread.h"
#include "RunDest.h"
#include "ZipDest.h"

#include "foundation/AesLib.h"
#include "foundation/Destinations.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/LogNames.h"
#include "foundation/FileUtils.h"
#include "foundation/NetShareUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/WinApiUtils.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"
#include "platform/WinPath.h"
#include "platform/WinExecState.h"
#include "tasks/SelectionText.h"
#include "tasks/TaskChecks.h"
#include "transfer/FileErrors.h"
#include "transfer/WinCopyThread.h"
#include "transfer/WorkerQueue.h"
#include "foundation/ProgramContext.h"


#include <cstring>

using namespace EngineConsts;

namespace {

// The headings of the end screen of a run that did not go through.
QString rsBackupFailed() { return gtx("Backup failed"); }

QString countPhrase(qint64 n, const QString &zero, const QString &one, const QString &many)
{
    return CountText(zero, one, many, n, true);
}

QString filesText(qint64 n)
{
    return countPhrase(n, rsNoFiles(), rsOneFile(), rsNFiles());
}

} // namespace

// S is a reference to the task's own settings, so a write through it would change the task.
// Switches that differ for one run go into members of the run instead.
TBackupRun::TBackupRun(TBackupContext &Context)
    : TDestRun(Context), m_ctx(Context), S(Context.Task.Settings), m_log(Context.Log), m_display(Context.Display),
      m_host(Context.Host)
{
    // Zero or a negative value in the settings counts as not set and gives 5.
    m_ops.MaxWaitTime = m_ctx.Program.Settings.OtherSettings.MaxWaitTime > 0 ? m_ctx.Program.Settings.OtherSettings.MaxWaitTime : 5;
    m_ops.NoAttributes = S.NoAttributes;
    m_ops.FnMode = S.FnMode;
    m_display.SetCommands(this);
}

// m_copies is inherited, and a base class is torn down only after this class's own members.
// Resetting it here ends the pipeline while the destination objects still exist.
TBackupRun::~TBackupRun()
{
    m_display.SetCommands(nullptr);
    // (the copies still in flight are given up with the pipeline)
    m_copies.reset();
}

QString TBackupRun::copyProgressText() const
{
    return CopyProgressText(FilesCopied, FilesProcessed, BytesCopied, BytesProcessed);
}

// ---- the frame -----------------------------------------------------------------------------------

namespace {

// Whatever way a run leaves: connections, lock file, encryption object and keep-awake request.
struct TRunGuard
{
    TBackupRun &Run;
    // Stays false until CreateLockFile has returned true, so a run that ends earlier, or did not
    // get the lock, does not release one it never made.
    bool LockCreated = false;
    ~TRunGuard()
    {
        CancelNetworkConnections(Run.NetShares);
        if (LockCreated)
            ReleaseLockFile();
        Run.Encryption.reset();
        // no destination folder stays open after the run (a drive the user may remove)
        win::releaseKeptFolders();
        // EsContinuous on its own withdraws the system and display requests Execute made; without
        // this call they would last as long as the thread.
        win::setThreadExecutionState(win::EsContinuous);
    }
};

// Packs the interaction into one number for the end screen: zero or more is a time, negative
// values mark the quiet kinds. ErrorPrompt adds 0x1000 to the time, so a WaitTime of 30 gives
// 4126, while Delay gives 30. The two ranges stay apart only while WaitTime is below 0x1000.
int finalTimeoutOf(TInteraction Interaction, int WaitTime)
{
    switch (Interaction) {
    case TInteraction::Prompt: return 0;
    case TInteraction::Delay: return WaitTime;
    case TInteraction::Quiet: return -1;
    case TInteraction::ErrorPrompt: return WaitTime + 0x1000;
    case TInteraction::QuietError: return -2;
    default: return 0;
    }
}

} // namespace

TBuResult TBackupRun::Execute()
{
    const TRunRequest &request = m_ctx.Options;
    const int AutoIndex = request.AutoIndex;
    const QString &TaskFile = request.TaskFile;
    const TInteraction Interaction = request.Interaction;
    m_autoIndex = AutoIndex;
    m_taskFile = TaskFile;
    m_interaction = Interaction;
    TTaskFile &task = m_ctx.Task;
    // Taken before the run can change the counters, so that its end can put the old ones back.
    task.SaveCounters();
    m_log.InitLog(rsDataBackup());
    // EsContinuous makes the request hold until it is replaced, not just reset the idle timer
    // once. The display is kept on too unless the task has DisplayOff set.
    win::setThreadExecutionState(win::EsContinuous | win::EsSystemRequired
                                 | (S.DisplayOff ? 0u : quint32(win::EsDisplayRequired)));
    // Must stand before the first early return below; from here on, each return or exception
    // passes through its destructor.
    TRunGuard guard{*this};

    TAutoTask *autoTask = AutoIndex > 0 ? request.AutoEntry : nullptr;
    const QString title = runTitle(AutoIndex, TaskFile, autoTask);
    // Has to be known before makeDestination, which builds the zip name from it.
    m_firstVolume = FirstSourceVolume(task.Sources);
    makeDestination();
    const QString destText = m_dest->TaskDestination();
    // Set ahead of the destination check, because a refused run already writes this time into its
    // log heading.
    StartTime = Now();
    BuStatus = TBuStatus::OK;
    TimeOutCount = S.TimeOutMax;
    ReplSourceDrv = m_ctx.Options.ReplSourceDrv;
    m_selTimes.CmdTmPeriod = m_ctx.Options.CmdTmPeriod;
    m_display.SetStopped(false);
    if (!destinationUsable(title, destText, AutoIndex, TaskFile))
        return TBuResult::Error;
    guard.LockCreated = CreateLockFile(m_ctx.Program.IniDir, TaskFile);
    if (!settleEncryption(title, Interaction))
        return TBuResult::Error;

    const int finalTimeout = finalTimeoutOf(Interaction, request.WaitTime);
    m_askFlag = Interaction == TInteraction::Prompt || Interaction == TInteraction::ErrorPrompt;
    // Wider than m_askFlag: a QuietError run is not asked in general but still passes true for
    // media questions.
    const bool mediaAsk = m_askFlag || Interaction == TInteraction::QuietError;
    TSchedule *schedule = autoTask ? &autoTask->SchedProps : nullptr;
    beginLog(title, AutoIndex, TaskFile, schedule);
    // The order matters: if no time slot is settled, startProgress is not called, so no progress
    // window opens and the program before the run is not started.
    if (!takeTimeSlot() || !startProgress(finalTimeout, destText)) {
        endBeforeStart(AutoIndex);
        return TBuResult::Error;
    }

    if (S.UseVss)
        createShadowCopy();
    expectTotals();
    return runAndFinish(AutoIndex, Interaction, finalTimeout, mediaAsk, schedule);
}

// An AutoIndex of 0 or -1 takes the first branch, where an empty file name means a task not yet
// saved. Automatic runs show their number, plus the task name when the schedule entry is there.
QString TBackupRun::runTitle(int AutoIndex, const QString &TaskFile, const TAutoTask *AutoTask) const
{
    if (AutoIndex <= 0)
        return TaskFile.isEmpty() ? rsNewBackupTask()
                                  : rsBackupTask() + QStringLiteral(": ") + TaskRelativeName(m_ctx.Program.TaskFolder, TaskFile);
    return SafeFormat(rsAutomaticBackup(), unsigned(AutoIndex)) + (AutoTask ? AutoTask->TaskName : QString());
}

// Both refusals open the log themselves, since beginLog is not reached after a false, and both set
// exit code 6.
bool TBackupRun::destinationUsable(const QString &Title, const QString &DestText, int AutoIndex, const QString &TaskFile)
{
    const bool hasDest = !DestText.isEmpty() && m_ctx.Task.Sources.Count() > 0;
    if (!hasDest) {
        m_log.BeginLog(Title, StartTime);
        m_log.WriteToLog(QStringLiteral("  *** ") + rsInvalidTask() + QStringLiteral(": ") + TaskFile);
        m_host.SetExitCode(6, AutoIndex);
        return false;
    }
    // A name holding half a UTF-16 character cannot be stored as given: no folder is made under
    // a name the file system would turn into another.
    if (!m_dest->NameUsable()) {
        m_log.BeginLog(Title, StartTime);
        m_log.WriteToLog(QStringLiteral("  *** ") + TaskCheckConsts::rsIllegalDestChar() + QStringLiteral(" ")
                         + DestText);
        m_host.SetExitCode(6, AutoIndex);
        return false;
    }
    return true;
}

// Settles ActPwd, Encrypt and Encryption; false ends the run. A fixed password is used first, and
// the user is asked only if ActPwd is still empty and the run is not quiet.
bool TBackupRun::settleEncryption(const QString &Title, TInteraction Interaction)
{
    if (S.Encrypt) {
        if (S.FixPwd)
            ActPwd = S.CryptPwd;
        if (ActPwd.isEmpty()) {
            bool go = false;
            QString pwd;
            if (S.CryptPwdUnreadable)
                m_log.WriteToLog(QStringLiteral("  *** ") + rsUnreadableEncPassword());
            if (!IsQuietMode(Interaction)
                && m_host.AskEncryptionPassword(rsFileEncryption(), Title + QStringLiteral("\r\n") + rsUsesEncryption(),
                                                m_ctx.Program.Settings.OtherSettings.MinPwdLength, pwd)) {
                // An empty password is accepted only after the user confirms it.
                go = !pwd.isEmpty() || m_host.Confirm(rsNoEncPassword());
                ActPwd = pwd;
            }
            if (!go) {
                // nobody was asked in a quiet run: the unreadable password is the whole reason
                if (!S.CryptPwdUnreadable || !IsQuietMode(Interaction))
                    m_log.WriteToLog(QStringLiteral("  *** ") + rsCanceledByUser());
                return false;
            }
        }
    }
    // With a confirmed empty password this becomes false, and the run goes on without encryption.
    Encrypt = S.Encrypt && !ActPwd.isEmpty();
    // The shared encryption object is made only for a destination that stores separate files; for
    // others Encryption stays null although Encrypt is true.
    if (Encrypt && m_dest->StoresSeparateFiles()) {
        Encryption = std::make_unique<TEncryption>(ActPwd.toUtf8(), S.EncryptionMode(ActPwd), S.CopyBufferSize());
    }
    return true;
}

void TBackupRun::beginLog(const QString &Title, int AutoIndex, const QString &TaskFile, TSchedule *Schedule)
{
    TTaskFile &task = m_ctx.Task;
    SyncAllowed = IsSyncAllowed(S, task.Sources.Count());
    // An automatic run passes 0 for SpecMode, so a mode from the command line cannot override its
    // schedule. Mode must be settled before the title is built, as its letter is part of
    // FullTitle, which goes to both mail and log.
    Mode = SettleRunMode(BackupModeOf(S, task.Sources.Count()), Schedule, AutoIndex > 0 ? 0 : m_ctx.Options.SpecMode,
                         SyncAllowed);
    QString letter = Mode.Letter;
    if (!ActPwd.isEmpty())
        letter = (letter.isEmpty() ? QStringLiteral(" ") : letter + QLatin1Char('+')) + rsEncrypted();
    FullTitle = Title + letter;
    m_host.InitMail(int(S.MailMode), rsDataBackup(), FullTitle, StartTime);
    m_log.BeginLog(FullTitle, StartTime);
    writeHeader(AutoIndex, TaskFile);
}

bool TBackupRun::takeTimeSlot()
{
    if (m_selTimes.CmdTmPeriod.Mode == TTimeMode::Prompt) {
        // The host works on a copy, so a cancelled dialog leaves the run's period as it was.
        TTimePeriod chosen = m_selTimes.CmdTmPeriod;
        if (m_host.SelectTimeSlot(chosen)) {
            m_selTimes.CmdTmPeriod = chosen;
        } else {
            m_log.WriteToLog(QStringLiteral("  *** ") + rsCanceledByUser());
            return false;
        }
    } else if (m_ctx.Options.InvalidTimeSlot || m_selTimes.CmdTmPeriod.Mode == TTimeMode::Error) {
        m_log.WriteToLog(QStringLiteral("  *** ") + rsInvalidTimeSlot());
        return false;
    }
    return true;
}

bool TBackupRun::startProgress(int FinalTimeout, const QString &DestText)
{
    QString caption = FullTitle;
    const QString tag = StartSourceTag(m_ctx.Options.StartAppKind);
    if (!tag.isEmpty())
        caption += QStringLiteral(" - ") + tag;
    m_display.StartRun(caption, FinalTimeout, S.ClearDest || (SyncAllowed && S.SyncBefore));
    m_display.ProcessMessages();
    // The mode placeholder is replaced first, before the other name placeholders are expanded.
    // This needs the Mode that beginLog settled.
    BaseDest = ExpandNamePlaceholders(ReplaceModePlaceholder(DestText, Mode.Index), m_firstVolume, S.BackupCount);
    if (!(S.BuPreCmd.Wait & 0x2000))
        return true;
    const TExtProgResult outcome = runProgram(S.BuPreCmd, rsExtProgBefore(), -1);
    // Only these two outcomes stop the run. Other kinds from epNotRunOk upward set ProgramFailed,
    // and the backup still goes ahead.
    const bool abort = outcome.Kind == epNotRunOk || outcome.Kind == epBadLevel;
    ProgramFailed = outcome.Kind >= epNotRunOk;
    m_display.SetLockStatus(0);
    if (abort)
        m_display.CloseRun();
    return !abort;
}

// Closes log and mail with the same end line for a run that got its heading but copied nothing. It
// reports a cancellation with exit code 4, whether the time slot or the program before the run was
// the cause.
void TBackupRun::endBeforeStart(int AutoIndex)
{
    if (m_log.CurrentLogMode() == 3)
        m_log.WriteToLog();
    const QString end = QStringLiteral("  ==> ") + rsEnd() + QStringLiteral(": ") + DateTimeToStr(Now())
                        + QStringLiteral(" - ") + FullTitle;
    m_log.WriteToLog(end);
    mail(end);
    sendMail(true, rsCanceledByUser(), rsBackupCanceled(), m_ctx.Task.LoadedTaskName, Now());
    m_host.SetExitCode(4, AutoIndex);
}

void TBackupRun::expectTotals()
{
    const TTaskFile &task = m_ctx.Task;
    TotalSize = 0;
    m_expectedFiles = m_expectedBytes = 0;
    for (int i = 0; i < task.Sources.Count(); ++i) {
        const TExtensionList &e = task.Sources[i];
        if (!e.Selected)
            continue;
        // Negative stored counts are taken as 0, so that they do not lower the total: entries with
        // 120, -1 and 30 files give 150.
        m_expectedFiles += qMax(0, e.ICount);
        m_expectedBytes += qMax<qint64>(0, e.IBytes);
    }
    // TotalSize is in bytes or in files depending on SizeProgress, so the text below has to choose
    // its unit by the same switch.
    TotalSize = m_ctx.Program.Settings.ViewSettings.SizeProgress ? m_expectedBytes : m_expectedFiles;
    // A task without stored counts has no total to show ("0% of No files" says nothing).
    m_display.SetTotalAmount(TotalSize <= 0                                        ? QString()
                             : m_ctx.Program.Settings.ViewSettings.SizeProgress ? SizeText(TotalSize)
                                                                                 : filesText(TotalSize));
}

// A failed destination or cycle folder skips the entries but still goes through finishRun, which
// is told which of the two failed. Only EInOutError is handled here, including one thrown by
// finishRun itself; other exceptions pass on to the caller.
TBuResult TBackupRun::runAndFinish(int AutoIndex, TInteraction Interaction, int FinalTimeout, bool MediaAsk,
                                   TSchedule *Schedule)
{
    bool destFailed = false, createFailed = false;
    try {
        if (!m_dest->PrepareRun(MediaAsk, FinalTimeout)) {
            destFailed = true;
        } else {
            applyModeSwitches(AutoIndex, Schedule);
            if (!applyCycleFolder(Schedule)) {
                createFailed = true;
            } else {
                logModeLines();
                processEntries(m_askFlag, MediaAsk, AutoIndex);
            }
        }
        return finishRun(AutoIndex, Interaction, FinalTimeout, destFailed, createFailed);
    } catch (const EInOutError &e) {
        // The exception has skipped the rest of the normal ending, so the shadow copy is let go
        // here.
        releaseShadowCopy();
        m_display.SetRunIncomplete();
        m_host.ShowFinalStatus(TResultStatus::Error, rsBackupFailed(), rsUnexpectedError(), QStringLiteral(" "), 0x0000FF,
                               FinalTimeout);
        m_log.WriteToLog(QStringLiteral("  *** ") + rsUnexpectedError() + QStringLiteral(" (")
                         + SystemErrorText(quint32(e.ErrorCode)) + QLatin1Char(')'));
        m_host.SetExitCode(4, AutoIndex);
        return TBuResult::Error;
    }
}

// ---- destination ---------------------------------------------------------------------------------

void TBackupRun::makeDestination()
{
    // A zip name from the command line takes precedence over the task's own.
    TRunDestination d = MakeRunDestination(
        S.DestMode, DestKindFromFlag(S.BuFtp()), *this,
        MakeZipName(m_ctx.Options.CmdZip.isEmpty() ? S.ZipName : m_ctx.Options.CmdZip, m_firstVolume, S.BackupCount));
    m_ftpDest = std::move(d.Ftp);
    m_localDest = std::move(d.Local);
    m_zip = std::move(d.Zip);
    // A plain pointer to an object owned by one of the three members above. Moving the owners does
    // not move the object, but replacing them would leave m_dest dangling.
    m_dest = d.Top;
    m_methodText = d.MethodText;
}

// ---- backup mode and cycle folder ----------------------------------------------------------------

void TBackupRun::applyModeSwitches(int AutoIndex, TSchedule *Schedule)
{
    // Starts from the task's settings, which stay in force for an automatic run without
    // alternation and for a run with SpecMode 0. Clearing also needs the destination's consent.
    ClearDest = S.ClearDest && m_dest->MayClear();
    UseArchive = S.UseArchive;
    ResetArchive = S.ResetArchive;
    if (AutoIndex > 0 && Schedule && Schedule->StepMode > 0) {
        if (Schedule->SchedMode != TSchedMode::Normal) {
            if (Mode.Full) {
                // Reads the task's own UseArchive, so it must come before the line that switches
                // it off.
                if (UseArchive)
                    ClearDest = false;
                UseArchive = false;
                ResetArchive = true;
            } else {
                // A differential or incremental step clears its folder even if the task does not
                // ask for it, provided the destination allows it.
                ClearDest = m_dest->MayClear();
                UseArchive = true;
                // A differential step leaves the archive bits set, so the next one picks up the
                // same files again; an incremental step resets them.
                ResetArchive = !Mode.Differential;
            }
        }
    } else if (AutoIndex <= 0 && m_ctx.Options.SpecMode > 0) {
        const int sm = m_ctx.Options.SpecMode;
        // Bit 2 selects by archive bit and bit 1 resets it: 1 copies regardless and resets, 2
        // selects without resetting, 3 does both. Values above 1 also turn clearing on where
        // allowed; 1 keeps the task's setting.
        UseArchive = (sm & 2) != 0;
        ResetArchive = (sm & 1) != 0;
        if (sm > 1 && m_dest->MayClear())
            ClearDest = true;
    }
}

// Returns true when the run has no alternating schedule, since there is no folder to enter; false
// means the destination could not enter it. It relies on m_autoIndex and Mode being set earlier.
bool TBackupRun::applyCycleFolder(TSchedule *Schedule)
{
    if (m_autoIndex <= 0 || !Schedule || Schedule->StepMode <= 0)
        return true;
    const QString folder = CycleFolderName(*Schedule, Mode);
    CycleText = ::CycleText(*Schedule);
    return m_dest->EnterCycleFolder(folder);
}

