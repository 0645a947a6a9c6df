// Numbers as text: several bases, grouping, engineering notation with unit prefixes, byte sizes
// with units, and the parsers for them.
#pragma once

#include <QChar>
#include <QString>

// Integer texts as the settings files hold them: optional blanks before, a sign, decimal digits,
// or hexadecimal after "$" or "0x". False on anything else and on overflow (hexadecimal takes the
// full width of the type as unsigned).
bool TryStrToInt64(const QString &S, qint64 &Value);
bool TryStrToInt(const QString &S, int &Value);
qint64 StrToInt64Def(const QString &S, qint64 Default);
int StrToIntDef(const QString &S, int Default);

QString IntToDigitsText(int Digits, qint64 Value);
QString IntToZeroPadded(int Digits, qint64 Value);
QString PadLeftChar(const QString &S, QChar C, int Width);
QString GroupChars(const QString &S, int N, QChar Sep);
QString IntToHexGrouped(qint64 Value, int Digits, int Group);
QString IntToDecGrouped(int Digits, int Group, bool ZeroPad, qint64 Value);
QString IntToOctGrouped(qint64 Value, int Digits, int Group);
QString IntToBinGrouped(qint64 Value, int Digits, int Group);

// Raise EConvertError ("%s is not a valid hex value" and the like).
qint64 HexToInt64(const QString &S);
qint64 OctToInt64(const QString &S);
qint64 BinToInt64(const QString &S);

// A zero DecSep means the decimal separator of the format settings.
bool TryParsePrefixedFloat(const QString &S, double &Value, QChar DecSep = QChar(0));
QString FloatToEngString(int Digits, QChar DecSep, double Value);
QString FloatToPrefixString(int Digits, const QString &Separator, QChar DecSep, double Value);
// Mode 0 binary units (KiB, base 1024), 1 decimal units (kB, base 1000).
QString FormatSize(int Mode, bool TrimZeros, QChar DecSep, qint64 Size);
bool TryParseSizeText(const QString &S, quint64 &Size, QChar DecSep = QChar(0));
