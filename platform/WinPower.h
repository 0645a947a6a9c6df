// Power functions besides the session and power actions of PowerActions.h: suspend and
// hibernate, the power capabilities of the machine, and shutdown block reasons (a window that
// asks the session to wait with the shutdown while it finishes its work).
//
// A block reason is a logind "delay" inhibitor for shutdown, held until it is cleared. When
// ORVANE_POWER_LOG names a file, "block <reason>" and "unblock" lines are appended to it instead,
// as for every power action.
#pragma once

#include <QString>

namespace win {

struct SystemPowerCapabilities
{
    bool PowerButtonPresent = false;
    bool SleepButtonPresent = false;
    bool LidPresent = false;
    bool SystemS1 = false;
    bool SystemS2 = false;
    bool SystemS3 = false;       // standby (suspend to memory)
    bool SystemS4 = false;       // hibernation
    bool SystemS5 = true;        // soft off
    bool HiberFilePresent = false;
};

// Suspends (or hibernates) through PerformPowerAction; false when it failed.
bool setSuspendState(bool hibernate, bool force, bool disableWakeEvents);
// From the kernel's list of sleep states ("/sys/power/state"): "mem" gives S3, "disk" S4 and a
// hibernation file. False when the list cannot be read.
bool getPwrCapabilities(SystemPowerCapabilities *caps);
// Parses such a list ("freeze mem disk"). For tests.
SystemPowerCapabilities powerCapabilitiesFromStates(const QString &states);

bool shutdownBlockReasonCreate(quintptr window, const QString &reason);
bool shutdownBlockReasonDestroy(quintptr window);

} // namespace win
