/*
 * Expands "%" formats from a list of typed arguments, and builds on that the texts of system error
 * codes. Format walks the string with one TFormatReader, whose position and argument index are
 * shared by its methods: readSpec must run before argumentText, because a "*" width or precision
 * takes its argument ahead of the value. A mismatch ends in formatFailure, which throws;
 * SafeFormat turns that into a text, so SystemErrorText can use it while an error is being
 * reported. The message source is one atomic pointer for the whole process.
 */
#include "ExtSysUtils.h"

#include "Exceptions.h"
#include "UnitConsts.h"

#include "platform/WinError.h"

#include <atomic>

namespace {

// Never returns, so callers can use it as a guard and go on as if the check had passed.
[[noreturn]] void formatFailure(const QString &fmt)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
}

QString padLeft(const QString &s, int width, QChar c)
{
    if (s.size() >= width)
        return s;
    return QString(width - s.size(), c) + s;
}

// Digits of an integer argument with a minimum digit count (the precision).
QString integerText(const TVarRec &arg, QChar type, int precision, const QString &fmt)
{
    bool negative = false;
    quint64 mag = 0;
    const auto kind = arg.kind();
    // There is no conversion between kinds: a Boolean, Float or Char argument raises here.
    if (kind != TVarRec::Kind::Integer && kind != TVarRec::Kind::Cardinal && kind != TVarRec::Kind::Int64 &&
        kind != TVarRec::Kind::UInt64)
        formatFailure(fmt);
    const bool is32 = kind == TVarRec::Kind::Integer || kind == TVarRec::Kind::Cardinal;
    QString digits;
    if (type == u'd') {
        if (kind == TVarRec::Kind::Integer || kind == TVarRec::Kind::Int64) {
            const qint64 v = arg.toInt();
            negative = v < 0;
            // Negating in unsigned arithmetic also works for the smallest qint64, whose magnitude
            // 2^63 does not fit a signed 64-bit value.
            mag = negative ? quint64(0) - quint64(v) : quint64(v);
        } else {
            mag = arg.toUInt();
        }
        digits = QString::number(mag);
    } else {
        // u and x take the value as unsigned of its own width
        quint64 v = (kind == TVarRec::Kind::Integer || kind == TVarRec::Kind::Int64) ? quint64(arg.toInt()) : arg.toUInt();
        // A negative 32-bit value was widened with its sign. The mask brings it back to its own
        // width, so -1 as an int gives FFFFFFFF under "x", and as a qint64 sixteen F's.
        if (is32)
            v &= 0xFFFFFFFFull;
        digits = type == u'x' ? QString::number(v, 16).toUpper() : QString::number(v);
    }
    if (precision >= 0)
        digits = padLeft(digits, precision, u'0');
    // The sign goes on after the zeros, so the precision counts digits alone: -5 with "%.3d" gives
    // "-005".
    if (negative)
        digits.prepend(u'-');
    return digits;
}

// An integer argument is not widened to a float: "%f" with an int raises.
double floatArg(const TVarRec &arg, const QString &fmt)
{
    if (arg.kind() != TVarRec::Kind::Float)
        formatFailure(fmt);
    return arg.toFloat();
}

// One "%" specifier: its width (-1 none), left alignment, precision (-1 none) and type (lower case).
struct TFormatSpec
{
    int width;
    bool left;
    int precision;
    QChar type;
};

// Reads a format string: its literal text, its "%" specifiers and the arguments they take.
struct TFormatReader
{
    // Both are references, so the format and the argument list must outlive the reader.
    const QString &fmt;
    const TVarRecs &args;
    qsizetype i = 0;
    // Moved on by each argument taken, for a value or for a "*", and set outright by an "index:"
    // prefix; later specifiers go on from there.
    int argIndex = 0;

    const TVarRec &nextArg()
    {
        if (argIndex < 0 || argIndex >= args.size())
            formatFailure(fmt);
        return args[argIndex++];
    }

    // reads a number or "*" at i; -1 when there is none
    int readNumber()
    {
        const qsizetype n = fmt.size();
        if (i < n && fmt[i] == u'*') {
            ++i;
            const TVarRec &a = nextArg();
            if (a.kind() != TVarRec::Kind::Integer && a.kind() != TVarRec::Kind::Int64 &&
                a.kind() != TVarRec::Kind::Cardinal && a.kind() != TVarRec::Kind::UInt64)
                formatFailure(fmt);
            // A "*" value is clamped to 0..1048576, so -5 becomes 0 and does not mean left
            // alignment. A literal number over the limit raises instead.
            return int(qBound(qint64(0), a.toInt(), qint64(1) << 20));
        }
        if (i < n && fmt[i].isDigit() && fmt[i].unicode() < 128) {
            qint64 v = 0;
            while (i < n && fmt[i] >= u'0' && fmt[i] <= u'9') {
                v = v * 10 + (fmt[i].unicode() - u'0');
                // Checked after each digit, so v cannot overflow however long the digit run is.
                if (v > (1 << 20))
                    formatFailure(fmt);
                ++i;
            }
            return int(v);
        }
        return -1;
    }

    // The specifier after a "%": [index ":"] ["-"] [width] ["." precision] type.
    TFormatSpec readSpec()
    {
        const qsizetype n = fmt.size();
        // The first number may be a width or an argument index; only a following ":" tells. In
        // "%1:5d" the 1 becomes the index and 5 is then read as the width.
        int width = readNumber();
        if (i < n && fmt[i] == u':') {
            // the number read was an argument index
            if (width < 0)
                width = 0;
            argIndex = width;
            ++i;
            width = -1;
        }
        bool left = false;
        // A "-" counts only before the width. In "%5-d" it is left to be read as the type, which
        // argumentText rejects.
        if (width < 0 && i < n && fmt[i] == u'-') {
            left = true;
            ++i;
        }
        if (width < 0)
            width = readNumber();
        int precision = -1;
        if (i < n && fmt[i] == u'.') {
            ++i;
            // A "." without a number means precision 0, unlike no "." at all, which leaves the
            // default of the type.
            precision = readNumber();
            if (precision < 0)
                precision = 0;
        }
        if (i >= n)
            formatFailure(fmt);
        const QChar type = fmt[i].toLower();
        ++i;
        return {width, left, precision, type};
    }

    // The text of the next argument by the specifier, before it is padded to its width.
    QString argumentText(const TFormatSpec &spec, const TFormatSettings &fs)
    {
        const QChar type = spec.type;
        const int precision = spec.precision;
        QString text;
        switch (type.unicode()) {
        case u'd':
        case u'u':
        case u'x':
            text = integerText(nextArg(), type, precision, fmt);
            break;
        case u'e':
            text = FloatToStrF(floatArg(nextArg(), fmt), TFloatFormat::Exponent, precision < 0 ? 15 : precision, 3, fs);
            break;
        case u'f':
            text = FloatToStrF(floatArg(nextArg(), fmt), TFloatFormat::Fixed, 18, precision < 0 ? 2 : precision, fs);
            break;
        case u'g':
            text = FloatToStrF(floatArg(nextArg(), fmt), TFloatFormat::General, precision < 0 ? 15 : precision, 3, fs);
            break;
        case u'n':
        case u'm':
            text = FloatToStrF(floatArg(nextArg(), fmt), TFloatFormat::Number, 18, precision < 0 ? 2 : precision, fs);
            break;
        case u'p': {
            const TVarRec &a = nextArg();
            if (a.kind() != TVarRec::Kind::Pointer)
                formatFailure(fmt);
            // Two digits for each byte of a pointer, so 16 in a 64-bit build.
            text = padLeft(QString::number(a.toUInt(), 16).toUpper(), int(sizeof(void *) * 2), u'0');
            break;
        }
        case u's': {
            const TVarRec &a = nextArg();
            if (a.kind() != TVarRec::Kind::String && a.kind() != TVarRec::Kind::Char)
                formatFailure(fmt);
            text = a.toText();
            // For a text the precision is a maximum length: "%.3s" of "abcdef" gives "abc".
            if (precision >= 0 && text.size() > precision)
                text.truncate(precision);
            break;
        }
        default:
            formatFailure(fmt);
        }
        return text;
    }
};

} // namespace

// Arguments left over at the end are ignored; only a missing one or one of the wrong kind raises.
QString Format(const QString &fmt, const TVarRecs &args, const TFormatSettings &fs)
{
    QString out;
    out.reserve(fmt.size() + 16);
    TFormatReader r{fmt, args};
    const qsizetype n = fmt.size();
    while (r.i < n) {
        const QChar c = fmt[r.i];
        if (c != u'%') {
            out += c;
            ++r.i;
            continue;
        }
        ++r.i;
        if (r.i >= n)
            formatFailure(fmt);
        if (fmt[r.i] == u'%') {
            out += u'%';
            ++r.i;
            continue;
        }
        const TFormatSpec spec = r.readSpec();
        QString text = r.argumentText(spec, fs);
        // The width is a minimum and never cuts: "%5d" of 42 gets three spaces in front, "%-5d"
        // three behind.
        if (spec.width > text.size()) {
            const QString pad(spec.width - text.size(), u' ');
            text = spec.left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

QString SafeFormat(const QString &fmt, const TVarRecs &args, const TFormatSettings &fs)
{
    try {
        return Format(fmt, args, fs);
    } catch (...) {
        return UnitConsts::rsFormatError() + fmt;
    }
}

QString SafeFormat(const QString &fmt, const TVarRecs &args) { return SafeFormat(fmt, args, FormatSettings()); }

namespace {
std::atomic<TSystemMessageFunc> g_systemMessage{nullptr};
}

void SetSystemMessageFunc(TSystemMessageFunc func) { g_systemMessage.store(func); }

QString SystemErrorText(quint32 code)
{
    // The program runs as on Windows 10: the system's own text for the whole code.
    const TSystemMessageFunc func = g_systemMessage.load();
    // The pointer was loaded once, so the test and the call use the same function even if another
    // thread replaces it in between.
    QString text = (func ? func(code) : win::systemMessage(code)).trimmed();
    // A code without a text still yields a readable result: for 5 the ending is " = 0x00000005",
    // where a known code gets " (0x00000005)" after its text.
    if (text.isEmpty())
        return UnitConsts::rsErrorCode() + SafeFormat(QStringLiteral(" = 0x%.8x"), code);
    return text + SafeFormat(QStringLiteral(" (0x%.8x)"), code);
}

QString UnixToDosPath(const QString &path)
{
    QString s = path;
    s.replace(u'/', u'\\');
    return s;
}

QString DosToUnixPath(const QString &path)
{
    QString s = path;
    s.replace(u'\\', u'/');
    return s;
}
