/*
 * Checks a text filter that decides by a list of masks or by a regular expression whether a text
 * is selected. The table rows each build a fresh filter, give it kind, text and mode, and compare
 * one decision with the expected one. The remaining tests look at state that a decision alone does
 * not show: the mask list as stored after SetFilter, the fallback after a rejected text, and what
 * Reset and Assign leave behind. The kind of filter has to be set before its text, because
 * SetFilter judges the text by that kind.
 */
#include "foundation/TextFilter.h"

#include <gtest/gtest.h>

namespace {

// One row is one decision. The rows in kCases are filled by position, so a new or moved field must
// be matched in every row.
struct FilterCase
{
    const char *filter;
    bool fileFilter;
    bool regular;
    TFilterMode mode;
    const char *text;
    bool selected;
};

class FilterTable : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(FilterTable, Selects)
{
    const FilterCase &c = GetParam();
    // The second argument makes the comparison ignore case, for masks and expressions alike. The
    // table therefore never tests case-sensitive matching; a separate test does.
    TTextFilter f(c.fileFilter, true);
    f.SetRegular(c.regular);
    // The texts go through UTF-8 because the table holds letters outside ASCII, such as the row
    // that matches "äpfel" with "Ä*".
    f.SetFilter(QString::fromUtf8(c.filter));
    f.SetMode(c.mode);
    EXPECT_EQ(f.MatchesFilter(QString::fromUtf8(c.text)), c.selected)
        << "filter " << c.filter << " text " << c.text;
}

// Reading a row: with "+*.txt|!a*" the text "a.txt" passes the first mask but fails the negated
// second, and as "+" needs both, the result is false. "b.txt" passes both.
const FilterCase kCases[] = {
    // Off selects everything, whatever the filter.
    {"*.txt", true, false, TFilterMode::Off, "a.pdf", true},
    {"^x$", false, true, TFilterMode::Off, "abc", true},
    // Include and exclude, case-insensitive.
    {"*.txt|*.doc", true, false, TFilterMode::Include, "a.TXT", true},
    {"*.txt|*.doc", true, false, TFilterMode::Include, "a.pdf", false},
    {"*.txt|*.doc", true, false, TFilterMode::Exclude, "a.TXT", false},
    {"*.txt|*.doc", true, false, TFilterMode::Exclude, "a.pdf", true},
    // "+" needs every mask, "!" negates one.
    {"+*.txt|!a*", true, false, TFilterMode::Include, "b.txt", true},
    {"+*.txt|!a*", true, false, TFilterMode::Include, "a.txt", false},
    {"+*.txt|!a*", true, false, TFilterMode::Include, "b.doc", false},
    {"!*.tmp", false, false, TFilterMode::Include, "x.tmp", false},
    {"!*.tmp", false, false, TFilterMode::Include, "x.doc", true},
    // A mask without extension gets ".*"; as in Windows "name.*" also selects "name".
    {"readme", true, false, TFilterMode::Include, "readme.md", true},
    {"readme", true, false, TFilterMode::Include, "README", true},
    {"readme", true, false, TFilterMode::Include, "readme2.md", false},
    {"*.*", true, false, TFilterMode::Include, "Makefile", true},
    // "*." selects names without extension only.
    {"*.", true, false, TFilterMode::Include, "Makefile", true},
    {"*.", true, false, TFilterMode::Include, "x.c", false},
    // Not a file filter: no extension rules.
    {"readme", false, false, TFilterMode::Include, "readme.md", false},
    {"readme", false, false, TFilterMode::Include, "README", true},
    // An empty first mask (no "+") leaves the result true and ends the loop.
    {"|*.txt", false, false, TFilterMode::Include, "a.doc", true},
    {"|*.txt", true, false, TFilterMode::Include, "a.doc", true},
    // An empty mask inside an AND list changes nothing.
    {"+*.txt||b*", false, false, TFilterMode::Include, "b.txt", true},
    {"+*.txt||b*", false, false, TFilterMode::Include, "a.txt", false},
    // Sets, ranges, negated sets, "?".
    {"[ab]*", false, false, TFilterMode::Include, "Bee", true},
    {"[ab]*", false, false, TFilterMode::Include, "cat", false},
    {"[a-c]x", false, false, TFilterMode::Include, "Bx", true},
    {"[!a-c]x", false, false, TFilterMode::Include, "bx", false},
    {"[!a-c]x", false, false, TFilterMode::Include, "dx", true},
    {"?.log", true, false, TFilterMode::Include, "a.log", true},
    {"?.log", true, false, TFilterMode::Include, "ab.log", false},
    {"*a*b*c", false, false, TFilterMode::Include, "xxaxxbxxbxc", true},
    {"*a*b*c", false, false, TFilterMode::Include, "xxaxxbxxbx", false},
    {"Ä*", false, false, TFilterMode::Include, "äpfel", true},
    // Path masks: "*" also runs over folder separators.
    {"*\\temp\\*", false, false, TFilterMode::Include, "C:\\data\\temp\\x", true},
    // Regular expressions search the text, unanchored; case follows the option.
    {"b.d", false, true, TFilterMode::Include, "xBxDx", true},
    {"^b", false, true, TFilterMode::Include, "ab", false},
    {"\\.(jpe?g|png)$", false, true, TFilterMode::Exclude, "pic.JPG", false},
    {"", false, true, TFilterMode::Include, "anything", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, FilterTable, ::testing::ValuesIn(kCases));

TEST(TextFilter, StoresRebuiltMaskList)
{
    TTextFilter f(true, true);
    // In a file filter the stored text is the rebuilt list, not the input. "readme" and "!temp"
    // have no dot and get ".*", while "*.doc", "a.b" and "*." already have one and stay as they
    // are.
    f.SetFilter("readme|*.doc|!temp|a.b|*.");
    EXPECT_EQ(f.Filter(), "readme.*|*.doc|!temp.*|a.b|*.");
    TTextFilter plain(false, true);
    plain.SetFilter("readme|x");
    EXPECT_EQ(plain.Filter(), "readme|x");
    // An empty mask filter is stored as "*", so Filter() does not return the empty text that was
    // set.
    plain.SetFilter("");
    EXPECT_EQ(plain.Filter(), "*");
}

TEST(TextFilter, BadInputFallsBackAndRaises)
{
    TTextFilter re(false, true);
    re.SetRegular(true);
    // A valid expression comes first to show that a later failure does not bring it back.
    re.SetFilter("a+");
    try {
        re.SetFilter("(");
        FAIL() << "no exception";
    } catch (const EFilterError &e) {
        EXPECT_EQ(e.Message(), "Illegal regular expression!");
    }
    // The rejected text and the earlier "a+" are both gone. "." matches one character anywhere, so
    // "x" is selected although "a+" would refuse it.
    EXPECT_EQ(re.Filter(), ".");
    re.SetMode(TFilterMode::Include);
    EXPECT_TRUE(re.MatchesFilter("x"));

    // These are unclosed sets, an empty set and ranges lacking their start or end. In "*.txt|[b"
    // the first mask is valid, yet one bad mask discards the whole list.
    for (const char *bad : {"[a", "*.txt|[b", "[]", "[-a]", "[a-]"}) {
        TTextFilter f(true, true);
        // The mode must not stay Off, which selects everything and would make the last check pass
        // with any filter.
        f.SetMode(TFilterMode::Include);
        try {
            f.SetFilter(bad);
            FAIL() << "no exception for " << bad;
        } catch (const EFilterError &e) {
            EXPECT_EQ(e.Message(), "Illegal mask!");
        }
        EXPECT_EQ(f.Filter(), "*");
        EXPECT_TRUE(f.MatchesFilter("anything.x"));
    }
}

TEST(TextFilter, CaseSensitiveExpressionAndMatchAll)
{
    TTextFilter f(false, false);
    f.SetRegular(true);
    f.SetFilter("abc");
    f.SetMode(TFilterMode::Include);
    EXPECT_FALSE(f.MatchesFilter("ABC"));
    EXPECT_TRUE(f.MatchesFilter("xabc"));
    EXPECT_EQ(f.MatchAll(), ".");
    // Reset also takes back the regular kind, so the match-all text changes from "." to "*".
    f.Reset();
    EXPECT_FALSE(f.Regular());
    EXPECT_EQ(f.Mode(), TFilterMode::Off);
    EXPECT_EQ(f.Filter(), "*");
    EXPECT_EQ(f.MatchAll(), "*");
}

TEST(TextFilter, AssignCopiesListModeAndSeparator)
{
    TTextFilter a(true, true);
    // The separator is set before the list, since SetFilter splits the text by the separator in
    // force.
    a.SetSeparator(';');
    a.SetFilter("*.c;*.h");
    a.SetMode(TFilterMode::Exclude);
    TTextFilter b(false, true);
    b.Assign(a);
    EXPECT_EQ(b.Filter(), "*.c;*.h");
    EXPECT_EQ(b.Separator(), ';');
    EXPECT_EQ(b.Mode(), TFilterMode::Exclude);
    EXPECT_FALSE(b.MatchesFilter("x.h"));
    // "x.cpp" matches neither "*.c" nor "*.h", so Exclude lets it through. This shows that the
    // copied list is still two separate masks.
    EXPECT_TRUE(b.MatchesFilter("x.cpp"));
}

TEST(TextFilter, CutNextPart)
{
    // Each call moves the text before the first separator into the part and drops that separator.
    // From "|b" the part is therefore empty and "b" remains. An exhausted list also gives an empty
    // part, so a caller has to look at the list to tell the two apart.
    TTextFilter f(false, true);
    QString list = "a||b", part = "x";
    f.CutNextPart(list, part);
    EXPECT_EQ(part, "a");
    EXPECT_EQ(list, "|b");
    f.CutNextPart(list, part);
    EXPECT_EQ(part, "");
    EXPECT_EQ(list, "b");
    f.CutNextPart(list, part);
    EXPECT_EQ(part, "b");
    EXPECT_EQ(list, "");
    f.CutNextPart(list, part);
    EXPECT_EQ(part, "");
}

} // namespace
