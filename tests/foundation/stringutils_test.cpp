// Item parsing, comma text, options, character helpers, counting phrases and the array sort.
#include "foundation/FormatSettings.h"
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <random>

// Checks the string helpers: cutting items off lists, quoting, options, searching, grouping and
// counting numbers, sorting and changing case. The cutting functions shorten the string they are
// given, so loops run until it is empty and later expectations depend on the calls before them.
// Positions count from 1, and 0 stands for not found. Tests whose result depends on number
// separators set the format settings first, through a scope.
TEST(StringUtils, CutNextItemKeepsEmptyItems)
{
    QString s = QStringLiteral("a,,b");
    QStringList items;
    while (!s.isEmpty())
        items << CutNextItem(s, u',');
    EXPECT_EQ(items, QStringList({"a", "", "b"}));
    // Starts with a text so that the cut from an empty string must visibly overwrite it.
    QString item = QStringLiteral("x");
    s.clear();
    CutNextItem(s, u',', item);
    EXPECT_TRUE(item.isEmpty());
}

TEST(StringUtils, CutNextQuotedItem)
{
    // Inside quotes a doubled quote stands for one. Blanks around the quotes vanish, and so does
    // text between the closing quote and the separator: "ab"tail gives ab. Unquoted items lose
    // leading blanks but keep trailing ones, as in "plain text ".
    struct Case {
        const char *input;
        QStringList items;
    } cases[] = {
        {"a,b", {"a", "b"}},
        {"\"x,\"\"y\"\"\",z", {"x,\"y\"", "z"}},
        {"  \"q\" ,next", {"q", "next"}},
        {"\"\",b", {"", "b"}},
        {"\"ab\"tail,c", {"ab", "c"}},
        {"plain text , more", {"plain text ", "more"}},
    };
    for (const Case &c : cases) {
        QString s = QString::fromUtf8(c.input);
        QStringList got;
        // Trimmed, because a rest of blanks only is no further item.
        while (!s.trimmed().isEmpty())
            got << CutNextQuotedItem(s, u',', u'"');
        EXPECT_EQ(got, c.items) << c.input;
    }
}

TEST(StringUtils, IntegerItems)
{
    // All calls up to the 99 below eat this one string in order, so adding or removing an item
    // shifts the ones that follow. Both $1F and 0x10 are read as hexadecimal, giving 31 and 16.
    QString s = QStringLiteral(" 12,$1F, 0x10,abc,,7");
    bool error = false;
    EXPECT_EQ(CutNextInt64(s, u',', error, -1), 12);
    EXPECT_EQ(CutNextInt64(s, u',', error, -1), 31);
    EXPECT_EQ(CutNextInt64(s, u',', error, -1), 16);
    EXPECT_FALSE(error);
    EXPECT_EQ(CutNextInt64(s, u',', error, -1), -1);
    EXPECT_TRUE(error);
    // Reset by hand, so that the empty item has to raise the error itself.
    error = false;
    EXPECT_EQ(CutNextInt64(s, u',', error, -2), -2); // empty item
    EXPECT_TRUE(error);
    EXPECT_EQ(CutNextInt(s, u',', 0), 7);
    EXPECT_EQ(CutNextInt(s, u',', 99), 99); // empty S: default, no error
    // Each character of the separator text counts on its own: the first cut ends at the semicolon,
    // the second at the blank, leaving "3".
    QString t = QStringLiteral("1;2 3");
    EXPECT_EQ(CutNextInt64Set(t, QStringLiteral("; "), error, 0), 1);
    EXPECT_EQ(CutNextInt64Set(t, QStringLiteral("; "), error, 0), 2);
    EXPECT_EQ(t, QStringLiteral("3"));
    EXPECT_EQ(FirstItemInt(QStringLiteral(" 42 |x"), u'|', 0), 42);
    EXPECT_EQ(FirstItemTrimmed(QStringLiteral("\t a b \t|x"), u'|'), QStringLiteral("a b"));
}

TEST(StringUtils, ListsAndTokens)
{
    int count = 0;
    EXPECT_EQ(CommaListToLines(QStringLiteral("a,\"b,c\",d"), count), QStringLiteral("a\r\nb,c\r\nd"));
    EXPECT_EQ(count, 3);
    // The leading empty item does not add to the count, so it is not simply the commas plus one.
    CommaListToLines(QStringLiteral(",x"), count);
    EXPECT_EQ(count, 1);

    int pos = 1;
    QString token;
    FindDelimitedToken(QStringLiteral("a %x% b %y%"), u'%', pos, token);
    EXPECT_EQ(token, QStringLiteral("%x%"));
    // The closing sign is character 5, and the position moves just past it, ready for the next
    // call.
    EXPECT_EQ(pos, 6);
    FindDelimitedToken(QStringLiteral("a %x% b %y%"), u'%', pos, token);
    EXPECT_EQ(token, QStringLiteral("%y%"));
    FindDelimitedToken(QStringLiteral("a %x% b %y%"), u'%', pos, token);
    EXPECT_TRUE(token.isEmpty());

    qputenv("ORV_TEST_VAR", "value");
    qputenv("ORV_EMPTY_VAR", "");
    // Names are found without regard to case. An empty variable is treated like an unknown one:
    // its name stays in the text.
    EXPECT_EQ(ExpandEnvVars(QStringLiteral("%orv_test_var%\\x\\%ORV_TEST_VAR%-%ORV_EMPTY_VAR%-%NO_SUCH_VAR_X%")),
              QStringLiteral("value\\x\\value-%ORV_EMPTY_VAR%-%NO_SUCH_VAR_X%"));
}

TEST(StringUtils, CommaTextRules)
{
    // One item for each quoting rule: nothing special, blank, comma, quote and empty. The empty
    // one at the end leaves just the comma before it.
    const QStringList list = {"plain", "with blank", "com,ma", "q\"uote", ""};
    const QString text = CommaTextOf(list);
    EXPECT_EQ(text, QStringLiteral("plain,\"with blank\",\"com,ma\",\"q\"\"uote\","));
    EXPECT_EQ(SplitCommaText(text), list);
    // unquoted blanks separate items on reading, unlike CutNextQuotedItem
    EXPECT_EQ(SplitCommaText(QStringLiteral("a b,c")), QStringList({"a", "b", "c"}));
    // A lone empty item needs the quotes, so that reading them back gives one item and not none.
    EXPECT_EQ(CommaTextOf({QString()}), QStringLiteral("\"\""));
    EXPECT_EQ(SplitCommaText(QStringLiteral("\"\"")), QStringList({""}));
    // Duplicates are found without regard to case and the first spelling wins: JPG stays over jpg,
    // zip over Zip.
    EXPECT_EQ(SortCommaText(QStringLiteral("zip,JPG,7z,jpg,\"a b\",Zip")), QStringLiteral("7z,\"a b\",JPG,zip"));
}

TEST(StringUtils, Options)
{
    EXPECT_TRUE(IsOptionName(QStringLiteral("Port"), QStringLiteral("portable")));
    EXPECT_TRUE(IsOptionName(QStringLiteral("p"), QStringLiteral("portable")));
    // An option may be shortened to any beginning of its name, and empty text counts as one.
    EXPECT_TRUE(IsOptionName(QString(), QStringLiteral("portable")));
    EXPECT_FALSE(IsOptionName(QStringLiteral("portablex"), QStringLiteral("portable")));
    EXPECT_FALSE(IsOptionName(QStringLiteral("px"), QStringLiteral("portable")));
    // The argument is changed to the bare value. Only the first colon separates, so the one after
    // the drive letter stays.
    QString arg = QStringLiteral("INI:C:\\x.ini");
    EXPECT_TRUE(IsOptionWithValue(arg, QStringLiteral("ini")));
    EXPECT_EQ(arg, QStringLiteral("C:\\x.ini"));
    arg = QStringLiteral("lang");
    EXPECT_FALSE(IsOptionWithValue(arg, QStringLiteral("lang")));
}

TEST(StringUtils, CharacterHelpers)
{
    EXPECT_EQ(TextPos(QStringLiteral("AB"), QStringLiteral("xxab")), 3);
    // The search starts at character 2, but the result still counts from the start of the text.
    EXPECT_EQ(TextPosEx(QStringLiteral("a"), QStringLiteral("aXa"), 2), 3);
    EXPECT_EQ(TextPos(QString(), QStringLiteral("x")), 0);
    EXPECT_TRUE(ContainsAnyChar(QStringLiteral("abc"), QStringLiteral("XC")));
    EXPECT_EQ(RemoveChars(QStringLiteral("a-b_c"), QStringLiteral("-_")), QStringLiteral("abc"));
    // Only the plain letter below is raised; the umlaut stays small.
    EXPECT_EQ(CapitalizeFirst(QStringLiteral("über")), QStringLiteral("über"));
    EXPECT_EQ(CapitalizeFirst(QStringLiteral("abc")), QStringLiteral("Abc"));
    // The CR LF pair becomes a single replacement character, and the tab is dropped.
    EXPECT_EQ(ReplaceLineBreaks(QStringLiteral("a\r\nb\tc"), u'|'), QStringLiteral("a|bc"));
    // The result is capped at 255 characters.
    EXPECT_EQ(RepeatChar(u'x', 300).size(), 255);
    EXPECT_EQ(PadRight(QStringLiteral("ab"), 4), QStringLiteral("ab  "));
    EXPECT_EQ(TrimLeftChar(QStringLiteral("00120"), u'0'), QStringLiteral("120"));
    EXPECT_EQ(TrimRightChar(QStringLiteral("\\a\\\\"), u'\\'), QStringLiteral("\\a"));
    EXPECT_EQ(SkipDigits(QStringLiteral("12ab"), 1), 3);
    // Digits that run to the end of the text give 0, not the position after it.
    EXPECT_EQ(SkipDigits(QStringLiteral("ab12"), 3), 0);
    EXPECT_EQ(TextFromChar(QStringLiteral("name.ext"), u'.'), QStringLiteral(".ext"));
    // The slash at the very start is not counted. Matches may overlap, as the next line shows:
    // "aa" is found twice in "aaa".
    EXPECT_EQ(CountSubStr(QStringLiteral("/"), QStringLiteral("/a/b")), 1);
    EXPECT_EQ(CountSubStr(QStringLiteral("aa"), QStringLiteral("xaaa")), 2);
    EXPECT_EQ(QuoteIfSpaces(QStringLiteral("a \"b\"")), QStringLiteral("\"a \"\"b\"\"\""));
    EXPECT_EQ(QuoteIfSpaces(QStringLiteral("ab")), QStringLiteral("ab"));
    // With no characters to look for, every text but the empty one is quoted.
    EXPECT_EQ(QuoteIfContains(QStringLiteral("ab"), QString()), QStringLiteral("\"ab\""));
    EXPECT_EQ(QuoteIfContains(QString(), QString()), QString());
    const QString escaped = EscapeChars(QStringLiteral("a:b*c"), QStringLiteral(":*"));
    // An escape is a percent sign and four hexadecimal digits; a percent sign without them is left
    // alone when reading, as the last check shows.
    EXPECT_EQ(escaped, QStringLiteral("a%003Ab%002Ac"));
    EXPECT_EQ(UnescapeChars(escaped), QStringLiteral("a:b*c"));
    EXPECT_EQ(UnescapeChars(QStringLiteral("100%zz %12")), QStringLiteral("100%zz %12"));
}

TEST(StringUtils, InsertThousandSeparators)
{
    TFormatSettings fs = TFormatSettings::Fixed();
    fs.DecimalSeparator = u'.';
    TFormatSettingsScope scope(fs);
    // The whole part is grouped from the right and the fraction from the left, so .1234 becomes
    // .123,4. With fracOnly the whole part of 1234.5678 stays as it is. A unit behind the number
    // is kept, outer blanks are not.
    struct Case {
        const char *in;
        bool fracOnly;
        const char *out;
    } cases[] = {
        {"-1234567.1234", false, "-1,234,567.123,4"},
        {"0.123", false, "0.123"},
        {"1234.5678", true, "1234.567,8"},
        {"1234", true, "1234"},
        {"1234567 kB", false, "1,234,567 kB"},
        {" 999 ", false, "999"},
        {"", false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InsertThousandSeparators(QString::fromUtf8(c.in), u',', c.fracOnly), QString::fromUtf8(c.out)) << c.in;
    // A null character as separator turns grouping off.
    EXPECT_EQ(InsertThousandSeparators(QStringLiteral("1234"), QChar(0), false), QStringLiteral("1234"));
}

TEST(StringUtils, CountingPhrases)
{
    TFormatSettingsScope scope(TFormatSettings::Fixed());
    const QString zero = QStringLiteral("No files"), one = QStringLiteral("1 file"), many = QStringLiteral("%u files");
    EXPECT_EQ(CountText(zero, one, many, 0), zero);
    // Without a phrase for zero the plural is used with the number 0.
    EXPECT_EQ(CountText(QString(), one, many, 0), QStringLiteral("0 files"));
    EXPECT_EQ(CountText(zero, one, many, 1), one);
    EXPECT_EQ(CountText(zero, one, many, 12345), QStringLiteral("12345 files"));
    EXPECT_EQ(CountText(zero, one, many, 12345, true), QStringLiteral("12,345 files"));
    // Grouping starts at five digits, even when it is asked for.
    EXPECT_EQ(CountText(zero, one, many, 9999, true), QStringLiteral("9999 files"));
    // The count fills %u and the extra text fills %s. The singular phrase has only the %s, so the
    // count must not be used up there.
    EXPECT_EQ(CountTextArg(zero, QStringLiteral("1 file totaling %s"), QStringLiteral("%u files totaling %s"), 20000,
                           QStringLiteral("5 MB"), true),
              QStringLiteral("20,000 files totaling 5 MB"));
    EXPECT_EQ(CountTextArg(zero, QStringLiteral("1 file totaling %s"), QStringLiteral("%u files totaling %s"), 1,
                           QStringLiteral("5 MB")),
              QStringLiteral("1 file totaling 5 MB"));
    EXPECT_EQ(CountWithNoun(QStringLiteral("task"), QStringLiteral("tasks"), 1), QStringLiteral("1 task"));
    EXPECT_EQ(CountWithNoun(QStringLiteral("task"), QStringLiteral("tasks"), 0), QStringLiteral("0 tasks"));
    EXPECT_EQ(CountWithNoun(QStringLiteral("task"), QStringLiteral("tasks"), 10000, true), QStringLiteral("10,000 tasks"));
}

TEST(StringUtils, QuickSortArraySortsRecords)
{
    // The padding makes the record larger than its key, so the sort has to move whole elements by
    // the size it is given.
    struct Rec {
        int key;
        char pad[13];
    };
    // A fixed seed gives the same keys on every run. With only 50 different keys, 1000 records are
    // sure to contain equal ones.
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 3, 17, 1000}) {
        std::vector<Rec> v; v.resize(size_t(n));
        for (Rec &r : v)
            r.key = int(rng() % 50);
        // The callback answers "less than" as a bool; it is not a three-way comparison as for
        // qsort.
        QuickSortArray(v.data(), n, int(sizeof(Rec)),
                       [](const void *a, const void *b) { return static_cast<const Rec *>(a)->key < static_cast<const Rec *>(b)->key; });
        for (int i = 1; i < n; ++i)
            ASSERT_LE(v[size_t(i - 1)].key, v[size_t(i)].key) << n;
    }
}

// The case of a stored name changes character by character, as Windows changes it: the name
// keeps its length and still equals its source name without regard to case.
TEST(StringUtils, ChangeCaseKeepsEveryCharacterInItsPlace)
{
    // A full Unicode conversion would turn ß into SS and the ligature into FI, making the name
    // longer. Here such characters stay as they are, while the surrogate pair is changed as one
    // character.
    struct Case
    {
        QString source;
        TTextChange change;
        QString changed;
    };
    const Case cases[] = {
        {QStringLiteral("Straße Nr. 1.txt"), TTextChange::Upper, QStringLiteral("STRAßE NR. 1.TXT")},
        {QStringLiteral("\uFB01le.txt"), TTextChange::Upper, QStringLiteral("\uFB01LE.TXT")}, // the ligature has no capital of its own
        {QStringLiteral("Grüße.TXT"), TTextChange::Lower, QStringLiteral("grüße.txt")},
        {QStringLiteral("\U00010428x"), TTextChange::Upper, QStringLiteral("\U00010400X")}, // a pair of surrogates stays one character
        {QStringLiteral("Mixed"), TTextChange::None, QStringLiteral("Mixed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        const QString changed = ChangeCase(c.source, c.change);
        EXPECT_EQ(changed, c.changed);
        // Guards the rule that the changed name still matches its source when case is ignored,
        // which a conversion to SS would break.
        EXPECT_EQ(changed.compare(c.source, Qt::CaseInsensitive), 0);
    }
}
