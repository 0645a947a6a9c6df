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
