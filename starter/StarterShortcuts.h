// The starter's own command line for desktop shortcuts and scheduled tasks of groups: the values
// of the shortcut dialog, the text built from them and read back, the check of a shortcut or
// task name, and writing the shortcut and the scheduled task through the shell and the Task
// Scheduler. No widgets: the shortcut dialog binds its controls to TShortcutOptions.
#pragma once

#include <QString>
#include <QStringList>

class TWinTaskScheduler;

// "Action after backups".
enum class TShortcutAction { Nothing = 0, Prompt = 1, Standby = 2, Hibernate = 3, Logoff = 4, Shutdown = 5, Restart = 6 };

struct TShortcutOptions
{
    QStringList Groups;         // the selected groups, in list order
    TShortcutAction Action = TShortcutAction::Nothing;
    bool Terminate = false;     // "Terminate all running programs before starting backups"
    bool LockScreen = false;    // "Lock screen during backup" (shortcuts only)
    bool WriteLog = false;      // "Write log file"
    int ActErr = 0;             // error actions passed on, 0 none
    QString IniPath;            // settings folder for the command line, empty for the default
};

// "/force", then the ini folder, "/logmode:1", "/lockscreen" and the action options.
QString BuildShortcutOptions(const TShortcutOptions &options);
// The group names (quoted when they hold a blank), each followed by a blank, then the options.
QString ShortcutCommandLine(const TShortcutOptions &options);
// Presets the values from a command line. Items that are no option select the group of that
// name when it is one of knownGroups (the list's spelling is kept); "lockscreen" counts only
// when the lock box is shown.
void ParseShortcutCommandLine(const QString &cmdLine, const QStringList &knownGroups, bool lockShown,
                              TShortcutOptions &options);
// The terminate box is usable only for the actions after "Prompt".
inline bool TerminateAllowed(TShortcutAction action) { return action > TShortcutAction::Prompt; }

// The error text for a shortcut or task name (empty, or with characters a file name cannot
// hold); empty when the name is good.
QString ShortcutNameError(const QString &name);

// Writes the desktop shortcut "<desktop>\<name>.lnk" that starts the starter with the command
// line; 0 or the failure code (HRESULT).
qint32 CreateGroupShortcut(const QString &desktopFolder, const QString &name, const QString &starterExe,
                           const QString &cmdLine);

// Registers the scheduled task "Starter-<name>" that runs the starter with the command line, as
// the logged-on user, daily from now on. 0 or the failure code; errorText gets the service's text.
quint32 CreateGroupScheduledTask(TWinTaskScheduler &scheduler, const QString &name, const QString &starterExe,
                                 const QString &cmdLine, QString &errorText);
// Names of the scheduled tasks whose program is the starter (file name of starterExe).
QStringList GroupScheduledTasks(TWinTaskScheduler &scheduler, const QString &starterExe);
// The starter's scheduled task for a group to edit: the first whose arguments name the group,
// else the first of the starter's tasks; false when there is none. cmdLine: its arguments.
bool FindGroupScheduledTask(TWinTaskScheduler &scheduler, const QString &starterExe, const QString &group,
                            QString &name, QString &cmdLine);
// Gives a registered task new arguments, keeping its triggers and account.
quint32 UpdateGroupScheduledTask(TWinTaskScheduler &scheduler, const QString &name, const QString &cmdLine,
                                 QString &errorText);

// The about text: the starter's title, bit-ness and version, " - " and the build date, the notice
// line; then, when the version resource of exeFile (the backup program) can be read, "Part of
// program package:" with its internal name, bit-ness and (for parts > 0) its version cut to that
// many numbers.
QString GetAboutText(const QString &exeFile, const QString &buildDate, int parts);
