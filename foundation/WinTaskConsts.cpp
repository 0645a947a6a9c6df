/*
 * Turns the numbers used by the scheduled-task classes into display texts and supplies sentence
 * patterns for describing triggers. Nothing is stored here: each call passes an English literal
 * through gtx and returns the result. The functions with a switch accept any int, because their
 * default branch catches values that have no case. The patterns come back with placeholders
 * unfilled, so the caller must format them with arguments of matching number and type.
 */
#include "WinTaskConsts.h"

#include "GetText.h"

namespace WinTaskConsts {

QString rsNoTaskScheduler() { return gtx("Windows Task Scheduler 2.0 is not available on Windows XP"); }
QString rsConnectError() { return gtx("Error on connecting to Windows Task Scheduler:\r\n%s"); }

// StatusAsString passes the ordinal of TWinTaskStatus, not a win::TaskState constant, so these
// case numbers must stay in step with that enum.
QString rsStatusText(int status)
{
    switch (status) {
    case 1: return gtx("Ready");
    case 2: return gtx("Queued");
    case 3: return gtx("Running");
    case 4: return gtx("Disabled");
    default: return gtx("Unknown");
    }
}

// Type 0 and any number without a case read as "Start a program".
QString rsActionType(int type)
{
    switch (type) {
    case 1: return gtx("File handler");
    case 2: return gtx("Send an email");
    case 3: return gtx("Display a message");
    default: return gtx("Start a program");
    }
}

// Types 4 and 5 share one text, so a type cannot be recovered from its text.
QString rsTriggerType(int type)
{
    switch (type) {
    case 0: return gtx("On an event");
    case 1: return gtx("One time");
    case 2: return gtx("Daily");
    case 3: return gtx("Weekly");
    case 4: return gtx("Monthly");
    case 5: return gtx("Monthly");
    case 6: return gtx("On idle");
    case 7: return gtx("On task creation/modification");
    case 8: return gtx("At startup");
    case 9: return gtx("At log on");
    case 10: return gtx("On session state change");
    default: return gtx("Custom trigger");
    }
}

// The last text is open-ended: 3 gives "Windows 7", while 4 and anything above it give "Windows
// 10".
QString rsCompatibility(int c)
{
    switch (c) {
    case 0: return gtx("deprecated");
    case 1: return gtx("Windows XP");
    case 2: return gtx("Windows Vista");
    case 3: return gtx("Windows 7");
    default: return gtx("Windows 10");
    }
}

// The index counts from zero, so 0 is "First" and 3 is "Fourth"; 4 or any other value means
// "Last".
QString rsWeekOfMonth(int i)
{
    switch (i) {
    case 0: return gtx("First");
    case 1: return gtx("Second");
    case 2: return gtx("Third");
    case 3: return gtx("Fourth");
    default: return gtx("Last");
    }
}

QString rsLast() { return gtx("Last"); }

// The digit before the colon picks the argument, counted from 0, so a translation may reorder the
// placeholders but must keep their digits and type letters.
QString rsTimeTrigger() { return gtx("At %0:s on %1:s"); }
QString rsDailyTrigger() { return gtx("At %s every day"); }
QString rsDailyNTrigger() { return gtx("At %0:s every %1:u days"); }
QString rsWeeklyTrigger() { return gtx("At %0:s every %1:s of every week, starting %2:s"); }
QString rsWeeklyNTrigger() { return gtx("At %0:s every %1:s of every %2:u weeks, starting %3:s"); }
QString rsMonthlyTrigger() { return gtx("At %0:s on %1:s of %2:s, starting %3:s"); }
QString rsMonthlyDowTrigger() { return gtx("Runs on the %0:s %1:s, each %2:s starting %3:s"); }
QString rsIdleTrigger() { return gtx("When computer is idle"); }
QString rsRegistrationTrigger() { return gtx("When task is created or modified"); }
QString rsBootTrigger() { return gtx("At system startup"); }
QString rsLogonAnyTrigger() { return gtx("At logon of any user"); }
QString rsLogonUserTrigger() { return gtx("At logon of %s"); }
QString rsEventTrigger() { return gtx("On an event"); }
QString rsUnknownTrigger() { return gtx("Unknown"); }
// The suffixes carry their own leading separator, since they continue a sentence that is already
// built.
QString rsStartSuffix() { return gtx(", starting at %0:s on %1:s"); }
QString rsRepeatSuffix() { return gtx(" - After triggered, repeat %0:s for a duration of %1:s"); }
QString rsRepeatEndless() { return gtx(" - After triggered, repeat %s indefinitely"); }

// A count of one has its own text without a placeholder; the %u forms need the count as an
// argument.
QString rsEveryDay() { return gtx("every day"); }
QString rsEveryDays() { return gtx("every %u days"); }
QString rsEveryHour() { return gtx("every hour"); }
QString rsEveryHours() { return gtx("every %u hours"); }
QString rsEveryMinute() { return gtx("every minute"); }
QString rsEveryMinutes() { return gtx("every %u minutes"); }
QString rsEverySecond() { return gtx("every second"); }
QString rsEverySeconds() { return gtx("every %u seconds"); }
QString rsOneDay() { return gtx("1 day"); }
QString rsDays() { return gtx("%u days"); }
QString rsOneHour() { return gtx("1 hour"); }
QString rsHours() { return gtx("%u hours"); }
QString rsOneMinute() { return gtx("1 minute"); }
QString rsMinutes() { return gtx("%u minutes"); }
QString rsOneSecond() { return gtx("1 second"); }
QString rsSeconds() { return gtx("%u seconds"); }

} // namespace WinTaskConsts
