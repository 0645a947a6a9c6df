// Thread priorities as the settings store them (ordinal order).
#pragma once

#include <QtGlobal>

enum TThreadPriority : quint8 { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };
