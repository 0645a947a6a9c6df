// Translatable texts of the program services, destinations, log names and automatic tasks.
#pragma once

#include <QString>

namespace OrvConsts {

// Destinations and volume-label paths
QString rsVolumeNotFound();       // "Volume %s not found!\r\nPlease insert medium!"
QString rsNoVolumeName();         // "No volume name available for "
QString rsNetPasswordNeeded();    // "Network connection to "%s" for user "%s" requires a password!"
QString rsDestNotAvailable();     // "Backup destination not available"
QString rsDestLocalDrive();       // "Backup destination on local drive"
QString rsDestServer();           // "Backup destination on server"
QString rsSizeFreeOf();           // " (%s free of %s)"

} // namespace OrvConsts

namespace OrvConsts {

// Automatic tasks
QString rsOnNextLogon();          // "On next logon"
QString rsTomorrowOnLogon();      // "Tomorrow on logon"
QString rsTodayAt();              // "Today at "
QString rsNextDayAt();            // "Next %s at %s"
QString rsOnLogoffNotBefore();    // "On logoff not before %s"
QString rsFirstLogonOn();         // "On first logon on "
QString rsTodayNextLogoff();      // "Today on next logoff"
QString rsFirstLogoffOn();        // "On first logoff on "
QString rsByRequest();            // "By request"
QString rsDeactivated();          // "Deactivated"
QString rsNoSchedule();           // "No schedule configured!"
QString rsAsInTask();             // "As defined in task"
QString rsAsInTaskDiff();         // "As in task + Differential"
QString rsAsInTaskIncr();         // "As in task + Incremental"
QString rsScheduleMode();         // "Mode: "
QString rsWeekCycle();            // "Daily - %u-week cycle\r\nFull on %s"
QString rsEach();                 // "each"
QString rsCurrentStep();          // "Current step: %s"
QString rsWeek();                 // "week"
QString rsDay();                  // "day"
QString rsDailyWeeklyChange();    // "Daily - weekly change (%s weeks)"
QString rsWeeklyChange();         // "Weekly change (%s weeks)"
QString rsDailyChange();          // "Daily change (%s days)"
// Ordinals
QString rsOrdNone();              // "no "
QString rsOrd1();                 // "1st "
QString rsOrd2();                 // "2nd "
QString rsOrd3();                 // "3rd "
QString rsOrdN();                 // "th "

} // namespace OrvConsts

namespace OrvConsts {

// Program services
QString rsInvalidTimestamp();     // "Invalid timestamp"
QString rsResultTaskNotFound();   // "Task not found"
QString rsResultDestNotFound();   // "Destination path not found"
QString rsResultSourceNotFound(); // "Source directory not found"
QString rsResultErrors();         // "Errors during backup"
QString rsResultAborted();        // "The backup was aborted by the user or due to an error"
QString rsResultInvalidTask();    // "Invalid task configuration"
QString rsResultUnexpected();     // "Unexpected error"
QString rsDirNotFound();          // "Directory "%s" not found!"
QString rsDirAccessError();       // "Error accessing directory: "%s""
QString rsNoExtension();          // "<ohne>"
QString rsNoFiles();              // "No files"
QString rsOneFile();              // "1 file"
QString rsNFiles();               // "%u files"
QString rsVerifyTask();           // "Verify task"
QString rsRestoreTask();          // "Restore task"
QString rsCleanupTask();          // "Cleanup task"
QString rsBackupTask();           // "Backup task"
QString rsUncompressing();        // "uncompressing"
QString rsDecrypting();           // "decrypting"
QString rsCompressing();          // "compressing"
QString rsEncrypting();           // "encrypting"
QString rsCopying();              // "copying"
QString rsAnd();                  // " and "
QString rsCopyOperation();        // "of "%s" (%s) to "%s""
QString rsSeparateFiles();        // "Separate files"
QString rsZipArchives();          // "Zip archive(s)"
QString rsDirMode(int mode);      // the eight directory-mode texts
QString rsBackupMode(int mode);   // "Update", "Full (new)", "Differential", "Incremental"
QString rsClearMode(int mode);    // "Off", "All files", "Selected files, retain other", ...
QString rsLogOff();               // "Off"
QString rsLogShort();             // "Short"
QString rsLogLong();              // "Long"
QString rsLogVerbose();           // "Verbose"

} // namespace OrvConsts

namespace OrvConsts {

QString rsCopyProgress();         // "%u of %u files copied (%s of %s)"
QString rsAllFiles();             // "All files"
QString rsFilterOnly();           // "only %s"
QString rsFilterAllExcept();      // "all except %s"
QString rsNoDirectory();          // "No directory specified!"
QString rsOneFileTotaling();      // "1 file totaling %s"
QString rsNFilesTotaling();       // "%u files totaling %s"
QString rsBackupModeLabel();      // "Backup mode"
QString rsUpdate();               // "Update"
QString rsSynchronize();          // "Synchronize"
QString rsUserName();             // "User name: "
QString rsMakerAddress();         // the maker's address line of the about box

} // namespace OrvConsts
