/*
 * Carries one start of the program from its command line to its end action, and answers the events
 * that reach it while it stays running. Run sets the order: folders, arguments, name of the
 * settings file, settings, start timer, start action, end action; each step reads what the earlier
 * ones left in Control, Context and Config. A start action returns true when the program may end
 * and false when it stays open. A held session end is split in two: QueryEndSession marks the work
 * and AppIdle does it. DownTask, LogOffMode and SuspendMode in Control carry the wanted end action
 * to FinishProgram or SuspendSystem.
 */
#include "ProgramStart.h"
#include "ExternalPrograms.h"
#include "ToolTaskRuns.h"

#include "EndActions.h"
#include "AppLogWindows.h"
#include "MainConsts.h"
#include "MainWindowConsts.h"
#include "MainWindowModel.h"
#include "ProgramWindows.h"
#include "RunTasks.h"
#include "UpdateRules.h"

#include "foundation/AutoTask.h"
#include "foundation/DriveUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/GetText.h"
#include "foundation/InitProg.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/Placeholders.h"
#include "foundation/WinApiUtils.h"
#include "platform/WinPath.h"
#include "platform/WinPower.h"
#include "platform/WinSystem.h"
#include "foundation/ProgramContext.h"
#include "engine/LogService.h"
#include "engine/MailReport.h"

#include <QDate>
#include <QFileInfo>

#include <cstdio>

namespace {

// The owner of the block reason of a held-back end of session.
constexpr quintptr SessionBlockId = 1;

// Path placeholders go first, so an environment variable inside the text that replaces one is
// expanded as well.
QString expandPlaceholders(const QString &text) { return ExpandEnvironmentVars(ReplacePathPlaceholders(text)); }

// The notification icon of a command-line run: a balloon with the kind of run and its tasks.
void showRunNotification(TProgramWindows *windows, const QString &kindText, const QString &tasks)
{
    if (windows)
        windows->AddNotifyIcon(MainConsts::rsOrvane(), MakeTrayTip(ProgramVersionText(3), kindText, tasks),
                               ProgramVersionText(3));
}

// A balloon of the program's own, "Orvane" above the text; true when it shows.
bool showNotification(TProgramWindows *windows, const QString &text)
{
    return windows && windows->ShowNotification(MainConsts::rsOrvane(), text, ProgramVersionText(3));
}

// A folder value of the command line: placeholders expanded, a host path made Windows.
QString expandFolder(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QString s = expandPlaceholders(text);
    // A text that has no Windows form comes back empty; the expanded text is then used as it is,
    // so the option's value is not lost.
    const QString w = win::userPathToWindows(s);
    return w.isEmpty() ? s : w;
}

QString currentWindowsDir()
{
    const QString w = win::currentDirectory();
    return w.isEmpty() ? QString() : AddPathDelimiter(w);
}

} // namespace

// Turns the value of the "ini" option into a full file name. With iniDir "C:\Set\" and programName
// "prog", an empty value gives "C:\Set\prog.ini", "D:\x\" gives "D:\x\prog.ini", "a" gives
// "C:\Set\a.ini", and "sub\a" is taken relative to currentDir instead of iniDir.
QString IniNameFromOption(const QString &value, const QString &iniDir, const QString &programName,
                          const QString &currentDir)
{
    const QString defName = programName + QStringLiteral(".ini");
    const QString s = expandFolder(value);
    // an empty value names no file: the default one in the settings folder
    if (s.trimmed().isEmpty())
        return AddPath(iniDir, defName);
    // A leading backslash covers network paths as well as paths from the root of the drive. A
    // colon at any position counts too, so "C:name" is not joined to a folder here.
    const bool absolute = s.startsWith(QLatin1Char('\\')) || s.contains(QLatin1Char(':'));
    if (absolute) {
        if (s.endsWith(QLatin1Char('\\')))
            return s + defName;
        return AddExt(s, QStringLiteral("ini"), 0);
    }
    if (s.contains(QLatin1Char('\\')))
        return ExpandRelativePath(currentDir, AddExt(s, QStringLiteral("ini"), 0));
    // A bare name keeps an extension of its own: "a.cfg" stays "a.cfg", while "a" becomes "a.ini".
    const QString name = GetExt(s).isEmpty() ? AddExt(s, QStringLiteral("ini"), 0) : s;
    return AddPath(iniDir, name);
}

// The log and the mail report are reached through global functions and keep a pointer to Context,
// so Context must outlive this object or the destructor could not take the pointers back in time.
TProgram::TProgram(TProgramContext &Context) : Context(Context)
{
    TAppLogWindows::Install();
    // the program's log and mail report work with this program's settings and folders
    ProgramLog().Program = &Context;
    ProgramMailReport().Program = &Context;
    // The callback holds this, so it may be called only while this object lives. The mode is
    // stored before the call because SuspendSystem takes it from Control and does nothing for
    // None.
    Control.SuspendSystem = [this](TSuspendMode mode) {
        Control.SuspendMode = mode;
        SuspendSystem();
    };
}
TProgram::~TProgram()
{
    // The pointer is cleared only if it is still this object's own; another TProgram may have put
    // its context there since, and that registration must stay.
    if (ProgramLog().Program == &Context)
        ProgramLog().Program = nullptr;
    if (ProgramMailReport().Program == &Context)
        ProgramMailReport().Program = nullptr;
}

// Goes to the ShowError hook, or to stderr when none is set, so a message also has a way out in a
// start without windows.
void TProgram::report(const QString &text) const
{
    if (ShowError) {
        ShowError(text);
        return;
    }
    printError(text);
}

void TProgram::printError(const QString &text)
{
    QString line = text;
    // Line breaks become spaces so that each message stays on one line of stderr; a lone "\n" is
    // left as it is.
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void TProgram::startNotice(const QString &text)
{
    // into the program's log, where the runs of this start write theirs
    TLogService &log = ProgramLog();
    // The log is opened just for this notice and closed again, so the run that follows can open it
    // itself. A log that is already open is left alone, and the notice is then only shown. A
    // result of 0 from OpenLogFile means that it is open.
    if (!log.IsOpen() && log.OpenLogFile(1, QString(), false) == 0) {
        log.WriteToLog(FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), Now()));
        for (const QString &line : text.split(QStringLiteral("\r\n")))
            log.WriteToLog(QStringLiteral("  ") + line);
        log.CloseLogFile(false);
    }
    // a message box only where a person answers it; an unattended start is never held up
    if (Windows && !IsQuietMode(Control.InterActiveMode))
        report(text);
    else
        printError(text);
}

void TProgram::info(const QString &text) const
{
    if (ShowInfo)
        ShowInfo(text);
    else
        report(text);
}

// Without an AskYesNo hook the question is only reported and the answer is no, so nothing that
// needs consent starts when nobody can give it.
bool TProgram::ask(const QString &text) const
{
    if (AskYesNo)
        return AskYesNo(text);
    report(text);
    return false;
}

// Sets up the folders and default settings that the later steps build on. It runs before the
// arguments are read, so IniDir is the default place here; ResolveIniName applies the "ini" option
// afterwards.
void TProgram::InitFolders(const TCmdLineContext &context)
{
    if (!context.ProgramName.isEmpty())
        ProgramName = context.ProgramName;
    SetCompanionFolder(context.ProgramHostFolder);
    const QString appData = GetUserAppDataDir();
    UserDataDir = appData.isEmpty() ? QString() : AddPath(AddPathDelimiter(appData), QStringLiteral("orvane6\\"));
    // The start folder of the folder dialogs and the default task folder: the documents folder,
    // else the program folder where a drive shows it, else the profile folder. A folder that no
    // drive shows has only a host name, which never goes into a task, a setting or a message.
    DocsDir = GetUserDocumentsDir();
    if (DocsDir.isEmpty())
        DocsDir = context.ProgramFolder.startsWith(u'/') ? GetUserProfileDir() : context.ProgramFolder;
    DocsDir = AddPathDelimiter(DocsDir);
    Context.UserDocsDir = DocsDir;
    const QString progFolder = context.ProgramFolder;
    // The settings stay beside the program when there is no user data folder or when the program
    // runs from a USB drive. This is tested before the registry, so a registry path has no effect
    // on such a start.
    if (UserDataDir.isEmpty() || (!progFolder.isEmpty() && IsUsbDrive(progFolder))) {
        IniDir = progFolder;
        Control.FIniLoc = TIniLoc::Normal;
    } else {
        const QString fromRegistry = GetIniPathOverride(QString());
        if (!fromRegistry.isEmpty()) {
            IniDir = AddPathDelimiter(fromRegistry);
            Control.FIniLoc = TIniLoc::Registry;
        } else {
            IniDir = UserDataDir;
            Control.FIniLoc = TIniLoc::Normal;
        }
    }
    Context.IniDir = IniDir;
    Config.DefTaskDir = DocsDir + QStringLiteral("orvane\\");
    Config.LastExpDir = DocsDir;
    Context.ProgTempDir = GetProgramTempFolder();
    Context.UseEventLog = IsEventSourceRegistered(QStringLiteral("Orvane"));
    // a running screen reader reaches the static texts of the dialogs with the Tab key
    Context.ScreenReaderActive = IsScreenReaderActive();
    Context.TaskFolder.clear();
    Control.LogonTime = Now();
    // IsBatch must already be set by now, because the arguments are processed after this. None is
    // a placeholder: the start actions later turn it into Delay for forced and tool runs and into
    // Prompt for a run from a plain start.
    Control.InterActiveMode = Control.IsBatch ? TInteraction::Quiet : TInteraction::None;
    // The defaults need DefTaskDir, so it is set above; InitProgram loads the settings file later,
    // on top of them.
    SetDefaultSettings(Context.Settings, Config.DefTaskDir, Context.Settings.OtherSettings.DefDriveId);
}

// Reads the flags of the start first and the options after them. A failure does not end the
// program here; it is kept in OptionFileMissing, which Run turns into an exit code.
void TProgram::ProcessArguments(const QStringList &arguments, const TCmdLineContext &context)
{
    QString argText;
    // a second start that the start question told to run its backup here keeps only that flag
    const bool runHere = (InstanceFlags & ifRunHere) != 0;
    // GetCommandLineFlags replaces all flags, so ifRunHere is saved before this call and put back
    // after it; otherwise the answer to the start question would be lost and the question asked
    // again.
    InstanceFlags = GetCommandLineFlags(arguments, context, argText);
    if (runHere)
        InstanceFlags = ifRunHere;
    if (!CmdLineAllowed)
        return;
    // The context is const, so a copy takes the error callback that leads the parser's messages to
    // report.
    TCmdLineContext c = context;
    c.ShowError = [this](const QString &text) { report(text); };
    if (!ProcessCommandLine(Control, arguments, c)) {
        CmdLineAllowed = false;
        OptionFileMissing = true;
    }
}

// Fixes the settings file for this start, then derives NoSplash and DownTask from the options. It
// needs IniDir from InitFolders and the parsed options, and has to come before InitProgram, which
// loads the file.
void TProgram::ResolveIniName()
{
    TRunControl &rc = Control;
    const QString defName = ProgramName + QStringLiteral(".ini");
    if (!rc.IniGiven) {
        // If the settings folder can't be created, the name falls back to the user data folder,
        // and an old settings file is not migrated.
        if (ForceDirectories(IniDir)) {
            rc.IniName = AddPath(IniDir, defName);
            MigrateOldSettingsFile(IniDir, defName);
        } else {
            rc.IniName = AddPath(UserDataDir, defName);
        }
    } else {
        rc.IniName = IniNameFromOption(rc.IniOption, IniDir, ProgramName, currentWindowsDir());
        // a name that is a folder holds the file of the default name
        if (DirectoryExists(rc.IniName))
            rc.IniName = AddPath(rc.IniName, defName);
        rc.FIniLoc = TIniLoc::Command;
        // An option whose folder neither exists nor can be created falls back to the default file
        // in IniDir. FIniLoc stays Command even then, so InitProgram still treats the file as one
        // named by the caller.
        const QString folder = ExtractFilePath(rc.IniName);
        if (!FileExists(rc.IniName) && !DirectoryExists(folder) && !ForceDirectories(folder))
            rc.IniName = AddPath(IniDir, defName);
    }
    Context.IniName = rc.IniName;
    // A start that names tasks or a tool shows no splash. With DoEdit the right side is false and
    // NoSplash keeps the value it had, because a window opens anyway.
    if (!rc.CmdTasks.isEmpty() || rc.VerifyTask || rc.CleanTask || rc.RestTask || rc.ForceTask)
        rc.NoSplash = rc.NoSplash || !rc.DoEdit;
    // FinishProgram acts only when DownTask is set, so an end mode given as an option takes effect
    // through this line.
    rc.DownTask = rc.LogOffMode != TDownMode::None;
}

// Resolves the folder options, loads the settings and prepares the windows and the splash. The
// options already in Control are used again after loading, since several of them take precedence
// over the stored settings.
void TProgram::InitProgram()
{
    TRunControl &rc = Control;
    if (!rc.DirName.isEmpty())
        rc.CmdTaskDir = AddPathDelimiter(ExpandRelativePath(currentWindowsDir(), expandFolder(rc.DirName)));
    rc.CmdTempDir = expandFolder(rc.TDir);
    if (!rc.LDir.isEmpty()) {
        rc.CmdLogDir = expandFolder(rc.LDir);
    } else if (rc.FIniLoc == TIniLoc::Command) {
        // Without a "logdir" option the logs go beside a settings file that lies apart from the
        // usual folder. With IniDir "C:\Users\me\data\", "D:\jobs\a.ini" shares nothing with it
        // and "C:\jobs\a.ini" only the root "C:\", so both keep their logs in their own "jobs"
        // folder; a file below "C:\Users\" leaves CmdLogDir unset.
        const QString common = CommonPath(ExtractFilePath(rc.IniName), IniDir);
        if (common.isEmpty() || IsRootDir(common))
            rc.CmdLogDir = ExtractFilePath(rc.IniName);
    }
    // The update check and its proxy are kept in the language configuration file: read before
    // anything (the preferences above all) can show or change them.
    TUpdateSettings update;
    // The date is passed as whole days since 30 December 1899, the day count of a Delphi
    // TDateTime: 1 January 1900 is 2.
    LoadUpdateSettings(Context.CfgFileName, Context.PasswordKey, int(QDate(1899, 12, 30).daysTo(QDate::currentDate())), update,
                       Context.Settings.StartSettings);
    const bool configFound = Config.LoadFromIni(rc.IniName, rc);
    if (Config.Damaged)
        startNotice(Config.DamageReport());
    // a portable start from a folder that no drive maps (see ProcessOption): where its logs go
    if (rc.IsPortable && Context.Identity->Folder.startsWith(QLatin1Char('/')))
        startNotice(SafeFormat(MainConsts::rsPortableWithoutDrive(), QFileInfo(Context.Identity->HostFile).absolutePath(),
                               GetLogFolder(Context)));
    // A first start asks a person how to begin; a start by another program or a quiet one does
    // not wait for an answer.
    if (!configFound && rc.FIniLoc != TIniLoc::Command && Windows && !IsQuietMode(rc.InterActiveMode)
        && rc.StartAppKind == 0)
        Windows->FirstStart();
    // "wait" replaces the time after which unattended status windows and messages close
    if (rc.Wt >= 0)
        Context.Settings.ViewSettings.AutoWaitTime = rc.Wt;
    rc.SetExitCode(0, 0);
    if (Windows) {
        Windows->ApplyStartStyle(rc.UseDarkMode, Context.Settings.ViewSettings.DarkMode);
        Windows->KeepGlyphSizes(rc.NoScale);
    }
    // The stored setting is read only when the options have not already turned the splash off, so
    // it can hide the splash but never bring it back. StartTimerInterval relies on the final
    // value.
    if (!rc.NoSplash)
        rc.NoSplash = Context.Settings.StartSettings.NoSplashScreen;
    if (!rc.NoSplash && ShowSplash)
        ShowSplash((InstanceFlags & (ifBatch | ifEnd)) != 0 ? MainConsts::rsStartingBatch()
                                                             : MainConsts::rsStartingProgram());
}

// An automatic start gets the longest interval whatever the splash does. For the others a visible
// splash gets 1500 instead of 500, so this must be called after InitProgram has settled NoSplash.
int TProgram::StartTimerInterval() const
{
    if (Control.StartActionKind() == TStartAction::Auto)
        return 3000;
    return Control.NoSplash ? 500 : 1500;
}

// Carries out the one start action that the options select. The result is true when the program
// may end, and Run then goes on to FinishProgram; false leaves it running with its windows or its
// schedule.
bool TProgram::RunStartActions()
{
    TRunControl &rc = Control;
    if (CloseSplash)
        CloseSplash();
    // While this is set, ReceiveCommandLine only stores a file handed over by another start. Each
    // way out of this method has to clear it, or later files would be stored and not opened.
    rc.BackupIsRunning = true;
    switch (rc.StartActionKind()) {
    case TStartAction::ShowLog: {
        const QStringList tasks = SplitTaskList(rc.CmdTasks);
        QString log;
        // Only the first task of the list counts: "daily" shows "daily.log" from the log folder.
        // Without a task the name stays empty.
        if (!tasks.isEmpty() && !tasks.first().isEmpty())
            log = AddExt(MakeAbsolutePath(GetLogFolder(Context), expandPlaceholders(tasks.first())), QStringLiteral("log"), 0);
        if (Windows)
            Windows->ShowLog(log);
        break;
    }
    case TStartAction::Clean:
    case TStartAction::Verify:
    case TStartAction::Restore: {
        // This comes before the request is built, because NewRunRequest is given the mode and
        // would otherwise get None.
        if (rc.InterActiveMode == TInteraction::None)
            rc.InterActiveMode = TInteraction::Delay;
        const TStartAction kind = rc.StartActionKind();
        showRunNotification(Windows, kind == TStartAction::Clean    ? gtx("Cleanup task")
                                     : kind == TStartAction::Verify ? gtx("Verify task")
                                                                    : gtx("Restore task"),
                            rc.CmdTasks);
        ReportBatchStart();
        TRunService *s = rc.RunService();
        const TToolKind tool = kind == TStartAction::Clean    ? TToolKind::Cleanup
                               : kind == TStartAction::Verify ? TToolKind::Verify
                                                              : TToolKind::Restore;
        // the runs offer the pending end action, whatever kind of run they are
        TRunRequest request = rc.NewRunRequest(QString(), 0, rc.BuThPr, rc.InterActiveMode);
        request.PendingAction = rc.GetPendingAction();
        // without a service of the main window the tools run the files themselves
        int code = rc.ResultCode();
        // Without a service the tools hand their result back in code, which starts from the
        // present result code and is stored below. With a service the code is left untouched here.
        const TBuResult r = s ? s->RunToolTasks(tool, rc.CmdTasks, request) : RunToolTaskList(tool, rc.CmdTasks, request, code, Context);
        if (!s)
            rc.SetResultCode(code);
        rc.SetEndAction(int(r));
        break;
    }
    case TStartAction::Auto:
        if (!RunAutoStart()) {
            // The program stays in the background, so the flag is cleared for later hand-overs. A
            // file handed over during the run was already taken care of by RunAutoStart, so
            // endOrOpenHandedOver is skipped.
            rc.BackupIsRunning = false;
            return false;
        }
        break;
    case TStartAction::Force:
    default:
        // A start that is not forced but has an end mode runs like a forced one: tasks together
        // with a shutdown option are backed up without the start question. Only a start without an
        // end mode goes to runPlainStart.
        if (rc.StartActionKind() != TStartAction::Force && rc.LogOffMode == TDownMode::None)
            return runPlainStart();
        ReportBatchStart();
        // A leading "#" means that no backup runs. A forced start with neither tasks nor a source
        // gets it, so that only its end action is left to do.
        if (rc.CmdTasks.isEmpty() && rc.SDir.isEmpty())
            rc.CmdTasks = QStringLiteral("#");
        if (rc.LockDown)
            win::PerformPowerAction(win::TPowerAction::paLock);
        for (int i = 0; i < rc.StartDelay; ++i) {
            // The hook, when set, replaces the blocking wait. The "::" is needed because the
            // member of the same name hides the global function. Waiting second by second lets the
            // hook be called for each one.
            if (WaitSeconds)
                WaitSeconds(1);
            else
                ::WaitSeconds(1);
        }
        if (rc.InterActiveMode == TInteraction::None)
            rc.InterActiveMode = TInteraction::Delay;
        // A single task gains nothing from a child process, so it runs in this one even with
        // BuParallel.
        if (rc.BuParallel && !rc.CmdTasks.startsWith(QLatin1Char('#')) && SplitTaskList(rc.CmdTasks).size() > 1) {
            runParallel();
            break;
        }
        showRunNotification(Windows, MainWindowConsts::rsBackupTask(), rc.CmdTasks);
        // With AllowAction off, the result of the backup does not become the end action. Restart
        // and hybrid shutdown are left to FinishProgram, which takes them from LogOffMode.
        if (rc.CmdTasks.startsWith(QLatin1Char('#')))
            rc.AllowAction = false;
        else if (rc.AllowAction && (rc.LogOffMode == TDownMode::Restart || rc.LogOffMode == TDownMode::Hybrid))
            rc.AllowAction = false;
        if (!rc.CmdTasks.startsWith(QLatin1Char('#'))) {
            const TBuResult r = Scheduler.RunBackups(rc.CmdTasks, okRequest, rc.BuThPr, rc.InterActiveMode);
            if (rc.AllowAction)
                rc.SetEndAction(int(r));
        }
        break;
    }
    return endOrOpenHandedOver();
}

// Last step of a start action that has done its work. Returning false for an opened file also
// makes Run skip FinishProgram, so a pending shutdown does not close the task the user has just
// been shown.
bool TProgram::endOrOpenHandedOver()
{
    TRunControl &rc = Control;
    rc.BackupIsRunning = false;
    if (rc.OpenTaskName.isEmpty() || !Windows)
        return true;
    // a task file that another start handed over while the work ran: it opens, the program stays
    const QString file = rc.OpenTaskName;
    // The name is cleared so that the same file is not opened a second time.
    rc.OpenTaskName.clear();
    OpenTaskFile(file);
    return false;
}

// Decides what a plain start does: 1 runs the tasks, 2 cancels, 6 opens the editor, 7 shows the
// main window. 0 comes with isTool and leaves the decision to the caller. The answer of
// ShowStartDialog uses the same numbers. Windows may be null only in the cases that the first test
// returns for.
int TProgram::plainStartChoice(QString &file, TToolKind &tool, bool &isTool)
{
    TRunControl &rc = Control;
    isTool = false;
    if ((InstanceFlags & ifRunHere) != 0 || rc.CmdTasks.startsWith(QLatin1Char('#')))
        return 1;
    const QStringList tasks = SplitTaskList(rc.CmdTasks);
    if (tasks.isEmpty() || tasks.first().isEmpty())
        return rc.DoEdit ? 6 : 7;
    file = MakeAbsolutePath(Context.TaskFolder, ReplacePathPlaceholders(tasks.first()));
    const QString ext = GetExt(file).toLower();
    // Verify, restore and cleanup tasks are told apart by their extension alone; any other name is
    // treated as a backup task.
    if (ext == QLatin1String("vfj") || ext == QLatin1String("rsj") || ext == QLatin1String("cuj")) {
        isTool = true;
        tool = ext == QLatin1String("vfj") ? TToolKind::Verify
            : ext == QLatin1String("rsj")  ? TToolKind::Restore
                                           : TToolKind::Cleanup;
        return 0; // decided by the tool window
    }
    file = AddExt(file, QStringLiteral("buj"), 0);
    if (rc.DoEdit)
        return 6;
    // a task file the start question cannot show is a cancel
    return FileExists(file) ? Windows->ShowStartDialog(file) : 2;
}

// Handles a start that neither forces a run nor asks for an end action. It turns the choice into a
// run, an editor or the main window, and returns true when the program can close afterwards.
bool TProgram::runPlainStart()
{
    TRunControl &rc = Control;
    // The dialogs that follow wait for a person, so a file handed over meanwhile need not be
    // stored. The flag is set again only around the run itself.
    rc.BackupIsRunning = false;
    QString file;
    TToolKind tool = TToolKind::Restore;
    bool isTool = false;
    const bool runHere = (InstanceFlags & ifRunHere) != 0 || rc.CmdTasks.startsWith(QLatin1Char('#'));
    // Without windows only a start that runs its tasks at once has something to do.
    if (!Windows && !runHere)
        return true;
    int choice = plainStartChoice(file, tool, isTool);
    TMainPage page = TMainPage::Backup;
    if (isTool) {
        const int shown = Windows->OpenToolTask(tool, file);
        // From the tool window 4 is a cancel and ends the program; 1 and 2 select the restore and
        // verify pages, and any other value the cleanup page.
        if (shown == 4) {
            choice = 2;
        } else {
            choice = 7;
            page = shown == 1 ? TMainPage::Restore : shown == 2 ? TMainPage::Verify : TMainPage::Cleanup;
        }
    }
    switch (choice) {
    case 6: {
        Windows->AutoCheckForUpdate();
        AppMinimized = false;
        offerCatchUp(TInteraction::Prompt);
        const QString saved = Windows->EditBackupTask(file);
        if (!saved.isEmpty())
            Windows->SetCurrentTask(saved);
        // A start made for editing ends with the editor, whether or not the task was saved;
        // otherwise the main window follows.
        if (rc.DoEdit)
            return true;
        Windows->ShowMainWindow(TMainPage::Backup);
        return false;
    }
    case 1: {
        showRunNotification(Windows, MainWindowConsts::rsBackupTask(), rc.CmdTasks);
        if (rc.InterActiveMode == TInteraction::None)
            rc.InterActiveMode = TInteraction::Prompt;
        TBuResult r = TBuResult::OK;
        if (!rc.CmdTasks.startsWith(QLatin1Char('#'))) {
            rc.BackupIsRunning = true;
            r = Scheduler.RunBackups(rc.CmdTasks, okRequest, rc.BuThPr, rc.InterActiveMode);
            rc.BackupIsRunning = false;
        }
        // From here the result of the run alone decides the end action. Shutdown and LogOff are
        // passed on to FinishProgram through DownTask, while standby and hibernation are done
        // right here, because FinishProgram handles no suspend.
        rc.DownTask = false;
        rc.SuspendMode = TSuspendMode::None;
        switch (r) {
        case TBuResult::Shutdown:
            rc.DownTask = true;
            rc.LogOffMode = TDownMode::Shutdown;
            break;
        case TBuResult::LogOff:
            rc.DownTask = true;
            rc.LogOffMode = TDownMode::LogOff;
            break;
        case TBuResult::Standby: rc.SuspendMode = TSuspendMode::Standby; break;
        case TBuResult::Hibernate: rc.SuspendMode = TSuspendMode::Hibernate; break;
        default: break;
        }
        if (rc.SuspendMode != TSuspendMode::None && rc.EndActionAllowed())
            SuspendSystem();
        return true;
    }
    case 7:
        Windows->AutoCheckForUpdate();
        if (!isTool && !file.isEmpty())
            Windows->SetCurrentTask(file);
        Windows->ShowMainWindow(page);
        return false;
    default:
        return true;
    }
}

// Asks only when the lock file in the settings folder can be read and names a task. The question
// is part of the condition, so the backup starts only after a yes.
void TProgram::offerCatchUp(TInteraction interaction)
{
    QString task;
    double time = 0;
    if (ReadLockFile(IniDir, task, time) && !task.isEmpty()
        && ask(MainConsts::rsSystemErrorBackup() + QStringLiteral("\r\n")
               + SafeFormat(MainConsts::rsCatchUpQuestion(), task, ValidDateTimeText(time))))
        Scheduler.RunBackups(task, okRequest, Control.BuThPr, interaction);
}

// Takes a task file from another start of the program. The order of the tests matters: a pending
// session end drops the file, running work stores it for later, and an open task window refuses
// it. Mode 1 selects the task in the main window; other modes open it.
void TProgram::ReceiveCommandLine(int mode, const QString &file)
{
    TRunControl &rc = Control;
    if (rc.IdleBackup)
        return;
    if (rc.BackupIsRunning) {
        // There is room for one name, so a later hand-over replaces an earlier one.
        rc.OpenTaskName = file;
        return;
    }
    if (!Windows) {
        // nothing here can show it: said where the program's messages go
        report(SafeFormat(MainConsts::rsHandedOverWithoutWindow(), file));
        return;
    }
    if (Windows->TaskWindowOpen()) {
        Windows->ErrorBox(MainConsts::rsEditorAlreadyOpen());
        return;
    }
    Windows->BringToFront();
    rc.OpenTaskName.clear();
    if (mode == 1) {
        Windows->SelectTask(file);
        Windows->ShowMainWindow(TMainPage::Backup);
    } else {
        OpenTaskFile(file);
    }
}

void TProgram::OpenTaskFile(const QString &file)
{
    if (!Windows)
        return;
    const QString ext = GetExt(file).toLower();
    if (ext == QLatin1String("vfj") || ext == QLatin1String("rsj") || ext == QLatin1String("cuj")) {
        const TToolKind kind = ext == QLatin1String("vfj") ? TToolKind::Verify
            : ext == QLatin1String("rsj")                  ? TToolKind::Restore
                                                           : TToolKind::Cleanup;
        // The result is the page to show: 1 restore, 2 verify, 3 cleanup. Any other value, a
        // cancel included, falls back to the backup page, so the main window appears in every
        // case.
        const int page = Windows->OpenToolTask(kind, file);
        Windows->ShowMainWindow(page == 1   ? TMainPage::Restore
                                : page == 2 ? TMainPage::Verify
                                : page == 3 ? TMainPage::Cleanup
                                            : TMainPage::Backup);
        return;
    }
    // An empty result means that there is no saved task to select; the main window then keeps its
    // current one.
    const QString saved = Windows->EditBackupTask(file);
    if (!saved.isEmpty())
        Windows->SetCurrentTask(saved);
    Windows->ShowMainWindow(TMainPage::Backup);
}

void TProgram::PowerSuspend()
{
    // The schedule stays off until ResumeTimerFired turns it on, so no run starts while the system
    // goes down or has just come back.
    Scheduler.ScheduleEnabled = false;
}

void TProgram::PowerResume()
{
    // StartupDelay is in seconds and the interval in milliseconds: 30 gives 30000. The schedule is
    // still off during this time.
    ResumeInterval = Context.Settings.StartSettings.StartupDelay * 1000;
    ResumeTimerEnabled = true;
}

void TProgram::ResumeTimerFired()
{
    Scheduler.ScheduleEnabled = true;
    // The timer works once for each resume; PowerResume arms it again.
    ResumeTimerEnabled = false;
    if (Windows)
        Windows->AutoCheckForUpdate();
}

// Runs each task of the list in a process of its own and waits for all of them. The end action
// belongs to this process and comes only after the last child has ended.
void TProgram::runParallel()
{
    TRunControl &rc = Control;
    // The children are this program, started by its host path: its folder needs no drive.
    QString program = Context.Identity->HostFile;
    if (program.isEmpty())
        program = Context.Identity->File;
    // Without quotes a path such as "C:\My Tools\x.exe" would fall apart at the space in the
    // command line.
    if (program.contains(QLatin1Char(' ')))
        program = QLatin1Char('"') + program + QLatin1Char('"');
    // "/noaction" keeps a child from shutting the system down while the others still work. The
    // settings file is passed by name so that the children read the same one as this process.
    QString cmd = program + QStringLiteral(" /force /noaction") + SwitchWithValue(QStringLiteral("ini"), rc.IniName)
                  + QStringLiteral(" /hide") + BuildRunOptions(rc.BuThPr, rc.InterActiveMode, rc.StartAppKind);
    if (!rc.CmdLogDir.isEmpty())
        cmd += SwitchWithValue(QStringLiteral("logdir"), rc.CmdLogDir);
    TRunTasks runs(cmd);
    bool startFailed = false;
    runs.ShowError = [this, &startFailed](const QString &text) {
        startFailed = true;
        report(text);
    };
    // The queue is filled while paused and released once the list is complete. Names without an
    // existing file do not enter it.
    runs.SetPaused(true);
    for (const QString &item : SplitTaskList(rc.CmdTasks)) {
        const QString file = ExpandTaskFilePath(Context.TaskFolder, item, QStringLiteral("buj"));
        if (FileExists(file))
            runs.AddTask(file);
    }
    runs.SetPaused(false);
    runs.WaitForAll();
    // The children's codes stay theirs (this process's exit code is not changed by them), but
    // the error mask of "erractions" sees them: a failed child holds the end action back as a
    // failed run of this process would. A child that could not be started at all is this
    // process's failure: its backup never ran.
    rc.ChildResultCodes = runs.ExitCodes();
    if (startFailed)
        rc.SetExitCode(5, 0);
    if (rc.SuspendMode != TSuspendMode::None) {
        if (rc.EndActionAllowed())
            SuspendSystem();
    } else {
        // Sets the flag anew from the end mode, so that FinishProgram carries it out now that no
        // child is running.
        rc.DownTask = rc.LogOffMode != TDownMode::None;
    }
}

void TProgram::ReportBatchStart()
{
    // Only starts that nobody watches are recorded: quiet ones and those made by another program.
    if (Context.UseEventLog && (IsQuietMode(Control.InterActiveMode) || Control.StartAppKind > 0))
        WriteEventLog(QStringLiteral("Orvane"), 4, 1, {Control.CmdTasks}, 0x4000000A);
}

// Carries out the end mode in LogOffMode. A failure is shown only if the interaction mode allows
// messages, but goes to the event log independently of that, so a quiet run leaves a trace as
// well.
bool TProgram::ShutdownSystem()
{
    bool force = true;
    const win::TPowerAction action = PowerActionFor(Control.LogOffMode, force);
    unsigned error = 0;
    if (win::PerformPowerAction(action, force, &error))
        return true;
    const QString text = SystemErrorText(error);
    if (ShowsErrorMessages(Control.InterActiveMode))
        report(SafeFormat(MainConsts::rsErrorShuttingDown(), text));
    if (Context.UseEventLog)
        WriteEventLog(QStringLiteral("Orvane"), 1, 1, {text}, 0xC0000012);
    return false;
}

bool TProgram::SuspendSystem()
{
    // Having nothing to do counts as success, so callers need not test the mode first.
    if (Control.SuspendMode == TSuspendMode::None)
        return true;
    const win::TPowerAction action =
        Control.SuspendMode == TSuspendMode::Hibernate ? win::TPowerAction::paHibernate : win::TPowerAction::paSuspend;
    unsigned error = 0;
    if (win::PerformPowerAction(action, false, &error))
        return true;
    const QString text = SystemErrorText(error);
    if (ShowsErrorMessages(Control.InterActiveMode))
        report(SafeFormat(MainConsts::rsErrorSuspending(), text));
    if (Context.UseEventLog)
        WriteEventLog(QStringLiteral("Orvane"), 1, 1, {text}, 0xC0000013);
    return false;
}

// Does the end action once the work is over. DownTask is the switch: without it LogOffMode has no
// effect, whatever it holds.
void TProgram::FinishProgram()
{
    if (!Control.DownTask)
        return;
    // The error mask of "erractions" holds for every end action, also for those left to the end
    // of the program ("noaction", restart, hybrid shutdown); a held-back end of the session
    // that the backups were waited for is not the program's own action.
    if (!Control.CanEndSession && !Control.EndActionAllowed())
        return;
    // IdleOff leaves the system on while more than one interactive session exists, since a
    // shutdown would end the work of other users.
    if (Control.LogOffMode == TDownMode::IdleOff && CountInteractiveSessions() > 1)
        return;
    ShutdownSystem();
}

// Only marks the end and calls the Quit hook. The power action is not started here; DownTask and
// LogOffMode stay set for FinishProgram.
void TProgram::EndProgram()
{
    Ends = true;
    if (Quit)
        Quit();
}

// Runs the backups meant for the end of a session; the empty name leaves the choice of tasks to
// the scheduler. The last error is saved after the run, because RunAutoStart reports it at the
// next automatic start.
TBuResult TProgram::RunEndSessionBackups(TThreadPriority priority, TInteraction interaction)
{
    const TBuResult r = Scheduler.RunBackups(QString(), okEndSession, priority, interaction);
    QString error;
    if (!Config.SaveLastError(Control, error))
        report(error);
    return r;
}

// Returns true when the session may end. Otherwise it holds the session back and only prepares the
// work, so the query is answered quickly; AppIdle runs the backups later. Once they are done,
// CanEndSession lets the next query through.
bool TProgram::QueryEndSession(bool logoff)
{
    TRunControl &rc = Control;
    if (!rc.LogOffActive || rc.CanEndSession)
        return true;
    rc.IdleBackup = true;
    rc.DownTask = true;
    const TOrvShutdownSettings &ss = Context.Settings.ShutdownSettings;
    rc.LogOffMode = SessionEndMode(logoff, ss.DownMode, ss.LockComputer);
    const QString word = SessionWord(rc.LogOffMode);
    // the session waits for the program while this reason stands
    win::shutdownBlockReasonCreate(SessionBlockId, SafeFormat(MainConsts::rsInterruptingSession(), word, word));
    if (Context.UseEventLog)
        WriteEventLog(QStringLiteral("Orvane"), 4, 1, {word}, 0x4000000C);
    if (Windows)
        Windows->CloseForSessionEnd();
    return false;
}

void TProgram::AppIdle()
{
    TRunControl &rc = Control;
    if (!rc.IdleBackup)
        return;
    // Cleared before the backups start, so a further idle call during them returns at once and
    // does not start them twice.
    rc.IdleBackup = false;
    if (Windows)
        Windows->BringToFront();
    const TOrvShutdownSettings &ss = Context.Settings.ShutdownSettings;
    // The lock comes before the backups, so that the computer is not left open to use while they
    // run.
    if (ss.LockComputer)
        win::PerformPowerAction(win::TPowerAction::paLock);
    RunEndSessionBackups(rc.BuThPr, rc.InterActiveMode);
    for (int i = 0; i < ss.ShutdownDelay; ++i) {
        if (WaitSeconds)
            WaitSeconds(1);
        else
            ::WaitSeconds(1);
    }
    // The block reason stands through the backups and the delay and is removed only now.
    // CanEndSession then lets the session end, and also lets FinishProgram pass over the error
    // mask for the end action set up in QueryEndSession.
    win::shutdownBlockReasonDestroy(SessionBlockId);
    rc.CanEndSession = true;
    EndProgram();
}

// Shutdown and log-off run the end backups and close the program. Standby and hibernation act at
// once, without a backup, and the program goes on; other results need no action.
void TProgram::PerformAction(TBuResult action)
{
    switch (action) {
    case TBuResult::Shutdown: DoEndProg(TDownMode::Shutdown); break;
    case TBuResult::LogOff: DoEndProg(TDownMode::LogOff); break;
    case TBuResult::Standby:
        Control.SuspendMode = TSuspendMode::Standby;
        SuspendSystem();
        break;
    case TBuResult::Hibernate:
        Control.SuspendMode = TSuspendMode::Hibernate;
        SuspendSystem();
        break;
    default: break;
    }
}

// Saves the settings, runs the end backups and ends the program, in that order. Neither a failed
// save nor a failed backup stops it; compare BackupAndEnd, where a backup error cancels the end
// action.
void TProgram::DoEndProg(TDownMode mode)
{
    Control.DownTask = true;
    Control.LogOffMode = mode;
    QString error;
    if (!Config.SaveToIni(Control, error))
        report(error);
    RunEndSessionBackups(Control.BuThPr, Control.InterActiveMode);
    EndProgram();
}

bool TProgram::BackupAndEnd(TDownMode mode)
{
    Control.LogOffMode = mode;
    QString error;
    if (!Config.SaveToIni(Control, error))
        report(error);
    // The return value is also the switch for FinishProgram: after an error DownTask is false and
    // the system stays on. Ending the program is left to the caller.
    Control.DownTask = RunEndSessionBackups(Control.BuThPr, Control.InterActiveMode) != TBuResult::Error;
    return Control.DownTask;
}

bool TProgram::BackupAndSuspend(TSuspendMode mode)
{
    Control.SuspendMode = mode;
    QString error;
    if (!Config.SaveToIni(Control, error))
        report(error);
    const TBuResult r = RunEndSessionBackups(Control.BuThPr, Control.InterActiveMode);
    // The system is suspended even after a failed backup; only the return value tells the caller
    // about the failure.
    SuspendSystem();
    return r != TBuResult::Error;
}

// The automatic start: reports what went wrong last time, runs the due start-up backups and
// decides whether the program stays. True means it can end, false that it remains for its
// schedule.
bool TProgram::RunAutoStart()
{
    TRunControl &rc = Control;
    // The first call of the start timer waits the start-up delay of the settings.
    const int delay = Context.Settings.StartSettings.StartupDelay;
    for (int i = 0; i < delay; ++i) {
        if (WaitSeconds)
            WaitSeconds(1);
        else
            ::WaitSeconds(1);
    }
    if (Context.UseEventLog)
        WriteEventLog(QStringLiteral("Orvane"), 4, 1, {}, 0x4000000B);
    showNotification(Windows, MainConsts::rsCheckingPending());
    if (Context.Settings.StartSettings.FailNotification && rc.LastError > 0) {
        // LastError holds the number of the backup times 100 plus its result: 304 is backup 3 with
        // result 4.
        info(MainConsts::rsErrorsOnLastLogoff() + QStringLiteral("\r\n")
             + SafeFormat(MainConsts::rsAutomaticBackupNr(), rc.LastError / 100)
             + BackupResultText(rc.LastError % 100));
        // Cleared and saved at once, so the same error is not reported again at the next start.
        rc.LastError = 0;
        QString error;
        if (!Config.SaveLastError(rc, error))
            report(error);
    } else {
        QString task;
        double time = 0;
        if (ReadLockFile(IniDir, task, time) && !task.isEmpty()) {
            int entryNr = -1;
            // Paths are compared without regard to case, as Windows does. If no entry matches,
            // entryNr stays -1 and the task counts as not active.
            for (size_t i = 0; i < Config.AutoTasks.size(); ++i)
                if (Config.AutoTasks[i]->TaskPath.compare(task, Qt::CaseInsensitive) == 0) {
                    entryNr = int(i);
                    break;
                }
            const bool active = entryNr >= 0 && Config.AutoTasks[size_t(entryNr)]->IsActive();
            // A task without an active entry has no schedule to catch it up, so the user is asked.
            // For an active one a notice is enough; its number counts from 1, so index 0 is shown
            // as 1.
            if (!active) {
                if (ask(MainConsts::rsSystemErrorBackup() + QStringLiteral("\r\n")
                        + SafeFormat(MainConsts::rsCatchUpQuestion(), task, ValidDateTimeText(time))))
                    Scheduler.RunBackups(task, okRequest, rc.BuThPr, rc.InterActiveMode);
            } else if (Context.Settings.StartSettings.FailNotification) {
                info(MainConsts::rsSystemErrorBackup() + QStringLiteral("\r\n")
                     + SafeFormat(MainConsts::rsAutomaticBackupNr(), entryNr + 1) + task);
            }
        }
    }
    const TBuResult r = Scheduler.RunBackups(QString(), okStartUp, rc.BuThPr, rc.InterActiveMode);
    const bool stays = r == TBuResult::Wait || rc.StayRun;
    const bool balloon = showNotification(Windows, stays ? MainConsts::rsRemainsActive() : MainConsts::rsClosedNoPending());
    if (Windows)
        Windows->AutoCheckForUpdate();
    if (stays) {
        // The program stays in the background; the schedule timer starts the later runs.
        Scheduler.ScheduleEnabled = rc.WaitActive;
        if (!rc.OpenTaskName.isEmpty()) {
            // handed over meanwhile: it runs now
            const QString file = rc.OpenTaskName;
            // The name is cleared before the run, so a file handed over during that run is kept
            // and not wiped afterwards.
            rc.OpenTaskName.clear();
            Scheduler.RunBackups(file, okEdit, rc.BuThPr, TInteraction::Prompt);
        }
        return false;
    }
    // the balloon stays a moment before the program and its icon go
    for (int i = 0; balloon && i < 5; ++i) {
        if (WaitSeconds)
            WaitSeconds(1);
        else
            ::WaitSeconds(1);
    }
    return true;
}

// Goes through a whole start and returns the exit code. If RunStartActions returns false the
// program is still running, so the code is only the one so far and no end action is done here.
int TProgram::Run(const QStringList &arguments, const TCmdLineContext &context)
{
    InitFolders(context);
    ProcessArguments(arguments, context);
    if (OptionFileMissing) {
        // the options the start was given are unknown: nothing runs, the start has failed
        Control.SetExitCode(1, 0);
        // Returning before RunStartActions also keeps FinishProgram from being called, so no
        // shutdown follows options that could not be read.
        Ends = true;
        return ExitCode();
    }
    ResolveIniName();
    InitProgram();
    if (WaitStartTimer)
        WaitStartTimer(StartTimerInterval());
    Ends = RunStartActions();
    if (Ends)
        FinishProgram();
    return ExitCode();
}
