// Font styles as the settings store them (bit 0 = bold) and as the form kit applies them.
#pragma once

#include "foundation/EnumSet.h"

enum class TFontStyle : quint8 { Bold = 0, Italic = 1, Underline = 2, StrikeOut = 3 };
using TFontStyles = TEnumSet<TFontStyle>;
