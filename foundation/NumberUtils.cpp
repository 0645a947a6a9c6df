/*
 * Reads and writes numbers as text: integers in several bases, floats with an exponent or a unit
 * prefix, and byte sizes. The Try functions report bad input by returning false, while the
 * hexadecimal, octal and binary readers throw EConvertError. Integer reading is shared by
 * parseInteger and baseParse; the grouped writers first make digits, then pad and group them. Both
 * float writers scale the value with prefixIndex and let significantText write the digits, and
 * TryParsePrefixedFloat undoes that scaling with the same table. A null decimal separator makes
 * the writers take the one from the shared format settings.
 */
#include "NumberUtils.h"

#include "Exceptions.h"
#include "ExtSysUtils.h"
#include "FormatSettings.h"
#include "UnitConsts.h"

#include <cmath>

namespace {

// Serves every base: baseParse compares the result with its base, so 8 is a digit here but is
// refused in octal.
int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Parses the magnitude; bits is the width of the target type.
bool parseInteger(const QString &S, int bits, qint64 &Value)
{
    qsizetype i = 0;
    const qsizetype n = S.size();
    // Only leading blanks are skipped; a trailing one reaches the digit loops and makes the text
    // invalid.
    while (i < n && S[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (S[i] == u'-' || S[i] == u'+')) {
        negative = S[i] == u'-';
        ++i;
    }
    bool hex = false;
    // The base mark follows the sign, so "-$10" and "-0x10" both give -16.
    if (i < n && S[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && S[i] == u'0' && (S[i + 1] == u'x' || S[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    // A text that is empty, or only a sign or a base mark, is no number.
    if (i >= n)
        return false;
    quint64 mag = 0;
    if (hex) {
        int digits = 0;
        for (; i < n; ++i) {
            const int d = hexDigit(S[i]);
            if (d < 0)
                return false;
            // Leading zeros do not count towards the width, so "$000012345678" still fits 32 bits,
            // while nine significant digits do not.
            if (digits > 0 || d > 0)
                ++digits;
            if (digits * 4 > bits)
                return false;
            mag = (mag << 4) | quint64(d);
        }
        // Hexadecimal digits are taken as a bit pattern: with 32 bits "$FFFFFFFF" is -1, with 64
        // bits it is 4294967295.
        qint64 v = bits == 32 ? qint64(qint32(quint32(mag))) : qint64(mag);
        Value = negative ? -v : v;
        return true;
    }
    // The negative side reaches one further than the positive, so -2147483648 is accepted and
    // 2147483648 is not.
    const quint64 limit = bits == 32 ? (negative ? 2147483648ull : 2147483647ull)
                                     : (negative ? 9223372036854775808ull : 9223372036854775807ull);
    for (; i < n; ++i) {
        if (S[i] < u'0' || S[i] > u'9')
            return false;
        const quint64 d = S[i].unicode() - u'0';
        // Tested before multiplying, so mag cannot overflow. With the limit 2147483647 and mag
        // 214748364, the digit 7 passes because (limit - 7) / 10 is 214748364; the digit 8 gives
        // 214748363 and fails.
        if (mag > (limit - d) / 10)
            return false;
        mag = mag * 10 + d;
    }
    // Negating in unsigned arithmetic also works for the smallest value, whose magnitude does not
    // fit the signed type.
    Value = negative ? qint64(0 - mag) : qint64(mag);
    return true;
}

// Strips control characters as well as blanks, since everything up to code 32 counts.
QString trimmedBlanks(const QString &S)
{
    qsizetype a = 0, b = S.size();
    while (a < b && S[a].unicode() <= 32)
        ++a;
    while (b > a && S[b - 1].unicode() <= 32)
        --b;
    return S.mid(a, b - a);
}

// The first two tables run in parallel, and the blank at position 5 stands for no prefix.
// Functions pass the index one higher, so 6 means unscaled. Changing the order of one table means
// changing the other and that 6.
const char16_t kPrefixes[10] = {u'f', u'p', u'n', u'\u00B5', u'm', u' ', u'k', u'M', u'G', u'T'};
const double kScale[10] = {1e15, 1e12, 1e9, 1e6, 1e3, 1, 1e-3, 1e-6, 1e-9, 1e-12};
// Each threshold reached moves a value one unit up: 1500 passes six and gets index 7, so it
// becomes 1.5 with k; 0.05 passes four and gets index 5, so it becomes 50 with m.
const double kThresholds[9] = {9.99e-14, 9.99e-11, 9.99e-8, 9.99e-5, 0.0999, 999, 999000, 9.99e8, 9.99e11};

// The prefix index (1..10) of a value, scaling it into the prefix's unit.
int prefixIndex(double &x)
{
    const double a = std::fabs(x);
    // Zero and magnitudes outside the range of the units keep their value and get no prefix.
    if (a < 1e-15 || a > 1e15)
        return 6;
    int index = 1;
    for (double t : kThresholds) {
        if (a >= t)
            ++index;
    }
    x *= kScale[index - 1];
    return index;
}

// The banker's rounding of the classic run time.
double roundEven(double v) { return std::nearbyint(v); }

QString significantText(double x, int D, QChar decSep)
{
    // D is the number of significant digits. A caller's 0 becomes 2 here, which is why
    // FloatToEngString handles its own 0 beforehand.
    D = qBound(2, D, 8);
    if (decSep.isNull())
        decSep = FormatSettings().DecimalSeparator;
    const double a = std::fabs(x);
    // k is the number of digits before the decimal separator: 0 for 0.5, 1 for 1.5, 3 for 150.
    int k = 0;
    for (double t : {0.99999, 9.9999, 99.999}) {
        if (a >= t)
            ++k;
    }
    // Scales so that rounding to a whole number leaves the wanted digits: 1.5 with D = 4 has k = 1
    // and becomes 1500, and the separator inserted after one digit gives "1.500".
    const double scaled = k <= D ? a * std::pow(10.0, D - k) : a * std::pow(10.0, k - D);
    const qint64 r = qint64(roundEven(scaled));
    // Returns before the sign is added, so a tiny negative value reads as a plain zero.
    if (r == 0)
        return QStringLiteral("0") + decSep + QString(D, u'0');
    QString digits = QString::number(r);
    if (k == 0) {
        while (digits.size() < D)
            digits.prepend(u'0');
        digits = QStringLiteral("0") + decSep + digits;
    } else {
        // Fills the places that rounding removed: 123 with D = 2 is rounded to 12 and written
        // "120".
        while (digits.size() < k)
            digits += u'0';
        if (k < digits.size())
            digits.insert(k, decSep);
    }
    if (x < 0)
        digits.prepend(u'-');
    return digits;
}

// Throws EConvertError with the untouched input in its message. The order is fixed: a minus sign,
// then an optional prefix, then digits.
qint64 baseParse(const QString &S, int base, QChar prefix, const QString &message, bool isHex)
{
    auto fail = [&]() -> qint64 { throw EConvertError(SafeFormat(message, S)); };
    if (S.isEmpty())
        return fail();
    QString s = S;
    bool negative = false;
    if (s.startsWith(u'-')) {
        negative = true;
        s.remove(0, 1);
    }
    if (s.startsWith(prefix))
        s.remove(0, 1);
    // Blanks between digits are allowed, so the text of the grouped writers can be read back.
    s.remove(u' ');
    // A lone prefix such as "%" or "!" reads as 0, but "$" alone is an error.
    if (s.isEmpty()) {
        if (isHex)
            return fail();
        return 0;
    }
    quint64 v = 0;
    int significant = 0;
    for (QChar c : s) {
        const int d = hexDigit(c);
        if (d < 0 || d >= base)
            return fail();
        // More than 16 significant hexadecimal digits would push bits out of the 64-bit value;
        // leading zeros are free.
        if (isHex) {
            if (significant > 0 || d > 0)
                ++significant;
            if (significant > 16)
                return fail();
        }
        v = v * quint64(base) + quint64(d);
    }
    // Sixteen digits may set the sign bit, so "$FFFFFFFFFFFFFFFF" gives -1.
    const qint64 r = qint64(v);
    return negative ? qint64(0 - quint64(r)) : r;
}

} // namespace

bool TryStrToInt64(const QString &S, qint64 &Value) { return parseInteger(S, 64, Value); }

bool TryStrToInt(const QString &S, int &Value)
{
    // Value is written only on success, so the caller's variable keeps its content when the text
    // is refused.
    qint64 v = 0;
    if (!parseInteger(S, 32, v))
        return false;
    Value = int(v);
    return true;
}

qint64 StrToInt64Def(const QString &S, qint64 Default)
{
    qint64 v = 0;
    return TryStrToInt64(S, v) ? v : Default;
}

int StrToIntDef(const QString &S, int Default)
{
    int v = 0;
    return TryStrToInt(S, v) ? v : Default;
}

QString IntToDigitsText(int Digits, qint64 Value)
{
    const QString s = QString::number(Value);
    return Digits > 0 ? PadLeftChar(s, u' ', Digits) : s;
}

// The sign is not counted in Digits: -5 with 3 gives "-005". IntToDigitsText, in contrast, counts
// it within the width.
QString IntToZeroPadded(int Digits, qint64 Value)
{
    if (Value < 0)
        return u'-' + PadLeftChar(QString::number(quint64(0) - quint64(Value)), u'0', Digits);
    return PadLeftChar(QString::number(Value), u'0', Digits);
}

// Width is a minimum; a longer text comes back whole.
QString PadLeftChar(const QString &S, QChar C, int Width)
{
    return S.size() >= Width ? S : QString(Width - S.size(), C) + S;
}

QString GroupChars(const QString &S, int N, QChar Sep)
{
    if (N <= 0 || S.size() <= N)
        return S;
    QString out;
    const qsizetype len = S.size();
    for (qsizetype i = 0; i < len; ++i) {
        // Counts from the right end, so the first group may be shorter: "1234567" by 3 gives "1
        // 234 567".
        if (i > 0 && (len - i) % N == 0)
            out += Sep;
        out += S[i];
    }
    return out;
}

QString IntToHexGrouped(qint64 Value, int Digits, int Group)
{
    // Negative values show all 64 bits, so -1 has sixteen F, unlike the octal and binary writers.
    // Padding comes before grouping so that the added zeros are grouped too.
    const QString s = PadLeftChar(QString::number(quint64(Value), 16).toUpper(), u'0', Digits);
    return GroupChars(s, Group, u' ');
}

QString IntToDecGrouped(int Digits, int Group, bool ZeroPad, qint64 Value)
{
    // Zeros are part of the number and are grouped with it, the sign going in front: -1234 with 8
    // digits by 3 gives "-00 001 234".
    if (ZeroPad) {
        const QString digits = PadLeftChar(QString::number(Value < 0 ? quint64(0) - quint64(Value) : quint64(Value)),
                                           u'0', Digits);
        return (Value < 0 ? QStringLiteral("-") : QString()) + GroupChars(digits, Group, u' ');
    }
    const QString digits = QString::number(Value < 0 ? quint64(0) - quint64(Value) : quint64(Value));
    const QString text = (Value < 0 ? QStringLiteral("-") : QString()) + GroupChars(digits, Group, u' ');
    // Blank padding comes last, so here Digits is the width of the whole text with its sign and
    // separators.
    return Digits > 0 ? PadLeftChar(text, u' ', Digits) : text;
}

namespace {

// Values of 32 bits (signed or unsigned) are shown as unsigned 32-bit numbers, so -1 gives 32
// one bits; wider values keep all their 64 bits instead of being cut.
quint64 unsignedDigitsValue(qint64 Value)
{
    if (Value >= -qint64(0x80000000LL) && Value <= qint64(0xFFFFFFFFLL))
        return quint32(Value);
    return quint64(Value);
}

} // namespace

QString IntToOctGrouped(qint64 Value, int Digits, int Group)
{
    // Because of the 32-bit view, -1 gives the eleven digits 37777777777.
    const QString s = PadLeftChar(QString::number(unsignedDigitsValue(Value), 8), u'0', Digits);
    return GroupChars(s, Group, u' ');
}

QString IntToBinGrouped(qint64 Value, int Digits, int Group)
{
    const QString s = PadLeftChar(QString::number(unsignedDigitsValue(Value), 2), u'0', Digits);
    return GroupChars(s, Group, u' ');
}

qint64 HexToInt64(const QString &S) { return baseParse(S, 16, u'$', UnitConsts::rsInvalidHex(), true); }
qint64 OctToInt64(const QString &S) { return baseParse(S, 8, u'%', UnitConsts::rsInvalidOct(), false); }
qint64 BinToInt64(const QString &S) { return baseParse(S, 2, u'!', UnitConsts::rsInvalidBin(), false); }

bool TryParsePrefixedFloat(const QString &S, double &Value, QChar DecSep)
{
    QString s = trimmedBlanks(S);
    if (s.isEmpty()) {
        Value = 0;
        return true;
    }
    double scale = 1;
    const QChar last = s[s.size() - 1];
    // A last character that is not a digit must be a known prefix. Case matters, as m and M are
    // different units.
    if (!(last >= u'0' && last <= u'9')) {
        int index = -1;
        for (int i = 0; i < 10; ++i) {
            if (last == QChar(kPrefixes[i]))
                index = i;
        }
        if (index < 0)
            return false;
        scale = kScale[index];
        s.chop(1);
        while (!s.isEmpty() && s[s.size() - 1] == u' ')
            s.chop(1);
    }
    double v = 0;
    if (!TryStrToFloat(s, v, DecSep))
        return false;
    // The table scales values into their unit, so dividing leads back: "1.5k" is 1.5 / 0.001 =
    // 1500.
    Value = v / scale;
    return true;
}

QString FloatToEngString(int Digits, QChar DecSep, double Value)
{
    // One digit means a rounded whole number without any exponent; halves go to the even
    // neighbour, so 2.5 gives "2".
    if (Digits == 1)
        return QString::number(qint64(roundEven(Value)));
    double x = Value;
    const int index = prefixIndex(x);
    QString text;
    if (Digits == 0) {
        text = significantText(x, 4, DecSep);
        const QChar sep = DecSep.isNull() ? FormatSettings().DecimalSeparator : DecSep;
        // Zeros may go only from a fraction, then the separator if nothing follows it: 0.05 is
        // first "50.00", then "50", and ends as "50E-3".
        if (text.contains(sep)) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(sep))
                text.chop(1);
        }
    } else {
        text = significantText(x, Digits, DecSep);
    }
    // Each index step is a factor of 1000: 1500 has index 7 and gets E3.
    if (index != 6)
        text += u'E' + QString::number((index - 6) * 3);
    return text;
}

QString FloatToPrefixString(int Digits, const QString &Separator, QChar DecSep, double Value)
{
    if (Digits == 1)
        return QString::number(qint64(roundEven(Value)));
    double x = Value;
    const int index = prefixIndex(x);
    QString text = significantText(x, Digits, DecSep);
    if (index != 6)
        text += Separator + QChar(kPrefixes[index - 1]);
    return text;
}

QString FormatSize(int Mode, bool TrimZeros, QChar DecSep, qint64 Size)
{
    const bool decimal = Mode == 1;
    const double base = decimal ? 1000.0 : 1024.0;
    // Negative sizes also end here and are shown in bytes.
    if (Size < qint64(base))
        return QString::number(Size) + QStringLiteral(" B");
    double x = double(Size) / base;
    QString unit;
    int decimals = 0;
    // Keeps about three significant digits, as in 1.50, 15.0 and 150.
    auto decimalsFor = [](double v) { return v < 10 ? 2 : (v < 100 ? 1 : 0); };
    if (x < base) {
        unit = decimal ? QStringLiteral("kB") : QStringLiteral("KiB");
        decimals = decimalsFor(x);
    } else {
        x /= base;
        if (x < base) {
            unit = decimal ? QStringLiteral("MB") : QStringLiteral("MiB");
            decimals = decimalsFor(x);
        } else {
            // This is the largest unit, so the number grows without limit and always starts out
            // with two decimals.
            x /= base;
            unit = decimal ? QStringLiteral("GB") : QStringLiteral("GiB");
            decimals = 2;
        }
    }
    if (TrimZeros && decimals > 0) {
        // The limit is one step of the last decimal, so more than exact zeros is dropped: 50.06 is
        // shown as 50.
        const double limit = decimals == 1 ? 0.1 : 0.01;
        if (std::fabs(x - std::round(x)) < limit)
            decimals = 0;
    }
    if (!decimal && Size < qint64(1) << 20) {
        // Below a MiB in binary units the value is Size / 1024 exactly, with at most 14
        // significant digits: rounded half up at its decimals in whole numbers, it reads as the
        // float formatting below writes it, without the text of its whole expansion (the status
        // of a run of small files shows one for every file).
        const qint64 scale = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
        // Doubling and adding 1024 rounds halves up in whole-number division: 1536 with scale 100
        // gives 308224 / 2048 = 150, shown as "1.50 KiB".
        const qint64 q = (Size * scale * 2 + 1024) / 2048;
        QString text = QString::number(q / scale);
        if (decimals > 0) {
            text += DecSep.isNull() ? FormatSettings().DecimalSeparator : DecSep;
            const qint64 fraction = q % scale;
            // Keeps the zero after the separator: 1075 bytes give q = 105 and a fraction of 5,
            // which must read "1.05".
            if (decimals == 2 && fraction < 10)
                text += u'0';
            text += QString::number(fraction);
        }
        return text + u' ' + unit;
    }
    // Works on a copy, so a separator given by the caller leaves the shared settings alone.
    TFormatSettings fs = FormatSettings();
    if (!DecSep.isNull())
        fs.DecimalSeparator = DecSep;
    return FloatToStrF(x, TFloatFormat::Fixed, 18, decimals, fs) + u' ' + unit;
}

bool TryParseSizeText(const QString &S, quint64 &Size, QChar DecSep)
{
    QString s = trimmedBlanks(S);
    if (s.isEmpty()) {
        Size = 0;
        return true;
    }
    double base = 1000;
    // The unit is taken apart from its end, so the B must go before the i can be seen: "1.5 KiB"
    // leaves "1.5 K" with base 1024, and 1.5 * 1024 gives 1536. Without the i the base stays 1000.
    if (s.endsWith(u'B') || s.endsWith(u'b'))
        s.chop(1);
    if (s.endsWith(u'I') || s.endsWith(u'i')) {
        s.chop(1);
        base = 1024;
    }
    s = trimmedBlanks(s);
    if (s.isEmpty())
        return false; // the unit alone holds no number
    double factor = 1;
    QString number = s;
    const QChar last = s[s.size() - 1];
    if (last.isLetter()) {
        const QChar u = last.toUpper();
        const int power = u == u'K' ? 1 : u == u'M' ? 2 : u == u'G' ? 3 : u == u'T' ? 4 : 0;
        if (power == 0)
            return false;
        factor = std::pow(base, power);
        const qsizetype blank = s.indexOf(u' ');
        number = blank >= 0 ? s.left(blank) : s.left(s.size() - 1);
    } else if (!(last >= u'0' && last <= u'9')) {
        return false;
    }
    double v = 0;
    if (!TryStrToFloat(number, v, DecSep))
        return false;
    // Rounding comes before the range check, so the check sees the very number that is converted.
    // Size is left unchanged when the text is refused.
    const double total = roundEven(v * factor);
    // sizes are never negative, and must fit the result
    if (total < 0 || total >= 18446744073709551616.0)
        return false;
    Size = quint64(total);
    return true;
}
