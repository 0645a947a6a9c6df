// Translatable texts of the backup engine: log lines, error entries and status texts of a run,
// and the texts of its log service (the program's default text domain).
#pragma once

#include "foundation/GetText.h"

namespace EngineConsts {

// ---- log service -----------------------------------------------------------------------------
inline QString rsOperatingSystem() { return gtx("Operating system: "); }
// Each text is a function and not a constant, so gtx is called when the text is needed and not
// during static initialisation. The English wording is also the key of the gettext lookup:
// changing a single character, even a blank, makes the lookup miss the existing translations. The
// blank behind the colon lets a value be appended directly.
inline QString rsStart() { return gtx("Start: "); }
inline QString rsSummaryOfErrors() { return gtx("Summary of errors:"); }
// %u needs an unsigned count: 3 gives "3 more errors".
inline QString rsMoreErrors() { return gtx("%u more errors"); }
// The quotation marks belong to the text, so the name is passed bare: a.log gives Continuation of
// "a.log".
inline QString rsContinuationOf() { return gtx("Continuation of \"%s\""); }
inline QString rsErrorOpeningLog() { return gtx("Error opening log file!"); }
inline QString rsSystemError() { return gtx("System error: %s"); }
inline QString rsDataBackup() { return gtx("Data backup"); }

// ---- logged file operations ------------------------------------------------------------------
inline QString rsFile() { return gtx("File"); }
// The arguments are the kind of object, the old name and the new name, in this order. With
// rsFile() as the first one the line reads: File was renamed: "a.txt" to "b.txt".
inline QString rsWasRenamed() { return gtx("%s was renamed: \"%s\" to \"%s\""); }
// Takes the same three arguments in the same order as rsWasRenamed(), so one argument list serves
// both success and failure.
inline QString rsErrorRenaming() { return gtx("Error renaming %s: \"%s\" to \"%s\""); }
inline QString rsFileDeleted() { return gtx("File was deleted: \"%s\""); }
inline QString rsErrorDeletingFile() { return gtx("Error deleting file: \"%s\""); }
inline QString rsCreatingSubdir() { return gtx("Creating subdirectory: \"%s\""); }
inline QString rsCreatingDir() { return gtx("Creating directory: \"%s\""); }
inline QString rsCouldNotCreateDir() { return gtx("Could not create directory: \"%s\""); }
// The path comes first, then the new attributes as ready text, since %s takes a string and not a
// bit mask.
inline QString rsAttributesChanged() { return gtx("Attributes of \"%s\" were changed to %s"); }

// ---- deletion of folder trees ----------------------------------------------------------------
inline QString rsNoFilesDeleted() { return gtx("No files deleted"); }
// None, one and many have texts of their own, because a translation cannot build a singular from
// the plural form. A count of 1 selects this one, which has no placeholder, and 5 goes into
// rsFilesDeleted() as "5 files deleted".
inline QString rsOneFileDeleted() { return gtx("1 file deleted"); }
inline QString rsFilesDeleted() { return gtx("%u files deleted"); }
inline QString rsEmptyDirDeleted() { return gtx("Empty directory was deleted: \"%s\""); }
inline QString rsErrorDeletingDir() { return gtx("Error deleting directory: \"%s\""); }

// ---- run entry points, preparation and header ------------------------------------------------
inline QString rsBackupTask() { return gtx("Backup task"); }
inline QString rsNewBackupTask() { return gtx("New backup task"); }
// The number goes into the text, while a name can follow behind the closing blank: 2 gives
// "Automatic backup 2: ".
inline QString rsAutomaticBackup() { return gtx("Automatic backup %u: "); }
inline QString rsFileNotFound() { return gtx("File not found"); }
// Has line breaks around the path to suit a message box; rsFileNotFound() is the form that fits on
// a single line and carries no path.
inline QString rsFileNotFoundBox() { return gtx("File\r\n\"%s\"\r\nnot found!"); }
inline QString rsInvalidTask() { return gtx("Invalid task configuration"); }
inline QString rsCanceledByUser() { return gtx("Canceled by user"); }
inline QString rsFileEncryption() { return gtx("File encryption"); }
// A predicate without a subject. It begins in lower case because the name of what uses encryption
// has to stand before it.
inline QString rsUsesEncryption() { return gtx("uses file encryption!"); }
inline QString rsUnreadableEncPassword() { return gtx("The stored encryption password could not be read!"); }
// Ends in a question, so it suits only a prompt whose answer decides whether the run goes on; the
// line break separates the finding from the question.
inline QString rsNoEncPassword() { return gtx("No encryption password specified!\r\nContinue backup without encryption?"); }
inline QString rsEncrypted() { return gtx("(Encrypted)"); }
inline QString rsFilename() { return gtx("Filename:"); }
inline QString rsTimeSchedule() { return gtx("Time schedule"); }
inline QString rsComputer() { return gtx("Computer: "); }
inline QString rsMethod() { return gtx("Method: "); }
inline QString rsSettings() { return gtx("Settings: "); }
// The second blank is deliberate padding: "Options:  ", "Settings: " and "Computer: " are each ten
// characters long, so values behind them start in the same column in a fixed-width font. A
// translation keeps this alignment only if it pads its labels too.
inline QString rsOptions() { return gtx("Options:  "); }
inline QString rsCallerScheduler() { return gtx("Started by Windows Task Scheduler"); }
inline QString rsCallerMailSaver() { return gtx("Started by MailSaver"); }
inline QString rsCallerStarter() { return gtx("Started by OrvStarter"); }
inline QString rsCallerAgenda() { return gtx("Started by OrvAgenda"); }
inline QString rsCallerWatch() { return gtx("Started by OrvWatch"); }
inline QString rsCompressFiles() { return gtx("Compress files"); }
inline QString rsAsZip() { return gtx("as zip"); }
inline QString rsCopyAltStreams() { return gtx("Copy alternate data streams"); }
inline QString rsCopySummary() { return gtx("Copy document summary"); }
inline QString rsCopyPerms() { return gtx("Copy file permissions"); }
inline QString rsCopyCreationTime() { return gtx("Copy creation time"); }
inline QString rsNoAttributes() { return gtx("Do not copy file attributes"); }
inline QString rsEncryptFiles() { return gtx("Encrypt files"); }
inline QString rsEncryptNames() { return gtx("Encrypt filenames"); }
inline QString rsVerifyFiles() { return gtx("Verify copied files"); }
inline QString rsDelEmptyDirs() { return gtx("Delete empty directories at destination"); }
inline QString rsDelSource() { return gtx("Delete source files after backup"); }
inline QString rsSynchronize() { return gtx("Synchronize"); }
inline QString rsSecurityBackup() { return gtx("Security backup of old file versions"); }
inline QString rsDuringBackup() { return gtx("During backup"); }
inline QString rsDuringSync() { return gtx("During synchronization"); }
// Brings its own blank on both sides, so the two parts it joins must not add any.
inline QString rsAnd() { return gtx(" and "); }
inline QString rsSendMail() { return gtx("Send mail after backup"); }
inline QString rsExternalPrograms() { return gtx("External programs: "); }
// Starts in lower case to continue rsExternalPrograms(): together they read "External programs:
// before Backup (a.exe)".
inline QString rsBeforeBackup() { return gtx("before Backup (%s)"); }
inline QString rsAfterBackup() { return gtx("after Backup (%s)"); }
// Shown in place of a command that must not appear in plain text. ExternalProgs.cpp passes the
// same literal to gtx itself, so a change of wording has to be made there as well.
inline QString rsHiddenCommand() { return gtx("Hidden command line"); }
inline QString rsCreatingVss() { return gtx("Creating a Volume Shadow Copy for drive %s"); }
inline QString rsVssFailed() { return gtx("Creating of Volume Shadow Copy for drive %s failed!"); }
inline QString rsInvalidTimeSlot() { return gtx("Invalid time slot from command line!"); }
inline QString rsExtProgBefore() { return gtx("External program before backup"); }
inline QString rsExtProgAfter() { return gtx("External program after backup"); }
inline QString rsExtProgSuccess() { return gtx("External program was successful: %s"); }
// The first %s is the separator and the second the command, which is why no blank follows the
// colon. A blank gives the log form "Error executing: a.exe", while a line break puts the command
// on its own line in a message box.
inline QString rsExtProgError() { return gtx("Error executing:%s%s"); }
inline QString rsExtProgLevel() { return gtx("Returned errorlevel = %u"); }
// Takes separator and command just like rsExtProgError(). ExternalProgs.cpp has its own function
// for this text, so both literals must stay equal to share one translation.
inline QString rsExtProgNotFound() { return gtx("External program not found:%s%s"); }
inline QString rsWasSkipped() { return gtx("was skipped"); }
inline QString rsExtProgFailed() { return gtx("External program failed"); }
inline QString rsBackupCanceled() { return gtx("Backup was canceled!"); }
inline QString rsEnd() { return gtx("End"); }

// ---- destination -------------------------------------------------------------------------------
inline QString rsDriveNotReady() { return gtx("Drive \"%s\" not ready!"); }
// The prompting form of rsDriveNotReady(): it asks for an action, so it makes sense only where
// somebody can respond.
inline QString rsDriveNotReadyInsert() { return gtx("Drive \"%s\" not ready!\r\nPlease insert medium!"); }
inline QString rsCouldNotWrite() { return gtx("Could not write to path \"%s\"!"); }
inline QString rsNetConnectError() { return gtx("Error connecting to network resource: "); }
inline QString rsNetPassword() { return gtx("Network connection to \"%s\" for user \"%s\" requires a password!"); }
inline QString rsDestVolume() { return gtx("Destination volume: "); }
inline QString rsFileSystem() { return gtx("File system: "); }
inline QString rsConnectedAs() { return gtx("Connected as \"%s\""); }
// Stands between two sizes and supplies the blanks on both sides, as in "10 GB free of 50 GB".
inline QString rsFreeOf() { return gtx(" free of "); }
inline QString rsDirNotAvailable() { return gtx("Directory \"%s\" not available for backup!"); }
inline QString rsCouldNotCreateDirBox() { return gtx("Could not create directory:\r\n\"%s\""); }
inline QString rsVolumeNotFound() { return gtx("Volume %s not found!\r\nPlease insert medium!"); }
inline QString rsBackupOf() { return gtx("Backup of "); }
// The numbers before the colons select arguments by position, counted from 0. The caller passes
// the connection target first and the user second, although the text shows the user first; a
// translation may reorder them freely as long as it keeps the numbers.
inline QString rsConnTerminated() { return gtx("Connection as \"%1:s\" to \"%0:s\" was terminated"); }
// Keeps target and user at positions 0 and 1 as in rsConnTerminated() and adds the error text at
// position 2.
inline QString rsConnTermError() { return gtx("Error on terminating the connection as \"%1:s\" to \"%0:s\": %2:s"); }

// ---- backup mode -------------------------------------------------------------------------------
inline QString rsBackupModeLabel() { return gtx("Backup mode"); }
inline QString rsTo() { return gtx(" to "); }
inline QString rsNewZipArchives() { return gtx("Create new zip archives"); }
// Unlike labels such as rsSource(), this one ends at the colon, so whatever follows has to bring
// its own blank.
inline QString rsArchiveBit() { return gtx("Archive bit:"); }
inline QString rsUse() { return gtx("Use"); }
inline QString rsReset() { return gtx("Reset"); }
inline QString rsOnlyArchive() { return gtx("Only files with archive bit set"); }
inline QString rsCompareTimestamps() { return gtx("Compare timestamps"); }
inline QString rsDay() { return gtx("day"); }
inline QString rsWeek() { return gtx("week"); }

// ---- source entries ----------------------------------------------------------------------------
inline QString rsDirectory() { return gtx("Directory"); }
inline QString rsNotSelected() { return gtx("Not selected: \"%s\""); }
inline QString rsSource() { return gtx("Source: "); }
inline QString rsDest() { return gtx("Dest.: "); }
inline QString rsFilter() { return gtx("Filter: %s"); }
inline QString rsStatus() { return gtx("Status: "); }
inline QString rsNoFilesCopied() { return gtx("No files copied"); }
inline QString rsOneFileCopied() { return gtx("1 file copied"); }
inline QString rsFilesCopied() { return gtx("%u files copied"); }
// The leading blank makes it a suffix for the copy counts: rsFilesCopied() with 3 plus this text
// reads "3 files copied and verified".
inline QString rsAndVerified() { return gtx(" and verified"); }
inline QString rsOneError() { return gtx("1 error"); }
// For counts other than 1, which has rsOneError(); the number must be unsigned to match %u.
inline QString rsErrors() { return gtx("%u errors"); }
inline QString rsOneWarning() { return gtx("1 warning"); }
inline QString rsWarnings() { return gtx("%u warnings"); }
inline QString rsNoFiles() { return gtx("No files"); }
inline QString rsOneFile() { return gtx("1 file"); }
inline QString rsNFiles() { return gtx("%u files"); }
inline QString rsOverlapping() { return gtx("Overlapping directory was not deleted: \"%s\""); }
inline QString rsContentsDeleted() { return gtx("Contents of directory was deleted: \"%s\""); }
inline QString rsErrorDeletingContents() { return gtx("Error deleting contents of directory: \"%s\""); }
inline QString rsIsBeingDeleted() { return gtx("is being deleted"); }
// The placeholder takes the word for the side concerned, not a path: with rsSourceWord() it reads
// "The file system at the source does not support ...". The word must therefore be in lower case
// and without an article.
inline QString rsNoStreams() { return gtx("The file system at the %s does not support alternate data streams!"); }
inline QString rsNoSummaries() { return gtx("The file system at the %s does not support document summaries!"); }
inline QString rsNoPermissions() { return gtx("The file system at the %s does not support file permissions!"); }
inline QString rsSourceWord() { return gtx("source"); }
// The path comes first, then the time as an already formatted string.
inline QString rsSetTimestamp() { return gtx("Set timestamp: \"%s\" => %s"); }

// ---- end of a run ------------------------------------------------------------------------------
inline QString rsBackupCompleted() { return gtx("Backup completed"); }
inline QString rsCanceledFull() { return gtx("Canceled because of full destination volume"); }
inline QString rsFtpLost() { return gtx("FTP connection lost!"); }
inline QString rsSyncWarning() { return gtx("Warning: There were errors during synchronization!"); }
// A suffix with a leading blank, to be put behind another text, whereas rsDuringBackup() begins
// with a capital and can stand alone.
inline QString rsDuringBackupSuffix() { return gtx(" during backup"); }
inline QString rsOK() { return gtx("OK"); }
inline QString rsElapsedTime() { return gtx("Elapsed time: "); }
inline QString rsBackupTotal() { return gtx("Backup: "); }
inline QString rsSyncTotal() { return gtx("Synchronization: "); }
inline QString rsUnexpectedError() { return gtx("Unexpected error during backup"); }
inline QString rsWillShutdown() { return gtx("The system will be shut down!"); }
inline QString rsWillLogoff() { return gtx("The user will be logged off!"); }
inline QString rsWillStandby() { return gtx("The system will enter the standby state!"); }
inline QString rsWillHibernate() { return gtx("The system will enter the hibernate state!"); }
inline QString rsNoLog() { return gtx("No log available!"); }

// ---- directory walk and copy decision ----------------------------------------------------------
inline QString rsJunction() { return gtx("Directory junction: \"%s\" => \"%s\""); }
// The link itself comes first and its target second, the same order as in rsJunction().
inline QString rsSymLink() { return gtx("Symbolic link: \"%s\" => \"%s\""); }
inline QString rsRecursiveSkipped() { return gtx("recursive (skipped)"); }
inline QString rsDestinationSkipped() { return gtx("destination of this backup (skipped)"); }
inline QString rsWriteInfo() { return gtx("write info"); }
inline QString rsIgnored() { return gtx("ignored"); }
inline QString rsCurrentDirectory() { return gtx("Current directory: \"%s\""); }
inline QString rsExcludedDirectory() { return gtx("Excluded directory: \"%s\""); }
inline QString rsIsBeingScanned() { return gtx("is being scanned:"); }
inline QString rsScanForFiles() { return gtx("Scan for files in \"%s\""); }
inline QString rsErrorScanning() { return gtx("Error scanning directory: "); }
inline QString rsErrorSettingAttributes() { return gtx("Error setting attributes of \"%s\""); }
inline QString rsSkippedArchive() { return gtx("Skipped - archive bit not set at source: \"%s\""); }
inline QString rsUpToDate() { return gtx("File at destination is up to date: \"%s\""); }
// FAT32 keeps the file size in 32 bits, so the largest possible file has 4,294,967,295 bytes, one
// byte less than 4 GB. Free space on the volume makes no difference to this limit.
inline QString rsTooLargeForFat() { return gtx("File size exceeds maximum of 4GB for FAT32 destinations: \"%s\""); }
inline QString rsNotPresent() { return gtx("not present"); }
inline QString rsArchiveBitSet() { return gtx("Archive bit is set"); }
// The destination comes before the file here, so the arguments must not be swapped: both are
// strings and the format would accept either order.
inline QString rsNotEnoughSpace() { return gtx("Not enough free space on \"%s\" to copy file \"%s\""); }
inline QString rsTempCopied() { return gtx("Temporary file was copied successfully: \"%s\""); }
inline QString rsReplacementFile() { return gtx("Copying to replacement file"); }
// Three names in a fixed order: the file concerned, the name it is stored under, and the name that
// is already taken by another file.
inline QString rsStoredUnderOtherName()
{
    return gtx("File \"%s\" is stored as \"%s\" because \"%s\" is the stored name of another file");
}
// The amount is a string, so it has to be formatted with its unit beforehand, for example "12 GB".
inline QString rsRemainingOnDrive() { return gtx("%s remaining on drive %s"); }
// The second %s stands outside the quotation marks and takes additional details; the blank before
// it remains even if these are empty.
inline QString rsCopiedVerified() { return gtx("Copied and verified: \"%s\" %s"); }
inline QString rsCopied() { return gtx("Copied: \"%s\" %s"); }
// Begins with a blank and a dash so that it can be appended to a finished message such as
// rsCopied().
inline QString rsSourceDeleted() { return gtx(" - Source deleted"); }
inline QString rsMovedToRecycleBin() { return gtx("File was moved to Recycle Bin: \"%s\""); }
inline QString rsCouldNotDeleteSource() { return gtx("Could not delete source file: "); }
// The name of the next file is appended behind the last blank, so this label must stay at the end
// in translations too.
inline QString rsVolumeFullNewMedia() { return gtx("The destination volume is full!\r\nInsert new media and continue backup?\r\nNext File: "); }
inline QString rsMediumChanged() { return gtx("Storage medium changed at: "); }
inline QString rsTimeoutCancel() { return gtx("Time out while copying files!\r\nCancel backup?"); }
inline QString rsNameClash() { return gtx("File name clashes with another file of the folder: \"%s\""); }
// The same literal as rsOptions(), so both share one catalogue entry and cannot be translated
// differently.
inline QString rsOptionsLine() { return gtx("Options:  "); }

} // namespace EngineConsts
