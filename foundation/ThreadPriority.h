// Thread priorities as the settings store them (ordinal order).
#pragma once

#include <QtGlobal>

enum class TThreadPriority : quint8 { Idle = 0, Lowest = 1, Lower = 2, Normal = 3, Higher = 4, Highest = 5, TimeCritical = 6 };
