// Session and power actions of the machine (log off, shut down, restart, power off,
// standby, hibernation, lock). Every such action of the programs goes through
// PerformPowerAction, so that one switch can keep a test or a CI run from acting for real.
#pragma once

#include <QString>

namespace win {

enum class TPowerAction { paLogOff, paShutdown, paReboot, paPowerOff, paSuspend, paHibernate, paLock };

// The word written to the power log for an action ("logoff", "shutdown", ...).
QString PowerActionName(TPowerAction action);

// Performs the action. When the environment variable ORVANE_POWER_LOG names a file,
// one line "<action>[ force]" is appended to that file instead and nothing else happens.
// Otherwise the session manager (logind) is asked over the system D-Bus.
// Returns false when the request failed (the Windows error code is then in lastError).
bool PerformPowerAction(TPowerAction action, bool force = false, unsigned *lastError = nullptr);

} // namespace win
