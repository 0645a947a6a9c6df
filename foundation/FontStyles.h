// Font styles as the settings store them (bit 0 = bold) and as the form kit applies them.
#pragma once

#include "foundation/EnumSet.h"

enum TFontStyle : quint8 { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TEnumSet<TFontStyle>;
