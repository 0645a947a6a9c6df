/*
 * Starts the backup program under the account of each group, turns its exit codes into messages
 * and carries out an unattended run from start to end. CheckForce drives that run: it resets
 * LogList and ErrCount, passes the named groups to RunGroup, then writes the log, mails errors and
 * performs the end action. RunGroup builds the command lines and either waits for one process that
 * gets all ticked tasks or polls several processes side by side. Errors go to ShowError when
 * interactive and otherwise into LogList and ErrCount, from which the log file and the mail are
 * made later.
 */
#include "StarterRun.h"

#include "StarterConsts.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/Destinations.h"
#include "foundation/FileUtils.h"
#include "foundation/LogNames.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/OrvUtils.h"
#include "foundation/ProcessUtils.h"
#include "foundation/StringUtils.h"

#include "foundation/WinApiUtils.h"
#include "foundation/WholeFiles.h"
#include "tasks/FtpSettings.h"
#include "foundation/ProgramContext.h"
#include "tasks/TaskSummary.h"
#include "transfer/zMailer.h"

#include "platform/PowerActions.h"
#include "platform/WinError.h"
#include "platform/WinPath.h"
#include "platform/WinPower.h"
#include "platform/WinSystem.h"

#include <QThread>

using namespace StarterConsts;

namespace {

// Sets error lines apart from the group and task lines in LogList.
const QString ErrorMark = QStringLiteral("  *** ");

// Reads the clock once, so that date and time belong to the same moment even when midnight passes
// between the two conversions.
QString NowText()
{
    const TDateTime now = Now();
    return DateToStr(now) + QLatin1Char(' ') + TimeToStr(now);
}

// Keeps a path with spaces together as one argument on the command line.
QString Quoted(const QString &s) { return QuoteIfContains(s, QStringLiteral(" ")); }

// Splits at the first backslash: OFFICE\anna gives domain OFFICE and user anna, while a plain anna
// gives an empty domain and the whole text as user.
void SplitAccount(const QString &account, QString &domain, QString &user)
{
    const int p = account.indexOf(QLatin1Char('\\'));
    domain = p < 0 ? QString() : account.left(p);
    user = p < 0 ? account : account.mid(p + 1);
}

} // namespace

// ExitCodeFlag tells two kinds of value apart: with the flag, the rest is the exit code of the
// backup program; without it, the value is a system error code and the result is srNoExitCode.
// Zero is success and leaves the message empty.
int StartResultOfWait(quint32 waitResult, QString &message)
{
    message.clear();
    if (waitResult == 0)
        return 0;
    if (waitResult & ExitCodeFlag) {
        // Just the low byte becomes the result: exit code 4 gives 4 and so does 260, while 256
        // gives srOtherExitCode, because a 0 would read as success to the callers.
        const quint32 exitCode = waitResult & ~ExitCodeFlag;
        // A failure whose low byte is 0 is a failure all the same.
        const int result = exitCode & 0xFF ? int(exitCode & 0xFF) : srOtherExitCode;
        message = SafeFormat(rsOrvaneError(), BackupResultText(result));
        return result;
    }
    message = SafeFormat(rsOrvaneExecError(), SystemErrorText(waitResult));
    return srNoExitCode;
}

QString GroupLogCaption(const TTaskProperties &group)
{
    return rsBackupGroup() + QLatin1Char(' ') + group.Desc + QStringLiteral(" - ") + rsUserName() + group.User;
}

QString RunLogLine(const QString &text) { return QStringLiteral("  ==> ") + text; }

// Both system calls are held in function members, so either can be replaced before a run. A
// replacement for StartFunc has to report failure by throwing EProcessError, the one exception its
// callers here catch.
TStarterRun::TStarterRun()
{
    StartFunc = [](const QString &user, const QString &domain, const QString &password, const QString &cmdLine,
                   const QString &dir) { return StartProcessWithLogon(user, domain, password, cmdLine, dir); };
    CurrentDirectory = [] { return win::currentDirectory(); };
}

// Builds the part of the command line that all tasks of a group share. RunGroup appends the task
// files and, for parallel runs, the delay and instance switches, so nothing that depends on a
// single task belongs here.
QString TStarterRun::BuildBackupCommandLine(const TTaskProperties &group) const
{
    // Status is the index into this table, so the order of the words must not change. The qBound
    // below keeps a stored value outside 0 to 4 within the table: 9 gives "silent" and -1 gives
    // "quiet".
    static const char *const prompts[] = {"quiet", "delay", "wait", "error", "silent"};
    QString s = Quoted(OrvPath);
    s += SwitchWithValue(QStringLiteral("startapp"), QStringLiteral("orvstarter"));
    s += SwitchWithValue(QStringLiteral("prompt"), QLatin1String(prompts[qBound(0, group.Status, 4)]));
    if (!AIniPath.isEmpty())
        s += SwitchWithValue(QStringLiteral("ini"), AIniPath);
    if (!group.AltLogDir.isEmpty())
        s += SwitchWithValue(QStringLiteral("logdir"), group.AltLogDir);
    if (group.NoSplash)
        s += SwitchText(QStringLiteral("hide"));
    if (!group.PlaySound)
        s += SwitchText(QStringLiteral("nosound"));
    if (group.RunAs)
        s += SwitchText(QStringLiteral("elevate"));
    // Delay counts just for the "delay" and "error" prompts; for the other three it is left out,
    // whatever the group holds.
    if (group.Status == 1 || group.Status == 3)
        s += SwitchWithNumber(QStringLiteral("wait"), group.Delay);
    s += SwitchText(QStringLiteral("force")) + SwitchText(QStringLiteral("noaction"));
    return s;
}

// Returns true with a process the caller has to wait for or poll. On failure the handle is reset,
// msg holds the reason, and StartFailed stays set even if later starts succeed.
bool TStarterRun::StartBackupAsUser(const QString &user, const QString &pwd, win::ProcessHandle &process, QString &msg,
                                    const QString &cmdLine)
{
    msg.clear();
    QString domain, name;
    SplitAccount(user, domain, name);
    try {
        process = StartFunc(name, domain, pwd, cmdLine, CurrentDirectory());
        return true;
    } catch (const EProcessError &e) {
        process.reset();
        msg = SafeFormat(rsOrvaneStartError(), e.Message());
        StartFailed = true;
        return false;
    }
}

// Waits at most 100 ms, so a caller can go round several processes and still handle window
// messages. A result other than srRunning is final.
int TStarterRun::PollBackupProcess(win::ProcessHandle &process, QString &msg)
{
    msg.clear();
    if (win::WaitForSingleObject(process, 100) == win::WaitTimeoutResult)
        return srRunning;
    quint32 exitCode = 0;
    const quint32 e = win::GetExitCodeProcess(process, exitCode);
    // The handle is closed whether or not the exit code could be read, so the process must not be
    // polled again; RunGroup drops its entry for that reason.
    win::CloseProcess(process);
    if (e != 0)
        return StartResultOfWait(e, msg);
    // The flag marks the value as an exit code; without it StartResultOfWait would take exit code
    // 4 for system error 4. Zero stays bare because it means success there.
    return StartResultOfWait(exitCode == 0 ? 0 : (exitCode | ExitCodeFlag), msg);
}

// Blocks until the started process is done and returns its decoded result, or srStartFailed with
// the reason in msg if it could not be started.
int TStarterRun::RunBackupAsUserAndWait(const QString &user, const QString &pwd, QString &msg, const QString &cmdLine)
{
    win::ProcessHandle process;
    if (!StartBackupAsUser(user, pwd, process, msg, cmdLine))
        return srStartFailed;
    const quint32 r = WaitForProcess(process, 0, true);
    return StartResultOfWait(r, msg);
}

// ErrCount grows just in the unattended case, where it decides about the error mail and its title;
// interactively the box is the only report.
void TStarterRun::LogGroupError(const QString &text, bool interactive)
{
    if (interactive) {
        if (ShowError)
            ShowError(text);
    } else {
        LogList.append(ErrorMark + text);
        ++ErrCount;
    }
}

// Results of 0 and below are passed over, so a caller that needs them reported has to do so
// itself.
void TStarterRun::ReportResult(const TTaskProperties &group, int result, const QString &msg, bool interactive)
{
    if (result <= 0)
        return;
    if (!interactive) {
        LogList.append(ErrorMark + msg);
        ++ErrCount;
        return;
    }
    // With the status windows that show errors, orvane has shown them already.
    if (result == 4 && group.Status >= 2)
        return;
    if (ShowError)
        ShowError(msg);
}

// Returns false only when no password was obtained, which CheckForce takes as cancelling the whole
// run. Failed starts and failed backups are reported here and still return true, so the next group
// gets its turn.
bool TStarterRun::RunGroup(const TTaskProperties &group, bool interactive)
{
    // A task file that has gone since the settings were read would be passed over in silence:
    // without a window that shows the group, the run log says so.
    if (!interactive)
        for (const QString &file : group.MissingTasks)
            LogGroupError(rsBackupTask() + QStringLiteral(": ") + file + QStringLiteral(" - ") + BackupResultText(1),
                          false);
    if (group.Tasks.isEmpty()) {
        LogGroupError(rsNoTasks(), interactive);
        return true;
    }
    QString pwd;
    // The stored password is used only if the group does not ask for one and it is not empty.
    // Otherwise AskPassword must supply it; an unset callback counts as a refusal, and nothing has
    // been started by then.
    if (!group.PwdPrompt && !group.Pwd.isEmpty()) {
        pwd = group.Pwd;
    } else {
        if (!AskPassword || !AskPassword(SafeFormat(rsAskGroupPassword(), group.User, group.Desc), pwd))
            return false;
    }
    const QString base = BuildBackupCommandLine(group);
    const QString taskLine = QStringLiteral("      ") + rsBackupTask() + QStringLiteral(": ");
    // Without ParProc one process gets all ticked task files on a single command line, so there is
    // one result for the whole group and no task name in its message.
    if (!group.ParProc) {
        QString cmd = base;
        for (int i = 0; i < group.Tasks.size(); ++i) {
            if (!group.IsChecked(i))
                continue;
            cmd += QLatin1Char(' ') + Quoted(group.TaskFile(i));
            LogList.append(taskLine + group.TaskFile(i));
        }
        QString msg;
        const int r = RunBackupAsUserAndWait(group.User, pwd, msg, cmd);
        ReportResult(group, r, msg, interactive);
        return true;
    }

    // Keeps the task file with its process, because the message for a finished process has to name
    // the task.
    struct Running
    {
        win::ProcessHandle process;
        QString file;
    };
    QList<Running> running;
    for (int i = 0; i < group.Tasks.size(); ++i) {
        if (!group.IsChecked(i))
            continue;
        const QString file = group.TaskFile(i);
        LogList.append(taskLine + file);
        QString cmd = base;
        // Delay and instance number come from the position in the list, so unticked tasks leave
        // gaps. With StartDelay 5 the third entry (i = 2) gets delay 10 and xinst 3, and the first
        // entry gets no delay. The product is taken in 64 bits so that large values do not
        // overflow an int.
        if (group.StartDelay > 0 && i > 0)
            cmd += SwitchWithNumber(QStringLiteral("delay"), qint64(i) * group.StartDelay);
        cmd += SwitchWithNumber(QStringLiteral("xinst"), i + 1);
        cmd += QLatin1Char(' ') + Quoted(file);
        Running r;
        QString msg;
        r.file = file;
        if (StartBackupAsUser(group.User, pwd, r.process, msg, cmd))
            running.append(r);
        else
            LogGroupError(msg, interactive);
        // Lets the window repaint between starts; the callback may be unset.
        if (ProcessMessages)
            ProcessMessages();
    }
    while (!running.isEmpty()) {
        // Goes backwards because removeAt shifts the entries behind i, which have been polled
        // already in this pass. Each poll may wait 100 ms, so with three running processes a pass
        // takes up to about 300 ms before messages are handled again.
        for (int i = running.size() - 1; i >= 0; --i) {
            QString msg;
            const int r = PollBackupProcess(running[i].process, msg);
            if (r == srRunning)
                continue;
            if (r > 0)
                ReportResult(group, r, msg + QStringLiteral(" - ") + rsBackupTask() + QStringLiteral(": ") + running[i].file,
                             interactive);
            running.removeAt(i);
        }
        if (ProcessMessages)
            ProcessMessages();
    }
    return true;
}

// Carries neither the ini path nor the prompt and run switches of a backup, just the log folder,
// the task file and the edit switch.
QString TStarterRun::BuildEditCommandLine(const TTaskProperties &group, const QString &taskFile) const
{
    QString s = Quoted(OrvPath) + SwitchWithValue(QStringLiteral("startapp"), QStringLiteral("orvstarter"));
    if (!group.AltLogDir.isEmpty())
        s += SwitchWithValue(QStringLiteral("logdir"), group.AltLogDir);
    return s + QLatin1Char(' ') + Quoted(taskFile) + SwitchText(QStringLiteral("edit"));
}

// Waits until the started program ends, then shows its message if the result is not 0.
void TStarterRun::EditTaskAsUser(const TTaskProperties &group, int index)
{
    if (group.Tasks.isEmpty()) {
        if (ShowError)
            ShowError(rsNoTasks());
        return;
    }
    // An index outside the list, such as -1 for no selection, falls back to the first task; the
    // list is known not to be empty here.
    const QString file = group.TaskFile(index < 0 || index >= group.Tasks.size() ? 0 : index);
    QString pwd = group.Pwd;
    // A password is asked for only when none is stored; refusing it ends the call without a
    // message.
    if (pwd.isEmpty()
        && (!AskPassword || !AskPassword(SafeFormat(rsAskTaskPassword(), group.User, ExtractFileName(file)), pwd)))
        return;
    QString msg;
    if (RunBackupAsUserAndWait(group.User, pwd, msg, BuildEditCommandLine(group, file)) != 0 && ShowError)
        ShowError(msg);
}

// Works out where the log of a task lies and returns an empty string if the task file does not
// exist. The returned log itself is not checked for existence. Example: log name %taskname%.log,
// task file daily and an existing group folder D:\Logs give D:\Logs\daily.log.
QString FindTaskLog(const TProgramContext &program, const QString &taskFile, const QString &orvPath,
                    const QString &groupLogDir, const QString &settingsFolder)
{
    if (taskFile.isEmpty() || !FileExists(taskFile))
        return QString();
    const TTaskSummary task = ReadTaskSummary(program, taskFile);
    QString name = task.Settings.TaskLogName;
    if (name.isEmpty()) {
        // the program may be named by a host path (a program folder outside the drive table)
        name = NewExt(ExtractFileName(orvPath).section(QLatin1Char('/'), -1), QStringLiteral(".log"));
    } else {
        name.replace(QStringLiteral("%taskname%"), DelExt(ExtractFileName(taskFile)), Qt::CaseInsensitive);
        const QString dest = task.Settings.Destination;
        const bool label = dest.startsWith(QLatin1Char(':'));
        // A name under the destination gets the full expansion, with volume and backup count, only
        // if the destination is an ordinary path or its label can be resolved now. Otherwise the
        // destination goes in as it is written in the task.
        if (name.startsWith(QStringLiteral("%dest%"), Qt::CaseInsensitive) && (!label || IsLabelPathResolvable(dest))) {
            const QString resolved = label ? ResolveLabelPath(dest, false) : dest;
            name = ExpandNamePlaceholders(name, task.FirstVolume(), task.Settings.BackupCount);
            name = ExpandLogPlaceholders(name, resolved);
        } else {
            name = ExpandLogPlaceholders(name, dest);
        }
    }
    // A name with a backslash carries its own folder, and one that still begins with %dest% has no
    // known place, so neither is put below a log folder.
    if (name.contains(QLatin1Char('\\')) || name.startsWith(QStringLiteral("%dest%"), Qt::CaseInsensitive))
        return name;
    // The group's log folder counts only while it exists; otherwise the settings folder takes its
    // place.
    if (!groupLogDir.isEmpty() && DirectoryExists(groupLogDir))
        return AddPathDelimiter(groupLogDir) + name;
    return AddPathDelimiter(settingsFolder) + name;
}

// Returns true when the unattended run has been dealt with, whether it ran, failed or was
// declined, and false when Force is not set. The options are changed on the way: the action dialog
// overwrites TermProgs and possibly the end action.
bool TStarterRun::CheckForce(TStarterOptions &options, const TStarterSettings &settings)
{
    if (OrvPath.isEmpty()) {
        const QString text = SafeFormat(rsNotFound(), QStringLiteral("orvane.exe"));
        if (!options.Force) {
            StartFailed = true;
            if (ShowError)
                ShowError(text);
            return false;
        }
        FailUnattended(options, text);
        return true;
    }
    if (!options.Force)
        return false;
    // Without its settings file no group is known: nothing can run.
    if (!SettingsFile.isEmpty() && (!IsAbsolutePath(SettingsFile) || !FileExists(SettingsFile))) {
        FailUnattended(options, SafeFormat(rsNotFound(), SettingsFile));
        return true;
    }
    // A negative choice, or no AskAction at all, ends the call before anything is logged or
    // started. A choice outside 1 to 5 keeps the end action that the options already hold.
    if (options.ActPrompt) {
        bool terminate = false;
        const int choice = AskAction ? AskAction(options.ConfigList.join(QStringLiteral(", ")), terminate) : -1;
        if (choice < 0)
            return true;
        options.TermProgs = terminate;
        switch (choice) {
        case 1: options.SuspendMode = TStarterSuspendMode::Standby; break;
        case 2: options.SuspendMode = TStarterSuspendMode::Hibernate; break;
        case 3: options.LogOffMode = TStarterDownMode::LogOff; break;
        case 4: options.LogOffMode = TStarterDownMode::Restart; break;
        case 5: options.LogOffMode = TStarterDownMode::Shutdown; break;
        default: break;
        }
    }
    // The reset has to come before TerminatePrograms, which adds its own lines and errors to this
    // run.
    LogList.clear();
    LogList.append(ProgramVersionText(4));
    LogList.append(RunLogLine(rsStart() + NowText()));
    ErrCount = 0;

    if (options.TermProgs)
        TerminatePrograms(false);
    if (options.LockScreen)
        win::PerformPowerAction(win::TPowerAction::paLock);

    // An unknown group name counts as an error but does not stop the groups after it.
    for (const QString &name : options.ConfigList) {
        const int index = settings.IndexOfGroup(name);
        if (index < 0) {
            LogList.append(ErrorMark + rsUnknownGroup() + name);
            ++ErrCount;
            continue;
        }
        const TTaskProperties &group = *settings.Groups[index];
        LogList.append(QStringLiteral("  ->  ") + GroupLogCaption(group));
        // A missing password skips all remaining groups. It is logged without raising ErrCount, so
        // it causes no error mail by itself, and the steps after the loop still follow.
        if (!RunGroup(group, false)) {
            LogList.append(ErrorMark + rsCanceledByUser());
            Cancelled = true;
            break;
        }
    }

    LogList.append(RunLogLine(rsEnd() + QStringLiteral(": ") + NowText()));
    // The coming end action is logged beforehand, since the log is written and mailed before the
    // action is carried out and the session may be gone afterwards.
    switch (options.LogOffMode) {
    case TStarterDownMode::Shutdown: LogList.append(RunLogLine(rsShutdown())); break;
    case TStarterDownMode::Restart: LogList.append(RunLogLine(rsRestart())); break;
    case TStarterDownMode::LogOff: LogList.append(RunLogLine(rsLogoff())); break;
    case TStarterDownMode::PowerOff: break;
    default:
        if (options.SuspendMode == TStarterSuspendMode::Standby)
            LogList.append(RunLogLine(rsStandby()));
        else if (options.SuspendMode == TStarterSuspendMode::Hibernate)
            LogList.append(RunLogLine(rsHibernate()));
        break;
    }
    if (options.WriteLog)
        WriteRunLog();
    if (MailData.Enabled && ErrCount > 0)
        SendErrorMail(MailData);
    // LogOffMode goes first: SuspendMode takes effect only if no log-off, restart or shutdown is
    // set.
    if (options.LogOffMode != TStarterDownMode::Nothing)
        LogOffOrShutdown(options.LogOffMode);
    else if (options.SuspendMode != TStarterSuspendMode::Nothing)
        SuspendSystem(options.SuspendMode);
    return true;
}

// Replaces the log with a short one that holds the single error, and sets ErrCount to 1 to match,
// so the mail title speaks of one error.
void TStarterRun::FailUnattended(const TStarterOptions &options, const QString &text)
{
    StartFailed = true;
    if (ShowError)
        ShowError(text);
    // the run log and the error mail say why nothing ran; no end action follows a run that
    // never started
    LogList.clear();
    LogList.append(ProgramVersionText(4));
    LogList.append(RunLogLine(rsStart() + NowText()));
    LogList.append(ErrorMark + text);
    ErrCount = 1;
    LogList.append(RunLogLine(rsEnd() + QStringLiteral(": ") + NowText()));
    if (options.WriteLog && !LogName.isEmpty())
        WriteRunLog();
    if (MailData.Enabled)
        SendErrorMail(MailData);
}

// Appends the whole LogList to the log file, so earlier runs stay in it. Returns false without a
// log name or when both attempts fail; the second attempt holds up the caller for two seconds.
bool TStarterRun::WriteRunLog()
{
    if (LogName.isEmpty())
        return false;
    // Plain text in the system's code page (UTF-8 here) with CR LF line ends.
    QByteArray data;
    for (const QString &line : LogList)
        data += line.toUtf8() + "\r\n";
    // An empty line separates this run from the next one appended.
    data += "\r\n";
    if (AppendToFile(LogName, data) == 0)
        return true;
    // held by another program for a moment: once more after a pause
    QThread::msleep(2000);
    return AppendToFile(LogName, data) == 0;
}

// Reads ErrCount as it stands, so it has to be called after the run's errors are counted.
QString TStarterRun::ErrorMailTitle() const
{
    const QString count = ErrCount == 1 ? rsOneError() : SafeFormat(rsErrors(), unsigned(ErrCount));
    return rsMailSubject() + QStringLiteral(" - ") + count + QLatin1Char(':');
}

// Sends the current LogList as the body, so the run's lines must be complete before the call.
// Failure is told only by the return value, with no box and no log line.
bool TStarterRun::SendErrorMail(const TStarterMailData &mail)
{
    TCertInfos certs;
    // Program may be null; an empty context then stands in for it.
    InitCertInfos(Program ? *Program : NoProgramContext(), certs);
    TzMailer mailer(certs.CertDir, certs.RootCertFile, certs.CertFile, certs.KeyFile, QString::fromUtf8(certs.Password));
    mailer.ContentType = TContentType::Utf8;
    mailer.Subject = mail.Subject.isEmpty() ? rsMailSubject() : mail.Subject;
    mailer.Recipients.SetEMailAddresses(mail.Recipients);
    mailer.Host = mail.SMTP;
    mailer.Port = mail.Port;
    mailer.UserId = mail.Username;
    mailer.Password = mail.Password;
    // The stored number is limited to 0 to 3 before the cast, so a value such as 7 becomes 3.
    mailer.SetSecureTransfer(TSecTransfer(qBound(0, mail.SecureMode, 3)));
    mailer.HeloName = QStringLiteral("Orvane");
    if (!SettingsFolder.isEmpty())
        mailer.SetLogname(win::toHostPath(AddPathDelimiter(SettingsFolder) + QStringLiteral("OrvSmtp.log")));
    mailer.SetWriteLogFile(mail.WriteLog);
    // A sender without an address is the display name of the reply address.
    QString fromAddress;
    if (mail.Sender.contains(QLatin1Char('@'))) {
        fromAddress = mail.Sender.trimmed();
        mailer.From = {QStringLiteral("OrvStarter"), fromAddress};
    } else {
        fromAddress = mail.ReplyTo.trimmed();
        mailer.From = {mail.Sender, fromAddress};
    }
    mailer.ClearExtraHeaders();
    mailer.AddExtraHeader(QStringLiteral("User-Agent"), ProgramVersionText(4));
    // With neither a sender address nor a reply address there is nothing to put here, and the
    // header is left out.
    if (!fromAddress.isEmpty())
        mailer.AddExtraHeader(QStringLiteral("Sender"), fromAddress);
    if (!mail.ReplyTo.trimmed().isEmpty())
        mailer.AddExtraHeader(QStringLiteral("Reply-To"), mail.ReplyTo.trimmed());
    mailer.ClearBody();
    mailer.AddToBody(ErrorMailTitle());
    mailer.AddToBody(QString());
    for (const QString &line : LogList)
        mailer.AddToBody(line);
    bool sent = false;
    // No exception may leave this call: CheckForce still has the log-off or suspend step to do
    // after the mail.
    try {
        sent = mailer.Send();
    } catch (...) {
        sent = false;
    }
    mailer.SetWriteLogFile(false);
    return sent;
}

// Unattended, text and detail take two lines of the log but count as one error.
void TStarterRun::LogTerminateError(const QString &text, const QString &detail, bool interactive)
{
    if (interactive) {
        if (ShowError)
            ShowError(text + QLatin1Char('\n') + detail);
        return;
    }
    LogList.append(ErrorMark + text);
    LogList.append(QStringLiteral("      ") + detail);
    ++ErrCount;
}

// When run unattended, each listed window raises ErrCount, so a single open window is enough to
// cause the error mail if mail is enabled.
void TStarterRun::TerminatePrograms(bool interactive)
{
    // The windows of other applications; this system lists none it could reach the process of,
    // so a listed window is reported as not ended.
    QStringList titles;
    QList<quintptr> windows;
    if (!GetAppWindowList(titles, &windows))
        return;
    for (const QString &title : titles)
        LogTerminateError(SafeFormat(rsTerminateError(), title), SystemErrorText(win::ErrorAccessDenied), interactive);
}

// Returns true if nothing was to be done or the action was accepted. On failure the error code
// comes back through the pointer and is shown; CheckForce ignores the result, so that box is the
// only report.
bool TStarterRun::LogOffOrShutdown(TStarterDownMode mode)
{
    win::TPowerAction action = win::TPowerAction::paShutdown;
    switch (mode) {
    case TStarterDownMode::Nothing: return true;
    case TStarterDownMode::LogOff: action = win::TPowerAction::paLogOff; break;
    case TStarterDownMode::PowerOff: action = win::TPowerAction::paPowerOff; break;
    case TStarterDownMode::Restart: action = win::TPowerAction::paReboot; break;
    case TStarterDownMode::Shutdown: action = win::TPowerAction::paShutdown; break;
    }
    unsigned error = 0;
    if (win::PerformPowerAction(action, true, &error))
        return true;
    if (ShowError)
        ShowError(ErrorMark + SafeFormat(rsShutdownError(), SystemErrorText(error)));
    return false;
}

// The first argument of setSuspendState chooses hibernation; any other mode that reaches the call
// means standby.
bool TStarterRun::SuspendSystem(TStarterSuspendMode mode)
{
    if (mode == TStarterSuspendMode::Nothing)
        return true;
    if (win::setSuspendState(mode == TStarterSuspendMode::Hibernate, false, false))
        return true;
    if (ShowError)
        ShowError(ErrorMark + SafeFormat(rsSuspendError(), SystemErrorText(win::lastError())));
    return false;
}

// Starts a program under the given account without waiting for it. Unlike StartBackupAsUser it
// passes an empty folder, shows the error itself and leaves StartFailed alone.
bool TStarterRun::StartAppAsUser(const QString &user, const QString &pwd, const QString &app)
{
    QString domain, name;
    SplitAccount(user, domain, name);
    try {
        win::ProcessHandle process = StartFunc(name, domain, pwd, app, QString());
        // Closing the handle does not end the program; it is merely no longer needed, as nobody
        // waits for the exit code.
        win::CloseProcess(process);
        return true;
    } catch (const EProcessError &e) {
        if (ShowError)
            ShowError(SafeFormat(rsAppStartError(), e.Message()));
        return false;
    }
}
