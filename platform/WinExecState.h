// Keeping the computer awake while a run lasts: the execution state of the calling program.
// ES_SYSTEM_REQUIRED and ES_DISPLAY_REQUIRED together with ES_CONTINUOUS hold a logind "block"
// inhibitor for sleep and idle until ES_CONTINUOUS alone releases it. When ORVANE_POWER_LOG names
// a file (tests, CI) no inhibitor is taken; the state is only remembered.
#pragma once

#include <QtGlobal>

namespace win {

enum : quint32 {
    EsSystemRequired = 0x00000001,
    EsDisplayRequired = 0x00000002,
    EsAwayModeRequired = 0x00000040,
    EsContinuous = 0x80000000,
};

// Returns the previous state (0 when none was set).
quint32 setThreadExecutionState(quint32 flags);
// The state in effect.
quint32 threadExecutionState();

} // namespace win
