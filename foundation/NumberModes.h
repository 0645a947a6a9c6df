// The rules of the number edit controls, without widgets: the number modes (decimal,
// hexadecimal, octal, binary, zero-padded decimal) with their prefixes and accepted
// characters, reading and writing a value in a mode (also byte-wise with "_" between the
// bytes), the range-error text, and the texts of floating-point values.
#pragma once

#include "FormatSettings.h"

#include <QChar>
#include <QString>

enum class TNumMode { Decimal, Hex, Octal, Bin, ZeroDec };

int NumModeBase(TNumMode mode);
int NumModeDigitsPerByte(TNumMode mode);
// "$", "%", "!" or empty.
QString NumModePrefix(TNumMode mode);
// Whether a typed character belongs to the mode (blank, sign and digits in decimal; "$"
// and hexadecimal digits; "%" and octal digits; "!" and binary digits).
bool NumModeAcceptsChar(TNumMode mode, QChar c);
// The mode a text starting with c is read in when prefixes are on: "$" hexadecimal,
// "%" octal, "!" binary, anything else decimal.
TNumMode NumModeOfPrefix(QChar c);

// Reads a number text: trimmed; empty, "+" or "-" alone are 0. With prefixes the first
// character picks the mode, else inputMode is used. The text is cut at "_" and every group
// adds to result * 256; a group that cannot be read counts 0 and sets convertError.
// Decimal groups are read as 64-bit values.
qint64 ParseNumberText(const QString &text, bool prefix, TNumMode inputMode, bool &convertError);

// Digits of a non-decimal text with digits 0: enough for the largest value of that many
// bits (32 bits: 8 hexadecimal, 11 octal, 32 binary digits); otherwise digits.
int NumberDigitCount(TNumMode mode, int bits, int digits);

struct TNumberFormat
{
    TNumMode Mode = TNumMode::Decimal;
    int Bits = 32;          // 0 means 32
    int Digits = 0;
    int GroupDigits = 0;    // a blank every so many digits (0: none)
    bool Prefix = true;
    bool Bytes = false;     // byte by byte, "_" between, highest first
};
QString FormatNumberText(qint64 value, const TNumberFormat &format);

// "Range check error (min .. max)" with the bounds in the mode, with its prefix, as 32-bit
// values without leading zeros.
QString RangeErrorText(qint64 minValue, qint64 maxValue, TNumMode mode);

// --- floating-point values ---------------------------------------------------------------------

// The float formats of the number edits: the formatter's own (General .. Currency, in its order)
// and two more: engineering notation and a unit prefix letter.
enum class TNumFloatFormat { General, Exponent, Fixed, Number, Currency, Normalized, Prefix };

// The text of a value: engineering notation and unit prefixes (with a blank before the
// prefix) with the user's decimal separator, the other formats by the float formatter.
QString FormatFloatNum(TNumFloatFormat format, int precision, int digits, double value);
// The text a float edit shows: FormatFloatNum (precision as digits for the engineering and
// prefix forms), then thousands separators (a zero thSep: none).
QString FloatEditText(double value, TNumFloatFormat format, int precision, int decimals, QChar thSep);
// Reads the text of a float edit: blanks removed, the user's formats, the unit-prefix reader
// for TNumFloatFormat::Prefix. False when it cannot be read.
bool ParseFloatEditText(const QString &text, TNumFloatFormat format, double &value);
// Characters a float edit takes: controls and blank, signs, digits, E, e and the user's
// decimal separator.
bool FloatEditAcceptsChar(QChar c);
