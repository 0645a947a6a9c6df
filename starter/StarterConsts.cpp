/*
 * Supplies the starter's user-visible texts, one small function per text, by handing an English
 * source text to gtx and returning the result. Because gtx runs on each call, a text is fetched
 * when it is needed, and nothing is cached here or built during static initialisation. Texts with
 * %s or %u are templates: the caller must supply the values in the order of the placeholders, as
 * the main window does through SafeFormat. Texts ending in a colon and a blank are written as
 * prefixes to which the value is appended, as with rsUserName and rsLogNotFound.
 */
#include "StarterConsts.h"

#include "foundation/GetText.h"

namespace StarterConsts {

QString rsNotFound() { return gtx("\"%s\" not found on this system!"); }
QString rsStart() { return gtx("Start: "); }
QString rsEnd() { return gtx("End"); }
QString rsUnknownGroup() { return gtx("Unknown group: "); }
QString rsCanceledByUser() { return gtx("Canceled by user"); }
QString rsShutdown() { return gtx("The system will be shut down!"); }
QString rsRestart() { return gtx("The system will be restarted!"); }
QString rsLogoff() { return gtx("The user will be logged off!"); }
QString rsStandby() { return gtx("The system will enter the standby state!"); }
QString rsHibernate() { return gtx("The system will enter the hibernate state!"); }
QString rsBackupGroup() { return gtx("Backup group:"); }
QString rsUserName() { return gtx("User name: "); }
QString rsBackupTask() { return gtx("Backup task"); }
QString rsNoTasks() { return gtx("No backup tasks specified!"); }
// Needs two values in this order: the user, then the group. Both are strings, so swapped arguments
// would still format and only the message would be wrong.
QString rsAskGroupPassword()
{
    return gtx("Enter the password for user \"%s\"\r\nto start the the backups of group \"%s\"");
}
QString rsAskTaskPassword() { return gtx("Enter the password for user \"%s\"\r\nto start the backup task \"%s\""); }
QString rsOrvaneError() { return gtx("Error reported by Orvane: %s"); }
QString rsOrvaneStartError() { return gtx("Error on starting Orvane: %s"); }
QString rsOrvaneExecError() { return gtx("Error on executing Orvane: %s"); }
QString rsStartAsUser() { return gtx("Start configurated backups as different user:"); }
QString rsOnlyBackup() { return gtx("Only backup"); }
QString rsBackupStandby() { return gtx("Backup + Standby"); }
QString rsBackupHibernate() { return gtx("Backup + Hibernate"); }
QString rsBackupLogoff() { return gtx("Backup + Logoff"); }
QString rsBackupRestart() { return gtx("Backup + Restart"); }
QString rsBackupShutdown() { return gtx("Backup + Shutdown"); }
QString rsTerminateAll() { return gtx("Terminate all running programs before starting backups"); }
QString rsMailSubject() { return gtx("OrvStarter error report"); }
QString rsOneError() { return gtx("1 error"); }
// The only template here with %u, so it needs an unsigned number instead of a text. A count of 1
// has its own fixed text in rsOneError and needs no value.
QString rsErrors() { return gtx("%u errors"); }
QString rsShutdownError() { return gtx("Error on shutting down or logging off!\r\n%s"); }
QString rsSuspendError() { return gtx("Error on suspending system!\r\n%s"); }
QString rsTerminateError() { return gtx("Terminating of \"%s\" failed:"); }

QString rsNoName() { return gtx("Please specify a name for this task!"); }
// Two values again: the rejected name comes first, the characters it may not contain second.
QString rsInvalidChars() { return gtx("\"%s\" contains invalid characters (%s)!"); }
QString rsTaskDescription() { return gtx("This task was created by Orvane"); }
QString rsNoGroupSelected() { return gtx("Please select at least one backup group!"); }
QString rsNewGroup() { return gtx("New group"); }
QString rsAddNewGroup() { return gtx("Add new group"); }
QString rsGroupName() { return gtx("Name:"); }
QString rsGroupExists() { return gtx("Group \"%s\" already exists - Edit?"); }
QString rsEditGroupList() { return gtx("Edit group list"); }
QString rsBackupGroups() { return gtx("Backup groups"); }
QString rsSelectTask() { return gtx("Select backup task"); }
// Caption and pattern alternate, separated by bars. The value is the bare extension without a dot:
// "buj" turns the first pattern into "*.buj".
QString rsTaskFilter() { return gtx("Backup tasks|*.%s|all|*.*"); }
QString rsSelectLogDir() { return gtx("Select log directory"); }
QString rsCreateShortcut() { return gtx("Create Desktop shortcut"); }
QString rsShortcutName() { return gtx("Name of shortcut:"); }
QString rsReplaceShortcut() { return gtx("Replace existing desktop shortcut \"%s\"?"); }
QString rsShortcutError() { return gtx("Error creating desktop shortcut!"); }
QString rsCreateWinTask() { return gtx("Create Windows Scheduled Task"); }
QString rsWinTaskName() { return gtx("Name of task:"); }
QString rsNext() { return gtx("Next"); }
// bbEditWinTaskClick fills in the program name and asks this as a yes/no question; agreeing leads
// on to creating a task.
QString rsNoWinTasks() { return gtx("No scheduled tasks using %s found!\r\nCreate new task?"); }
QString rsWinTaskError() { return gtx("Could not create or modify scheduled task!"); }
QString rsLogNotAvailable() { return gtx("Log not available"); }
// The blank at the end matters, since bbShowLogClick appends the file name directly.
QString rsLogNotFound() { return gtx("Log file not found: "); }
QString rsEnterFixedPwd() { return gtx("Enter fixed password for user account"); }

QString rsEditWinTask() { return gtx("Edit Windows Scheduled Task"); }
QString rsPartOfPackage() { return gtx("Part of program package:"); }
QString rsAppStartError() { return gtx("Error starting application: %s"); }
QString rsStartApp() { return gtx("Start an application under different user account"); }
QString rsNoFileManager() { return gtx("Please specify a file manager!"); }
QString rsNoApplication() { return gtx("Please specify an application!"); }
QString rsPwdForUser() { return gtx("Password for user: "); }

} // namespace StarterConsts
