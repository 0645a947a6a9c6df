/*
 * Supplies display texts, each from a small function that runs its literal through gtx and returns
 * the result as a QString. Nothing is cached or shared between them, so they can be called in any
 * order. Some texts are complete, while others are templates or fragments that callers such as
 * ReadTaskInfo, MakeTrayTip and DeletedLogsText fill in or join, which makes their placeholders,
 * trailing spaces and colons part of what those callers rely on.
 */
#include "MainWindowConsts.h"

#include "foundation/GetText.h"

namespace MainWindowConsts {

QString rsDeactivated() { return gtx("Deactivated"); }
QString rsAlwaysOnLogon() { return gtx("Always on logon"); }
QString rsOncePerDay() { return gtx("Once per day on logon"); }
// kindText passes the time first and the weekdays second, so a changed wording has to keep both
// placeholders in that order.
QString rsAtTimeOn() { return gtx("At %s on %s"); }
QString rsOnLogoffNotBefore() { return gtx("On logoff not before %s"); }
// The trailing space matters here and in the next text, because kindText appends the weekdays
// directly with +.
QString rsOnFirstLogonOn() { return gtx("On first logon on "); }
QString rsOnFirstLogoffOn() { return gtx("On first logoff on "); }
QString rsByRequest() { return gtx("By request"); }
// ReadTaskInfo puts this in place of the task's name when the file exists but could not be read.
QString rsErrorReadingTask() { return gtx("Error reading backup task!"); }
QString rsEncryptAndCompress() { return gtx("Encrypt and compress files"); }
QString rsCompressFiles() { return gtx("Compress files"); }
QString rsEncryptFiles() { return gtx("Encrypt files"); }
QString rsDestOnFtpServer() { return gtx("Backup destination on FTP server"); }
// Has no colon of its own: ReadTaskInfo adds one and a line break before the list of sources.
QString rsDirectoriesToBackUp() { return gtx("Directories to be backed up"); }
QString rsMethod() { return gtx("Method: "); }
QString rsLogPrefix() { return gtx("Log: "); }
QString rsLogNotAvailable() { return gtx("Log not available"); }
QString rsShowLogFile() { return gtx("Show log file"); }
// Already ends in a colon, so ReadTaskInfo puts just a space between it and the time.
QString rsLastBackedUp() { return gtx("Last backed up:"); }
// This text and the next two go to CountText together, in the order none, one, many; only the last
// has a placeholder for the number.
QString rsNoFilesDeleted() { return gtx("No files deleted"); }
QString rsOneFileDeleted() { return gtx("1 file deleted"); }
QString rsFilesDeleted() { return gtx("%u files deleted"); }
QString rsAutomaticBackupN() { return gtx("Automatic backup %u: "); }
// MakeTrayTip joins this to rsAutomaticBackups with a space, giving "- all Automatic backups".
QString rsAll() { return gtx("all"); }
QString rsAutomaticBackups() { return gtx("Automatic backups"); }
QString rsAllByRequest() { return gtx("All \"By request\""); }
QString rsNoSchedule() { return gtx("No schedule configured for this task"); }
QString rsControlPanel() { return gtx("Control Panel"); }
QString rsDataBackups() { return gtx("Data backups"); }
QString rsMyBackupTasks() { return gtx("My backup tasks"); }
QString rsDestination() { return gtx("Destination"); }
QString rsUserName() { return gtx("User name: "); }
QString rsPrinter() { return gtx("Printer"); }
QString rsNoPrinter() { return gtx("No printer available"); }
QString rsSelectBackupTask() { return gtx("Select backup task"); }
// The label stands before the bar and the file pattern after it. The dot is part of the pattern,
// so the extension has to be filled in without one.
QString rsBackupTasksFilter() { return gtx("Backup tasks|*.%s"); }
QString rsAllFilter() { return gtx("all|*.*"); }
QString rsInsertComment() { return gtx("Insert comment line"); }
QString rsEditComment() { return gtx("Edit comment"); }
QString rsDescription() { return gtx("Description:"); }
QString rsSortTasks() { return gtx("Sort tasks alphabetically?"); }
QString rsRemoveSelected() { return gtx("Remove selected items from list?"); }
QString rsRemoveAll() { return gtx("Remove all items from list?"); }
QString rsAreYouSure() { return gtx("Are you sure you wish to do this?"); }
QString rsCheckToConfirm() { return gtx("Check to confirm this action"); }
QString rsBackupTasksSelected() { return gtx("%u backup tasks selected\r\nChoose how to run the backups:"); }
QString rsInSequence() { return gtx("In sequence"); }
QString rsInParallel() { return gtx("In parallel"); }
QString rsStatusWindow() { return gtx("Status window"); }
QString rsCloseAutomatically() { return gtx("Close automatically"); }
QString rsViewLog() { return gtx("View log"); }
QString rsLogNotFound() { return gtx("Log file not found: "); }
QString rsShowOtherLog() { return gtx("Show other log file?"); }
QString rsSelect() { return gtx("Select"); }
QString rsDefault() { return gtx("Default"); }
QString rsLogFilesFilter() { return gtx("Log files|*.%s"); }
QString rsLoadLog() { return gtx("Load log"); }
QString rsDeleteLogFile() { return gtx("Delete log file \"%s\"?"); }
QString rsNoLogAvailable() { return gtx("No log available!"); }
QString rsDeleteFtpLog() { return gtx("Delete FTP communication log file?"); }
QString rsDeleteMailLog() { return gtx("Delete mail delivery log file?"); }
QString rsDeleteLogsOlderThan() { return gtx("Delete Log files older than"); }
QString rsErrorsOccurred() { return gtx("Errors have occurred during backups!\r\nDo you want to display the error log?"); }
QString rsIgnore() { return gtx("Ignore"); }
QString rsYes() { return gtx("Yes"); }
QString rsRunning() { return gtx("Running: "); }
QString rsBackupTask() { return gtx("Backup task"); }
QString rsDescriptionForTask() { return gtx("Description for backup task:"); }
QString rsReferences() { return gtx("References"); }
QString rsAcknowledgements() { return gtx("This program uses:\r\nzlib (Jean-loup Gailly, Mark Adler)\r\nPCRE2 regular expressions (Philip Hazel)\r\nOpenSSL (The OpenSSL Project)\r\nQt (The Qt Company)"); }
QString rsVersion() { return gtx("Version"); }
QString rsNotYetAvailable() { return gtx("This function is not available in this version."); }
QString rsKeepRunning() { return gtx("Keep running in background"); }
QString rsBackupRunningNoDelete() { return gtx("A backup is currently running.\r\nDeleting a task is not possible!"); }
QString rsDeleteSelectedTasks() { return gtx("Delete selected tasks"); }
QString rsRestoreTasksFilter() { return gtx("Restore tasks|*.%s"); }
QString rsCleanupTasksFilter() { return gtx("Cleanup tasks|*.%s"); }
QString rsVerifyTasksFilter() { return gtx("Verify tasks|*.%s"); }
QString rsTasksHaveSchedules()
{
    // Ends in a line break, so a list of tasks can be appended directly.
    return gtx("The following selected backup tasks have associated time schedules\r\nand cannot be deleted:\r\n");
}
// The fallback of TaskFileKindText for files whose extension is not that of a known task kind.
QString rsFileKind() { return gtx("File"); }
// DeleteTaskQuestion picks this text or the next but passes both the same arguments, first the
// kind and then the file, so their placeholders must stay in step.
QString rsDeleteOpenedTask() { return gtx("Delete currently opened %s:\r\n\"%s\"?"); }
QString rsDeleteTaskFile() { return gtx("Delete %s\r\n\"%s\"?"); }
QString rsWebNotAvailable() { return gtx("The web page cannot be opened on this system:\r\n%s"); }

} // namespace MainWindowConsts
