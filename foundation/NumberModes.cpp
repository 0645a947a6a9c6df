/*
 * Converts integers and floating-point values to the text of number fields and back, leaving the
 * digit work to the functions of NumberUtils. Reading runs from ParseNumberText, which settles the
 * mode and cuts the text into groups, to readGroup, which turns a thrown EConvertError into a
 * false result. Writing runs from FormatNumberText through NumberDigitCount to formatOne, once for
 * the whole value or once per byte. Nothing is kept between calls, but the float functions read
 * the decimal separator from the shared format settings.
 */
#include "NumberModes.h"

#include "Exceptions.h"
#include "GetText.h"
#include "NumberUtils.h"
#include "StringUtils.h"

#include <QStringList>
#include <cmath>

int NumModeBase(TNumMode mode)
{
    switch (mode) {
    case TNumMode::Hex: return 16;
    case TNumMode::Octal: return 8;
    case TNumMode::Bin: return 2;
    default: return 10;
    }
}

// The largest byte, 255, is FF, 377, 11111111 or 255 in the four notations. FormatNumberText uses
// this width for every byte, whatever digit count was asked for.
int NumModeDigitsPerByte(TNumMode mode)
{
    switch (mode) {
    case TNumMode::Hex: return 2;
    case TNumMode::Bin: return 8;
    default: return 3;
    }
}

QString NumModePrefix(TNumMode mode)
{
    switch (mode) {
    case TNumMode::Hex: return QStringLiteral("$");
    case TNumMode::Octal: return QStringLiteral("%");
    case TNumMode::Bin: return QStringLiteral("!");
    default: return QString();
    }
}

// Judges one character without its position, so "1$2" passes in hexadecimal and is only turned
// down when the whole text is read.
bool NumModeAcceptsChar(TNumMode mode, QChar c)
{
    const char16_t u = c.unicode();
    switch (mode) {
    case TNumMode::Hex:
        return u == u'$' || (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
    case TNumMode::Octal: return u == u'%' || (u >= u'0' && u <= u'7');
    case TNumMode::Bin: return u == u'!' || u == u'0' || u == u'1';
    default: return u == u' ' || u == u'+' || u == u'-' || (u >= u'0' && u <= u'9');
    }
}

TNumMode NumModeOfPrefix(QChar c)
{
    if (c == u'$')
        return TNumMode::Hex;
    if (c == u'%')
        return TNumMode::Octal;
    if (c == u'!')
        return TNumMode::Bin;
    return TNumMode::Decimal;
}

namespace {

bool readGroup(const QString &group, TNumMode mode, qint64 &value)
{
    try {
        switch (mode) {
        case TNumMode::Hex: value = HexToInt64(group); return true;
        case TNumMode::Octal: value = OctToInt64(group); return true;
        case TNumMode::Bin: value = BinToInt64(group); return true;
        default: break;
        }
    } catch (const EConvertError &) {
        return false;
    }
    // Blanks may be digit grouping, as in "1 234", and toLongLong would reject them. An empty
    // group fails here.
    QString s = group;
    s.remove(u' ');
    bool ok = false;
    value = s.toLongLong(&ok, 10);
    return ok;
}

} // namespace

qint64 ParseNumberText(const QString &text, bool prefix, TNumMode inputMode, bool &convertError)
{
    convertError = false;
    const QString s = text.trimmed();
    if (s.isEmpty() || s == u"+" || s == u"-")
        return 0;
    // With prefixes on, inputMode is ignored: a text without a prefix character is decimal, even
    // in a hexadecimal field.
    const TNumMode mode = prefix ? NumModeOfPrefix(s[0]) : inputMode;
    quint64 result = 0;
    // Each group may repeat the prefix, as FormatNumberText writes it, because the base readers
    // strip it again.
    for (const QString &group : s.split(u'_')) {
        qint64 v = 0;
        if (!readGroup(group.trimmed(), mode, v)) {
            v = 0;
            convertError = true;
        }
        // "$12_$34" gives 18 * 256 + 52 = 4660. The sum is unsigned so that a full eight-byte text
        // such as that of -1 wraps into the sign bit without signed overflow.
        result = result * 256u + quint64(v);
    }
    return qint64(result);
}

int NumberDigitCount(TNumMode mode, int bits, int digits)
{
    if (bits == 0)
        bits = 32;
    if (mode == TNumMode::Decimal || mode == TNumMode::ZeroDec || digits != 0)
        return digits;
    // log(2^bits) / log(base) for the bases 16, 8 and 2, kept exact; + 0.5 rounded half to even
    const double bitsPerDigit = mode == TNumMode::Hex ? 4.0 : (mode == TNumMode::Octal ? 3.0 : 1.0);
    // For 32 bits hexadecimal gives 8.5 and so 8, octal 11.17 and so 11. An odd exact quotient
    // goes up instead: 12 bits in hexadecimal give 3.5 and so 4.
    return int(std::nearbyint(bits / bitsPerDigit + 0.5));
}

namespace {

QString formatOne(qint64 value, TNumMode mode, int digits, int group, bool prefix)
{
    QString text;
    switch (mode) {
    case TNumMode::Hex: text = IntToHexGrouped(value, digits, group); break;
    case TNumMode::Octal: text = IntToOctGrouped(value, digits, group); break;
    case TNumMode::Bin: text = IntToBinGrouped(value, digits, group); break;
    default: return IntToDecGrouped(digits, group, mode == TNumMode::ZeroDec, value);
    }
    return prefix ? NumModePrefix(mode) + text : text;
}

} // namespace

QString FormatNumberText(qint64 value, const TNumberFormat &f)
{
    const int bits = f.Bits == 0 ? 32 : f.Bits;
    const int digits = NumberDigitCount(f.Mode, bits, f.Digits);
    if (!f.Bytes)
        return formatOne(value, f.Mode, digits, f.GroupDigits, f.Prefix);
    // Rounds up to whole bytes: 12 bits take 2, 32 bits take 4.
    const int bytes = (bits - 1) / 8 + 1;
    QStringList parts;
    quint64 v = quint64(value);
    for (int i = 0; i < bytes; ++i) {
        // The lowest byte comes first and each later one is put before it: 4660 in 16 bits adds
        // "$34", then "$12". Plain decimal bytes are padded with blanks, which ParseNumberText
        // trims from each group.
        parts.prepend(formatOne(qint64(v & 0xFF), f.Mode, NumModeDigitsPerByte(f.Mode), f.GroupDigits, f.Prefix));
        v >>= 8;
    }
    return parts.join(u'_');
}

QString RangeErrorText(qint64 minValue, qint64 maxValue, TNumMode mode)
{
    auto bound = [mode](qint64 v) {
        // The cut to 32 bits makes a bound of -1 read "$FFFFFFFF" in hexadecimal and "-1" in
        // decimal.
        const qint32 v32 = qint32(v);
        switch (mode) {
        case TNumMode::Hex: return QStringLiteral("$") + QString::number(quint32(v32), 16).toUpper();
        case TNumMode::Octal: return QStringLiteral("%") + QString::number(quint32(v32), 8);
        case TNumMode::Bin: return QStringLiteral("!") + QString::number(quint32(v32), 2);
        default: return QString::number(v32);
        }
    };
    return dgtx("dialogs", "Range check error") + QStringLiteral(" (") + bound(minValue) + QStringLiteral(" .. ") +
           bound(maxValue) + u')';
}

// --- floating-point values ---------------------------------------------------------------------

QString FormatFloatNum(TNumFloatFormat format, int precision, int digits, double value)
{
    const QChar dec = FormatSettings().DecimalSeparator;
    if (format == TNumFloatFormat::Normalized)
        return FloatToEngString(precision, dec, value);
    if (format == TNumFloatFormat::Prefix)
        return FloatToPrefixString(precision, QStringLiteral(" "), dec, value);
    // The cast relies on the first five values of TNumFloatFormat standing in the same order as
    // those of TFloatFormat.
    return FloatToStrF(value, TFloatFormat(int(format)), precision, digits);
}

QString FloatEditText(double value, TNumFloatFormat format, int precision, int decimals, QChar thSep)
{
    const QString text = FormatFloatNum(format, precision, decimals, value);
    if (thSep.isNull())
        return text;
    return InsertThousandSeparators(text, thSep, false);
}

bool ParseFloatEditText(const QString &text, TNumFloatFormat format, double &value)
{
    QString s = text;
    // Takes out the blank that FormatFloatNum puts before a unit prefix, and blanks used as
    // thousands separators.
    s.remove(u' ');
    if (format == TNumFloatFormat::Prefix)
        return TryParsePrefixedFloat(s, value);
    return TryStrToFloat(s, value);
}

bool FloatEditAcceptsChar(QChar c)
{
    const char16_t u = c.unicode();
    return u < 33 || u == u'+' || u == u'-' || (u >= u'0' && u <= u'9') || u == u'E' || u == u'e' ||
           c == FormatSettings().DecimalSeparator;
}
