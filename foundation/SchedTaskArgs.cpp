/*
 * Composes and parses the command lines of scheduled tasks, with TSchedProgramPage as the form in
 * between. NewTaskNameAndArguments makes a new task's name and puts its files before the option
 * text it is given. SetArguments cuts an existing line into items for ReadTaskOption, which sets a
 * page field or collects a task file or unknown option. SavedArguments goes the other way through
 * GetArguments, so a switch added in one direction needs its counterpart in the other. The page
 * must hold its kind and starting values before SetArguments runs, because absent options leave
 * fields as they are.
 */
#include "SchedTaskArgs.h"

#include "Ordinals.h"
#include "OrvUtils.h"
#include "PathUtils.h"
#include "StringUtils.h"

namespace {

// Arguments are cut at spaces and task lists at commas, so a name holding either must be quoted to
// stay one item.
const QString QuoteChars = QStringLiteral(" ,");

QString FileTitle(const QString &file) { return DelExt(ExtractFileName(file)); }

// The items of a comma list (double-quoted items allowed), without empty ones.
QStringList CommaItems(const QString &text)
{
    QStringList items;
    QString s = text.trimmed();
    while (!s.isEmpty()) {
        // Each call shortens s, so the loop ends. The text a.buj, "b,c.buj", gives a.buj and
        // b,c.buj: the comma inside the quotes does not split, and the quotes are gone from the
        // result.
        const QString item = CutNextQuotedItem(s, QLatin1Char(','), QLatin1Char('"')).trimmed();
        s = s.trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

QString RelativeQuoted(const QString &taskFolder, const QString &file)
{
    return QuoteIfContains(MakeRelativePath(taskFolder, file), QuoteChars);
}

} // namespace

QString OrvActionWord(TOrvAction kind)
{
    // Indexed by the ordinal of the kind, so the words must stand in the order of TOrvAction; the
    // same holds for the extensions below.
    static const char *const words[] = {"Backup", "Restore", "Cleanup", "Schedule", "Verify", "Starter", "MailSaver"};
    return QLatin1String(words[Ord(kind)]);
}

QString OrvActionExt(TOrvAction kind)
{
    static const char *const exts[] = {".buj", ".rsj", ".cuj", "", ".vfj", "", ".buj"};
    return QLatin1String(exts[Ord(kind)]);
}

QString OrvTaskPrefix(TOrvAction kind)
{
    return kind == TOrvAction::MailSaver ? QStringLiteral("Thunderbird Backup-") : OrvActionWord(kind) + QLatin1Char('-');
}

QString OrvUserData(TOrvAction kind, const QString &taskText)
{
    // The file kinds return the bare word, so two backup tasks have the same data whatever files
    // they run.
    if (kind == TOrvAction::Schedule || kind == TOrvAction::Starter || kind == TOrvAction::MailSaver)
        return OrvActionWord(kind) + QLatin1Char('-') + taskText;
    return OrvActionWord(kind);
}

void NewTaskNameAndArguments(TOrvAction kind, const QString &taskText, const QString &options,
                             const QString &taskFolder, QString &taskName, QString &arguments)
{
    switch (kind) {
    case TOrvAction::Backup: {
        const QStringList files = CommaItems(taskText);
        // The first file alone names the task, though all of them go into the arguments. value(0)
        // gives an empty string for an empty list instead of failing.
        taskName = OrvTaskPrefix(kind) + FileTitle(files.value(0));
        QStringList parts;
        for (const QString &f : files)
            parts << RelativeQuoted(taskFolder, f);
        arguments = parts.join(QLatin1Char(' ')) + QLatin1Char(' ') + options;
        break;
    }
    case TOrvAction::Restore:
    case TOrvAction::Cleanup:
    case TOrvAction::Verify: {
        const QString file = CommaItems(taskText).value(0);
        taskName = OrvTaskPrefix(kind) + FileTitle(file);
        arguments = RelativeQuoted(taskFolder, file) + QLatin1Char(' ') + options;
        break;
    }
    case TOrvAction::Schedule:
        taskName = OrvTaskPrefix(kind) + taskText;
        // A schedule is given by name, not by path, so the text is quoted where needed but not
        // made relative.
        arguments = QuoteIfContains(taskText, QuoteChars) + QLatin1Char(' ') + options;
        break;
    case TOrvAction::Starter:
    case TOrvAction::MailSaver:
        taskName = OrvTaskPrefix(kind) + taskText;
        arguments = options;
        break;
    }
}

QString GetArguments(const TSchedProgramPage &page, bool withIni)
{
    QString s;
    switch (page.OrvAction) {
    case TOrvAction::Restore: s = SwitchText(QStringLiteral("restore")); break;
    case TOrvAction::Cleanup: s = SwitchText(QStringLiteral("clean")); break;
    case TOrvAction::Verify: s = SwitchText(QStringLiteral("verify")); break;
    case TOrvAction::Schedule:
    case TOrvAction::Starter: s = QStringLiteral(" "); break;
    case TOrvAction::Backup:
    case TOrvAction::MailSaver:
        // ReadTaskOption drops startapp when reading, so it does not pile up in the user options
        // and is written afresh here.
        s = SwitchText(QStringLiteral("force")) + SwitchWithValue(QStringLiteral("startapp"), QStringLiteral("scheduler"));
        break;
    }
    if (page.NoSplash)
        s += SwitchText(QStringLiteral("hide"));
    if (page.Parallel)
        s += SwitchText(QStringLiteral("parallel"));
    static const char *const prompts[] = {"wait", "delay", "quiet", "error", "silent"};
    // The order follows the numbers of Status. Values outside 0 to 4 are clamped, so 7 gives
    // silent and -1 gives wait.
    s += SwitchWithValue(QStringLiteral("prompt"), QLatin1String(prompts[qBound(0, page.Status, 4)]));
    if (page.Status == 1 || page.Status == 3)
        s += SwitchWithNumber(QStringLiteral("wait"), page.WaitSeconds);
    if (page.ErrActions > 0)
        s += SwitchWithNumber(QStringLiteral("erractions"), page.ErrActions);
    if (page.Priority == 1)
        s += SwitchWithValue(QStringLiteral("speed"), QStringLiteral("slow"));
    else if (page.Priority == 2)
        s += SwitchWithValue(QStringLiteral("speed"), QStringLiteral("fast"));
    if (withIni && !page.IniFile.isEmpty())
        s += SwitchWithValue(QStringLiteral("ini"), page.IniFile);
    if (page.LogMode > 0)
        s += SwitchWithNumber(QStringLiteral("logmode"), page.LogMode);
    // One field feeds two switches: 1 and 2 become suspend, 3 to 5 become end, and other values
    // write nothing. ReadTaskOption maps both back to EndAction, so the later one on a line wins.
    switch (page.EndAction) {
    case 1: s += SwitchWithValue(QStringLiteral("suspend"), QStringLiteral("standby")); break;
    case 2: s += SwitchWithValue(QStringLiteral("suspend"), QStringLiteral("hibernate")); break;
    case 3: s += SwitchWithValue(QStringLiteral("end"), QStringLiteral("logoff")); break;
    case 4: s += SwitchWithValue(QStringLiteral("end"), QStringLiteral("shutdown")); break;
    case 5: s += SwitchWithValue(QStringLiteral("end"), QStringLiteral("restart")); break;
    default: break;
    }
    return s;
}

void ReadTaskOption(TSchedProgramPage &page, const QString &item, const QString &taskFolder, QString &taskList,
                    QString &userOptions)
{
    if (item.isEmpty())
        return;
    if (item.startsWith(QLatin1Char('/')) || item.startsWith(QLatin1Char('-'))) {
        const QString opt = item.mid(1);
        // opt keeps the whole option for the later tests and for the user options; v is the copy
        // that IsOptionWithValue cuts down to the value.
        QString v = opt;
        // Names and values may be shortened, so the order of the tests decides between names that
        // start alike: /e:r is read as end with restart, while /er:3 falls through to erractions.
        // An unknown value is consumed and leaves EndAction unchanged.
        if (IsOptionWithValue(v, QStringLiteral("end"))) {
            if (IsOptionName(v, QStringLiteral("logoff")))
                page.EndAction = 3;
            else if (IsOptionName(v, QStringLiteral("restart")))
                page.EndAction = 5;
            else if (IsOptionName(v, QStringLiteral("poweroff")) || IsOptionName(v, QStringLiteral("shutdown")))
                page.EndAction = 4;
            return;
        }
        v = opt;
        if (IsOptionWithValue(v, QStringLiteral("suspend"))) {
            if (IsOptionName(v, QStringLiteral("standby")))
                page.EndAction = 1;
            else if (IsOptionName(v, QStringLiteral("hibernate")))
                page.EndAction = 2;
            return;
        }
        v = opt;
        if (IsOptionWithValue(v, QStringLiteral("erractions"))) {
            bool ok = false;
            const int n = v.toInt(&ok);
            page.ErrActions = ok ? n : 0;
            return;
        }
        v = opt;
        if (IsOptionWithValue(v, QStringLiteral("speed"))) {
            if (IsOptionName(v, QStringLiteral("fast")))
                page.Priority = 2;
            else if (IsOptionName(v, QStringLiteral("slow")))
                page.Priority = 1;
            return;
        }
        v = opt;
        if (IsOptionWithValue(v, QStringLiteral("ini"))) {
            page.IniFile = v;
            return;
        }
        v = opt;
        if (IsOptionWithValue(v, QStringLiteral("wait"))) {
            bool ok = false;
            const int n = v.toInt(&ok);
            page.WaitSeconds = ok ? n : 5;
            return;
        }
        v = opt;
        if (IsOptionWithValue(v, QStringLiteral("logmode"))) {
            bool ok = false;
            const int n = v.toInt(&ok);
            page.LogMode = ok ? n : 0;
            return;
        }
        v = opt;
        if (IsOptionWithValue(v, QStringLiteral("prompt"))) {
            // The five words start with different letters, so one letter is enough: /prompt:s sets
            // 4. The numbers must agree with the prompts array in GetArguments.
            if (IsOptionName(v, QStringLiteral("wait")))
                page.Status = 0;
            else if (IsOptionName(v, QStringLiteral("delay")))
                page.Status = 1;
            else if (IsOptionName(v, QStringLiteral("error")))
                page.Status = 3;
            else if (IsOptionName(v, QStringLiteral("quiet")))
                page.Status = 2;
            else if (IsOptionName(v, QStringLiteral("silent")))
                page.Status = 4;
            return;
        }
        if (IsOptionName(opt, QStringLiteral("quiet"))) {
            page.Status = 2;
            return;
        }
        if (IsOptionName(opt, QStringLiteral("hide"))) {
            page.NoSplash = true;
            return;
        }
        if (IsOptionName(opt, QStringLiteral("parallel"))) {
            page.Parallel = true;
            return;
        }
        // GetArguments writes force for backups and mail savers alike, so force alone cannot tell
        // them apart; the guard keeps a mail saver's kind.
        if (IsOptionName(opt, QStringLiteral("force")) && page.OrvAction != TOrvAction::MailSaver) {
            page.OrvAction = TOrvAction::Backup;
            return;
        }
        if (IsOptionName(opt, QStringLiteral("clean"))) {
            page.OrvAction = TOrvAction::Cleanup;
            return;
        }
        if (IsOptionName(opt, QStringLiteral("restore"))) {
            page.OrvAction = TOrvAction::Restore;
            return;
        }
        if (IsOptionName(opt, QStringLiteral("verify"))) {
            page.OrvAction = TOrvAction::Verify;
            return;
        }
        if (IsOptionName(opt, QStringLiteral("mode"))) {
            page.OrvAction = TOrvAction::Schedule;
            return;
        }
        v = opt;
        if (IsOptionName(opt, QStringLiteral("sched")) || IsOptionWithValue(v, QStringLiteral("startapp")))
            return;
        userOptions += QStringLiteral(" /") + opt;
        return;
    }
    if (!taskList.isEmpty())
        taskList += QLatin1Char(',');
    // The item arrives without its quotes and gets them back if needed, so that CommaItems can
    // split the list later: the relative names a.buj and my b.buj become a.buj,"my b.buj".
    taskList += RelativeQuoted(taskFolder, item);
}

void SetArguments(TSchedProgramPage &page, const QString &arguments, const QString &taskFolder)
{
    QString taskList, userOptions;
    QString s = arguments;
    while (!s.isEmpty()) {
        const QString item = CutNextQuotedItem(s, QLatin1Char(' '), QLatin1Char('"'));
        ReadTaskOption(page, item, taskFolder, taskList, userOptions);
    }
    // Set after the loop because a later option can still change Status.
    page.WaitEnabled = page.Status == 1 || page.Status == 3;
    page.Tasks = taskList;
    // ReadTaskOption puts a space before each option; the first one goes here, and SavedArguments
    // adds its own.
    page.UserOptions = userOptions.trimmed();
}

QString SavedArguments(const TSchedProgramPage &page, const QString &keptArguments, const QString &taskFolder)
{
    QString s;
    switch (page.OrvAction) {
    case TOrvAction::Starter:
    case TOrvAction::MailSaver:
        // The page's switches are not written for these kinds; only UserOptions is added below.
        s = keptArguments;
        break;
    case TOrvAction::Schedule:
        s = FirstItem(page.Tasks, QLatin1Char(',')) + GetArguments(page, true);
        break;
    default:
        // CommaItems has removed the quotes, and the folder can bring in a space that the relative
        // path did not have, so quoting is decided anew on the absolute path.
        for (const QString &item : CommaItems(page.Tasks))
            s += QuoteIfContains(MakeAbsolutePath(taskFolder, item), QuoteChars) + QLatin1Char(' ');
        s += GetArguments(page, true);
        break;
    }
    if (!page.UserOptions.isEmpty())
        s += QLatin1Char(' ') + page.UserOptions;
    return s;
}
