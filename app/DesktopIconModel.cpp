/*
 * Translates between the desktop shortcut's command line and the values a dialog can show.
 * ParseShortcutArgs splits an argument text, sorts known options into TDesktopIconOptions and
 * gathers the rest in Opt; ShortcutArgsText writes both back, and BackupShortcutArgs puts the task
 * in front. The two directions share the tables PromptValues and ActionValues, so a word changed
 * there changes reading and writing together. AutoBackupList builds the quoted comma text that
 * AutoTaskItems takes apart again, and the functions taking an index rely on the item order made
 * there.
 */
#include "app/DesktopIconModel.h"

#include "foundation/ExtSysUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinError.h"
#include "foundation/GetText.h"
#include "foundation/OrvUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinProcess.h"

namespace {

// The position is the status item number: "wait" is item 2. Both lookup functions below use the
// fixed count 5, so a new word needs them changed too.
const char *const PromptValues[] = {"quiet", "delay", "wait", "error", "silent"};

struct ActionValue
{
    TIconAction Action;
    const char *Option, *Value;
};
// None has no row, so ShortcutArgsText writes no end option for it. An action added to the enum
// needs a row here to be read or written.
const ActionValue ActionValues[] = {
    {TIconAction::Standby, "suspend", "standby"}, {TIconAction::Hibernate, "suspend", "hibernate"},
    {TIconAction::Logoff, "end", "logoff"},       {TIconAction::Restart, "end", "restart"},
    {TIconAction::Shutdown, "end", "shutdown"},   {TIconAction::Lockdown, "end", "lockdown"},
    {TIconAction::Hybrid, "end", "hybrid"},
};

// The "x " takes the place of the program name, which Windows splits by rules of its own; mid(1)
// drops it again, so an empty text gives an empty list.
QStringList splitArgs(const QString &text) { return win::CommandLineToArgv(QStringLiteral("x ") + text).mid(1); }

// " /" + the option, the whole in double quotes when it holds a blank.
QString optionText(const QString &option)
{
    // The quotes enclose the slash as well, so splitArgs gets one item back: log:C:\my logs
    // becomes "/log:C:\my logs" with a blank before the first quote.
    const QString s = QLatin1Char('/') + option;
    return QLatin1Char(' ') + (s.contains(QLatin1Char(' ')) ? QLatin1Char('"') + s + QLatin1Char('"') : s);
}

} // namespace

QString StatusPromptValue(int item)
{
    return item >= 0 && item < 5 ? QLatin1String(PromptValues[item]) : QString();
}

int StatusItemOfPrompt(const QString &value)
{
    for (int i = 0; i < 5; ++i)
        if (value.compare(QLatin1String(PromptValues[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ParseShortcutArgs(const QString &arguments, TDesktopIconOptions &o)
{
    // Only Opt is reset. Status, NoSplash and Action keep the caller's values when their option is
    // absent, and a repeated option overwrites the earlier one.
    o.Opt.clear();
    for (const QString &item : splitArgs(arguments)) {
        if (!item.startsWith(QLatin1Char('/')) && !item.startsWith(QLatin1Char('-')))
            continue;
        const QString opt = item.mid(1);
        // IsOptionWithValue leaves the option's value in v, so v is set back to opt before each
        // further test; opt stays whole for the fallback at the end.
        QString v = opt;
        bool known = false;
        // Option and value must both match one row: "standby" counts under "suspend" but not under
        // "end".
        const auto action = [&](const char *name) {
            for (const ActionValue &a : ActionValues)
                if (QLatin1String(a.Option) == QLatin1String(name)
                    && v.compare(QLatin1String(a.Value), Qt::CaseInsensitive) == 0) {
                    o.Action = a.Action;
                    known = true;
                }
        };
        if (IsOptionWithValue(v, QStringLiteral("end"))) {
            action("end");
        } else if ((v = opt, IsOptionWithValue(v, QStringLiteral("suspend")))) {
            action("suspend");
        } else if ((v = opt, IsOptionWithValue(v, QStringLiteral("prompt")))) {
            const int i = StatusItemOfPrompt(v);
            if (i >= 0) {
                o.Status = i;
                known = true;
            }
        } else if (!opt.isEmpty() && IsOptionName(opt, QStringLiteral("hide"))) {
            o.NoSplash = true;
            known = true;
        }
        // A known option with an unknown value also lands here, so it survives editing and is
        // written back unchanged.
        if (!known)
            o.Opt += optionText(opt);
    }
}

// Default options give prompt with "delay", then hide, then whatever Opt holds. Parallel
// suppresses "noaction" even when the action is not changeable.
QString ShortcutArgsText(const TDesktopIconOptions &o)
{
    QString s = SwitchWithValue(QStringLiteral("prompt"), StatusPromptValue(o.Status));
    if (o.Parallel)
        s += SwitchText(QStringLiteral("parallel"));
    if (o.NoSplash)
        s += SwitchText(QStringLiteral("hide"));
    if (!o.ActionChangeable && !o.Parallel)
        s += SwitchText(QStringLiteral("noaction"));
    for (const ActionValue &a : ActionValues)
        if (a.Action == o.Action)
            s += SwitchWithValue(QLatin1String(a.Option), QLatin1String(a.Value));
    if (o.ActErr > 0)
        s += SwitchWithValue(QStringLiteral("erractions"), QString::number(o.ActErr));
    return s + o.Opt;
}

QStringList ShortcutTaskList(const QString &tasks)
{
    QStringList out;
    QString rest = tasks.trimmed();
    // CutNextQuotedItem takes the item off rest, which is what ends the loop. Trimming after each
    // cut keeps a run of blanks from producing empty tasks.
    while (!rest.isEmpty()) {
        const QString item = CutNextQuotedItem(rest, QLatin1Char(' '));
        rest = rest.trimmed();
        if (!item.isEmpty())
            out << item;
    }
    return out;
}

QString ShortcutTasksField(const QString &tasks)
{
    const qsizetype n = ShortcutTaskList(tasks).size();
    return n >= 2 ? SafeFormat(gtx("%u selected tasks"), int(n)) : tasks;
}

// For "1: Docs","2: Mail" the list has five entries, with Docs at index 2. The heading must stay
// first and "None" last, because AutoTaskNumber recognises them by position, not by their
// translated text.
QStringList AutoTaskItems(const QString &autoBackups)
{
    QStringList items{gtx("Automatic backups") + QLatin1Char(':'), QStringLiteral("0: ") + gtx("All \"By request\"")};
    QString rest = autoBackups;
    while (!rest.trimmed().isEmpty()) {
        const QString item = CutNextQuotedItem(rest, QLatin1Char(','));
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    }
    items << gtx("None");
    return items;
}

int AutoTaskNumber(const QStringList &items, int index)
{
    if (index <= 0 || index >= items.size() - 1)
        return -1;
    bool ok = false;
    const int n = items[index].section(QLatin1Char(':'), 0, 0).trimmed().toInt(&ok);
    return ok ? n : -1;
}

QString AutoTaskFieldText(const QStringList &items, int index)
{
    const int n = AutoTaskNumber(items, index);
    if (n < 0)
        return QString();
    // Everything after the first colon is taken, so a task name may contain colons. The blank
    // after the colon is still in rest: number 0 uses it as its separator, while the numbered form
    // trims it because its format already ends in one.
    const QString rest = items[index].section(QLatin1Char(':'), 1);
    if (n == 0)
        return gtx("Automatic backups") + QLatin1Char(':') + rest;
    return SafeFormat(gtx("Automatic backup %u: "), n) + rest.trimmed();
}

// Number 3 gives #3 /force, and taskFile is then ignored. The arguments are joined without a
// separator, so they must bring their own leading blank.
QString BackupShortcutArgs(const QString &taskFile, int autoTaskNr, const QString &arguments)
{
    // a file name with a quote is quoted so that the program reads it back as one argument
    const QString task = autoTaskNr >= 0                   ? QLatin1Char('#') + QString::number(autoTaskNr)
                         : taskFile.contains(QLatin1Char('"')) ? win::QuoteArgument(taskFile)
                                                               : QLatin1Char('"') + taskFile + QLatin1Char('"');
    return task + QStringLiteral(" /force") + arguments;
}

QString AutoBackupList(const QList<TAutoBackupName> &backups)
{
    QStringList items;
    // The quotes keep a comma inside a task name from splitting the item when AutoTaskItems reads
    // the text.
    for (const TAutoBackupName &b : backups)
        items << QLatin1Char('"') + QString::number(b.Number) + QStringLiteral(": ") + b.TaskName + QLatin1Char('"');
    return items.join(QLatin1Char(','));
}

QString PrepareShortcutFolder(const QString &folder)
{
    if (folder.isEmpty())
        return gtx("The desktop folder was not found!");
    if (DirectoryExists(folder) || ForceDirectories(folder))
        return {};
    // The error is fetched before the message is built, since later calls could overwrite it.
    const quint32 error = win::lastError();
    return SafeFormat(gtx("The desktop folder \"%s\" could not be created!"), RemovePathDelimiter(folder))
           + QStringLiteral("\r\n") + SystemErrorText(error);
}
