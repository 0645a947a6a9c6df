// Translatable texts of the scheduled-task classes.
#pragma once

#include <QString>

namespace WinTaskConsts {

QString rsNoTaskScheduler();      // "Windows Task Scheduler 2.0 is not available on Windows XP"
QString rsConnectError();         // "Error on connecting to Windows Task Scheduler:\r\n%s"
QString rsStatusText(int status); // "Unknown", "Ready", "Queued", "Running", "Disabled"
QString rsActionType(int type);   // "Start a program", "File handler", "Send an email", "Display a message"
QString rsTriggerType(int type);  // "On an event" .. "Custom trigger"
QString rsCompatibility(int c);   // "deprecated", "Windows XP", "Windows Vista", "Windows 7", "Windows 10"
QString rsWeekOfMonth(int i);     // "First", "Second", "Third", "Fourth", "Last"
QString rsLast();                 // "Last"

QString rsTimeTrigger();          // "At %0:s on %1:s"
QString rsDailyTrigger();         // "At %s every day"
QString rsDailyNTrigger();        // "At %0:s every %1:u days"
QString rsWeeklyTrigger();        // "At %0:s every %1:s of every week, starting %2:s"
QString rsWeeklyNTrigger();       // "At %0:s every %1:s of every %2:u weeks, starting %3:s"
QString rsMonthlyTrigger();       // "At %0:s on %1:s of %2:s, starting %3:s"
QString rsMonthlyDowTrigger();    // "Runs on the %0:s %1:s, each %2:s starting %3:s"
QString rsIdleTrigger();          // "When computer is idle"
QString rsRegistrationTrigger();  // "When task is created or modified"
QString rsBootTrigger();          // "At system startup"
QString rsLogonAnyTrigger();      // "At logon of any user"
QString rsLogonUserTrigger();     // "At logon of %s"
QString rsEventTrigger();         // "On an event"
QString rsUnknownTrigger();       // "Unknown"
QString rsStartSuffix();          // ", starting at %0:s on %1:s"
QString rsRepeatSuffix();         // " - After triggered, repeat %0:s for a duration of %1:s"
QString rsRepeatEndless();        // " - After triggered, repeat %s indefinitely"

QString rsEveryDay();             // "every day"
QString rsEveryDays();            // "every %u days"
QString rsEveryHour();            // "every hour"
QString rsEveryHours();           // "every %u hours"
QString rsEveryMinute();          // "every minute"
QString rsEveryMinutes();         // "every %u minutes"
QString rsEverySecond();          // "every second"
QString rsEverySeconds();         // "every %u seconds"
QString rsOneDay();               // "1 day"
QString rsDays();                 // "%u days"
QString rsOneHour();              // "1 hour"
QString rsHours();                // "%u hours"
QString rsOneMinute();            // "1 minute"
QString rsMinutes();              // "%u minutes"
QString rsOneSecond();            // "1 second"
QString rsSeconds();              // "%u seconds"

} // namespace WinTaskConsts
