// The run of a task file without the user's help (automatic backups, the command line): the task
// loaded, its log opened, the run, the counters written back.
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

// ---- entry point of unattended runs --------------------------------------------------------------

namespace {

// The task file's own lines (an update that failed) go into the run's log; everything else is
// left to the host the task had.
class TRunTaskFileHost : public ITaskFileHost
{
public:
    TRunTaskFileHost(ITaskFileHost &Inner, TLogService &Log) : m_inner(Inner), m_log(Log) {}
    int CheckVolume(const QString &Path, const QString &Volume, QString &Resolved, bool Prompt) override
    {
        return m_inner.CheckVolume(Path, Volume, Resolved, Prompt);
    }
    void WriteToLog(const QString &Text) override
    {
        m_log.WriteToLog(Text);
        m_inner.WriteToLog(Text);
    }
    void ShowError(const QString &Text) override { m_inner.ShowError(Text); }
    void ShowStatus(const QString &Caption, const QString &Text) override { m_inner.ShowStatus(Caption, Text); }
    void HideStatus() override { m_inner.HideStatus(); }
    void ApplyDirMasks(TExtensionList &Entry) override { m_inner.ApplyDirMasks(Entry); }
    ITaskFileHost &Inner() const { return m_inner; }

private:
    ITaskFileHost &m_inner;
    TLogService &m_log;
};

} // namespace

TBuResult DoBackupJob(TBackupContext &Context)
{
    const TRunRequest &request = Context.Options;
    const int AutoIndex = request.AutoIndex;
    const TInteraction Interaction = request.Interaction;
    const QString &TaskFile = request.TaskFile;
    TTaskFile &task = Context.Task;
    TLogService &log = Context.Log;
    TBackupHost &host = Context.Host;
    // The values of the request that the task takes over: a source folder in place of the
    // task's, the account of the destination, the log mode.
    task.ReplSourceDir = request.ReplSourceDir;
    task.CmdAltUser = request.AltUser;
    task.CmdAltPwd = request.AltPassword;
    if (request.LogMode >= 0)
        log.CmdLogMode = request.LogMode;
    task.Sources.Clear();
    const bool interactive = Interaction == TInteraction::Prompt || Interaction == TInteraction::ErrorPrompt;
    // A task file the run cannot take: the code, a line in the default log (and so an entry in
    // the error log), and the message box or, unattended, the event log.
    auto refuse = [&](int Code, const QString &Line, const QString &Box, quint32 EventId, const QString &EventText) {
        host.SetExitCode(Code, AutoIndex);
        log.CheckLogError(log.OpenLogFile(1, QString(), false), interactive);
        log.InitLog(rsDataBackup());
        QString title;
        TAutoTask *a = AutoIndex > 0 ? request.AutoEntry : nullptr;
        if (AutoIndex <= 0)
            title = rsBackupTask() + QStringLiteral(": ") + MakeRelativePath(Context.Program.TaskFolder, TaskFile);
        else
            title = SafeFormat(rsAutomaticBackup(), unsigned(AutoIndex)) + (a ? a->TaskName : QString());
        log.BeginLog(title, Now());
        log.WriteToLog(QStringLiteral("  *** ") + DateTimeToStr(Now()) + QStringLiteral(" - ") + Line);
        if (Interaction == TInteraction::Quiet) {
            if (Context.Program.UseEventLog)
                WriteEventLog(QStringLiteral("Orvane"), 1, 1, QStringList{EventText}, EventId);
        } else {
            QString text = Box;
            if (AutoIndex > 0)
                text = SafeFormat(rsAutomaticBackup(), unsigned(AutoIndex)) + text;
            host.ErrorBox(text, interactive ? 0 : request.WaitTime);
        }
        log.CloseLogFile(true, QString(), host.ExitCode());
        return TBuResult::Error;
    };
    if (!FileExists(TaskFile, true))
        return refuse(1, rsFileNotFound() + QStringLiteral(": ") + TaskFile, SafeFormat(rsFileNotFoundBox(), TaskFile),
                      0xC000000E, TaskFile);
    if (IsQuietMode(Interaction))
        host.StartIconAnimate(QStringLiteral("B"));
    TRunTaskFileHost taskHost(task.Host(), log);
    task.SetHost(&taskHost);
    struct TRestoreHost
    {
        TTaskFile &Task;
        ITaskFileHost &Inner;
        ~TRestoreHost() { Task.SetHost(&Inner); }
    } restoreHost{task, taskHost.Inner()};
    const bool loaded = task.LoadTaskFile(TaskFile, true, Interaction);
    if (!loaded || task.Damaged) {
        host.StopIconAnimate(true);
        if (task.LoadAborted) {
            log.CloseLogFile(true, QString(), host.ExitCode());
            return TBuResult::Error;
        }
        // a file that is no task, cannot be read or was cut short is an invalid configuration
        const QString why = task.LoadError.isEmpty() ? rsInvalidTask() + QStringLiteral(": ") + TaskFile : task.LoadError;
        task.Sources.Clear();
        return refuse(6, why, why, 0xC0000011, why);
    }
    task.ActTaskName = TaskFile;
    const TTaskSettings &s = task.Settings;
    QString volume;
    if (!task.Sources.IsEmpty())
        volume = task.Sources[0].VName;
    const QString destPath = LocalDestinationFolder(s, volume);
    const QString logName = LogFileNameForDest(Context.Program, s.TaskLogName, task.LoadedTaskName, destPath);
    log.TaskLogMode = s.TaskLogMode;
    log.ShowErrors = s.ShowErrors;
    log.TaskName = task.LoadedTaskName;
    log.CheckLogError(log.OpenLogFile(s.TaskLogMode, logName, s.MailMode != TMailMode::Off && s.MailData.LogMode != TMailMode::Off),
                      interactive);
    TBackupRun run(Context);
    if (Context.PrepareRun)
        Context.PrepareRun(run);
    const TBuResult r = run.Execute();
    if (r != TBuResult::Error && task.ReplSourceDir.isEmpty()) {
        // "LastBackup" is the start of this run
        task.StartTime = run.StartTime;
        task.UpdateTaskFile(TaskFile);
    }
    host.StopIconAnimate(true);
    log.CloseLogFile(true, run.ErrorLogStatus, host.ExitCode());
    return r;
}
