// Numbers as text in several bases, prefixes and byte sizes, and the parsers for them.
#include "foundation/Exceptions.h"
#include "foundation/FormatSettings.h"
#include "foundation/MathUtils.h"
#include "foundation/NumberUtils.h"

#include <gtest/gtest.h>

// Checks conversions between numbers and text against literal tables, under one set of fixed
// format settings held by the fixture. Formatting calls are compared by exact text, parsers by
// value and by how they report bad input. That report differs by family: the Try functions return
// false, StrToIntDef returns its default, and the base parsers throw EConvertError. Size texts
// below one MiB are also compared with the general float formatting over a sweep of sizes.
class NumberUtilsTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the settings are set up before each body
    // and released after it.
    TFormatSettingsScope scope{TFormatSettings::Fixed()};
};

TEST_F(NumberUtilsTest, IntegerTexts)
{
    // Hex texts may fill all 64 bits, so sixteen F digits read as -1, and a seventeenth digit
    // overflows. Decimal texts are held to the signed range: 9223372036854775808 fails, but with a
    // minus it is the lowest value. A leading blank is allowed, a trailing one is not.
    struct Case {
        const char *text;
        bool ok;
        qint64 value;
    } cases[] = {
        {"42", true, 42},       {" -42", true, -42},   {"+7", true, 7},
        {"$1F", true, 31},      {"0x1f", true, 31},    {"0X1F", true, 31},
        {"-$10", true, -16},    {"$FFFFFFFFFFFFFFFF", true, -1},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"9223372036854775808", false, 0},             {"-9223372036854775808", true, qint64(0x8000000000000000ULL)},
        {"", false, 0},         {"0x", false, 0},      {"$", false, 0},
        {"abc", false, 0},      {"12 ", false, 0},     {"1.5", false, 0},
        {"$10000000000000000", false, 0},
    };
    for (const Case &c : cases) {
        qint64 v = 0;
        EXPECT_EQ(TryStrToInt64(QString::fromUtf8(c.text), v), c.ok) << c.text;
        // The value is compared only after success; what a failed call leaves in v is not fixed
        // here.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // 2147483648 is one above the int range, so this -1 is the default. In the next line the
    // default is 0, and -1 is the parsed value of 32 set bits.
    EXPECT_EQ(StrToIntDef(QStringLiteral("2147483648"), -1), -1);
    EXPECT_EQ(StrToIntDef(QStringLiteral("$FFFFFFFF"), 0), -1);
    EXPECT_EQ(StrToIntDef(QStringLiteral("$3006"), 0), 0x3006);
}

TEST_F(NumberUtilsTest, GroupedTexts)
{
    EXPECT_EQ(IntToDigitsText(0, -12), QStringLiteral("-12"));
    EXPECT_EQ(IntToDigitsText(5, 12), QStringLiteral("   12"));
    EXPECT_EQ(IntToZeroPadded(4, 12), QStringLiteral("0012"));
    // The width counts digits only; the sign comes on top, giving five characters.
    EXPECT_EQ(IntToZeroPadded(4, -12), QStringLiteral("-0012"));
    EXPECT_EQ(GroupChars(QStringLiteral("1234567"), 3, u','), QStringLiteral("1,234,567"));
    EXPECT_EQ(GroupChars(QStringLiteral("123"), 3, u','), QStringLiteral("123"));
    EXPECT_EQ(GroupChars(QStringLiteral("1234"), 0, u','), QStringLiteral("1234"));
    EXPECT_EQ(IntToHexGrouped(0xABCDE, 8, 4), QStringLiteral("000A BCDE"));
    // Digits 0 means no minimum. In hex, -1 shows all 64 bits as 16 digits, while the binary text
    // of -1 below has 32 digits.
    EXPECT_EQ(IntToHexGrouped(-1, 0, 0), QStringLiteral("FFFFFFFFFFFFFFFF"));
    EXPECT_EQ(IntToDecGrouped(0, 3, false, 1234567), QStringLiteral("1 234 567"));
    // Zeros are added before grouping: 1234 becomes 0001234, then 0 001 234.
    EXPECT_EQ(IntToDecGrouped(7, 3, true, 1234), QStringLiteral("0 001 234"));
    EXPECT_EQ(IntToOctGrouped(8, 4, 0), QStringLiteral("0010"));
    EXPECT_EQ(IntToBinGrouped(5, 8, 4), QStringLiteral("0000 0101"));
    EXPECT_EQ(IntToBinGrouped(-1, 0, 0), QString(32, u'1'));
    // Wider values keep their high bits (a 64-bit number edit shows them).
    EXPECT_EQ(IntToOctGrouped(qint64(1) << 40, 0, 0), QStringLiteral("20000000000000"));
    // 2^32 + 1 needs 33 digits: a one, 31 zeros and a one.
    EXPECT_EQ(IntToBinGrouped((qint64(1) << 32) + 1, 0, 0), QStringLiteral("1") + QString(31, u'0') + QStringLiteral("1"));
    EXPECT_EQ(IntToOctGrouped(0xFFFFFFFFLL, 0, 0), QStringLiteral("37777777777"));
}

TEST_F(NumberUtilsTest, BaseParsers)
{
    EXPECT_EQ(HexToInt64(QStringLiteral("$1F")), 31);
    // The minus applies to the whole number, and the blank between digits is skipped.
    EXPECT_EQ(HexToInt64(QStringLiteral("-ff ff")), -0xFFFF);
    EXPECT_EQ(OctToInt64(QStringLiteral("%17")), 15);
    // A lone octal prefix counts as 0, whereas a lone $ throws.
    EXPECT_EQ(OctToInt64(QStringLiteral("%")), 0);
    EXPECT_EQ(BinToInt64(QStringLiteral("!1010 0001")), 0xA1);
    EXPECT_EQ(BinToInt64(QStringLiteral("-11")), -3);
    // Written as try and catch because the message is checked too, which EXPECT_THROW cannot do.
    try {
        HexToInt64(QStringLiteral("$"));
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("$ is not a valid hex value"));
    }
    EXPECT_THROW(HexToInt64(QString()), EConvertError);
    EXPECT_THROW(OctToInt64(QStringLiteral("18")), EConvertError);
    EXPECT_THROW(BinToInt64(QStringLiteral("102")), EConvertError);
    EXPECT_THROW(BinToInt64(QString()), EConvertError);
}

TEST_F(NumberUtilsTest, PrefixTexts)
{
    // The first argument counts significant digits, not decimals: 12500 with 3 gives 12.5 k, and 5
    // gives 5.00.
    EXPECT_EQ(FloatToPrefixString(3, QStringLiteral(" "), u'.', 12500), QStringLiteral("12.5 k"));
    EXPECT_EQ(FloatToPrefixString(4, QStringLiteral(" "), u'.', 0.0012346), QStringLiteral("1.235 m"));
    EXPECT_EQ(FloatToPrefixString(3, QString(), u',', 4.7e-6), QStringLiteral("4,70\u00B5"));
    EXPECT_EQ(FloatToPrefixString(3, QStringLiteral(" "), u'.', 5), QStringLiteral("5.00"));
    EXPECT_EQ(FloatToPrefixString(3, QStringLiteral(" "), u'.', 0), QStringLiteral("0.000"));
    EXPECT_EQ(FloatToPrefixString(1, QStringLiteral(" "), u'.', 2.5), QStringLiteral("2"));
    EXPECT_EQ(FloatToEngString(3, u'.', 12500), QStringLiteral("12.5E3"));
    // Digits 0 writes only the digits needed. The exponent is a multiple of three and is left out
    // when it is zero, so -0.05 becomes -50E-3 and 100 stays 100.
    EXPECT_EQ(FloatToEngString(0, u'.', 12500), QStringLiteral("12.5E3"));
    EXPECT_EQ(FloatToEngString(0, u'.', 100), QStringLiteral("100"));
    EXPECT_EQ(FloatToEngString(0, u'.', -0.05), QStringLiteral("-50E-3"));
    EXPECT_EQ(FloatToEngString(4, u'.', 2e-9), QStringLiteral("2.000E-9"));

    double v = 0;
    struct Case {
        const char *text;
        bool ok;
        double value;
    } cases[] = {
        {"", true, 0}, {"12.5 k", true, 12500}, {"4.7\u00B5", true, 4.7e-6}, {"3 M", true, 3e6},
        {"7", true, 7}, {"2 x", false, 0}, {"k", false, 0}, {"1,5k", false, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TryParsePrefixedFloat(QString::fromUtf8(c.text), v, u'.'), c.ok) << c.text;
        if (c.ok) {
            // The tolerance scales with the value and is 0 for an expected 0, which must then
            // match exactly.
            EXPECT_NEAR(v, c.value, std::abs(c.value) * 1e-12) << c.text;
        }
    }
    EXPECT_TRUE(TryParsePrefixedFloat(QStringLiteral("1,5k"), v, u','));
    EXPECT_DOUBLE_EQ(v, 1500);
}

TEST_F(NumberUtilsTest, FormatSize)
{
    // Mode 0 divides by 1024, mode 1 by 1000. Decimals shrink as the number grows: 1.50, 15.5,
    // 123. GiB is kept even for 2048 of them. Trim drops a zero fraction, so 10.04 MB, rounded to
    // 10.0, reads 10 MB.
    struct Case {
        int mode;
        bool trim;
        qint64 size;
        const char *text;
    } cases[] = {
        {0, false, 1023, "1023 B"},           {0, false, 1536, "1.50 KiB"},
        {0, false, 1048576, "1.00 MiB"},      {0, true, 1048576, "1 MiB"},
        {0, false, -5, "-5 B"},               {1, false, 999, "999 B"},
        {1, false, 123000000, "123 MB"},      {1, false, 15500, "15.5 kB"},
        {0, false, 2048LL << 30, "2048.00 GiB"}, {0, true, 1024 * 1024 * 9 + 1024 * 50, "9.05 MiB"},
        {1, true, 10160000, "10.2 MB"},       {1, true, 10040000, "10 MB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatSize(c.mode, c.trim, u'.', c.size), QString::fromUtf8(c.text)) << c.size;
    EXPECT_EQ(FormatSize(0, false, u',', 1536), QStringLiteral("1,50 KiB"));
}

// Below a MiB in binary units the size is Size / 1024 exactly: halves round up, a carry moves
// into the next digit, and every size reads as the float formatting writes its value.
TEST_F(NumberUtilsTest, FormatSizeBelowAMebibyte)
{
    // Decimals are chosen from the unrounded value: 10238 / 1024 is 9.998, so it keeps two and
    // reads 10.00. Likewise 1048575 stays in KiB as 1024. With trim, a fraction smaller than one
    // step of the last decimal is dropped instead of rounded up: 5130 / 1024 = 5.0098 gives 5, but
    // 5131 / 1024 = 5.0107 gives 5.01.
    struct Case {
        bool trim;
        qint64 size;
        const char *text;
    } cases[] = {
        {false, 1024, "1.00 KiB"},       {false, 1152, "1.13 KiB"},      {false, 1034, "1.01 KiB"},
        {false, 1035, "1.01 KiB"},       {false, 10238, "10.00 KiB"},    {false, 10239, "10.00 KiB"},
        {false, 10496, "10.3 KiB"},      {false, 102380, "100.0 KiB"},   {false, 102912, "101 KiB"},
        {false, 1048575, "1024 KiB"},    {true, 5120, "5 KiB"},          {true, 5130, "5 KiB"},
        {true, 5131, "5.01 KiB"},        {true, 10341, "10 KiB"},        {true, 10343, "10.1 KiB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatSize(0, c.trim, u'.', c.size), QString::fromUtf8(c.text)) << c.size;
    EXPECT_EQ(FormatSize(0, false, u',', 2000), QStringLiteral("1,95 KiB"));
    // A null separator falls back to the point.
    EXPECT_EQ(FormatSize(0, false, QChar(), 2000), QStringLiteral("1.95 KiB"));

    const TFormatSettings fs = TFormatSettings::Fixed();
    // The step 37 shares no factor with 1024, so the sweep meets every remainder of a KiB.
    for (qint64 size = 1024; size < (1 << 20); size += 37) {
        const double x = double(size) / 1024;
        const int decimals = x < 10 ? 2 : x < 100 ? 1 : 0;
        // ASSERT ends the test at the first mismatch; the loop covers more than 28000 sizes.
        ASSERT_EQ(FormatSize(0, false, u'.', size), FloatToStrF(x, TFloatFormat::Fixed, 18, decimals, fs) + QStringLiteral(" KiB"))
            << size;
    }
}

TEST_F(NumberUtilsTest, TryParseSizeText)
{
    // The i selects powers of 1024, otherwise units are powers of 1000: 1.5 KiB is 1536, 2k is
    // 2000. The B is optional and an empty text is 0, but a unit without a number fails, as does a
    // separator without decimals. 99999999999 T is about 1e23, beyond the 64-bit limit of about
    // 1.8e19.
    struct Case {
        const char *text;
        QChar dec;
        bool ok;
        quint64 size;
    } cases[] = {
        {"1.5 KiB", u'.', true, 1536},
        {"10 MB", u'.', true, 10000000},
        {"2k", u'.', true, 2000},
        {"100", u'.', true, 100},
        {"1,5 k", u',', true, 1500},
        {"2 TiB", u'.', true, 2ULL << 40},
        {"1 T", u'.', true, 1000000000000ULL},
        {"512b", u'.', true, 512},
        {"", u'.', true, 0},
        {"5 X", u'.', false, 0},
        {"100.", u'.', false, 0},
        {"B", u'.', false, 0},
        {"iB", u'.', false, 0},
        {"-5 k", u'.', false, 0},
        {"99999999999 T", u'.', false, 0},
    };
    for (const Case &c : cases) {
        // 77 is none of the expected sizes, so a call that returns true without writing the size
        // is noticed, even for the empty text with its expected 0.
        quint64 size = 77;
        EXPECT_EQ(TryParseSizeText(QString::fromUtf8(c.text), size, c.dec), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(size, c.size) << c.text;
        }
    }
}

TEST_F(NumberUtilsTest, PowerOfTwo)
{
    // Exponents below 0 are treated as 0, and those above 63 give the same result as 63.
    EXPECT_EQ(PowerOfTwo(-3), 1);
    EXPECT_EQ(PowerOfTwo(10), 1024);
    EXPECT_EQ(PowerOfTwo(62), qint64(1) << 62);
    EXPECT_EQ(PowerOfTwo(99), PowerOfTwo(63));
}
