// The formatter: classic specifiers, index specifiers, grouping, and failures as text.
#include "foundation/ExtSysUtils.h"
#include "foundation/FormatSettings.h"

#include <gtest/gtest.h>

namespace {

// Compares whole result strings of the formatter and of the system error texts, so failures are
// checked as text too. Number separators reach the formatter through the settings that a
// TFormatSettingsScope puts in force, not through an argument, so a test creates the scope before
// it formats. The source of system messages is shared in the same way and stays installed until it
// is replaced.
TFormatSettings pointComma()
{
    TFormatSettings fs = TFormatSettings::Fixed();
    fs.DecimalSeparator = u'.';
    fs.ThousandSeparator = u',';
    return fs;
}

} // namespace

TEST(SafeFormat, ClassicSpecifiers)
{
    TFormatSettingsScope scope(pointComma());
    // The argument's type sets the width: int -1 under %u gives 4294967295, qint64 -1 gives
    // 18446744073709551615. Precision is a minimum for %x, so %.4x of -1 still prints eight
    // digits. An index moves the argument position: after %0:s the plain %s takes argument 1,
    // hence "y x y".
    struct Case {
        const char *fmt;
        TVarRecs args;
        const char *expected;
    } cases[] = {
        {"%d files", {42}, "42 files"},
        {"%u", {-1}, "4294967295"},
        {"%u", {qint64(-1)}, "18446744073709551615"},
        {"%x", {255}, "FF"},
        {"%.8x", {quint32(0x80070005)}, "80070005"},
        {"%.4x", {-1}, "FFFFFFFF"},
        {"%5d|%-5d|", {12, 34}, "   12|34   |"},
        {"%.3d", {-7}, "-007"},
        {"%s and %s", {"a", QString("b")}, "a and b"},
        {"%1:s %0:s %s", {"x", "y"}, "y x y"},
        {"%.2s", {"abc"}, "ab"},
        {"%*d", {4, 7}, "   7"},
        {"%.0n", {1234567.0}, "1,234,567"},
        {"%.2n", {-1234.567}, "-1,234.57"},
        {"%.1f", {2.25}, "2.3"},
        {"%f", {1.0}, "1.00"},
        {"%.3f", {-0.0004}, "0.000"},
        {"%e", {1.5}, "1.50000000000000E+000"},
        {"%.3e", {-12345.0}, "-1.23E+004"},
        {"%g", {0.5}, "0.5"},
        {"%g", {123456.0}, "123456"},
        {"100%% %s", {QChar(u'x')}, "100% x"},
        {"%S %D %X", {"s", 5, 10}, "s 5 A"},
        {"no args", {1}, "no args"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeFormat(QString::fromUtf8(c.fmt), c.args), QString::fromUtf8(c.expected)) << c.fmt;
}

TEST(SafeFormat, MismatchGivesFormatErrorText)
{
    // Formats and arguments are paired by position in the two arrays, so a new case needs an entry
    // in both at the same place. "%d %d" runs out of arguments, and "%f" refuses the integer 3.
    const char *cases[][1] = {{"%d"}, {"%s"}, {"%f"}, {"%d %d"}, {"%"}, {"%q"}, {"%5:d"}};
    const TVarRecs args[] = {{"text"}, {12}, {3}, {1}, {}, {1}, {1}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString fmt = QString::fromUtf8(cases[i][0]);
        EXPECT_EQ(SafeFormat(fmt, args[i]), QStringLiteral("Format error: ") + fmt) << cases[i][0];
    }
    // variadic form
    EXPECT_EQ(SafeFormat(QStringLiteral("%d items"), QStringLiteral("x")), QStringLiteral("Format error: %d items"));
    EXPECT_EQ(SafeFormat(QStringLiteral("%d of %d"), 1, qint64(2)), QStringLiteral("1 of 2"));
}

TEST(SafeFormat, UsesDecimalSeparatorOfSettings)
{
    TFormatSettings fs = TFormatSettings::Fixed();
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u'.';
    TFormatSettingsScope scope(fs);
    EXPECT_EQ(SafeFormat(QStringLiteral("%.2f"), 1.5), QStringLiteral("1,50"));
    // 12345.25 is a tie at one decimal and rounds away from zero to 12345.3.
    EXPECT_EQ(SafeFormat(QStringLiteral("%.1n"), 12345.25), QStringLiteral("12.345,3"));
}

TEST(SystemErrorText, FallsBackToCodeAndUsesMessageSource)
{
    SetSystemMessageFunc(nullptr);
    EXPECT_EQ(SystemErrorText(5), QStringLiteral("Access is denied. (0x00000005)"));
    EXPECT_EQ(SystemErrorText(0x0BADC0DE), QStringLiteral("Error code = 0x0BADC0DE"));
    // Only code 2 has a text here. Its trailing line break must go before the code is appended,
    // and the empty answer for other codes leads to the "Error code" form.
    SetSystemMessageFunc([](quint32 code) { return code == 2 ? QStringLiteral("The system cannot find the file specified.\r\n") : QString(); });
    EXPECT_EQ(SystemErrorText(2), QStringLiteral("The system cannot find the file specified. (0x00000002)"));
    EXPECT_EQ(SystemErrorText(0x80070057), QStringLiteral("Error code = 0x80070057"));
    // The function would otherwise stay in place for tests that run later.
    SetSystemMessageFunc(nullptr);
}

TEST(ExtSysUtils, OperationCodesAndSeparators)
{
    EXPECT_TRUE(ErrorCodeOk(0x30000));
    EXPECT_TRUE(ErrorCodeFailed(0x30005));
    EXPECT_TRUE(ErrorCodeIs(0x30005, 5));
    // The value to compare with is the bare code 5, without the upper part.
    EXPECT_FALSE(ErrorCodeIs(0x30005, 0x30005));
    EXPECT_EQ(UnixToDosPath(QStringLiteral("a/b/c")), QStringLiteral("a\\b\\c"));
    EXPECT_EQ(DosToUnixPath(QStringLiteral("a\\b/c")), QStringLiteral("a/b/c"));
}
