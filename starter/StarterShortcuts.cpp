/*
 * Turns the values of the shortcut dialog into the starter's command line and back, and stores
 * such a line in a desktop link or in a task of the Task Scheduler. ShortcutCommandLine builds the
 * text that the create and update functions take as cmdLine, and ParseShortcutCommandLine reads it
 * back. FindGroupScheduledTask uses that same parser to see which registered task names a group,
 * so a change to the written options has to be made in the parser too. The task functions work on
 * the caller's scheduler and refresh it before looking up tasks; FindGroupScheduledTask gets this
 * through GroupScheduledTasks.
 */
#include "StarterShortcuts.h"

#include "StarterConsts.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/OrvConsts.h"
#include "foundation/OrvUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/SchedTaskArgs.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinShell.h"
#include "foundation/WinTask.h"

namespace {

const QString InvalidNameChars = QStringLiteral("*?<>:\"/\\|");

QString QuotedIfBlank(const QString &s) { return QuoteIfContains(s, QStringLiteral(" ")); }

} // namespace

// Options without a value to pass are left out. Restart with Terminate set and ActErr 3 gives
// "/force /end:restart /term /erractions:3". The ini item is quoted as a whole, option name
// included, so that a folder with a blank remains one item when the line is cut up again.
QString BuildShortcutOptions(const TShortcutOptions &o)
{
    QString s = QStringLiteral("/force");
    if (!o.IniPath.isEmpty())
        s += QLatin1Char(' ') + QuotedIfBlank(QStringLiteral("/ini:") + o.IniPath);
    if (o.WriteLog)
        s += QStringLiteral(" /logmode:1");
    if (o.LockScreen)
        s += QStringLiteral(" /lockscreen");
    // The check for "/term" below the switch compares by order, so the values of TShortcutAction
    // from Logoff on must remain the ones that end the session.
    switch (o.Action) {
    case TShortcutAction::Prompt: s += QStringLiteral(" /prompt"); break;
    case TShortcutAction::Standby: s += QStringLiteral(" /suspend:standby"); break;
    case TShortcutAction::Hibernate: s += QStringLiteral(" /suspend:hibernate"); break;
    case TShortcutAction::Logoff: s += QStringLiteral(" /end:logoff"); break;
    case TShortcutAction::Shutdown: s += QStringLiteral(" /end:shutdown"); break;
    case TShortcutAction::Restart: s += QStringLiteral(" /end:restart"); break;
    default: break;
    }
    // Standby and hibernation leave the terminate box usable but pass nothing for it.
    if (o.Action >= TShortcutAction::Logoff && o.Terminate)
        s += QStringLiteral(" /term");
    if (o.ActErr > 0)
        s += QStringLiteral(" /erractions:") + QString::number(o.ActErr);
    return s;
}

QString ShortcutCommandLine(const TShortcutOptions &o)
{
    QString s;
    // The blank after each group also separates the last one from "/force": the groups Daily and
    // My Docs give: Daily "My Docs" /force.
    for (const QString &g : o.Groups)
        s += QuotedIfBlank(g) + QLatin1Char(' ');
    return s + BuildShortcutOptions(o);
}

// Changes only the fields whose items occur in the line, so the caller's values in o serve as
// defaults and groups already in it stay. Of several action options the last recognised one wins.
// Options not handled here, "/force" among them, are passed over without an error.
void ParseShortcutCommandLine(const QString &cmdLine, const QStringList &knownGroups, bool lockShown,
                              TShortcutOptions &o)
{
    QString rest = cmdLine.trimmed();
    while (!rest.isEmpty()) {
        // Cutting the item off rest is what moves the loop forward. The quotes go only after the
        // cut, since they hold a name with blanks together.
        const QString item = DequotedStr(CutNextQuotedItem(rest, QLatin1Char(' ')));
        rest = rest.trimmed();
        if (item.isEmpty())
            continue;
        if (!item.startsWith(QLatin1Char('/')) && !item.startsWith(QLatin1Char('-'))) {
            // The known name is added, not the typed one: "daily" selects the group "Daily". A
            // name given twice is added once, and an unknown name is dropped.
            for (const QString &g : knownGroups)
                if (g.compare(item, Qt::CaseInsensitive) == 0 && !o.Groups.contains(g))
                    o.Groups << g;
            continue;
        }
        const QString opt = item.mid(1);
        // IsOptionWithValue works on v itself: after a match with "suspend:standby" v holds
        // "standby". Each test therefore starts by setting v to the full option again.
        QString v = opt;
        if (IsOptionName(opt, QStringLiteral("prompt"))) {
            o.Action = TShortcutAction::Prompt;
        } else if ((v = opt, IsOptionWithValue(v, QStringLiteral("suspend")))) {
            if (IsOptionName(v, QStringLiteral("standby")))
                o.Action = TShortcutAction::Standby;
            else if (IsOptionName(v, QStringLiteral("hibernate")))
                o.Action = TShortcutAction::Hibernate;
        } else if ((v = opt, IsOptionWithValue(v, QStringLiteral("end")))) {
            // There is no separate action for power off, so "poweroff" becomes Shutdown and is
            // written as "/end:shutdown" the next time.
            if (IsOptionName(v, QStringLiteral("logoff")))
                o.Action = TShortcutAction::Logoff;
            else if (IsOptionName(v, QStringLiteral("restart")))
                o.Action = TShortcutAction::Restart;
            else if (IsOptionName(v, QStringLiteral("poweroff")) || IsOptionName(v, QStringLiteral("shutdown")))
                o.Action = TShortcutAction::Shutdown;
        } else if ((v = opt, IsOptionWithValue(v, QStringLiteral("erractions")))) {
            bool ok = false;
            const int n = v.toInt(&ok);
            o.ActErr = ok ? n : 0;
        } else if (IsOptionName(opt, QStringLiteral("term"))) {
            o.Terminate = true;
        } else if (IsOptionName(opt, QStringLiteral("lockscreen"))) {
            // With the lock box hidden this clears the value instead of leaving a setting the user
            // could not see.
            o.LockScreen = lockShown;
        } else if ((v = opt, IsOptionWithValue(v, QStringLiteral("ini")))) {
            o.IniPath = v;
        } else if ((v = opt, IsOptionWithValue(v, QStringLiteral("logmode")))) {
            bool ok = false;
            const int n = v.toInt(&ok);
            // Only a number equal to 0 switches the log off; a value that is no number counts as
            // on.
            o.WriteLog = !ok || n != 0;
        }
    }
}

// A name of blanks alone counts as missing. Control characters below 32 are refused along with the
// listed signs, though the message shows only the signs.
QString ShortcutNameError(const QString &name)
{
    if (name.trimmed().isEmpty())
        return StarterConsts::rsNoName();
    for (const QChar c : name)
        if (InvalidNameChars.contains(c) || c.unicode() < 32)
            return SafeFormat(StarterConsts::rsInvalidChars(), name, QStringLiteral("* ? < > : \" / \\ |"));
    return QString();
}

// The name becomes part of the link's path unchanged, so it should have passed ShortcutNameError
// first: a backslash in it would point to another folder.
qint32 CreateGroupShortcut(const QString &desktopFolder, const QString &name, const QString &starterExe,
                           const QString &cmdLine)
{
    const QString link = AddPathDelimiter(desktopFolder) + name + QStringLiteral(".lnk");
    return MakeShellLink(starterExe, cmdLine, link, name, ExtractFilePath(starterExe), false);
}

// When the task folder cannot be had, errorText stays empty, so callers must judge success by the
// returned code and not by the text.
quint32 CreateGroupScheduledTask(TWinTaskScheduler &scheduler, const QString &name, const QString &starterExe,
                                 const QString &cmdLine, QString &errorText)
{
    errorText.clear();
    QString taskName, arguments;
    NewTaskNameAndArguments(TOrvAction::Starter, name, cmdLine, QString(), taskName, arguments);
    scheduler.Refresh();
    TWinTaskFolder *folder = scheduler.TaskFolder();
    if (!folder)
        return 0x80004005u;
    std::unique_ptr<TWinTask> task = scheduler.NewTask();
    task->SetDescription(StarterConsts::rsTaskDescription());
    task->SetUserData(OrvUserData(TOrvAction::Starter, name));
    task->SetLogonType(TLogonType::Token);
    TWinTaskAction *action = task->NewAction(TWinTaskActionType::Exec);
    action->SetApplicationPath(QuotedIfBlank(starterExe));
    action->SetArguments(arguments.trimmed());
    TWinTaskTrigger *trigger = task->NewTrigger(TWinTaskTriggerType::Daily);
    trigger->SetDaysInterval(1);
    if (folder->RegisterTask(taskName, task.get(), QString(), QString()) < 0) {
        errorText = folder->ErrorMessage();
        // The service may report a failure without a code; returning its 0 would then look like
        // success.
        return folder->ErrorCode() ? folder->ErrorCode() : 0x80004005u;
    }
    return 0;
}

QStringList GroupScheduledTasks(TWinTaskScheduler &scheduler, const QString &starterExe)
{
    QStringList names;
    scheduler.Refresh();
    TWinTaskFolder *folder = scheduler.TaskFolder();
    if (!folder)
        return names;
    QString exe = starterExe;
    // The starter's path may be a host path with forward slashes. Turning them round first makes
    // "/opt/x/Starter.exe" yield "Starter.exe". Only the file name is compared, so the folder of
    // the starter plays no part.
    exe = ExtractFileName(exe.replace(QLatin1Char('/'), QLatin1Char('\\')));
    for (int i = 0; i < folder->TaskCount(); ++i) {
        TWinRegisteredTask *t = folder->Tasks(i);
        if (t->IndexOfApp(exe) >= 0)
            names << t->TaskName();
    }
    return names;
}

bool FindGroupScheduledTask(TWinTaskScheduler &scheduler, const QString &starterExe, const QString &group,
                            QString &name, QString &cmdLine)
{
    const QStringList names = GroupScheduledTasks(scheduler, starterExe);
    TWinTaskFolder *folder = scheduler.TaskFolder();
    if (names.isEmpty() || !folder)
        return false;
    // The first task is the fallback when no arguments name the group, so a result of true does
    // not mean that the task found belongs to it.
    name = names.first();
    for (const QString &n : names) {
        TWinRegisteredTask *t = folder->Tasks(folder->IndexOfTask(n));
        const int a = t->Definition()->IndexOfNextExecAction(0);
        const QString args = a >= 0 ? t->Definition()->Actions(a)->Arguments() : QString();
        TShortcutOptions o;
        // The group is the only known name here, so o.Groups is filled exactly when the arguments
        // name it. A fresh o for each task keeps an earlier match out.
        ParseShortcutCommandLine(args, {group}, true, o);
        if (!o.Groups.isEmpty()) {
            name = n;
            break;
        }
    }
    TWinRegisteredTask *t = folder->Tasks(folder->IndexOfTask(name));
    const int a = t->Definition()->IndexOfNextExecAction(0);
    // A task without a program action is still returned, with an empty command line.
    cmdLine = a >= 0 ? t->Definition()->Actions(a)->Arguments() : QString();
    return true;
}

quint32 UpdateGroupScheduledTask(TWinTaskScheduler &scheduler, const QString &name, const QString &cmdLine,
                                 QString &errorText)
{
    errorText.clear();
    scheduler.Refresh();
    TWinTaskFolder *folder = scheduler.TaskFolder();
    const int index = folder ? folder->IndexOfTask(name) : -1;
    if (index < 0)
        return 0x80070002u;
    TWinTask *def = folder->Tasks(index)->Definition();
    const int a = def->IndexOfNextExecAction(0);
    if (a < 0)
        return 0x80070032u;
    // The registered definition itself is altered and stored again under the same name and user,
    // which is how its triggers and other settings survive. Only the first program action gets the
    // new arguments.
    def->Actions(a)->SetArguments(cmdLine.trimmed());
    if (folder->RegisterTask(name, def, def->UserId(), QString()) < 0) {
        errorText = folder->ErrorMessage();
        return folder->ErrorCode() ? folder->ErrorCode() : 0x80004005u;
    }
    return 0;
}

QString GetAboutText(const QString &exeFile, const QString &buildDate, int parts)
{
    QString text = ProgramVersionText(4) + QStringLiteral(" - ") + buildDate + QLatin1Char('\n') + NoticeText();
    TFileVersionInfo info;
    if (exeFile.isEmpty() || !ReadFileVersionInfo(exeFile, info))
        return text;
    QString package = info.InternalName + BitnessSuffix();
    if (parts > 0)
        package += QStringLiteral(" (") + info.Version.split(QLatin1Char('.')).mid(0, parts).join(QLatin1Char('.'))
                   + QLatin1Char(')');
    if (!package.isEmpty())
        text += QLatin1Char('\n') + StarterConsts::rsPartOfPackage() + QLatin1Char('\n') + package;
    return text;
}
