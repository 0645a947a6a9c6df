// The end of a run: the destination finished, the program after the run, the final status and
// exit code, the total lines, the end action and the mail.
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
QString rsBackupCanceledTitle() { return gtx("Backup canceled"); }
QString rsBackupFailed() { return gtx("Backup failed"); }

// Passes the wordings to CountText in the order zero, one, many, so the end screen and the total
// lines name deleted files alike.
QString countPhrase(qint64 n, const QString &zero, const QString &one, const QString &many)
{
    return CountText(zero, one, many, n, true);
}

} // namespace

// ---- end of the run ------------------------------------------------------------------------------

TBuResult TBackupRun::finishRun(int AutoIndex, TInteraction Interaction, int FinalTimeout, bool DestFailed,
                                bool CreateFailed)
{
    (void)Interaction; // the run's own (m_interaction) reaches the programs and the mail
    // Comes first because it can set the exit code and FailureText, and runOutcome below reads
    // both.
    finishDestination(AutoIndex, DestFailed, CreateFailed);
    // Released only now, since finishDestination still hands shadowDocument() to the destination.
    releaseShadowCopy();
    // Taken before the program after the run starts, so the elapsed time in the total lines leaves
    // that program out.
    EndTime = Now();
    // Has to be worked out before showCompletedStatus, which fills FailureText even for a run
    // without errors; asked after that, runOutcome would take such a run for a failed one.
    const int outcome = runOutcome();
    const QString endLine = QStringLiteral("  ==> ") + rsEnd() + QStringLiteral(": ") + DateTimeToStr(EndTime)
                            + QStringLiteral(" - ") + FullTitle;
    m_log.WriteToLog(endLine);
    mail(endLine);
    runProgramAfter(outcome);
    // EsContinuous on its own ends what this thread asked for earlier, so the computer may sleep
    // again once the program after the run is done.
    win::setThreadExecutionState(win::EsContinuous);

    // Starts as the code of the action set in the host; the status methods below take it by
    // reference and replace it with what the end screen returns.
    int resultCode = ActionResultCode(m_host.BuAction);
    // Stays true for a stopped run, so keepRunCounters then puts the counters back.
    bool failed = true;
    const QString progress = copyProgressText();
    if (BuStatus != TBuStatus::OK)
        showStoppedStatus(AutoIndex, FinalTimeout, resultCode);
    else
        failed = !showCompletedStatus(AutoIndex, FinalTimeout, progress, resultCode);

    // Needs RunStatus, which one of the two status methods above has just set.
    const QStringList totals = writeTotalLines(progress);
    // Runs before sendMail so that the line announcing a shutdown or a log-off still gets into the
    // mail.
    resultCode = endActionLines(resultCode);
    keepRunCounters(AutoIndex, failed);
    // Added after the total lines were built, so this note shows in the status handed to sendMail
    // and not in those lines.
    if (ProgramFailed)
        RunStatus += QStringLiteral(" (") + rsExtProgFailed() + QLatin1Char(')');
    // ErrorCount is tested beside failed because a run that went through with errors counts as
    // completed and leaves failed false.
    sendMail(ErrorCount > 0 || failed, QStringLiteral("  ") + rsStatus() + RunStatus, totals.join(QStringLiteral("\r\n")),
             m_ctx.Task.LoadedTaskName, EndTime);
    return ResultCodeToBuResult(resultCode);
}

// Closes the destination in the way the start of the run allows. CreateFailed is tested before
// DestFailed, and only when neither is set are the error summary and the destination's own
// FinishRun reached.
void TBackupRun::finishDestination(int AutoIndex, bool DestFailed, bool CreateFailed)
{
    if (CreateFailed) {
        const QString line = QStringLiteral("  *** ") + SafeFormat(rsCouldNotCreateDir(), BaseDir);
        mail(line);
        m_log.WriteToLog(line);
        // With this text set, runOutcome gives 4 while the exit code is 0, and showCompletedStatus
        // takes its failure branch.
        FailureText = SafeFormat(rsCouldNotCreateDirBox(), BaseDir);
    } else if (DestFailed) {
        // No FailureText is set here; the 2 is what runOutcome hands on when no errors or warnings
        // were counted.
        m_host.SetExitCode(2, AutoIndex);
        m_dest->ReportUnavailable(BaseDest);
    } else {
        m_log.WriteErrorSummary();
        if (m_log.CurrentLogMode() == 3)
            m_log.WriteToLog();
        // Archives still open, the time-stamp file, the destination folder's time.
        m_dest->FinishRun(Mode.Alternating || ClearDest || S.WriteTsFile, shadowDocument());
    }
}

// Reduces the run to the number the program after it receives. The first match wins: 5 for a run
// that stopped early, 4 for a failure or counted errors or warnings, otherwise the host's exit
// code. A source entry that cannot be read sets exit code 3 but also raises ErrorCount, so the
// result is 4.
int TBackupRun::runOutcome() const
{
    if (BuStatus != TBuStatus::OK)
        return 5;
    // FailureText counts only while the exit code is 0, but errors and warnings count whatever it
    // is: exit code 2 with no errors stays 2, with one error it becomes 4.
    if ((m_host.ExitCode() == 0 && !FailureText.isEmpty()) || ErrorCount + WarningCount > 0)
        return 4;
    return m_host.ExitCode();
}

// Runs the task's second program, or logs that it was skipped. A failing program only sets
// ProgramFailed; the outcome and the exit code are left as they were.
void TBackupRun::runProgramAfter(int Outcome)
{
    // The same bit decides in writeHeader whether the command is listed. Without it nothing is run
    // and no skip line is written.
    if (!(S.BuPostCmd.Wait & 0x2000))
        return;
    // Used as a set of bits, each naming a case to skip: 4 for outcome 0 with no file copied, 1
    // for outcomes 2 and 5, 2 for the other outcomes except 0. With flags 3 the program runs after
    // outcome 0 and is skipped after 2, 4 and 5; with flags 4 it is skipped only when a clean run
    // copied nothing.
    const int flags = S.BuPostCmd.ErrorLevel;
    const bool skip = (Outcome == 0 && FilesCopied == 0 && (flags & 4)) || ((Outcome == 2 || Outcome == 5) && (flags & 1))
                      || (Outcome != 0 && Outcome != 2 && Outcome != 5 && (flags & 2));
    if (!skip) {
        const TExtProgResult r = runProgram(S.BuPostCmd, rsExtProgAfter(), Outcome);
        if (r.Kind != epSuccess)
            ProgramFailed = true;
        // Puts the window back to normal after the program, so its buttons count again.
        m_display.SetLockStatus(0);
    } else {
        // The number in brackets is the outcome, which shows the reader of the log which bit
        // caused the skip.
        m_log.WriteToLog(QStringLiteral("  ### ") + rsExtProgAfter() + QLatin1Char(' ') + rsWasSkipped()
                         + QStringLiteral(" [") + QString::number(Outcome) + QLatin1Char(']'));
    }
}

// Reports a run whose BuStatus is not OK. It sets RunStatus for the total lines and the mail, and
// leaves ResultCode as it came when there is no end screen.
void TBackupRun::showStoppedStatus(int AutoIndex, int FinalTimeout, int &ResultCode)
{
    m_display.CloseRun();
    // Any status other than Full and Broken reads as canceled by the user.
    const QString text = BuStatus == TBuStatus::Full ? rsCanceledFull() : BuStatus == TBuStatus::Broken ? rsFtpLost() : rsCanceledByUser();
    RunStatus = text;
    mail(QStringLiteral("  *** ") + text);
    // The same 5 that runOutcome gives for a stopped run.
    m_host.SetExitCode(5, AutoIndex);
    // The end screen of a run that stopped early counts against what the run had before it
    // (the stored counts of its entries), not only against the files it reached.
    const QString reached = CopyProgressText(FilesCopied, qMax<qint64>(FilesProcessed, m_expectedFiles), BytesCopied,
                                             qMax(BytesProcessed, m_expectedBytes));
    // Chooses only the heading: a full destination or a lost connection is headed as failed, a
    // cancel as canceled.
    const bool byUser = BuStatus == TBuStatus::Canceled || BuStatus == TBuStatus::CancelAll;
    // With -1 no window may open, so the text goes to the event log and the end action stays the
    // one set before the run.
    if (FinalTimeout == -1)
        m_host.WriteEvent(text, 0xC0000011);
    else
        ResultCode = m_host.ShowFinalStatus(TResultStatus::Cancel, byUser ? rsBackupCanceledTitle() : rsBackupFailed(),
                                            text + QStringLiteral(" - ") + reached, QStringLiteral(" "), 0x0000FF,
                                            FinalTimeout);
}

// Chooses between three endings: a failure text, counted errors or warnings, or neither. It
// returns false only for the first, so a run with single file errors still counts as completed and
// keeps its counters.
bool TBackupRun::showCompletedStatus(int AutoIndex, int FinalTimeout, const QString &Progress, int &ResultCode)
{
    const QString second = SyncWarning ? rsSyncWarning() : QStringLiteral(" ");
    bool completed = false;
    // Tested first, so a run that failed as a whole shows its reason and not the number of errors.
    if (!FailureText.isEmpty()) {
        // Only an exit code of 0 is replaced; a 2 or 3 set earlier tells more and is kept.
        if (m_host.ExitCode() == 0)
            m_host.SetExitCode(4, AutoIndex);
        if (FinalTimeout == -1)
            m_host.WriteEvent(FailureText, 0xC0000011);
        else {
            // Must come before ShowFinalStatus, which otherwise would show the run as complete.
            m_display.SetRunIncomplete();
            ResultCode = m_host.ShowFinalStatus(TResultStatus::Error, rsBackupFailed(), FailureText, QString(), 0x0000FF,
                                                FinalTimeout);
        }
    } else if (ErrorCount + WarningCount > 0) {
        QString text;
        // Errors hide warnings: 2 errors and 3 warnings are reported as 2 errors only, with the
        // skipped size added when there is one.
        if (ErrorCount > 0) {
            text = CountText(QString(), rsOneError(), rsErrors(), ErrorCount, true) + rsDuringBackupSuffix();
            if (BytesSkipped > 0)
                text += QStringLiteral(" (") + SizeText(BytesSkipped) + QLatin1Char(')');
            if (m_host.ExitCode() == 0)
                m_host.SetExitCode(4, AutoIndex);
        } else {
            text = CountText(QString(), rsOneWarning(), rsWarnings(), WarningCount, true) + rsDuringBackupSuffix();
        }
        if (FinalTimeout == -1) {
            m_host.WriteEvent(text, 0xC0000011);
            // Without a window the result code comes from closing the progress display, where the
            // other branch takes it from the end screen.
            ResultCode = m_host.TerminateProgress();
        } else {
            ResultCode = m_host.ShowFinalStatus(ErrorCount > 0 ? TResultStatus::Error : TResultStatus::Warning, rsBackupCompleted(),
                                                text + QStringLiteral(" - ") + Progress, second, 0x0000FF, FinalTimeout);
        }
        FailureText = text; // the status of the total lines and the mail names the errors
        completed = true;
    } else {
        QString text = Progress;
        if (SyncAllowed && FilesDeletedSync > 0)
            text += QStringLiteral(" (")
                    + countPhrase(FilesDeletedSync, rsNoFilesDeleted(), rsOneFileDeleted(), rsFilesDeleted())
                    + QLatin1Char(')');
        // Called for every time-out, -1 included, and no event is written for a clean run.
        ResultCode = m_host.ShowFinalStatus(TResultStatus::OK, rsBackupCompleted(), text, second, 0x503000, FinalTimeout);
        // From here on FailureText is filled although nothing failed, so it no longer works as a
        // sign of failure.
        FailureText = rsOK();
        completed = true;
    }
    RunStatus = FailureText;
    return completed;
}

// Builds the status, backup and synchronisation totals, writes them to the log and returns them,
// so that finishRun can put the same lines into the mail.
QStringList TBackupRun::writeTotalLines(const QString &Progress)
{
    // The times are counted in days, hence the factor 86400. A difference of 0.0625 gives 5400
    // seconds and the text 01:30:00. A clock set back during the run would give a negative value,
    // which becomes 0.
    const qint64 secs = qMax<qint64>(0, qRound64((EndTime - StartTime) * 86400.0));
    // Hours are not wrapped into days: a run of 30 hours reads 30:00:00.
    const QString elapsed = QStringLiteral("%1:%2:%3")
                                .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                                .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
                                .arg(secs % 60, 2, 10, QLatin1Char('0'));
    // Its length is also the indent of the lines below, which keeps them aligned in every
    // language.
    const QString statusHead = QStringLiteral("  ") + rsStatus();
    QStringList totals;
    totals << statusHead + RunStatus + QStringLiteral(" - ") + rsElapsedTime() + elapsed;
    totals << Spaces(statusHead.size()) + rsBackupTotal() + Progress;
    if (SyncAllowed)
        totals << Spaces(statusHead.size()) + rsSyncTotal()
                      + countPhrase(FilesDeletedSync, rsNoFilesDeleted(), rsOneFileDeleted(), rsFilesDeleted());
    for (const QString &t : std::as_const(totals))
        m_log.WriteToLog(t);
    return totals;
}

// Carries out the request to show the log and announces the end action. The action itself is not
// done here: the remaining code goes back to the caller through finishRun.
int TBackupRun::endActionLines(int ResultCode)
{
    if (ResultCode & prcShowLog) {
        // Flushed before the log is shown, so that the total lines just written are in the file.
        m_log.FlushLogFile(1);
        if (m_log.CurrentLogMode() != 0)
            m_host.ShowLog(m_log.LastLogFile);
        else
            m_host.InfoBox(rsNoLog());
        // The bit has to go before the switch, which compares whole values: a shutdown code still
        // carrying it would match no case.
        ResultCode &= ~prcShowLog;
    }
    QString actionText;
    switch (ResultCode) {
    case prcShutdown: actionText = rsWillShutdown(); break;
    case prcLogoff: actionText = rsWillLogoff(); break;
    case prcStandby: actionText = rsWillStandby(); break;
    case prcHibernate: actionText = rsWillHibernate(); break;
    default: break;
    }
    if (!actionText.isEmpty()) {
        m_log.WriteToLog(QStringLiteral("  ==> ") + actionText);
        mail(QStringLiteral("  ==> ") + actionText);
    }
    return ResultCode;
}

// Settles what the task and its schedule entry remember of this run. Times are taken from the
// start of the run, not from its end.
void TBackupRun::keepRunCounters(int AutoIndex, bool Failed)
{
    TTaskFile &task = m_ctx.Task;
    if (Failed) {
        // After a failed run the last backup time and the schedule's step also stay unchanged,
        // because of the return below.
        task.RestoreCounters();
        return;
    }
    if (AutoIndex > 0) {
        if (TAutoTask *a = m_ctx.Options.AutoEntry) {
            a->LastTime = StartTime;
            // Marks the step of the cycle as done, which a failed run does not reach.
            if (a->SchedProps.StepMode > 0)
                a->SchedProps.LastCycleStep = a->SchedProps.CycleStep;
            // The loaded task gets the time only if it is the one this schedule entry names.
            if (a->TaskPath == task.LoadedTaskName)
                S.LastBuTime = DateTimeToStr(StartTime);
        }
    } else {
        S.LastBuTime = DateTimeToStr(StartTime);
    }
}
