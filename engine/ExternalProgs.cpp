/*
 * Runs a configured external command before or after a backup and turns its outcome into a result,
 * log lines and, in interactive runs, message boxes. Placeholders are expanded first, once for
 * display and, if a password is needed, once more for the start; then the kind of program is
 * determined, which selects the launcher. The log file is released around the start if the command
 * refers to it. Launchers return a single number that combines exit codes and system errors, and
 * the last part of the run decodes it.
 */
#include "ExternalProgs.h"

#include "LogService.h"

#include "foundation/Destinations.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/GetText.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/ProcessUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinShell.h"
#include "platform/WinPath.h"
#include "platform/WinProcess.h"
#include "foundation/ProgramContext.h"

#include <QCoreApplication>

namespace {

QString rsPasswordPrompt() { return gtx("<password prompt>"); }
QString rsNeedsPassword() { return gtx("Executing the external program:\r\n%s\r\nrequires a password!"); }
QString rsNotFound() { return gtx("External program not found:%s%s"); }
QString rsStarting() { return gtx("Starting external program: %s"); }
QString rsSuccess() { return gtx("External program was successful: %s"); }
QString rsAccepted() { return gtx("External program (%s) returned accepted errorlevel: %u"); }
QString rsError() { return gtx("Error executing:%s%s"); }
QString rsLevel() { return gtx("Returned errorlevel = %u"); }
QString rsTimeOut() { return gtx("Time out executing external program: %s"); }
QString rsContinueBackup() { return gtx("Continue backup?"); }
QString rsBefore() { return gtx("External program before backup"); }
QString rsAfter() { return gtx("External program after backup"); }

const QString kPasswordTag = QStringLiteral("%password%");
const QString kHash = QStringLiteral("  ### ");
const QString kCrLf = QStringLiteral("\r\n");

QString noTrailingDelimiter(QString s)
{
    // Stops at three characters so that a root keeps its backslash: "C:\" stays as it is, while
    // "C:\Data\" becomes "C:\Data". A bare "C:" would mean the current folder of that drive.
    while (s.size() > 3 && s.endsWith(QLatin1Char('\\')))
        s.chop(1);
    return s;
}

QString programFolder()
{
    // Qt can tell the application folder only while an application object exists; callers must
    // cope with the empty result.
    if (!QCoreApplication::instance())
        return QString();
    return noTrailingDelimiter(win::fromHostPath(QCoreApplication::applicationDirPath()));
}

QString userName(const TProgramContext &Program)
{
    return Program.CurrentUserName.isEmpty() ? GetCurrentUserName() : Program.CurrentUserName;
}

// The command with its placeholders replaced; Password, when given, stands for "%password%".
QString expand(const QString &Cmd, const QString &StatusText, const TExtProgContext &C, const QString *Password)
{
    // A password is put in last, so that nothing in it is ever read as a placeholder.
    const QString marker = QChar(0xFFFF) + QStringLiteral("pwd") + QChar(0xFFFF);
    QString s = Cmd;
    // The position in this array is the link to ProgramPlaceholderNames, so both lists must keep
    // the same order. The loop below stops at the end of the shorter one.
    const QString values[] = {
        C.TaskName,
        ResolveLabelPath(C.BaseDest),
        C.ZipName,
        GetSystemDir(),
        noTrailingDelimiter(C.Program.TaskFolder),
        programFolder(),
        userName(C.Program),
        Password ? marker : rsPasswordPrompt(),
        C.Log.LastLogFile,
        StatusText,
    };
    for (int i = 0; i < ProgramPlaceholderNames.size() && i < int(std::size(values)); ++i)
        s.replace(ProgramPlaceholderNames.at(i), values[i], Qt::CaseInsensitive);
    // Dates and environment variables are expanded while the password is still represented by the
    // marker, so a password such as "a%TEMP%" arrives unchanged.
    s = ReplaceDatePlaceholders(s, C.Counter);
    s = ExpandEnvVars(s);
    if (Password)
        s.replace(marker, *Password);
    return s;
}

// The first item of a command line (blanks separate, double quotes group and are removed) and
// the rest behind it.
void splitCommand(const QString &Cmd, QString &First, QString &Rest)
{
    // For "C:\My Tools\a.exe" /x "b c" with its quotes, First becomes C:\My Tools\a.exe and Rest
    // becomes /x "b c". Quotes are removed from First only; an unclosed one lets First run to the
    // end of the command.
    const QString c = Cmd.trimmed();
    int i = 0;
    bool quoted = false;
    First.clear();
    for (; i < c.size(); ++i) {
        const QChar ch = c.at(i);
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (ch == QLatin1Char(' ') && !quoted)
            break;
        First += ch;
    }
    Rest = c.mid(i).trimmed();
}

bool existsAsFile(const QString &Path)
{
    return !Path.isEmpty() && FileExists(Path, true);
}

} // namespace

QString ExpandProgramPlaceholders(const QString &Cmd, const QString &StatusText, const TExtProgContext &Context)
{
    return expand(Cmd, StatusText, Context, nullptr);
}

QString ProgramCommandText(const QString &Command, int N, const TExtProgContext &Context)
{
    if (Context.HiddenCommands)
        return gtx("Hidden command line");
    // -2 asks for the command as configured, with its placeholders. Other negative numbers expand
    // it with an empty status text, and 0 or more is inserted as the status.
    if (N == -2)
        return Command;
    return ExpandProgramPlaceholders(Command, N >= 0 ? QString::number(N) : QString(), Context);
}

// Returns false if there is no program to start. Kind tells the caller which launcher is needed: 1
// batch file, 2 VBScript, 3 PowerShell, 4 shortcut, 0 anything else. Kind can already be set when
// the file proves missing, so it counts only together with true.
bool GetProgramKind(const QString &Cmd, const QString &TaskFolder, bool &IsConsole, quint8 &Kind)
{
    QString program, rest;
    splitCommand(Cmd, program, rest);
    Kind = 0;
    IsConsole = false;
    if (program.isEmpty())
        return false;
    const QString name = ExtractFileName(program).toLower();
    const QString ext = name.contains(QLatin1Char('.')) ? name.mid(name.lastIndexOf(QLatin1Char('.'))) : QString();
    // These two are recognised by file name alone and accepted without looking for the file.
    if (name == QLatin1String("cmd.exe") || name == QLatin1String("cscript.exe")) {
        IsConsole = true;
        return true;
    }
    if (ext == QLatin1String(".exe")) {
        QString found;
        if (IsAbsolutePath(program)) {
            if (existsAsFile(program))
                found = program;
        } else {
            // A relative .exe is looked for in the program folder and then in the system folder,
            // and the first hit wins. The task folder is not searched for it, unlike for scripts
            // and other files below.
            for (const QString &base : {programFolder(), GetSystemDir()}) {
                const QString p = ExpandRelativePath(AddPathDelimiter(base), program);
                if (!base.isEmpty() && existsAsFile(p)) {
                    found = p;
                    break;
                }
            }
        }
        if (found.isEmpty())
            return false;
        IsConsole = IsConsoleProgram(found);
        return true;
    }
    if (ext == QLatin1String(".bat") || ext == QLatin1String(".cmd"))
        Kind = 1;
    else if (ext == QLatin1String(".vbs"))
        Kind = 2;
    else if (ext == QLatin1String(".ps1"))
        Kind = 3;
    else if (ext == QLatin1String(".lnk"))
        Kind = 4;
    const QString path = IsAbsolutePath(program) ? program : ExpandRelativePath(AddPathDelimiter(TaskFolder), program);
    if (!existsAsFile(path))
        return false;
    IsConsole = IsConsoleProgram(path);
    return true;
}

TExtProgResult RunExternalProgram(const TExternalProg &Prog, TInteraction Interaction, int Status,
                                  TExtProgContext &Context)
{
    TExtProgResult res;
    if (Prog.Command.isEmpty() || !(Prog.Wait & epEnabled))
        return res;
    TLogService &log = Context.Log;
    TBackupHost &host = Context.Host;
    // A negative Status means the call comes before the backup; 0 or more is the backup's status
    // and marks a call after it.
    const QString title = Status >= 0 ? rsAfter() : rsBefore();
    const QString statusText = Status >= 0 ? QString::number(Status) : QString();

    // The password goes into the command that is started, never into a text that is shown.
    QString password;
    const bool needsPassword = Prog.Command.contains(kPasswordTag, Qt::CaseInsensitive);
    const QString shownCommand = expand(Prog.Command, statusText, Context, nullptr);
    if (needsPassword) {
        // Declining the password ends the call before anything is started or logged.
        if (!host.AskProgramPassword(title, SafeFormat(rsNeedsPassword(), shownCommand), password)) {
            res.Kind = epNotRunOk;
            return res;
        }
    }
    const bool needsLog = Prog.Command.contains(QStringLiteral("%logfile%"), Qt::CaseInsensitive);
    QString command = needsPassword ? expand(Prog.Command, statusText, Context, &password) : shownCommand;
    // An elevated process can start the program itself even if administrator rights are requested;
    // otherwise such a request has to go through the shell.
    const bool direct = IsElevated() || !(Prog.Wait & epRunAsAdmin);
    const bool interactive = Interaction == TInteraction::Prompt || Interaction == TInteraction::ErrorPrompt;
    const QString shown = Context.HiddenCommands ? gtx("Hidden command line") : shownCommand;

    bool isConsole = false;
    quint8 kind = 0;
    if (!GetProgramKind(command, Context.Program.TaskFolder, isConsole, kind)) {
        res.Kind = epNotFound;
        log.WriteToLog(llShort, kHash + SafeFormat(rsNotFound(), QStringLiteral(" "), shown));
        if (interactive)
            host.ErrorBox(SafeFormat(rsNotFound(), kCrLf, shown), 0);
        return res;
    }

    log.WriteToLog(llVerbose, kHash + SafeFormat(rsStarting(), shown));
    quint8 flags = 0;
    if (isConsole)
        flags = ecConsole | ((Prog.Wait & epShowConsole) ? ecOwnConsole : 0);
    // splitCommand removes the quotes, so they are put back after the path is made absolute. With
    // the task folder D:\T, "my job.bat" /q becomes "D:\T\my job.bat" /q.
    if (kind != 0) {
        QString first, rest;
        splitCommand(command, first, rest);
        first = IsAbsolutePath(first) ? first : ExpandRelativePath(AddPathDelimiter(Context.Program.TaskFolder), first);
        if (first.contains(QLatin1Char(' ')))
            first = QLatin1Char('"') + first + QLatin1Char('"');
        command = (first + QLatin1Char(' ') + rest).trimmed();
    }
    // The program is meant to use the log file, so it is let go before the start and reopened
    // before the outcome is logged.
    if (needsLog)
        log.ReleaseLogFile(llShort);

    // Wait holds option flags and the waiting time together; the mask isolates the time, and 60
    // becomes 60000.
    const int timeout = (Prog.Wait & epWaitMask) * 1000;
    // The task folder as working folder; where there is none, the system folder. The process's
    // own current folder is never changed for it: runs in other threads resolve against it.
    QString sysDir = noTrailingDelimiter(GetSystemDir());
    if (!sysDir.isEmpty() && !DirectoryExists(sysDir, true))
        sysDir.clear();
    QString workDir = noTrailingDelimiter(Context.Program.TaskFolder);
    if (workDir.isEmpty() || !DirectoryExists(workDir, true))
        workDir = sysDir;
    // Captures command by reference, so it sees the rewritten script path. It must be called
    // before command is overwritten below.
    auto powershell = [&] {
        return QStringLiteral("-Command \"& {") + command + QStringLiteral("}\"");
    };
    quint32 r = 0;
    if (direct) {
        switch (kind) {
        case 4:
            // A shortcut starts in the system folder instead of the task folder and gets 0 in
            // place of the configured timeout.
            r = ShellExecuteAndWait(command, QString(), sysDir, false, 0, false);
            break;
        case 3:
            r = ExecuteConsole(QStringLiteral("powershell.exe ") + powershell(), workDir, flags, timeout, false, nullptr);
            break;
        case 2:
            r = ExecuteConsole(QStringLiteral("cscript.exe ")
                                   + ((Prog.Wait & epShowConsole) ? QStringLiteral("/i ") : QStringLiteral("/b "))
                                   + command,
                               workDir, flags, timeout, false, nullptr);
            break;
        default:
            r = ExecuteConsole(command, workDir, flags, timeout, false, nullptr);
            break;
        }
    } else {
        QString first, rest;
        splitCommand(command, first, rest);
        switch (kind) {
        // The shell takes program and parameters separately, so scripts are passed as parameters
        // to their interpreter, and other commands are split into first and rest.
        case 1:
            r = ShellExecuteAndWait(QStringLiteral("cmd.exe"), QStringLiteral("/c ") + command, workDir, false, timeout, true);
            break;
        case 2:
            r = ShellExecuteAndWait(QStringLiteral("cscript.exe"), QStringLiteral("/b ") + command, workDir, false, timeout,
                                    true);
            break;
        case 3:
            r = ShellExecuteAndWait(QStringLiteral("powershell.exe"), powershell(), workDir, false, timeout, true);
            break;
        default:
            r = ShellExecuteAndWait(first, rest, workDir, false, timeout, true);
            break;
        }
    }
    // Both strings are overwritten once the launch is over, so later messages have to use shown.
    password.fill(QLatin1Char('\0'));
    command.fill(QLatin1Char('\0'));

    if (needsLog)
        log.ReopenLogFile(llShort);

    // Zero or a value with ExitCodeFlag means the program ran, and the low 16 bits are its exit
    // code: the flag combined with 3 gives level 3. Other values are system error codes.
    if (r == 0 || (r & ExitCodeFlag)) {
        const int level = int(r & 0xFFFF);
        res.Kind = epSuccess;
        res.Value = level;
        // Before a backup, ErrorLevel is a threshold: with 5, exit code 4 is accepted and 5 is an
        // error. After a backup it is read as flags, and epcIgnoreExitCode accepts every code.
        if (level == 0) {
            log.WriteToLog(llShort, kHash + SafeFormat(rsSuccess(), shown));
        } else if ((Status < 0 && level < Prog.ErrorLevel) || (Status >= 0 && (Prog.ErrorLevel & epcIgnoreExitCode))) {
            log.WriteToLog(llShort, kHash + SafeFormat(rsAccepted(), shown, unsigned(level)));
        } else {
            res.Kind = epBadLevel;
            log.WriteToLog(llShort, kHash + SafeFormat(rsError(), QStringLiteral(" "), shown) + QStringLiteral(" -> ")
                                        + SafeFormat(rsLevel(), unsigned(level)));
            if (interactive)
                host.ErrorBox(SafeFormat(rsError(), kCrLf, shown) + kCrLf + SafeFormat(rsLevel(), unsigned(level)), 0);
        }
        return res;
    }
    res.Kind = epNotRunOk;
    res.Value = int(r);
    // An ignored timeout counts as success without a question. Otherwise only a confirmed prompt
    // continues the backup, so an unattended run keeps epNotRunOk. Value retains the timeout code
    // in each case.
    if (r == win::WaitTimeoutResult) {
        const QString text = SafeFormat(rsTimeOut(), shown);
        log.WriteToLog(llShort, kHash + text);
        if (Prog.Wait & epIgnoreTimeout)
            res.Kind = epSuccess;
        else if (interactive && host.Confirm(text + kCrLf + rsContinueBackup()))
            res.Kind = epSuccess;
        return res;
    }
    const QString err = SystemErrorText(r);
    log.WriteToLog(llShort, kHash + SafeFormat(rsError(), QStringLiteral(" "), shown) + QStringLiteral(" -> ") + err);
    if (interactive)
        host.ErrorBox(SafeFormat(rsError(), kCrLf, shown) + kCrLf + err, 0);
    return res;
}
