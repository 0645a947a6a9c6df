// The rules of the desktop shortcut dialog without widgets: the options it shows, read from the
// arguments of an edited shortcut and written back in their fixed order, the drop-down list of
// automatic backups, and the link of a backup task.
#pragma once

#include "platform/WinShellLink.h"

#include <QString>
#include <QStringList>

// The end actions of the dialog's group, in its order.
enum class TIconAction { None, Standby, Hibernate, Logoff, Restart, Shutdown, Lockdown, Hybrid };

struct TDesktopIconOptions
{
    int Status = 1;          // the status window item: 0 not visible .. 4 show only on errors
    bool NoSplash = true;    // "hide"
    bool Parallel = false;   // "parallel" (two or more tasks)
    bool ActionChangeable = true;
    TIconAction Action = TIconAction::None;
    int ActErr = 0;          // error handling of the end action (0: none)
    QString Opt;             // the options the dialog does not show: " /name[:value]" each
};

// The value of the option "prompt" of a status item, and back (-1: none of them).
QString StatusPromptValue(int item);
int StatusItemOfPrompt(const QString &value);

// Reads the arguments of an existing shortcut into the options (the items not beginning with "/"
// or "-" are ignored; option names may be abbreviated as on the command line).
void ParseShortcutArgs(const QString &arguments, TDesktopIconOptions &options);
// The arguments written on OK, in the fixed order.
QString ShortcutArgsText(const TDesktopIconOptions &options);

// The tasks of a tasks text (split at blanks, double quotes honoured).
QStringList ShortcutTaskList(const QString &tasks);
// The tasks field: the text, or "%u selected tasks" for two or more.
QString ShortcutTasksField(const QString &tasks);

// The items of the drop-down list: the heading, the item for number 0, the automatic backups
// (a comma text of "n: name" items) and "None".
QStringList AutoTaskItems(const QString &autoBackups);
// The number in front of an item's colon (-1 for the heading, "None" or no number).
int AutoTaskNumber(const QStringList &items, int index);
// The tasks field after choosing item index (empty for the heading and "None").
QString AutoTaskFieldText(const QStringList &items, int index);

// The shortcut of a backup task: the task part ("#n" for an automatic backup number n >= 0,
// else the task file in double quotes) + " /force" + the dialog's arguments.
QString BackupShortcutArgs(const QString &taskFile, int autoTaskNr, const QString &arguments);
// The list of automatic backups of the dialog: "n: name" of each with a task, quoted, by commas.
struct TAutoBackupName
{
    int Number; // from 1
    QString TaskName;
};
QString AutoBackupList(const QList<TAutoBackupName> &backups);

// Makes the folder a desktop shortcut goes into when it is missing (a fresh account may have no
// desktop folder yet). Empty when the folder is there; else the message that says why no
// shortcut can be written there.
QString PrepareShortcutFolder(const QString &folder);
