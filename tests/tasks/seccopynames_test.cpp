/*
 * Pins down the text rules for names of security copies: a stored suffix is split into a pattern
 * and limits, the pattern is expanded with dates, and finished names are recognised again or
 * stripped of the suffix. Most expectations are literal strings, so they rest on the fixture,
 * which fixes the clock and the program-wide prefixes and suffixes before each test. %bdate% and
 * %btime% follow that clock, while %fdate% follows a FILETIME passed in by the caller. Two of the
 * tests close the circle, feeding built text back to the parser and made names back to the
 * recogniser.
 */
#include "foundation/Placeholders.h"
#include "tasks/SecCopyNames.h"
#include "foundation/ProgramContext.h"

#include <gtest/gtest.h>

namespace {

// Fixes the clock at 2024-05-01 14:07:09 and the program's security-copy names.
class SecCopyNamesTest : public ::testing::Test
{
protected:
    // These settings outlive the test, so the whole struct is saved before four of its fields are
    // overwritten, and TearDown puts it back. Saving after the first assignment would carry the
    // test values over into later tests.
    void SetUp() override
    {
        saved = ProgramContext().Settings.SecCopySettings;
        ProgramContext().Settings.SecCopySettings.BakPrefix = QStringLiteral("~");
        ProgramContext().Settings.SecCopySettings.SyncPrefix = QStringLiteral("_");
        ProgramContext().Settings.SecCopySettings.BakSuffix = QStringLiteral("bak");
        ProgramContext().Settings.SecCopySettings.SyncSuffix = QStringLiteral("sync");
    }
    void TearDown() override { ProgramContext().Settings.SecCopySettings = saved; }
    TOrvSecCopySettings saved;
    // Starts from the current sources and replaces only Now, so the other sources keep working as
    // before.
    static TPlaceholderSources fixedClock()
    {
        TPlaceholderSources s = PlaceholderSources();
        s.Now = [] { return QDateTime(QDate(2024, 5, 1), QTime(14, 7, 9)); };
        return s;
    }
    // As a member it exists from before SetUp until after TearDown, so the whole test body sees
    // the fixed time. gtest builds a new fixture object for each test, hence a new scope as well.
    TPlaceholderSourcesScope clock{fixedClock()};
};

// The seconds are fixed at 42 to show that they are dropped and not rounded: 09:05:42 must come
// out as "09-05", not "09-06".
FILETIME fileTime(int y, int mo, int d, int h, int mi)
{
    return DateTimeToFileTime(EncodeDateTime(y, mo, d, h, mi, 42));
}

} // namespace

TEST_F(SecCopyNamesTest, ParseStoredValues)
{
    struct Row
    {
        const char *stored;
        const char *suffix;
        // The order follows the stored text, "#max/age/min". ParseSecSuffix and BuildSecSuffix
        // take the minimum before the age, so the arguments must not be copied from here by
        // position.
        int maxHist, ageInWeeks, minHist;
    };
    // The "#" stays in the suffix and only what follows it is cut off: "old-#5/4/2" leaves "old-#"
    // with 5 copies, an age of 4 weeks and a minimum of 2. Whatever is missing or unreadable falls
    // back to 1 copy, age 0 and minimum 1.
    const Row rows[] = {
        {"bak", "bak", 1, 0, 1},
        {"bak-#3", "bak-#", 3, 0, 1},
        {"bak-#0", "bak-#", 1, 0, 1},
        {"bak-#", "bak-#", 1, 0, 1},
        {"old-#5", "old-#", 5, 0, 1},
        {"old-#5/4/2", "old-#", 5, 4, 2},
        {"x#12/4/2", "x#", 12, 4, 2},
        {"x#123", "x#", 12, 0, 1},       // at most two digits
        {"x#/4/2", "x#", 1, 4, 2},       // one copy with an age limit
        {"abc/4/2", "abc", 1, 4, 2},
        {"abc/4", "abc", 1, 0, 1},       // without the second "/" there is no age
        {"abc/4/", "abc", 1, 4, 1},
        {"%fdate%/8/1", "%fdate%", 1, 8, 1},
        {"a#b", "a#", 1, 0, 1},          // letters after "#" are dropped
        {"a#5x/4/2", "a#", 5, 0, 1},     // "/" must follow the digits directly
        {"abc/x/y", "abc", 1, 0, 1},     // unreadable numbers
        {"abc/-3/0", "abc", 1, 0, 1},    // a negative age or a minimum of 0 keeps the defaults
        {"", "", 1, 0, 1},
    };
    for (const Row &r : rows) {
        QString text = QString::fromUtf8(r.stored);
        // No row expects -1, so a value that the parser fails to write shows up as a mismatch.
        int maxHist = -1, minHist = -1, age = -1;
        // The text is both input and output: the parser shortens it to the bare suffix.
        ParseSecSuffix(text, maxHist, minHist, age);
        EXPECT_EQ(text, QString::fromUtf8(r.suffix)) << r.stored;
        EXPECT_EQ(maxHist, r.maxHist) << r.stored;
        EXPECT_EQ(age, r.ageInWeeks) << r.stored;
        EXPECT_EQ(minHist, r.minHist) << r.stored;
    }
}

TEST_F(SecCopyNamesTest, BuildIsTheInverseOfParse)
{
    // Arguments are suffix, maximum, minimum, age, but the text is written as maximum, age,
    // minimum: (5, 2, 4) becomes "5/4/2". With age 0 the whole "/age/min" part is left out.
    EXPECT_EQ(BuildSecSuffix("bak", 1, 1, 0), "bak");
    EXPECT_EQ(BuildSecSuffix("bak", 1, 1, 3), "bak/3/1");
    EXPECT_EQ(BuildSecSuffix("old-#", 5, 2, 4), "old-#5/4/2");
    EXPECT_EQ(BuildSecSuffix("%fdate%", 1, 1, 8), "%fdate%/8/1");
    for (const QString &suffix : {QStringLiteral("bak"), QStringLiteral("old-#"), QStringLiteral("#"),
                                  QStringLiteral("%bdate%_%btime%")})
        for (int maxHist : {1, 2, 9, 10, 99})
            for (int age : {0, 1, 999})
                for (int minHist : {1, 5, 99}) {
                    // A suffix without "#" reads back as one copy, so a higher count could not
                    // survive the round trip.
                    if (maxHist > 1 && !suffix.endsWith(u'#'))
                        continue; // the dialogs number only suffixes that end in "#"
                    QString text = BuildSecSuffix(suffix, maxHist, minHist, age);
                    int m = 0, n = 0, a = 0;
                    ParseSecSuffix(text, m, n, a);
                    EXPECT_EQ(text, suffix);
                    EXPECT_EQ(m, maxHist);
                    EXPECT_EQ(a, age);
                    // Without an age the minimum is not stored, so 5 or 99 comes back as the
                    // default 1.
                    EXPECT_EQ(n, age > 0 ? minHist : 1);
                }
}

// The fixed part ends at the first placeholder or "#", whichever comes first, so "x%bdate%#"
// leaves "x". A mask keeps the literal text and puts one "?" for each character that the expanded
// date will have.
TEST_F(SecCopyNamesTest, FixedPartsAndMasks)
{
    EXPECT_EQ(FixedSuffixPart("bak_%fdate%"), "bak_");
    EXPECT_EQ(FixedSuffixPart("old-#"), "old-");
    EXPECT_EQ(FixedSuffixPart("x%bdate%#"), "x");
    EXPECT_EQ(FixedSuffixPart("bak"), "bak");
    EXPECT_EQ(FixedSuffixPart("%fdate%"), "");

    EXPECT_EQ(BakSuffixToMask("%fdate%"), "?\??\?-?\?-?\?-?\?-?\?");
    EXPECT_EQ(BakSuffixToMask("OLD_%BDATE%"), "OLD_?\??\?-?\?-?\?");
    EXPECT_EQ(BakSuffixToMask("%bdate%_%btime%_%bdate%"), "?\??\?-?\?-?\?_?\?-?\?-?\?_?\??\?-?\?-?\?");
    EXPECT_EQ(BakSuffixToMask(""), "");
    // An empty sync suffix takes the program's own, "sync" from SetUp, whereas the empty backup
    // suffix above gives an empty mask.
    EXPECT_EQ(SyncSuffixToMask(""), "sync");
    EXPECT_EQ(SyncSuffixToMask("del%bdate%"), "del?\??\?-?\?-?\?");
}

// The fixed part is looked for behind a period and without regard to case. The last argument, when
// true, leaves the final extension out of the search, which is why "report.bak" fails there and
// "report.bak.txt" passes.
TEST_F(SecCopyNamesTest, RecogniseAndRemove)
{
    EXPECT_TRUE(ContainsBakSuffix("report.bak_2024-05-01-10-30.txt", "bak_%fdate%", false));
    EXPECT_TRUE(ContainsBakSuffix("REPORT.BAK", "bak", false));
    EXPECT_FALSE(ContainsBakSuffix("report.bak", "bak", true)); // only in the extension
    EXPECT_TRUE(ContainsBakSuffix("report.bak.txt", "bak", true));
    EXPECT_FALSE(ContainsBakSuffix("report.2024-05-01.txt", "%bdate%", false)); // no fixed part
    EXPECT_FALSE(ContainsBakSuffix("backup.txt", "bak", false)); // needs the period

    // Removal takes the period, the fixed part and everything up to the next period, so the date
    // goes as well: ".bak_2024-05-01-10-30" is cut and ".txt" stays.
    EXPECT_EQ(RemoveBakSuffix("report.bak_2024-05-01-10-30.txt", "bak_%fdate%"), "report.txt");
    EXPECT_EQ(RemoveBakSuffix("report.old-3.txt", "old-#"), "report.txt");
    EXPECT_EQ(RemoveBakSuffix("report.BAK", "bak"), "report");
    EXPECT_EQ(RemoveBakSuffix("report.txt", "bak"), "report.txt");
    EXPECT_EQ(RemoveBakSuffix("a.bak.tar.gz", "bak"), "a.tar.gz"); // only up to the next "."
}

TEST_F(SecCopyNamesTest, Expansion)
{
    const FILETIME ft = fileTime(2023, 12, 24, 9, 5);
    // Placeholder names are matched without regard to case, so %BDATE% works like %bdate%.
    EXPECT_EQ(ExpandBakSuffix("bak_%BDATE%_%btime%"), "bak_2024-05-01_14-07-09");
    EXPECT_EQ(ExpandBakSuffix("x%fdate%"), "x%fdate%"); // the file date needs a file time
    EXPECT_EQ(ExpandBakSuffix(""), "bak");
    EXPECT_EQ(ExpandBakFileSuffix("%fdate%", ft), "2023-12-24-09-05");
    EXPECT_EQ(ExpandBakFileSuffix("%fdate%+%bdate%", ft), "2023-12-24-09-05+2024-05-01");
    EXPECT_EQ(ExpandBakFileSuffix("", ft), "bak");
    EXPECT_EQ(ExpandSyncFileSuffix("del_%fdate%", ft), "-del_2023-12-24-09-05");
    // Here an empty sync suffix stays empty and does not fall back to "sync"; the backup variant
    // two lines up does fall back to "bak".
    EXPECT_EQ(ExpandSyncFileSuffix("", ft), "");
    EXPECT_EQ(ExpandSyncSuffix("%bdate%"), "-2024-05-01");
    EXPECT_EQ(ExpandSyncSuffix(""), ""); // no lone "-"
}

// A leading "+" puts the suffix after the extension, otherwise it goes in front of it. A name
// without an extension, such as "Makefile", simply gets it at the end.
TEST_F(SecCopyNamesTest, SyncCopyNames)
{
    const FILETIME ft = fileTime(2023, 12, 24, 9, 5);
    EXPECT_EQ(MakeSyncCopyName("data.txt", "+old", ft), "data.txt.old");
    // A lone "+" adds nothing, not even a period, and unlike the empty suffix it does not stand
    // for the program's own.
    EXPECT_EQ(MakeSyncCopyName("data.txt", "+", ft), "data.txt");
    EXPECT_EQ(MakeSyncCopyName("data.txt", "old", ft), "data.old.txt");
    EXPECT_EQ(MakeSyncCopyName("data.txt", "%bdate%", ft), "data.2024-05-01.txt");
    EXPECT_EQ(MakeSyncCopyName("data.txt", "%fdate%", ft), "data.2023-12-24-09-05.txt");
    EXPECT_EQ(MakeSyncCopyName("Makefile", "old", ft), "Makefile.old");
    EXPECT_EQ(MakeSyncCopyName("data.txt", "", ft), "data.sync.txt"); // the program's suffix
}

TEST_F(SecCopyNamesTest, RecogniseSyncCopies)
{
    struct Row
    {
        const char *name;
        const char *suffix;
        bool zip, gzip, enc;
        // The function answers the negative question, so true means that the name is not a copy.
        bool notCopy;
    };
    // The packing flags say which extra extension to expect behind the copy's name: "f.txt.gz"
    // without its ".gz" is "f.txt", which lacks ".old" and so is no copy. The suffix must fill a
    // whole part between periods, so "older" does not count as "old", and "2024-5-01" fails for
    // its one-digit month.
    const Row rows[] = {
        {"f.txt.old.gz", "+old", false, true, false, false},
        {"f.txt.old.gze", "+old", false, true, false, false},
        {"f.txt.gz", "+old", false, true, false, true},
        {"f.txt.old", "+old", false, false, false, false},
        {"F.TXT.OLD", "+old", false, false, false, false},
        {"f.txt", "+old", false, false, false, true},
        {"f.txt.old.zip", "+old", true, false, false, false},
        {"f.txt.old", "+old", true, false, false, true}, // stored as zip: the copy has ".zip"
        {"f.txt.old.enc", "+old", false, false, true, false},
        {"f.txt.2024-05-01", "+%bdate%", false, false, false, false},
        {"f.old.txt", "old", false, false, false, false},
        {"f.old", "old", false, false, false, false},     // the extension is the suffix
        {"f.old.txt.gz", "old", false, true, false, false},
        {"f.older.txt", "old", false, false, false, true},
        {"f.txt", "old", false, false, false, true},
        {"f.2024-05-01.txt", "%bdate%", false, false, false, false},
        {"f.2024-5-01.txt", "%bdate%", false, false, false, true},
        {"f.sync.txt", "", false, false, false, false},   // an empty suffix means the program's
    };
    for (const Row &r : rows)
        EXPECT_EQ(IsNotSyncCopy(r.name, r.suffix, r.zip, r.gzip, r.enc), r.notCopy) << r.name << " " << r.suffix;
    // What MakeSyncCopyName makes is recognised.
    const FILETIME ft = fileTime(2023, 12, 24, 9, 5);
    // IsNotSyncCopy is given no file time, so a name made with %fdate% has to be recognised
    // without knowing the date that went into it.
    for (const char *suffix : {"old", "%fdate%", "%bdate%_%btime%", "", "+old", "+%fdate%"})
        EXPECT_FALSE(IsNotSyncCopy(MakeSyncCopyName("doc.txt", suffix, ft), suffix, false, false, false)) << suffix;
}

TEST_F(SecCopyNamesTest, IsoDates)
{
    TDateTime d = -1;
    // Positions count from 1: the date in "x.2024-05-01.txt" starts at 3. Position 0 is refused
    // further down.
    EXPECT_TRUE(TryParseIsoDate("x.2024-05-01.txt", 3, d));
    EXPECT_EQ(d, EncodeDate(2024, 5, 1));
    EXPECT_TRUE(TryParseIsoDate("2024_02_29", 1, d)); // separators are not looked at
    EXPECT_EQ(d, EncodeDate(2024, 2, 29));
    EXPECT_FALSE(TryParseIsoDate("2023-02-29", 1, d));
    // A failed parse sets the result to 0 and does not leave the earlier date in place.
    EXPECT_EQ(d, 0);
    EXPECT_FALSE(TryParseIsoDate("2024-13-01", 1, d));
    EXPECT_FALSE(TryParseIsoDate("2024-0x-01", 1, d));
    EXPECT_FALSE(TryParseIsoDate("2024-05-0", 1, d)); // too short
    EXPECT_FALSE(TryParseIsoDate("2024-05-01", 0, d));

    qint64 secs = -1;
    EXPECT_TRUE(TryIsoDateToUnixTime("1970-01-02", 1, secs));
    EXPECT_EQ(secs, 86400);
    EXPECT_TRUE(TryIsoDateToUnixTime("bak 2024-05-01", 5, secs));
    // 19844 days of 86400 seconds, which is midnight UTC, so the local time zone plays no part.
    EXPECT_EQ(secs, 1714521600);
    EXPECT_FALSE(TryIsoDateToUnixTime("bad", 1, secs));
    EXPECT_EQ(secs, 0);
}

TEST_F(SecCopyNamesTest, Defaults)
{
    // The fields get values other than the defaults first, since otherwise the checks could not
    // tell a reset from a field left alone.
    TSecSettings s;
    s.DirMode = TSecDirMode::RootDate;
    s.MaxHist = 7;
    s.AgeInWeeks = 3;
    InitBakSecSettings(s, ProgramContext().Settings.SecCopySettings);
    EXPECT_EQ(s.DirMode, TSecDirMode::None);
    EXPECT_EQ(s.DirPrefix, "~");
    EXPECT_EQ(s.DirSuffix, "bak");
    EXPECT_EQ(s.FileSuffix, "bak");
    EXPECT_EQ(s.MaxHist, 1);
    EXPECT_EQ(s.MinHist, 1);
    EXPECT_EQ(s.AgeInWeeks, 0);
    // Set so that the empty DirSuffix expected below can only come from InitSyncSecSettings
    // clearing it.
    s.DirSuffix = QStringLiteral("x");
    InitSyncSecSettings(s, ProgramContext().Settings.SecCopySettings);
    EXPECT_EQ(s.DirPrefix, "_");
    EXPECT_EQ(s.DirSuffix, "");
    EXPECT_EQ(s.FileSuffix, "sync");
    EXPECT_EQ(s.MaxHist, 1);
}
