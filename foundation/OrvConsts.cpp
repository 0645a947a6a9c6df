/*
 * Supplies the user-visible texts of the program, each from a function that hands its English text
 * to gtx when called. Because the lookup happens on every call and not during static
 * initialization, nothing here holds a text that was fetched earlier. Texts with %s or %u are
 * returned unfilled, and the caller formats them. Fragments with a blank at the start or end are
 * joined directly to other text, so a translation has to keep that blank. Three functions choose
 * their text by a mode number and send unlisted numbers to a default.
 */
#include "OrvConsts.h"

#include "GetText.h"

namespace OrvConsts {

QString rsVolumeNotFound() { return gtx("Volume %s not found!\r\nPlease insert medium!"); }
QString rsNoVolumeName() { return gtx("No volume name available for "); }
QString rsNetPasswordNeeded() { return gtx("Network connection to \"%s\" for user \"%s\" requires a password!"); }
QString rsDestNotAvailable() { return gtx("Backup destination not available"); }
QString rsDestLocalDrive() { return gtx("Backup destination on local drive"); }
QString rsDestServer() { return gtx("Backup destination on server"); }
// The leading blank lets the caller append this straight to a name.
QString rsSizeFreeOf() { return gtx(" (%s free of %s)"); }

} // namespace OrvConsts

namespace OrvConsts {

QString rsOnNextLogon() { return gtx("On next logon"); }
QString rsTomorrowOnLogon() { return gtx("Tomorrow on logon"); }
QString rsTodayAt() { return gtx("Today at "); }
// Takes two values, so a translation needs both placeholders.
QString rsNextDayAt() { return gtx("Next %s at %s"); }
QString rsOnLogoffNotBefore() { return gtx("On logoff not before %s"); }
QString rsFirstLogonOn() { return gtx("On first logon on "); }
QString rsTodayNextLogoff() { return gtx("Today on next logoff"); }
QString rsFirstLogoffOn() { return gtx("On first logoff on "); }
QString rsByRequest() { return gtx("By request"); }
QString rsDeactivated() { return gtx("Deactivated"); }
QString rsNoSchedule() { return gtx("No schedule configured!"); }
QString rsAsInTask() { return gtx("As defined in task"); }
QString rsAsInTaskDiff() { return gtx("As in task + Differential"); }
QString rsAsInTaskIncr() { return gtx("As in task + Incremental"); }
QString rsScheduleMode() { return gtx("Mode: "); }
QString rsWeekCycle() { return gtx("Daily - %u-week cycle\r\nFull on %s"); }
QString rsEach() { return gtx("each"); }
QString rsCurrentStep() { return gtx("Current step: %s"); }
QString rsWeek() { return gtx("week"); }
QString rsDay() { return gtx("day"); }
QString rsDailyWeeklyChange() { return gtx("Daily - weekly change (%s weeks)"); }
QString rsWeeklyChange() { return gtx("Weekly change (%s weeks)"); }
QString rsDailyChange() { return gtx("Daily change (%s days)"); }
// The ordinals end in a blank because a noun follows. OrdinalText uses this one for 0, with no
// digit in front.
QString rsOrdNone() { return gtx("no "); }
QString rsOrd1() { return gtx("1st "); }
QString rsOrd2() { return gtx("2nd "); }
QString rsOrd3() { return gtx("3rd "); }
// Only the suffix: OrdinalText puts the number before it, so 4 becomes "4th ".
QString rsOrdN() { return gtx("th "); }

} // namespace OrvConsts

namespace OrvConsts {

QString rsInvalidTimestamp() { return gtx("Invalid timestamp"); }
// The result texts carry no closing punctuation, since BackupResultText adds the exclamation mark.
QString rsResultTaskNotFound() { return gtx("Task not found"); }
QString rsResultDestNotFound() { return gtx("Destination path not found"); }
QString rsResultSourceNotFound() { return gtx("Source directory not found"); }
QString rsResultErrors() { return gtx("Errors during backup"); }
QString rsResultAborted() { return gtx("The backup was aborted by the user or due to an error"); }
QString rsResultInvalidTask() { return gtx("Invalid task configuration"); }
QString rsResultUnexpected() { return gtx("Unexpected error"); }
QString rsDirNotFound() { return gtx("Directory \"%s\" not found!"); }
QString rsDirAccessError() { return gtx("Error accessing directory: \"%s\""); }
QString rsNoExtension() { return gtx("<ohne>"); }
QString rsNoFiles() { return gtx("No files"); }
// Singular has its own text, as the plural pattern would give "1 files".
QString rsOneFile() { return gtx("1 file"); }
QString rsNFiles() { return gtx("%u files"); }
QString rsVerifyTask() { return gtx("Verify task"); }
QString rsRestoreTask() { return gtx("Restore task"); }
QString rsCleanupTask() { return gtx("Cleanup task"); }
QString rsBackupTask() { return gtx("Backup task"); }
// These verbs stay in lower case because CopyOperationText may place them second, after rsAnd; it
// capitalizes the first letter of the joined text itself.
QString rsUncompressing() { return gtx("uncompressing"); }
QString rsDecrypting() { return gtx("decrypting"); }
QString rsCompressing() { return gtx("compressing"); }
QString rsEncrypting() { return gtx("encrypting"); }
QString rsCopying() { return gtx("copying"); }
QString rsAnd() { return gtx(" and "); }
// Continues a verb, as in "Copying of ...", and still holds three placeholders after
// CopyOperationText returns it.
QString rsCopyOperation() { return gtx("of \"%s\" (%s) to \"%s\""); }
QString rsSeparateFiles() { return gtx("Separate files"); }
QString rsZipArchives() { return gtx("Zip archive(s)"); }

// Modes 3 and 5 share a text; DirModeText tells them apart by its prefix, separate files below 4
// and zip archives from 4 on. Mode 7 and any number not listed get the default.
QString rsDirMode(int mode)
{
    switch (mode) {
    case 0: return gtx("Separate directories for drives");
    case 1: return gtx("Full original directory structure");
    case 2: return gtx("One directory without full path");
    case 3: return gtx("Separated by root directory");
    case 4: return gtx("All files into one zip archive");
    case 5: return gtx("Separated by root directory");
    case 6: return gtx("Separated by drive and subdirectory");
    default: return gtx("Separated by subdirectory");
    }
}

// Mode 0 and every unlisted number read as "Update".
QString rsBackupMode(int mode)
{
    switch (mode) {
    case 1: return gtx("Full (new)");
    case 2: return gtx("Differential");
    case 3: return gtx("Incremental");
    default: return gtx("Update");
    }
}

// Mode 0 and every unlisted number read as "Off".
QString rsClearMode(int mode)
{
    switch (mode) {
    case 1: return gtx("All files");
    case 2: return gtx("Selected files, retain other");
    case 3: return gtx("Selected files, delete other");
    default: return gtx("Off");
    }
}

// LogModeText picks among these four by the low two bits of the log mode, and appends its option
// letters in brackets.
QString rsLogOff() { return gtx("Off"); }
QString rsLogShort() { return gtx("Short"); }
QString rsLogLong() { return gtx("Long"); }
QString rsLogVerbose() { return gtx("Verbose"); }

} // namespace OrvConsts

namespace OrvConsts {

// CopyProgressText searches for the literal "%u" twice, first for the files done and then for the
// total, before the sizes fill the two %s. A translation must keep both markers in that order.
QString rsCopyProgress() { return gtx("%u of %u files copied (%s of %s)"); }
QString rsAllFiles() { return gtx("All files"); }
QString rsFilterOnly() { return gtx("only %s"); }
QString rsFilterAllExcept() { return gtx("all except %s"); }
QString rsNoDirectory() { return gtx("No directory specified!"); }
QString rsOneFileTotaling() { return gtx("1 file totaling %s"); }
QString rsNFilesTotaling() { return gtx("%u files totaling %s"); }
QString rsBackupModeLabel() { return gtx("Backup mode"); }
QString rsUpdate() { return gtx("Update"); }
QString rsSynchronize() { return gtx("Synchronize"); }
QString rsUserName() { return gtx("User name: "); }
QString rsMakerAddress() { return gtx("Backup Lane 6, 10115 Example Town - https://orvane.example"); }

} // namespace OrvConsts
