/*
 * Turns numbers, dates and times into text and back, following a set of format settings. One
 * shared settings object is built from the system locale on first use; SetFormatSettings
 * overwrites it in place, and TFormatSettingsScope does so for the length of a block. Numbers are
 * written by way of a record of decimal digits, so that rounding is done on decimal digits and not
 * in binary. A date value is a count of days from 30 December 1899 with the time of day as its
 * fraction. The parsers move a position through the text and store a result once the whole input
 * has been accepted.
 */
#include "FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstdio>

namespace {

const QStringList kShortMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const QStringList kLongMonths = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const QStringList kShortDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const QStringList kLongDays = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Being a local static, it is created at the first call, not at program start.
TFormatSettings &globalSettings()
{
    static TFormatSettings settings = TFormatSettings::FromLocale(QLocale::system());
    return settings;
}

// Converts a Qt date or time format to the classic syntax. Date separators become "/", time
// separators ":"; month letters become "m", minute letters "n".
QString convertQtFormat(const QString &qt, bool isDate, QChar &sep, bool &twelveHour)
{
    QString out;
    twelveHour = false;
    sep = QChar(0);
    for (qsizetype i = 0; i < qt.size(); ++i) {
        QChar c = qt[i];
        // Quoted text keeps its letters but changes to double quotes. A missing closing quote
        // makes the rest of the format literal.
        if (c == u'\'') {
            qsizetype j = qt.indexOf(u'\'', i + 1);
            if (j < 0)
                j = qt.size();
            out += u'"' + qt.mid(i + 1, j - i - 1) + u'"';
            i = j;
            continue;
        }
        if (c == u'M') {
            out += u'm';
        } else if (c == u'd' || c == u'y') {
            out += c;
        } else if (c == u'h' || c == u'H') {
            out += u'h';
        } else if (c == u'm') {
            out += u'n';
        } else if (c == u's') {
            out += u's';
        } else if (c == u'z') {
            out += u'z';
        } else if (c == u'A' || c == u'a') {
            // Takes both letters of "AP" as one marker, so that "ampm" is not written twice.
            if (i + 1 < qt.size() && (qt[i + 1] == u'P' || qt[i + 1] == u'p'))
                ++i;
            out += QStringLiteral("ampm");
            twelveHour = true;
        } else if (c == u't') {
            // time zone: not part of the classic formats
        } else if (!c.isLetter() && !c.isSpace() && (isDate || c != u'.')) {
            // The first separator found is the one reported, and further occurrences of it become
            // the placeholder; other punctuation is copied. As a date, "d.M.yyyy" gives "d/m/yyyy"
            // with "." as sep.
            if (sep.isNull())
                sep = c;
            out += (c == sep) ? (isDate ? QChar(u'/') : QChar(u':')) : c;
        } else {
            out += c;
        }
    }
    // Trimming also removes the blank left behind when a time zone at the end was dropped.
    return out.trimmed();
}

// ---- Decimal digits of a double --------------------------------------------------------------

struct DecRec
{
    // Taken from the sign bit, so it can be true for zero. The writers check that digits is not
    // empty before they put a minus.
    bool negative = false;
    // 12.5 is held as digits 125 with exponent 2, and 0.05 as digits 5 with exponent -1.
    int exponent = 0;  // value = 0.digits x 10^exponent
    QByteArray digits; // no trailing zeros; empty for zero
};

// Zeros at the end do not alter 0.digits, so the exponent stays, except that a record with no
// digits left becomes plain zero with exponent 0.
void stripTrailingZeros(DecRec &r)
{
    while (!r.digits.isEmpty() && r.digits.endsWith('0'))
        r.digits.chop(1);
    if (r.digits.isEmpty())
        r.exponent = 0;
}

// Rounds the digits half away from zero, keeping count digits (count may be 0 or negative).
void roundDigits(DecRec &r, int count)
{
    // A negative count means that the value lies below a tenth of the last place kept, so it
    // rounds to zero. 0.0004 has exponent -3, and two decimals ask for -1 digits.
    if (count < 0 || r.digits.isEmpty()) {
        if (count < 0) {
            r.digits.clear();
            r.exponent = 0;
        }
        return;
    }
    if (count >= r.digits.size())
        return;
    const bool up = r.digits[count] >= '5';
    r.digits.truncate(count);
    if (up) {
        // Carries through trailing nines from right to left; i ends at the digit to raise, or at
        // -1 if there is none.
        int i = count - 1;
        while (i >= 0 && r.digits[i] == '9') {
            r.digits[i] = '0';
            --i;
        }
        // The carry ran out at the front. 9.96 to one decimal keeps 99, which becomes 100, is cut
        // to 10, and the exponent goes from 1 to 2. With count 0 one digit must remain: 0.006 to
        // two decimals becomes 1 with exponent -1, which is 0.01.
        if (i < 0) {
            r.digits.prepend('1');
            r.digits.truncate(qMax(count, 1));
            r.exponent += 1;
        } else {
            r.digits[i] = char(r.digits[i] + 1);
        }
    }
    stripTrailingZeros(r);
}

// The exact decimal expansion of the value, rounded first to 18 significant digits.
DecRec toDec(double v)
{
    DecRec r;
    r.negative = std::signbit(v);
    v = std::fabs(v);
    // Zero leaves digits empty. Infinity and NaN would look the same here, so FloatToStrF handles
    // them before it calls this.
    if (v == 0.0 || !std::isfinite(v))
        return r;
    char buf[64];
    // Gives one digit, a decimal mark, 40 more digits and the exponent, which fits the buffer for
    // any finite double.
    std::snprintf(buf, sizeof buf, "%.40e", v);
    const char *p = buf;
    QByteArray digits;
    // Picks out digits alone, so it does not matter which decimal mark the C locale prints.
    while (*p && *p != 'e') {
        if (*p >= '0' && *p <= '9')
            digits += *p;
        ++p;
    }
    int exp10 = (*p == 'e') ? std::atoi(p + 1) : 0;
    r.digits = digits;
    // printf puts one digit before the mark, while the record has none, hence one more.
    r.exponent = exp10 + 1;
    roundDigits(r, 18);
    stripTrailingZeros(r);
    return r;
}

QChar decSepOf(const TFormatSettings &fs) { return fs.DecimalSeparator; }

// intPart must be bare digits; fixedText adds the minus afterwards. A null separator turns
// grouping off.
QString groupThousands(const QString &intPart, QChar sep)
{
    if (sep.isNull())
        return intPart;
    QString out;
    const qsizetype n = intPart.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counts the digits still to come: with 1234567 the separator goes in where 6 and where 3
        // are left, giving 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += intPart[i];
    }
    return out;
}

// Takes its record by value because it rounds it; the caller's digits stay as they were.
QString fixedText(DecRec r, int decimals, bool thousands, const TFormatSettings &fs)
{
    // The digits to keep are those before the decimal mark plus the decimals: 12.345 with two
    // decimals keeps 2 + 2 digits and gives 12.35.
    roundDigits(r, r.exponent + decimals);
    QString intPart;
    if (r.exponent <= 0 || r.digits.isEmpty()) {
        intPart = QStringLiteral("0");
    } else {
        // Places beyond the stored digits are zeros that were stripped: 1200 is held as 12 with
        // exponent 4.
        for (int i = 0; i < r.exponent; ++i)
            intPart += (i < r.digits.size()) ? QChar(r.digits[i]) : QChar(u'0');
    }
    if (thousands)
        intPart = groupThousands(intPart, fs.ThousandSeparator);
    QString out = intPart;
    if (decimals > 0) {
        out += decSepOf(fs);
        for (int i = 0; i < decimals; ++i) {
            // A negative index stands for a zero right after the mark. 0.05 has exponent -1, so
            // its places map to -1 and 0 and give "0" and "5".
            const int idx = r.exponent + i; // digit index of decimal place i
            out += (idx >= 0 && idx < r.digits.size()) ? QChar(r.digits[idx]) : QChar(u'0');
        }
    }
    // Tested after rounding, so -0.001 with two decimals prints as 0.00 without a minus.
    if (r.negative && !r.digits.isEmpty())
        out.prepend(u'-');
    return out;
}

// minDigits pads but does not cut. 5 with three digits and a plus sign gives E+005.
QString exponentText(int exp, int minDigits, bool plusSign)
{
    QString s = QString::number(std::abs(exp));
    while (s.size() < minDigits)
        s.prepend(u'0');
    if (exp < 0)
        s.prepend(u'-');
    else if (plusSign)
        s.prepend(u'+');
    return QStringLiteral("E") + s;
}

QString specialText(double v)
{
    // NaN has to be caught first: comparing it with 0 is false, so it would come out as INF.
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// ---- Date arithmetic -------------------------------------------------------------------------

const qint64 kBaseJulian = QDate(1899, 12, 30).toJulianDay();
constexpr qint64 kMSecsPerDay = 86400000;

// The fraction counts forward from midnight for negative values too: -1.25 is 29 December 1899,
// 06:00. Returns false for infinity, NaN and years outside 1 to 9999.
bool splitValue(TDateTime value, QDate &date, int &msOfDay)
{
    if (!std::isfinite(value))
        return false;
    double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    qint64 ms = qint64(std::llround(frac * double(kMSecsPerDay)));
    qint64 days = qint64(whole);
    // A fraction just below 1 can round to a full 86400000 ms, which is no time of day, so msOfDay
    // is brought back under one day.
    if (ms >= kMSecsPerDay) {
        ms -= kMSecsPerDay;
        days += (value < 0) ? -1 : 1;
    }
    date = QDate::fromJulianDay(kBaseJulian + days);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return false;
    msOfDay = int(ms);
    return true;
}

// The whole format is searched in advance, because an hour usually stands before the marker that
// makes it a 12-hour one.
bool hasAmPm(const QString &format)
{
    const QString lower = format.toLower();
    return lower.contains(QStringLiteral("am/pm")) || lower.contains(QStringLiteral("a/p")) ||
           lower.contains(QStringLiteral("ampm"));
}

// width is a minimum filled with zeros: 5 with width 2 gives 05, while a longer number is written
// in full.
void appendNumber(QString &out, int value, int width)
{
    out += QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Walks the format once and appends to out. It calls itself for the letters that stand for another
// format from the settings.
void formatInto(QString &out, const QString &format, TDateTime value, const TFormatSettings &fs,
                int depth)
{
    // Stops settings that refer to themselves, such as a short date format containing "c", from
    // recursing without end.
    if (depth > 2)
        return;
    // These stay in force if the value cannot be decoded, so such a value prints as 30 December
    // 1899, 00:00.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0, ms = 0;
    DecodeDateTimeParts(value, y, mo, d, h, mi, s, ms);
    const bool twelve = hasAmPm(format);
    // Decides whether "m" means minutes or months. The separators below leave it alone, which is
    // why "h:mm" shows minutes.
    bool lastWasHour = false;
    const qsizetype n = format.size();
    qsizetype i = 0;
    auto countRun = [&](QChar c) {
        qsizetype j = i;
        while (j < n && format[j].toLower() == c)
            ++j;
        return int(j - i);
    };
    while (i < n) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        // Text between quotes of either kind is copied without its quotes; an unclosed one runs to
        // the end.
        if (c == u'"' || c == u'\'') {
            qsizetype j = format.indexOf(c, i + 1);
            if (j < 0)
                j = n;
            out += format.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        if (c == u'/') {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == u':') {
            out += fs.TimeSeparator;
            ++i;
            continue;
        }
        if (lc == u'a') {
            const QString rest = format.mid(i, 5).toLower();
            const bool pm = h >= 12;
            // The case of the first letter sets the case of the result, for this marker and for
            // "a/p". "ampm" takes its texts from the settings instead.
            if (rest.startsWith(QStringLiteral("am/pm"))) {
                QString t = pm ? QStringLiteral("pm") : QStringLiteral("am");
                if (format[i].isUpper())
                    t = t.toUpper();
                out += t;
                i += 5;
                continue;
            }
            if (rest.startsWith(QStringLiteral("a/p"))) {
                QString t = pm ? QStringLiteral("p") : QStringLiteral("a");
                if (format[i].isUpper())
                    t = t.toUpper();
                out += t;
                i += 3;
                continue;
            }
            if (rest.startsWith(QStringLiteral("ampm"))) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        const int run = countRun(lc);
        switch (lc.unicode()) {
        case u'c':
            formatInto(out, fs.ShortDateFormat, value, fs, depth + 1);
            // Midnight is left out, so a value without a time prints as a date alone.
            if (h != 0 || mi != 0 || s != 0 || ms != 0) {
                out += u' ';
                formatInto(out, fs.LongTimeFormat, value, fs, depth + 1);
            }
            i += 1;
            lastWasHour = false;
            continue;
        case u'y':
            if (run <= 2)
                appendNumber(out, y % 100, 2);
            else
                appendNumber(out, y, 4);
            i += run;
            lastWasHour = false;
            continue;
        case u'm':
            // Three or more letters mean a month name, even right after an hour.
            if (lastWasHour && run <= 2) {
                appendNumber(out, mi, run == 1 ? 1 : 2);
            } else if (run <= 2) {
                appendNumber(out, mo, run == 1 ? 1 : 2);
            } else if (run == 3) {
                // value() gives an empty text for an index outside the list, so a short list in
                // the settings does no harm here.
                out += fs.ShortMonthNames.value(mo - 1);
            } else {
                out += fs.LongMonthNames.value(mo - 1);
            }
            i += run;
            lastWasHour = false;
            continue;
        // Runs of five and of six or more insert the short and the long date format; DateToStr
        // relies on the five.
        case u'd': {
            // Qt numbers Monday 1 to Sunday 7, and the remainder turns Sunday into 0 to match name
            // lists that begin with Sunday.
            const int dow = QDate(y, mo, d).dayOfWeek() % 7; // 0 = Sunday
            if (run <= 2)
                appendNumber(out, d, run);
            else if (run == 3)
                out += fs.ShortDayNames.value(dow);
            else if (run == 4)
                out += fs.LongDayNames.value(dow);
            else if (run == 5)
                formatInto(out, fs.ShortDateFormat, value, fs, depth + 1);
            else
                formatInto(out, fs.LongDateFormat, value, fs, depth + 1);
            i += run;
            lastWasHour = false;
            continue;
        }
        case u'h': {
            int hh = h;
            // On the 12-hour clock 0 becomes 12 and 13 becomes 1.
            if (twelve) {
                hh = h % 12;
                if (hh == 0)
                    hh = 12;
            }
            appendNumber(out, hh, run >= 2 ? 2 : 1);
            // At most two letters are used up at a time, so "hhh" is read as "hh" followed by "h".
            i += qMin(run, 2);
            lastWasHour = true;
            continue;
        }
        case u'n':
            appendNumber(out, mi, run >= 2 ? 2 : 1);
            i += qMin(run, 2);
            lastWasHour = false;
            continue;
        case u's':
            appendNumber(out, s, run >= 2 ? 2 : 1);
            i += qMin(run, 2);
            lastWasHour = false;
            continue;
        case u'z':
            // 7 ms prints as 007 for three letters and as 7 for fewer.
            appendNumber(out, ms, run >= 3 ? 3 : 1);
            i += qMin(run, 3);
            lastWasHour = false;
            continue;
        case u't':
            formatInto(out, run >= 2 ? fs.LongTimeFormat : fs.ShortTimeFormat, value, fs, depth + 1);
            i += qMin(run, 2);
            lastWasHour = false;
            continue;
        default:
            out += c;
            ++i;
            // blanks and literals between an hour and "m" keep the minute meaning
            if (c.isLetterOrNumber())
                lastWasHour = false;
            continue;
        }
    }
}

// Reads an unsigned number at pos; digits counts the digits read.
bool scanNumber(const QString &s, qsizetype &pos, int &value, int &digits)
{
    digits = 0;
    qint64 v = 0;
    while (pos < s.size() && s[pos] >= u'0' && s[pos] <= u'9') {
        v = v * 10 + (s[pos].unicode() - u'0');
        // Bounds the value so that long digit strings cannot overflow. pos may already have moved
        // when this fails, so callers give up instead of trying again from there.
        if (v > 99999)
            return false;
        ++pos;
        ++digits;
    }
    value = int(v);
    return digits > 0;
}

void skipBlanks(const QString &s, qsizetype &pos)
{
    while (pos < s.size() && s[pos] == u' ')
        ++pos;
}

// Slash, dash and dot are accepted whatever separator the settings hold.
bool isDateSep(QChar c, const TFormatSettings &fs)
{
    return c == fs.DateSeparator || c == u'/' || c == u'-' || c == u'.';
}

// The order of day, month and year in the short date format: "DMY", "MDY" or "YMD".
QString dateOrder(const TFormatSettings &fs)
{
    QString order;
    const QString f = fs.ShortDateFormat.toLower();
    for (QChar c : f) {
        QChar u = c.toUpper();
        // The first appearance of a letter counts, so "dd/mm/yyyy" gives DMY.
        if ((u == u'D' || u == u'M' || u == u'Y') && !order.contains(u))
            order += u;
    }
    if (order.size() != 3)
        order = QStringLiteral("YMD");
    return order;
}

int expandYear(int year, int digits, const TFormatSettings &fs)
{
    // The number of digits typed matters: "0024" is the year 24, while "24" goes on to get a
    // century.
    if (digits > 2 || year >= 100)
        return year;
    const int current = QDate::currentDate().year();
    int window = fs.TwoDigitYearCenturyWindow;
    // Without a window the year falls in the current century.
    if (window <= 0)
        return current - current % 100 + year;
    // The result is the first matching year from threshold on. In 2024 with a window of 50 the
    // threshold is 1974, so 75 gives 1975, and 73 gives 1973, which is too early and becomes 2073.
    const int threshold = current - window;
    int result = threshold - threshold % 100 + year;
    if (result < threshold)
        result += 100;
    return result;
}

// Accepts two or three numbers and leaves pos behind the date, so that a time may follow. value is
// set by the final encoding step.
bool scanDate(const QString &s, qsizetype &pos, TDateTime &value, const TFormatSettings &fs)
{
    int n[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    skipBlanks(s, pos);
    if (!scanNumber(s, pos, n[0], digits[0]))
        return false;
    count = 1;
    while (count < 3) {
        // A separator is consumed here only with a digit behind it.
        if (pos < s.size() && isDateSep(s[pos], fs) && pos + 1 < s.size() && s[pos + 1].isDigit()) {
            ++pos;
            if (!scanNumber(s, pos, n[count], digits[count]))
                return false;
            ++count;
        } else {
            break;
        }
    }
    // One number is no date. This is also how "10:30" is normally turned down here, so that
    // TryStrToDateTime can read it as a time.
    if (count < 2)
        return false;
    // a separator right after the date (as in "1.2.2024.") is allowed
    if (pos < s.size() && isDateSep(s[pos], fs))
        ++pos;
    const QString order = dateOrder(fs);
    int y = 0, m = 0, d = 0;
    int yDigits = 4;
    if (count == 3) {
        for (int i = 0; i < 3; ++i) {
            if (order[i] == u'Y') {
                y = n[i];
                yDigits = digits[i];
            } else if (order[i] == u'M') {
                m = n[i];
            } else {
                d = n[i];
            }
        }
    } else {
        // Two numbers mean day and month of the current year. The day comes first just when the
        // order starts with it, so YMD reads month, then day.
        y = QDate::currentDate().year();
        if (order.startsWith(u'D')) {
            d = n[0];
            m = n[1];
        } else {
            m = n[0];
            d = n[1];
        }
    }
    y = expandYear(y, yDigits, fs);
    // Also rejects numbers that form no real date, such as 31 February.
    return TryEncodeDateTimeParts(y, m, d, 0, 0, 0, 0, value);
}

bool matchMark(const QString &s, qsizetype &pos, const QString &mark)
{
    // An empty text would match at any position, and an empty AM text in the settings would then
    // make every time a morning one.
    if (mark.isEmpty())
        return false;
    if (s.mid(pos, mark.size()).compare(mark, Qt::CaseInsensitive) == 0) {
        pos += mark.size();
        return true;
    }
    return false;
}

// 0 none, 1 AM, 2 PM
int scanAmPm(const QString &s, qsizetype &pos, const TFormatSettings &fs)
{
    skipBlanks(s, pos);
    // The settings' own texts are tried first, then the English marks, so "PM" is understood under
    // other settings too.
    if (matchMark(s, pos, fs.TimeAMString) || matchMark(s, pos, QStringLiteral("AM")))
        return 1;
    if (matchMark(s, pos, fs.TimePMString) || matchMark(s, pos, QStringLiteral("PM")))
        return 2;
    return 0;
}

bool scanTime(const QString &s, qsizetype &pos, TDateTime &value, const TFormatSettings &fs)
{
    // The marker may stand before the time; if none is found here, it is looked for again behind
    // the digits.
    int ampm = scanAmPm(s, pos, fs);
    skipBlanks(s, pos);
    int parts[3] = {0, 0, 0};
    int ms = 0;
    int digits = 0;
    if (!scanNumber(s, pos, parts[0], digits))
        return false;
    int count = 1;
    // Minutes and seconds are optional: "3 PM" is read as 15:00.
    while (count < 3 && pos < s.size() && (s[pos] == fs.TimeSeparator || s[pos] == u':')) {
        ++pos;
        if (!scanNumber(s, pos, parts[count], digits))
            return false;
        ++count;
    }
    // A fraction is accepted only after seconds, and only with a digit following the mark.
    if (count == 3 && pos < s.size() && (s[pos] == fs.DecimalSeparator || s[pos] == u'.') &&
        pos + 1 < s.size() && s[pos + 1].isDigit()) {
        ++pos;
        if (!scanNumber(s, pos, ms, digits) || digits > 3)
            return false;
        // The digits are decimal places, not a count of milliseconds: ".5" is 500 and ".25" is
        // 250.
        if (digits == 1)
            ms *= 100;
        else if (digits == 2)
            ms *= 10;
    }
    if (ampm == 0)
        ampm = scanAmPm(s, pos, fs);
    int h = parts[0];
    if (ampm != 0) {
        // With a marker the hour must be 1 to 12. 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes
        // 15.
        if (h < 1 || h > 12)
            return false;
        if (ampm == 1 && h == 12)
            h = 0;
        else if (ampm == 2 && h < 12)
            h += 12;
    }
    // No lower limits are needed, since scanNumber reads no sign.
    if (h > 23 || parts[1] > 59 || parts[2] > 59 || ms > 999)
        return false;
    // The result is a fraction of a day: 06:00 is 21600000 / 86400000 = 0.25.
    value = (h * 3600000.0 + parts[1] * 60000.0 + parts[2] * 1000.0 + ms) / double(kMSecsPerDay);
    return true;
}

// pos is a copy, so skipping the blanks does not move the caller's position.
bool atEnd(const QString &s, qsizetype pos)
{
    skipBlanks(s, pos);
    return pos >= s.size();
}

} // namespace

// ---- Settings -------------------------------------------------------------------------------

TFormatSettings TFormatSettings::Fixed()
{
    // Independent of the system. The name lists get their full 12 and 7 entries here, which
    // FromLocale then overwrites by index.
    TFormatSettings fs;
    fs.ShortMonthNames = kShortMonths;
    fs.LongMonthNames = kLongMonths;
    fs.ShortDayNames = kShortDays;
    fs.LongDayNames = kLongDays;
    return fs;
}

TFormatSettings TFormatSettings::FromLocale(const QLocale &locale)
{
    TFormatSettings fs = Fixed();
    // The C locale keeps the fixed settings unchanged.
    if (locale.language() == QLocale::C)
        return fs;
    fs.DecimalSeparator = locale.decimalPoint().isEmpty() ? QChar(u'.') : locale.decimalPoint()[0];
    fs.ThousandSeparator = locale.groupSeparator().isEmpty() ? QChar(0) : locale.groupSeparator()[0];
    // Both kinds of no-break space end up as the ordinary no-break space.
    if (fs.ThousandSeparator == QChar(0x202F) || fs.ThousandSeparator == QChar(0x00A0))
        fs.ThousandSeparator = QChar(0x00A0);

    QChar sep;
    bool twelve = false;
    // A format with a four-letter year must skip the replacement below, which would double its
    // "yyyy" to eight letters.
    QString date = convertQtFormat(locale.dateFormat(QLocale::ShortFormat), true, sep, twelve);
    // four-digit years, as the system's short dates have them
    if (!date.contains(QStringLiteral("yyy")))
        date.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    fs.ShortDateFormat = date;
    if (!sep.isNull())
        fs.DateSeparator = sep;
    QChar dummy;
    fs.LongDateFormat = convertQtFormat(locale.dateFormat(QLocale::LongFormat), false, dummy, twelve);
    QChar tsep;
    fs.ShortTimeFormat = convertQtFormat(locale.timeFormat(QLocale::ShortFormat), false, tsep, twelve);
    if (!tsep.isNull())
        fs.TimeSeparator = tsep;
    // twelve now belongs to the short time format, the last one converted. Another conversion
    // placed before this line would change the flag.
    fs.TimeFlag = twelve ? 0 : 1;
    fs.LongTimeFormat = fs.ShortTimeFormat;
    // The long time is the short one with seconds put in behind the first run of minute letters:
    // "h:nn ampm" becomes "h:nn:ss ampm".
    const qsizetype nn = fs.LongTimeFormat.indexOf(QStringLiteral("n"));
    if (nn >= 0) {
        qsizetype end = nn;
        while (end < fs.LongTimeFormat.size() && fs.LongTimeFormat[end] == u'n')
            ++end;
        fs.LongTimeFormat.insert(end, QStringLiteral(":ss"));
    }
    if (!locale.amText().isEmpty())
        fs.TimeAMString = locale.amText();
    if (!locale.pmText().isEmpty())
        fs.TimePMString = locale.pmText();
    // Reads ShortDateFormat, so it has to come after that has been set.
    const QString order = dateOrder(fs);
    fs.DateOrder = order == QLatin1String("MDY") ? 0 : order == QLatin1String("DMY") ? 1 : 2;
    for (int m = 1; m <= 12; ++m) {
        fs.ShortMonthNames[m - 1] = locale.monthName(m, QLocale::ShortFormat);
        fs.LongMonthNames[m - 1] = locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt counts Monday 1 .. Sunday 7
        fs.ShortDayNames[d] = locale.dayName(qtDay, QLocale::ShortFormat);
        fs.LongDayNames[d] = locale.dayName(qtDay, QLocale::LongFormat);
    }
    return fs;
}

// Returns the shared object itself, so a reference kept by a caller shows later changes.
const TFormatSettings &FormatSettings() { return globalSettings(); }

void SetFormatSettings(const TFormatSettings &settings) { globalSettings() = settings; }

// The old settings are saved in the initializer, before the body replaces them, and the destructor
// puts them back. Nested scopes therefore unwind correctly when they end in reverse order.
TFormatSettingsScope::TFormatSettingsScope(const TFormatSettings &settings) : m_saved(FormatSettings())
{
    SetFormatSettings(settings);
}

TFormatSettingsScope::~TFormatSettingsScope() { SetFormatSettings(m_saved); }

// ---- Floats ---------------------------------------------------------------------------------

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits, const TFormatSettings &fs)
{
    if (!std::isfinite(value))
        return specialText(value);
    // 18 is the number of digits toDec keeps, so a higher precision would add nothing.
    precision = qBound(1, precision, 18);
    DecRec r = toDec(value);
    switch (format) {
    case TFloatFormat::General: {
        roundDigits(r, precision);
        if (r.digits.isEmpty())
            return QStringLiteral("0");
        QString out;
        // Exponent form is used when the integer part needs more digits than precision, or below
        // 0.0001. At precision 15 and digits 0, 0.0001 stays as it is and 0.00001 becomes 1E-5.
        if (r.exponent > precision || r.exponent < -3) {
            out += QChar(r.digits[0]);
            if (r.digits.size() > 1) {
                out += fs.DecimalSeparator;
                out += QString::fromLatin1(r.digits.mid(1));
            }
            out += exponentText(r.exponent - 1, digits, false);
        } else {
            DecRec t = r;
            // Just enough decimals for the digits present: 12.5 has 3 digits and exponent 2, so
            // one decimal. fixedText adds the minus itself, hence the return that bypasses the
            // sign step below.
            const int decimals = qMax(0, int(r.digits.size()) - r.exponent);
            out = fixedText(t, decimals, false, fs);
            return out;
        }
        if (r.negative)
            out.prepend(u'-');
        return out;
    }
    case TFloatFormat::Exponent: {
        roundDigits(r, precision);
        QString out;
        QByteArray d = r.digits;
        int exp = r.digits.isEmpty() ? 0 : r.exponent - 1;
        // The stripped zeros are put back up to precision. Since precision is at least 1, d[0]
        // exists even for zero.
        while (d.size() < precision)
            d += '0';
        out += QChar(d[0]);
        if (precision > 1) {
            out += fs.DecimalSeparator;
            out += QString::fromLatin1(d.mid(1));
        }
        out += exponentText(exp, qBound(0, digits, 4), true);
        if (r.negative && !r.digits.isEmpty())
            out.prepend(u'-');
        return out;
    }
    case TFloatFormat::Fixed:
    case TFloatFormat::Number:
    case TFloatFormat::Currency:
        // Beyond 18 integer digits the rest would be mere filler zeros, so the exponent form takes
        // over.
        if (r.exponent > 18)
            return FloatToStrF(value, TFloatFormat::Exponent, precision, 3, fs);
        return fixedText(r, qBound(0, digits, 18), format != TFloatFormat::Fixed, fs);
    }
    return QString();
}

// Fifteen digits hide the binary rounding error: 0.1 + 0.2 prints as 0.3.
QString FloatToStr(double value, const TFormatSettings &fs) { return FloatToStrF(value, TFloatFormat::General, 15, 0, fs); }

// Checks the text by hand while building a copy with "." as the mark, which the C locale then
// converts. Thousand separators are not accepted. value stays untouched on failure.
bool TryStrToFloat(const QString &text, double &value, QChar decSep, const TFormatSettings &fs)
{
    if (decSep.isNull())
        decSep = fs.DecimalSeparator;
    const QString s = text.trimmed();
    QByteArray c;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        c += char(s[i++].unicode());
    int mantDigits = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
        c += char(s[i++].unicode());
        ++mantDigits;
    }
    if (i < s.size() && s[i] == decSep) {
        c += '.';
        ++i;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
            c += char(s[i++].unicode());
            ++mantDigits;
        }
    }
    // Digits on one side of the mark are enough for this check; a lone sign or mark fails.
    if (mantDigits == 0)
        return false;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        c += 'e';
        ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            c += char(s[i++].unicode());
        int expDigits = 0;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
            c += char(s[i++].unicode());
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != s.size())
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(QLatin1String(c), &ok);
    // Catches numbers too large for a double, such as 1e999.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloatDef(const QString &text, double def, const TFormatSettings &fs)
{
    double v = 0;
    // The null character selects the decimal separator of fs.
    return TryStrToFloat(text, v, QChar(0), fs) ? v : def;
}

// ---- Dates ----------------------------------------------------------------------------------

bool DecodeDateTimeParts(TDateTime value, int &year, int &month, int &day, int &hour, int &min, int &sec,
                         int &msec)
{
    QDate date;
    int ms = 0;
    // On failure the outputs keep what the caller put in; formatInto depends on this for its
    // defaults.
    if (!splitValue(value, date, ms))
        return false;
    year = date.year();
    month = date.month();
    day = date.day();
    // 45296789 ms splits into 12 h, 34 min, 56 s and 789 ms.
    hour = ms / 3600000;
    min = ms / 60000 % 60;
    sec = ms / 1000 % 60;
    msec = ms % 1000;
    return true;
}

bool TryEncodeDateTimeParts(int year, int month, int day, int hour, int min, int sec, int msec,
                            TDateTime &value)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    const qint64 days = QDate(year, month, day).toJulianDay() - kBaseJulian;
    const double frac = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / double(kMSecsPerDay);
    // Before the base date the fraction is subtracted, to match splitValue: 29 December 1899,
    // 06:00 is -1 - 0.25 = -1.25.
    value = days >= 0 ? double(days) + frac : double(days) - frac;
    return true;
}

QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &fs)
{
    QString out;
    // An empty format means "c", the short date plus the time unless it is midnight.
    formatInto(out, format.isEmpty() ? QStringLiteral("c") : format, value, fs, 0);
    return out;
}

QString DateToStr(TDateTime value, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("ddddd"), value, fs);
}

QString TimeToStr(TDateTime value, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("tt"), value, fs);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

bool TryStrToDate(const QString &text, TDateTime &value, const TFormatSettings &fs)
{
    qsizetype pos = 0;
    TDateTime v = 0;
    // The whole text has to be a date; anything but blanks after it fails, and value is then left
    // alone.
    if (!scanDate(text, pos, v, fs) || !atEnd(text, pos))
        return false;
    value = v;
    return true;
}

bool TryStrToTime(const QString &text, TDateTime &value, const TFormatSettings &fs)
{
    qsizetype pos = 0;
    TDateTime v = 0;
    // The result is a bare fraction of a day, without a date part.
    if (!scanTime(text, pos, v, fs) || !atEnd(text, pos))
        return false;
    value = v;
    return true;
}

bool TryStrToDateTime(const QString &text, TDateTime &value, const TFormatSettings &fs)
{
    qsizetype pos = 0;
    TDateTime date = 0;
    // The date is tried first. Once one has been read, the rest must be a valid time; the text is
    // read as a time alone only when no date was found.
    if (scanDate(text, pos, date, fs)) {
        if (atEnd(text, pos)) {
            value = date;
            return true;
        }
        TDateTime time = 0;
        if (!scanTime(text, pos, time, fs) || !atEnd(text, pos))
            return false;
        // The time moves away from zero on either side, the same rule that TryEncodeDateTimeParts
        // follows.
        value = date >= 0 ? date + time : date - time;
        return true;
    }
    return TryStrToTime(text, value, fs);
}
