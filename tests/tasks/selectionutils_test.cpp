#include "tasks/SelectionUtils.h"

#include <gtest/gtest.h>

namespace {

TDateTime day(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}
TDateTime at(int y, int m, int d, int h, int mi, int s = 0)
{
    return EncodeDateTime(y, m, d, h, mi, s);
}

TFileInfo file(const QString &name, qint64 size = 0, quint32 attr = 0, TDateTime written = 0,
               TDateTime created = 0)
{
    TFileInfo info;
    info.Name = name;
    info.Size = size;
    info.Attr = attr;
    info.DateTime = written;
    info.CreationTime = created;
    return info;
}

TSelectionTimes times(TDateTime todayStart, TDateTime lastBackup = 0)
{
    TSelectionTimes t;
    t.TodayStart = todayStart;
    t.LastBackupTime = lastBackup;
    return t;
}

TTimePeriod period(TTimeMode mode)
{
    TTimePeriod p;
    p.Mode = mode;
    return p;
}

} // namespace

TEST(SelectionUtils, Attributes)
{
    struct Row
    {
        TAttributes a;
        quint32 attr;
        bool pass;
    };
    const TAttributes ignore;
    TAttributes archOnlyNotHidden;
    archOnlyNotHidden.Archive = TAttrMode::Include;
    archOnlyNotHidden.Hidden = TAttrMode::Exclude;
    TAttributes roAndSys;
    roAndSys.ReadOnly = TAttrMode::Include;
    roAndSys.System = TAttrMode::Include;
    TAttributes notSystem;
    notSystem.System = TAttrMode::Exclude;
    const Row rows[] = {
        {ignore, 0, true},
        {ignore, faArchive | faHidden | faSysFile | faReadOnly, true},
        {archOnlyNotHidden, faArchive | faHidden, false}, // hidden file with archive bit
        {archOnlyNotHidden, 0, false},                    // plain file without archive bit
        {archOnlyNotHidden, faArchive, true},             // plain file with archive bit
        {archOnlyNotHidden, faArchive | faReadOnly, true},
        {roAndSys, faReadOnly, false},                    // every "Only" must be set
        {roAndSys, faReadOnly | faSysFile, true},
        {notSystem, faSysFile | faArchive, false},
        {notSystem, faHidden, true},
    };
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(MatchesAttributes(rows[i].a, rows[i].attr), rows[i].pass) << "row " << i;
}

TEST(SelectionUtils, SizeLimits)
{
    struct Row
    {
        TSizeMode mode;
        qint64 size;
        bool pass;
    };
    // MinSize 100, MaxSize 1000.
    const Row rows[] = {
        {TSizeMode::All, 0, true},           {TSizeMode::All, 1LL << 40, true},
        {TSizeMode::Smaller, 999, true},     {TSizeMode::Smaller, 1000, false}, // exactly MaxSize fails "smaller"
        {TSizeMode::Larger, 101, true},      {TSizeMode::Larger, 100, false},   // exactly MinSize fails "larger"
        {TSizeMode::Between, 100, true},     {TSizeMode::Between, 1000, true},  // both ends included
        {TSizeMode::Between, 99, false},     {TSizeMode::Between, 1001, false},
        {TSizeMode::Smaller, 0, true},       {TSizeMode::Larger, 1000, true},   // "larger" looks at MinSize only
    };
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(MatchesSizeLimits(TSizeLimits{rows[i].mode, 100, 1000}, rows[i].size), rows[i].pass)
            << "row " << i;
}

TEST(SelectionUtils, TimeStamps)
{
    const TDateTime todayStart = day(2024, 5, 10);
    const TDateTime lastBackup = at(2024, 5, 8, 12, 0);
    struct Row
    {
        TTimeMode mode;
        int days;
        TDateTime t;
        bool pass;
    };
    const Row rows[] = {
        {TTimeMode::All, 0, 0, true},
        {TTimeMode::Newer, 0, day(2024, 5, 1), true},                 // Dat1 itself included
        {TTimeMode::Newer, 0, at(2024, 4, 30, 23, 59, 59), false},
        {TTimeMode::Older, 0, at(2024, 5, 4, 23, 59, 59), true},
        {TTimeMode::Older, 0, day(2024, 5, 5), false},                // the day Dat2 is not included
        {TTimeMode::Older, 0, at(2024, 5, 5, 0, 0, 1), false},
        {TTimeMode::Span, 0, day(2024, 5, 1), true},
        {TTimeMode::Span, 0, at(2024, 5, 5, 23, 59), true},           // last day included
        {TTimeMode::Span, 0, day(2024, 5, 6), false},
        {TTimeMode::Span, 0, at(2024, 4, 30, 23, 59), false},
        {TTimeMode::Today, 0, at(2024, 5, 10, 8, 0), true},           // DayTime 08:00
        {TTimeMode::Today, 0, at(2024, 5, 10, 7, 59, 59), false},
        {TTimeMode::LastDays, 0, day(2024, 5, 10), true},             // 0 days: today only
        {TTimeMode::LastDays, 0, at(2024, 5, 9, 23, 59, 59), false},
        {TTimeMode::LastDays, 1, at(2024, 5, 9, 0, 0, 1), true},
        {TTimeMode::LastDays, 1, at(2024, 5, 8, 23, 59), false},
        {TTimeMode::PrevDays, 0, at(2024, 5, 9, 23, 59, 59), true},   // 0 days: everything before today
        {TTimeMode::PrevDays, 0, day(2024, 5, 10), false},
        {TTimeMode::PrevDays, 3, at(2024, 5, 6, 23, 0), true},
        {TTimeMode::PrevDays, 3, day(2024, 5, 7), false},
        {TTimeMode::Update, 0, lastBackup, false},                    // equal to the last backup: excluded
        {TTimeMode::Update, 0, lastBackup + 1.0 / 86400, true},
        {TTimeMode::Off, 0, day(2024, 5, 10), false},
        {TTimeMode::Error, 0, day(2024, 5, 10), false},
        {TTimeMode::Prompt, 0, day(2024, 5, 10), false},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        TTimePeriod p = period(rows[i].mode);
        p.Days = rows[i].days;
        p.DayTime = 8.0 / 24;
        p.Dat1 = day(2024, 5, 1);
        p.Dat2 = day(2024, 5, 5);
        EXPECT_EQ(MatchesTimeStamp(p, rows[i].t, times(todayStart, lastBackup)), rows[i].pass) << "row " << i;
    }
}

TEST(SelectionUtils, TimesBeforeTheEpochDayTruncateTowardsZero)
{
    // Int(T) cuts the fraction toward zero; a time of day on the base day stays at day 0.
    TTimePeriod p = period(TTimeMode::LastDays);
    p.Days = 0;
    EXPECT_TRUE(MatchesTimeStamp(p, 0.5, times(0)));
}

TEST(SelectionUtils, TimeReference)
{
    const TDateTime todayStart = day(2024, 5, 10);
    TTimePeriod p = period(TTimeMode::LastDays);
    p.Days = 1;
    // Written last year, copied in (created) today.
    const TFileInfo info = file(QStringLiteral("a.txt"), 0, 0, day(2023, 6, 1), at(2024, 5, 10, 9, 0));
    p.TmRef = TTimeRef::Modify;
    EXPECT_FALSE(MatchesTimePeriod(p, info, times(todayStart)));
    p.TmRef = TTimeRef::Create;
    EXPECT_TRUE(MatchesTimePeriod(p, info, times(todayStart)));
    p.TmRef = TTimeRef::Both;
    EXPECT_TRUE(MatchesTimePeriod(p, info, times(todayStart)));
    const TFileInfo old = file(QStringLiteral("b.txt"), 0, 0, day(2023, 6, 1), day(2023, 6, 1));
    EXPECT_FALSE(MatchesTimePeriod(p, old, times(todayStart)));
}

// A walk lists without attributes only where no filter of the entry looks at them or at the
// creation time: the attribute marks, a period by creation time (the entry's, or the command
// line's, which takes its place).
TEST(SelectionUtils, FiltersReadAttributesOnlyWhereAFilterLooksAtThem)
{
    struct Case
    {
        const char *what;
        TAttrMode hidden;
        TTimeMode mode;
        TTimeRef ref;
        TTimeMode cmdMode; // TTimeMode::Off: no period on the command line
        TTimeRef cmdRef;
        bool reads;
    };
    const Case cases[] = {
        {"no filter", TAttrMode::Ignore, TTimeMode::All, TTimeRef::Modify, TTimeMode::Off, TTimeRef::Modify, false},
        {"only hidden files", TAttrMode::Include, TTimeMode::All, TTimeRef::Modify, TTimeMode::Off, TTimeRef::Modify, true},
        {"no hidden files", TAttrMode::Exclude, TTimeMode::All, TTimeRef::Modify, TTimeMode::Off, TTimeRef::Modify, true},
        {"period by write time", TAttrMode::Ignore, TTimeMode::LastDays, TTimeRef::Modify, TTimeMode::Off, TTimeRef::Modify, false},
        {"period by creation time", TAttrMode::Ignore, TTimeMode::LastDays, TTimeRef::Create, TTimeMode::Off, TTimeRef::Modify, true},
        {"period by either time", TAttrMode::Ignore, TTimeMode::Newer, TTimeRef::Both, TTimeMode::Off, TTimeRef::Modify, true},
        {"every file, whatever the time it names", TAttrMode::Ignore, TTimeMode::All, TTimeRef::Create, TTimeMode::Off, TTimeRef::Modify, false},
        {"command line by write time over the entry's", TAttrMode::Ignore, TTimeMode::LastDays, TTimeRef::Create, TTimeMode::LastDays, TTimeRef::Modify, false},
        {"command line by creation time", TAttrMode::Ignore, TTimeMode::All, TTimeRef::Modify, TTimeMode::LastDays, TTimeRef::Create, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TExtensionList e(TTimePeriod(), TSubDirMode::Normal);
        e.Attributes.Hidden = c.hidden;
        e.TmPeriod = period(c.mode);
        e.TmPeriod.TmRef = c.ref;
        TSelectionTimes t = times(day(2024, 5, 10));
        t.CmdTmPeriod.Mode = c.cmdMode;
        t.CmdTmPeriod.TmRef = c.cmdRef;
        EXPECT_EQ(FiltersReadAttributes(e, t), c.reads);
    }
}

// A walk works out the local times of its files only where a period compares them: the entry's,
// or the command line's, which takes its place.
TEST(SelectionUtils, FiltersReadTimesOnlyWhereAPeriodComparesThem)
{
    struct Case
    {
        const char *what;
        TTimeMode mode;
        TTimeRef ref;
        TTimeMode cmdMode; // TTimeMode::Off: no period on the command line
        bool reads;
    };
    const Case cases[] = {
        {"every file", TTimeMode::All, TTimeRef::Modify, TTimeMode::Off, false},
        {"every file, whatever the time it names", TTimeMode::All, TTimeRef::Both, TTimeMode::Off, false},
        {"period by write time", TTimeMode::LastDays, TTimeRef::Modify, TTimeMode::Off, true},
        {"period by creation time", TTimeMode::Older, TTimeRef::Create, TTimeMode::Off, true},
        {"since the last backup", TTimeMode::Update, TTimeRef::Modify, TTimeMode::Off, true},
        {"command line period over every file", TTimeMode::All, TTimeRef::Modify, TTimeMode::Today, true},
        {"command line's every file over a period", TTimeMode::LastDays, TTimeRef::Modify, TTimeMode::All, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TExtensionList e(TTimePeriod(), TSubDirMode::Normal);
        e.TmPeriod = period(c.mode);
        e.TmPeriod.TmRef = c.ref;
        TSelectionTimes t = times(day(2024, 5, 10));
        t.CmdTmPeriod.Mode = c.cmdMode;
        EXPECT_EQ(FiltersReadTimes(e, t), c.reads);
    }
}

TEST(SelectionUtils, FileFiltersInOrderAndCommandLinePeriod)
{
    TExtensionList e(TTimePeriod(), TSubDirMode::Normal);
    const TDateTime todayStart = day(2024, 5, 10);
    const TFileInfo doc = file(QStringLiteral("Report.DOC"), 500, faArchive, day(2024, 5, 9));
    EXPECT_TRUE(IsFileSelected(doc, e, times(todayStart)));

    e.FFilter.SetFilter(QStringLiteral("*.doc|*.xls"));
    e.FFilter.SetMode(TFilterMode::Include);
    EXPECT_TRUE(IsFileSelected(doc, e, times(todayStart)));
    EXPECT_FALSE(IsFileSelected(file(QStringLiteral("a.txt"), 500, faArchive, day(2024, 5, 9)), e, times(todayStart)));
    // The name given separately is the one filtered.
    EXPECT_FALSE(MatchesFileFilters(QStringLiteral("x.txt"), doc, e, times(todayStart)));

    e.Attributes.Archive = TAttrMode::Exclude;
    EXPECT_FALSE(IsFileSelected(doc, e, times(todayStart)));
    e.Attributes.Archive = TAttrMode::Ignore;

    e.SizeLimits = TSizeLimits{TSizeMode::Smaller, 0, 500};
    EXPECT_FALSE(IsFileSelected(doc, e, times(todayStart)));
    e.SizeLimits = TSizeLimits();

    e.TmPeriod.Mode = TTimeMode::Newer;
    e.TmPeriod.Dat1 = day(2024, 5, 10);
    EXPECT_FALSE(IsFileSelected(doc, e, times(todayStart)));

    // A period from the command line replaces the entry's.
    TSelectionTimes t = times(todayStart);
    t.CmdTmPeriod = period(TTimeMode::All);
    EXPECT_TRUE(IsFileSelected(doc, e, t));
    // An unreadable one selects nothing, whatever the entry says.
    e.TmPeriod.Mode = TTimeMode::All;
    t.CmdTmPeriod = period(TTimeMode::Error);
    EXPECT_FALSE(IsFileSelected(doc, e, t));
}

TEST(SelectionUtils, FileTypes)
{
    struct Row
    {
        const char *name;
        const char *type;
    };
    const Row rows[] = {
        {"report.", "<ohne>"},      // ends in a period
        {"Makefile", "<ohne>"},
        {"photo.JPG", "JPG"},
        {"photo.jpg", "JPG"},
        {".profile", "PROFILE"},
        {"archive.tar.gz", "GZ"},
        {"dir.d\\file", "<ohne>"},  // a delimiter after the period
        {"C:file", "<ohne>"},
        {"straße.äöü", "ÄÖÜ"},      // upper-cased by Unicode rules
        {"data.bAk~2_z", "BAK~2_Z"}, // ASCII: letters raised, the rest kept
        {"notes.txé", "TXÉ"},        // ASCII and beyond in one extension
    };
    for (const Row &r : rows)
        EXPECT_EQ(FileTypeOf(QString::fromUtf8(r.name)), QString::fromUtf8(r.type)) << r.name;
}

TEST(SelectionUtils, TypeLists)
{
    TExtensionList e(TTimePeriod(), TSubDirMode::Normal);
    QString ext;
    // (the form without the type answers alike)
    const auto matches = [&e, &ext](const char *name) {
        const bool m = MatchesExtension(QString::fromUtf8(name), e, ext);
        EXPECT_EQ(MatchesExtension(QString::fromUtf8(name), e), m) << name;
        return m;
    };
    // Exclude mode with nothing excluded: every type passes, also unseen ones.
    EXPECT_TRUE(matches("a.new"));
    EXPECT_EQ(ext, "NEW");

    e.Exclude.AddType(QStringLiteral("TMP"));
    e.Exclude.AddType(QStringLiteral("<ohne>"));
    EXPECT_FALSE(matches("x.tmp"));
    EXPECT_FALSE(matches("README"));
    EXPECT_EQ(ext, "<ohne>");
    EXPECT_TRUE(matches("x.txt"));

    // Include mode with nothing included: no type passes.
    e.InclMode = TIncludeMode::Include;
    EXPECT_FALSE(matches("x.txt"));
    e.Include.AddType(QStringLiteral("txt")); // lookup ignores case
    EXPECT_TRUE(matches("x.TXT"));
    EXPECT_FALSE(matches("x.unseen")); // not seen by the scan
    EXPECT_EQ(ext, "UNSEEN");
}
