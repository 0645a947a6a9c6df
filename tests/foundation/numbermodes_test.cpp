// Rules of the number edits: texts in every mode, reading them back, the range-error text
// and the texts of floating-point values.
#include "foundation/FormatSettings.h"
#include "foundation/NumberModes.h"
#include "foundation/Ordinals.h"

#include <gtest/gtest.h>

// Runs tables of values and texts through the number formatting and parsing calls and compares
// each result with a fixed literal. The integer half works in both directions: values become text
// in each mode, texts become values plus an error flag, and one test feeds formatted text straight
// back into the parser. The remaining tests cover the per-mode character filter, the mode chosen
// by a prefix character, the range message, and the floating-point counterparts. The tests share
// no variables, so they can run in any order; the float test installs its own format settings
// first.
TEST(NumberModes, FormatsInEveryModeAndLayout)
{
    // After the mode, the format lists bits, digits, group size, prefix and byte layout. Digits 0
    // lets the width follow from the bits: 32 bits give 8 hex digits, so 255 reads $000000FF.
    // Groups are counted from the right. The byte layout writes each byte on its own, with its own
    // prefix: 0x0102 in 16 bits becomes 1 and 2, each padded to three places.
    struct Case
    {
        qint64 value;
        TNumberFormat format;
        const char *text;
    } cases[] = {
        {255, {TNumMode::Hex, 32, 0, 0, true, false}, "$000000FF"},
        {255, {TNumMode::Hex, 32, 0, 4, true, false}, "$0000 00FF"},
        {255, {TNumMode::Hex, 32, 0, 0, true, true}, "$00_$00_$00_$FF"},
        {255, {TNumMode::Hex, 32, 0, 0, false, false}, "000000FF"},
        {255, {TNumMode::Hex, 0, 0, 0, true, false}, "$000000FF"},      // bits 0 means 32
        {255, {TNumMode::Hex, 32, 2, 0, true, false}, "$FF"},           // explicit digits
        {5, {TNumMode::Bin, 8, 0, 0, true, false}, "!00000101"},
        {8, {TNumMode::Octal, 32, 0, 0, true, false}, "%00000000010"},  // 11 octal digits
        {0x0102, {TNumMode::Decimal, 16, 0, 0, true, true}, "  1_  2"},
        {-5, {TNumMode::Decimal, 32, 0, 0, true, false}, "-5"},
        {1234567, {TNumMode::Decimal, 32, 0, 3, true, false}, "1 234 567"},
        {42, {TNumMode::ZeroDec, 32, 6, 0, true, false}, "000042"},
        {qint64(0x123456789A), {TNumMode::Hex, 64, 0, 0, true, false}, "$000000123456789A"},
        {qint64(5000000000), {TNumMode::Decimal, 64, 0, 0, true, false}, "5000000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatNumberText(c.value, c.format), QString::fromLatin1(c.text)) << c.text;

    EXPECT_EQ(NumberDigitCount(TNumMode::Hex, 32, 0), 8);
    // 32 bits at 3 bits per octal digit need 10.67 digits, rounded up to 11.
    EXPECT_EQ(NumberDigitCount(TNumMode::Octal, 32, 0), 11);
    EXPECT_EQ(NumberDigitCount(TNumMode::Bin, 32, 0), 32);
    EXPECT_EQ(NumberDigitCount(TNumMode::Hex, 64, 0), 16);
    // Decimal has no width of its own: 0 means no padding, which is why -5 stays "-5" above.
    EXPECT_EQ(NumberDigitCount(TNumMode::Decimal, 32, 0), 0);
}

TEST(NumberModes, ReadsTextsInEveryMode)
{
    // With prefixes on, a leading $, % or ! overrides the input mode. Blanks are skipped, and an
    // empty text or a lone sign is 0 without an error, while a lone $ is an error. An underscore
    // joins byte groups, so 12_34 is 12 * 256 + 34 = 3106.
    struct Case
    {
        const char *text;
        bool prefix;
        TNumMode inputMode;
        qint64 value;
        bool error;
    } cases[] = {
        {"", true, TNumMode::Decimal, 0, false},
        {" - ", true, TNumMode::Decimal, 0, false},
        {"+", true, TNumMode::Decimal, 0, false},
        {"123", true, TNumMode::Decimal, 123, false},
        {" 1 234 ", true, TNumMode::Decimal, 1234, false},
        {"-17", true, TNumMode::Decimal, -17, false},
        {"%17", true, TNumMode::Decimal, 15, false},
        {"$ff", true, TNumMode::Decimal, 255, false},
        {"!101", true, TNumMode::Decimal, 5, false},
        {"12_34", true, TNumMode::Decimal, 3106, false},
        {"$00_$00_$00_$FF", true, TNumMode::Hex, 255, false},
        {"$0000 00FF", true, TNumMode::Hex, 255, false},
        {"ff", false, TNumMode::Hex, 255, false},        // without prefixes the mode is the input mode
        {"17", false, TNumMode::Octal, 15, false},
        {"5000000000", true, TNumMode::Decimal, 5000000000LL, false}, // beyond 32 bits
        {"-9223372036854775808", true, TNumMode::Decimal, std::numeric_limits<qint64>::min(), false},
        {"12x", true, TNumMode::Decimal, 0, true},
        {"12_x", true, TNumMode::Decimal, 12 * 256, true}, // a bad group counts 0
        {"%19", true, TNumMode::Decimal, 0, true},
        {"$", true, TNumMode::Decimal, 0, true},
        {"99999999999999999999", true, TNumMode::Decimal, 0, true},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of the expected flag, so the parser has to write it on success as
        // well as on failure.
        bool error = !c.error;
        EXPECT_EQ(ParseNumberText(QString::fromLatin1(c.text), c.prefix, c.inputMode, error), c.value) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

// The input mode stays Decimal throughout, so hex, octal and binary texts are recognised by their
// prefixes alone. A change to the layout on the formatting side must therefore be matched in the
// parser. The values are non-negative and fit in 31 bits, which keeps the 32-bit format lossless.
TEST(NumberModes, FormattedTextsReadBack)
{
    const qint64 values[] = {0, 1, 255, 65535, 0x7FFFFFFF, 123456789};
    for (TNumMode mode : {TNumMode::Decimal, TNumMode::Hex, TNumMode::Octal, TNumMode::Bin, TNumMode::ZeroDec})
        for (bool bytes : {false, true})
            for (int group : {0, 4})
                for (qint64 v : values) {
                    const TNumberFormat f{mode, 32, 0, group, true, bytes};
                    const QString text = FormatNumberText(v, f);
                    bool error = true;
                    EXPECT_EQ(ParseNumberText(text, true, TNumMode::Decimal, error), v) << text.toStdString();
                    EXPECT_FALSE(error) << text.toStdString();
                }
}

TEST(NumberModes, CharactersAndPrefixes)
{
    // The filter is narrower than the parser: hex refuses a blank here, although the parser reads
    // "$0000 00FF". Only the mode's own prefix is accepted, and signs pass in Decimal only.
    struct Case
    {
        TNumMode mode;
        const char *accepted;
        const char *rejected;
    } cases[] = {
        {TNumMode::Decimal, " +-0123456789", "$%!aAeE.x"},
        {TNumMode::Hex, "$0123456789ABCDEFabcdef", "%!gG+- x"},
        {TNumMode::Octal, "%01234567", "89$!aA+-"},
        {TNumMode::Bin, "!01", "23$%aA+-"},
    };
    for (const Case &c : cases) {
        for (const char *p = c.accepted; *p; ++p)
            EXPECT_TRUE(NumModeAcceptsChar(c.mode, QChar::fromLatin1(*p))) << Ord(c.mode) << " " << *p;
        for (const char *p = c.rejected; *p; ++p)
            EXPECT_FALSE(NumModeAcceptsChar(c.mode, QChar::fromLatin1(*p))) << Ord(c.mode) << " " << *p;
    }
    EXPECT_EQ(NumModeOfPrefix(u'$'), TNumMode::Hex);
    EXPECT_EQ(NumModeOfPrefix(u'%'), TNumMode::Octal);
    EXPECT_EQ(NumModeOfPrefix(u'!'), TNumMode::Bin);
    // A character that is no prefix, such as a digit, means Decimal.
    EXPECT_EQ(NumModeOfPrefix(u'7'), TNumMode::Decimal);
}

TEST(NumberModes, RangeErrorTextShowsTheBoundsInTheMode)
{
    EXPECT_EQ(RangeErrorText(0, 100, TNumMode::Decimal), QStringLiteral("Range check error (0 .. 100)"));
    EXPECT_EQ(RangeErrorText(-5, 5, TNumMode::ZeroDec), QStringLiteral("Range check error (-5 .. 5)"));
    // Bounds carry the prefix but no padding: 16 is $10, not $00000010.
    EXPECT_EQ(RangeErrorText(16, 255, TNumMode::Hex), QStringLiteral("Range check error ($10 .. $FF)"));
    EXPECT_EQ(RangeErrorText(0, 8, TNumMode::Octal), QStringLiteral("Range check error (%0 .. %10)"));
    EXPECT_EQ(RangeErrorText(1, 4, TNumMode::Bin), QStringLiteral("Range check error (!1 .. !100)"));
}

TEST(NumberModes, FloatTexts)
{
    // Declared first so that it is in place for every call below; it lasts until the test ends.
    TFormatSettingsScope scope(TFormatSettings::Fixed());
    EXPECT_EQ(FloatEditText(1234567.891, TNumFloatFormat::Fixed, 10, 2, u' '), QStringLiteral("1 234 567.89"));
    // A null QChar turns the grouping of thousands off.
    EXPECT_EQ(FloatEditText(1234567.891, TNumFloatFormat::Fixed, 10, 2, QChar()), QStringLiteral("1234567.89"));
    EXPECT_EQ(FloatEditText(-0.5, TNumFloatFormat::Fixed, 10, 3, QChar()), QStringLiteral("-0.500"));
    EXPECT_EQ(FormatFloatNum(TNumFloatFormat::Prefix, 3, 0, 1500.0).right(1), QStringLiteral("k"));

    double v = 0;
    EXPECT_TRUE(ParseFloatEditText(QStringLiteral("1 234 567.89"), TNumFloatFormat::Fixed, v));
    EXPECT_DOUBLE_EQ(v, 1234567.89);
    EXPECT_TRUE(ParseFloatEditText(QStringLiteral("1.5E3"), TNumFloatFormat::Exponent, v));
    EXPECT_DOUBLE_EQ(v, 1500.0);
    // Parses what the formatter produced, so the two must agree on the Prefix layout whatever its
    // exact text is.
    EXPECT_TRUE(ParseFloatEditText(FormatFloatNum(TNumFloatFormat::Prefix, 3, 0, 1500.0), TNumFloatFormat::Prefix, v));
    EXPECT_DOUBLE_EQ(v, 1500.0);
    EXPECT_FALSE(ParseFloatEditText(QStringLiteral("1.2.3"), TNumFloatFormat::Fixed, v));

    // Passing this check does not make a text valid: "1.2.3" has only accepted characters and
    // still fails to parse above. The message prints the character code, so a tab or blank can be
    // told apart.
    for (QChar c : QStringLiteral("+-0123456789Ee.\t "))
        EXPECT_TRUE(FloatEditAcceptsChar(c)) << int(c.unicode());
    for (QChar c : QStringLiteral("aXk,$"))
        EXPECT_FALSE(FloatEditAcceptsChar(c)) << int(c.unicode());
}
