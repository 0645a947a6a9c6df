// The one set of number, date and time format settings of the program: decimal and thousands
// separators, date and time formats, day and month names. It is taken from the user's locale once
// (with a fixed fallback for the C locale) and can be replaced, for example by tests.
// Next to it stand the conversions between numbers, dates and texts that use it.
#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

using TDateTime = double; // days since 1899-12-30, the time of day as the fraction

struct TFormatSettings
{
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DateSeparator = QLatin1Char('-');
    QChar TimeSeparator = QLatin1Char(':');
    // Date and time formats in the classic syntax: d m y h n s z, am/pm, "/" = DateSeparator,
    // ":" = TimeSeparator, quoted literals.
    QString ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    QString LongDateFormat = QStringLiteral("dddd, mmmm d, yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    QStringList ShortMonthNames; // 12 entries, January first
    QStringList LongMonthNames;
    QStringList ShortDayNames;   // 7 entries, Sunday first
    QStringList LongDayNames;
    int TwoDigitYearCenturyWindow = 50;
    int TimeFlag = 1;  // the locale's clock: 0 12-hour, 1 24-hour
    int DateOrder = 2; // the locale's short-date order: 0 month-day-year, 1 day-month-year, 2 year-month-day

    // The fixed fallback: ISO dates, 24-hour clock, point and comma, English names.
    static TFormatSettings Fixed();
    // The settings of a locale (the fixed fallback for the C locale).
    static TFormatSettings FromLocale(const QLocale &locale);
};

// The settings in effect (taken from the system locale on first use).
const TFormatSettings &FormatSettings();
// Replaces the settings in effect. Not to be called while other threads format texts.
void SetFormatSettings(const TFormatSettings &settings);

// Puts settings in effect for the lifetime of the object and restores the previous ones after.
class TFormatSettingsScope
{
public:
    explicit TFormatSettingsScope(const TFormatSettings &settings);
    ~TFormatSettingsScope();
    TFormatSettingsScope(const TFormatSettingsScope &) = delete;
    TFormatSettingsScope &operator=(const TFormatSettingsScope &) = delete;

private:
    TFormatSettings m_saved;
};

// ---- Floating-point texts -----------------------------------------------------------------------

enum class TFloatFormat { General, Exponent, Fixed, Number, Currency };

// The classic float formatter. TFloatFormat::General: the shortest text with at most Precision significant
// digits, scientific for large and tiny values with at least Digits exponent digits;
// TFloatFormat::Exponent: Precision significant digits and an exponent of at least Digits digits ("1.50E+003");
// TFloatFormat::Fixed: Digits decimals; TFloatFormat::Number and TFloatFormat::Currency: the same with thousands separators.
// Rounding is half away from zero. A zero DecSep means the settings' decimal separator.
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                    const TFormatSettings &fs = FormatSettings());
// TFloatFormat::General with 15 digits.
QString FloatToStr(double value, const TFormatSettings &fs = FormatSettings());
// Converts a text with optional blanks around, a sign, digits, the decimal separator and an
// exponent. No thousands separators. A zero DecSep means the settings' decimal separator.
bool TryStrToFloat(const QString &text, double &value, QChar decSep = QChar(0),
                   const TFormatSettings &fs = FormatSettings());
double StrToFloatDef(const QString &text, double def, const TFormatSettings &fs = FormatSettings());

// ---- Date and time texts ------------------------------------------------------------------------

// Whole values of a TDateTime (rounded to the millisecond). False outside the years 1 to 9999.
bool DecodeDateTimeParts(TDateTime value, int &year, int &month, int &day, int &hour, int &min,
                         int &sec, int &msec);
bool TryEncodeDateTimeParts(int year, int month, int day, int hour, int min, int sec, int msec,
                            TDateTime &value);

// The classic date formatter: c, d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes after h),
// yy yyyy, h hh, n nn, s ss, z zzz, t tt, am/pm a/p ampm, "/" ":", quoted literals.
QString FormatDateTime(const QString &format, TDateTime value,
                       const TFormatSettings &fs = FormatSettings());
QString DateToStr(TDateTime value, const TFormatSettings &fs = FormatSettings());
QString TimeToStr(TDateTime value, const TFormatSettings &fs = FormatSettings());
// Date and long time; the time is left out at midnight.
QString DateTimeToStr(TDateTime value, const TFormatSettings &fs = FormatSettings());

// Reading dates follows the order of day, month and year in ShortDateFormat; the date separator,
// "/", "-" and "." separate the numbers. Two numbers are day and month of the current year;
// a year of one or two digits is placed by TwoDigitYearCenturyWindow.
bool TryStrToDate(const QString &text, TDateTime &value, const TFormatSettings &fs = FormatSettings());
// Hours, minutes, seconds and milliseconds separated by the time separator or ":", with an optional
// AM or PM mark.
bool TryStrToTime(const QString &text, TDateTime &value, const TFormatSettings &fs = FormatSettings());
// A date, optionally followed by a blank and a time; or a time alone.
bool TryStrToDateTime(const QString &text, TDateTime &value,
                      const TFormatSettings &fs = FormatSettings());
