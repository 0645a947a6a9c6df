/*
 * Checks the short bracketed summary of what a source entry selects, the list text built around
 * it, and the caption and hint of a name filter. SelectionText takes the entry, a flag that is
 * true for the list and false for the log, and a callback that formats sizes. EntryDisplayText
 * puts the path in front of that summary, then shortens the path to the list's width or adds a
 * line with totals, as its flags and context ask. Formats are fixed by the fixture, so the
 * expected texts can be literals.
 */
#include "foundation/FormatSettings.h"
#include "tasks/SelectionText.h"

#include <gtest/gtest.h>

namespace {

// The "S" shows that a size went through this callback: 1024 must appear as "S1024".
QString sizeText(qint64 n)
{
    return QStringLiteral("S") + QString::number(n);
}

TExtensionList entry(TSubDirMode mode = TSubDirMode::Normal)
{
    TExtensionList e(TTimePeriod(), mode);
    // Without this, EntryDisplayText would show "(not available)" in place of the summary.
    e.IsAvailable = true;
    return e;
}

void setFilter(TExtensionList &e, const QString &text, TFilterMode mode, bool regular = false)
{
    e.FFilter.SetRegular(regular);
    e.FFilter.SetFilter(text);
    e.FFilter.SetMode(mode);
}

class SelectionTextTest : public ::testing::Test
{
protected:
    // Keeps dates such as "2024-05-01" and the comma in "12,345" independent of the machine's
    // locale.
    TFormatSettingsScope fs{TFormatSettings::Fixed()};
};

} // namespace

TEST_F(SelectionTextTest, NoFiltersAtAll)
{
    EXPECT_EQ(SelectionText(entry(), true, sizeText), " [all]");
    EXPECT_EQ(SelectionText(entry(), false, sizeText), " [all]");
}

TEST_F(SelectionTextTest, FullExample)
{
    TExtensionList e = entry();
    e.SubDirList.Add(QStringLiteral("C:\\a"));
    e.SubDirList.Add(QStringLiteral("C:\\b"));
    e.SubDirList.Add(QStringLiteral("C:\\c"));
    e.TmPeriod.Mode = TTimeMode::LastDays;
    e.TmPeriod.Days = 30;
    e.TmPeriod.TmRef = TTimeRef::Both;
    setFilter(e, QStringLiteral("*.doc|*.xls"), TFilterMode::Include);
    e.Attributes.Hidden = TAttrMode::Exclude;
    e.SizeLimits = TSizeLimits{TSizeMode::Larger, 1024, 0};
    e.Exclude.AddType(QStringLiteral("TMP"));
    // Shows the fixed order of the parts. Three tagged folders give "[-3]", with a minus because
    // IncludeDirs is off. The period, names, attributes and size share one bracket, and "[E]"
    // follows because the entry has an exclusion of its own.
    EXPECT_EQ(SelectionText(e, false, sizeText), " [-3] [not older than 30 days[B], only *.doc|*.xls [-h] >S1024] [E]");
}

TEST_F(SelectionTextTest, TimePartsAndMarks)
{
    struct Row
    {
        TTimeMode mode;
        TTimeRef ref;
        int days;
        const char *text;
    };
    // Modify is the usual time reference and gets no mark, while Create gives "[C]" and Both gives
    // "[B]". Only exactly 1 takes the singular, so 0 reads "0 days".
    const Row rows[] = {
        {TTimeMode::Newer, TTimeRef::Modify, 1, " [from 2024-05-01]"},
        {TTimeMode::Newer, TTimeRef::Create, 1, " [from 2024-05-01[C]]"},
        {TTimeMode::Older, TTimeRef::Modify, 1, " [to 2024-05-05]"},
        {TTimeMode::Span, TTimeRef::Both, 1, " [from 2024-05-01 to 2024-05-05[B]]"},
        {TTimeMode::Today, TTimeRef::Modify, 1, " [today from 08:30:00]"},
        {TTimeMode::LastDays, TTimeRef::Modify, 1, " [not older than 1 day]"},
        {TTimeMode::LastDays, TTimeRef::Modify, 0, " [not older than 0 days]"},
        {TTimeMode::PrevDays, TTimeRef::Modify, 12345, " [older than 12,345 days]"},
        {TTimeMode::Update, TTimeRef::Modify, 1, " [U]"},
    };
    for (const Row &r : rows) {
        TExtensionList e = entry();
        e.TmPeriod.Mode = r.mode;
        e.TmPeriod.TmRef = r.ref;
        e.TmPeriod.Days = r.days;
        // Both dates and the time are filled in for every row, so a mode that used a field not its
        // own would show it in the text.
        e.TmPeriod.Dat1 = EncodeDate(2024, 5, 1);
        e.TmPeriod.Dat2 = EncodeDate(2024, 5, 5);
        // 8.5 hours as a fraction of a day, shown as 08:30:00.
        e.TmPeriod.DayTime = 8.5 / 24;
        EXPECT_EQ(SelectionText(e, true, sizeText), QString::fromUtf8(r.text));
    }
}

TEST_F(SelectionTextTest, NameFilterWithAndWithoutPeriod)
{
    TExtensionList e = entry();
    setFilter(e, QStringLiteral("*.txt"), TFilterMode::Include);
    EXPECT_EQ(SelectionText(e, true, sizeText), " [only *.txt]"); // no leading comma
    e.TmPeriod.Mode = TTimeMode::Update;
    // A comma separates the period from the name filter only when there is a period. The "R:"
    // further down marks a regular expression.
    EXPECT_EQ(SelectionText(e, true, sizeText), " [U, only *.txt]");
    setFilter(e, QStringLiteral("*.bak"), TFilterMode::Exclude);
    e.TmPeriod.Mode = TTimeMode::All;
    EXPECT_EQ(SelectionText(e, true, sizeText), " [all except *.bak]");
    setFilter(e, QStringLiteral("^a.*"), TFilterMode::Include, true);
    EXPECT_EQ(SelectionText(e, true, sizeText), " [only R:^a.*]");
}

TEST_F(SelectionTextTest, LongFiltersAreCut)
{
    const QString f27 = QStringLiteral("*.aaa|*.bbb|*.ccc|*.ddd|*.e"); // 27 characters
    const QString f28 = f27 + u'e';
    ASSERT_EQ(f27.size(), 27);
    TExtensionList e = entry();
    setFilter(e, f27, TFilterMode::Include);
    EXPECT_EQ(SelectionText(e, true, sizeText), " [only " + f27 + "]");
    // 27 characters still fit. At 28 the text is cut to 25 plus "..", which makes 27 again.
    setFilter(e, f28, TFilterMode::Include);
    EXPECT_EQ(SelectionText(e, true, sizeText), " [only " + f28.left(25) + "..]");
    EXPECT_EQ(SelectionText(e, false, sizeText), " [only " + f28 + "]"); // the log keeps it whole

    // A file entry's list is cut to 75 characters in the log and always ends in "..".
    TExtensionList files = entry(TSubDirMode::Files);
    setFilter(files, QStringLiteral("a.txt|b.txt"), TFilterMode::Include);
    EXPECT_EQ(SelectionText(files, false, sizeText), " [F] [only a.txt|b.txt..]");
    QString many;
    // Ten names of 10 characters and ten of 11, separators included, make 210, well beyond the
    // limit of 75.
    for (int i = 0; i < 20; ++i)
        many += QStringLiteral("file%1.txt|").arg(i);
    setFilter(files, many, TFilterMode::Include);
    EXPECT_EQ(SelectionText(files, false, sizeText), " [F] [only " + many.left(75) + "..]");
}

TEST_F(SelectionTextTest, AttributesSizesAndMarks)
{
    TExtensionList e = entry();
    e.Attributes = TAttributes{TAttrMode::Include, TAttrMode::Exclude, TAttrMode::Include, TAttrMode::Exclude};
    EXPECT_EQ(SelectionText(e, true, sizeText), " [all [+a-r+h-s]]");
    // Cleared so that the size texts below stand alone.
    e.Attributes = TAttributes();
    // "Smaller" uses only the maximum, so the 5 must not appear.
    e.SizeLimits = TSizeLimits{TSizeMode::Smaller, 5, 10};
    EXPECT_EQ(SelectionText(e, true, sizeText), " [all <S10]");
    e.SizeLimits = TSizeLimits{TSizeMode::Between, 5, 10};
    EXPECT_EQ(SelectionText(e, true, sizeText), " [all S5..S10]");

    TExtensionList tagged = entry();
    // In this mode the count is shown even at 0, whereas an ordinary entry without tagged folders
    // shows no count at all.
    tagged.IncludeDirs = true; // "tagged only" with nothing tagged
    EXPECT_EQ(SelectionText(tagged, true, sizeText), " [+0] [all]");
    tagged.SubDirList.Add(QStringLiteral("C:\\x"));
    EXPECT_EQ(SelectionText(tagged, true, sizeText), " [+1] [all]");

    EXPECT_EQ(SelectionText(entry(TSubDirMode::Portable), true, sizeText), " [P] [all]");

    TExtensionList inc = entry();
    inc.InclMode = TIncludeMode::Include;
    EXPECT_EQ(SelectionText(inc, true, sizeText), " [all] [I]");
}

TEST_F(SelectionTextTest, EntryDisplayText)
{
    TExtensionList e = entry();
    e.VPath = QStringLiteral("E:\\Data\\Projects\\Current");
    e.VName = QStringLiteral("USB");
    e.ICount = 12345;
    e.IBytes = 99;

    TEntryDisplayContext ctx;
    ctx.SizeText = sizeText;
    ctx.ReplaceDriveByLabel = [](const QString &p, const QString &l) { return ":" + l + ":" + p.mid(2); };
    // While the window is hidden only the bare path is returned, without the summary and without
    // fitting.
    ctx.WindowVisible = false;
    EXPECT_EQ(EntryDisplayText(e, true, false, ctx), e.VPath);

    ctx.WindowVisible = true;
    // The first flag asks for fitting to the list and the second for the line with totals. The
    // drive is replaced by the volume label here; with NoVolCheck set below, the path keeps its
    // "E:".
    EXPECT_EQ(EntryDisplayText(e, false, true, ctx),
              ":USB:\\Data\\Projects\\Current [all]\r\n   12,345 files totaling S99");
    ctx.NoVolCheck = true;
    EXPECT_EQ(EntryDisplayText(e, false, false, ctx), "E:\\Data\\Projects\\Current [all]");

    e.IsAvailable = false;
    EXPECT_EQ(EntryDisplayText(e, false, false, ctx), "E:\\Data\\Projects\\Current (not available)");
    e.IsAvailable = true;

    // Fitting: one character is one unit of width; shortening drops characters from the middle.
    ctx.TextWidth = [](const QString &s) { return int(s.size()); };
    // Keeps three characters in front, then the dots, then the end of the path. Below 6 there is
    // no room for that and the path comes back whole.
    ctx.ShortenPath = [](const QString &p, int n) {
        return n < 6 ? p : p.left(3) + "..." + p.right(n - 6);
    };
    // The path has 24 characters and " [all]" has 6, together 30. To fit 24 the path must shrink
    // to 18, which is "E:\" plus "..." plus the last 12 characters.
    ctx.ListWidth = 24;
    const QString fitted = EntryDisplayText(e, true, false, ctx);
    EXPECT_LE(fitted.size(), 24);
    EXPECT_TRUE(fitted.startsWith("E:\\...")) << fitted.toStdString();
    EXPECT_TRUE(fitted.endsWith(" [all]"));
    // A list too narrow for the summary alone: the loop ends with the shortest path.
    ctx.ListWidth = 3;
    EXPECT_TRUE(EntryDisplayText(e, true, false, ctx).endsWith(" [all]"));

    // The path helpers' shortening by default.
    ctx.ShortenPath = nullptr;
    ctx.ListWidth = 26;
    const QString byDefault = EntryDisplayText(e, true, false, ctx);
    EXPECT_LE(byDefault.size(), 26) << byDefault.toStdString();
    EXPECT_TRUE(byDefault.contains("...")) << byDefault.toStdString();
    EXPECT_TRUE(byDefault.endsWith("Current [all]")) << byDefault.toStdString();
    ctx.ListWidth = 1;
    EXPECT_TRUE(EntryDisplayText(e, true, false, ctx).endsWith(" [all]"));

    e.ICount = 1;
    EXPECT_TRUE(EntryDisplayText(e, true, true, ctx).endsWith("\r\n   1 file totaling S99"));
    // With no files the size is left out altogether, although IBytes is still 99.
    e.ICount = 0;
    EXPECT_TRUE(EntryDisplayText(e, true, true, ctx).endsWith("\r\n   No files"));
}

TEST_F(SelectionTextTest, FileFilterDescription)
{
    TTextFilter f(true, true);
    TFileFilterDescription d = FileFilterDescription(f);
    EXPECT_EQ(d.Caption, "All files");
    EXPECT_FALSE(d.Regular);
    f.SetFilter(QStringLiteral("*.doc|*.xls"));
    f.SetMode(TFilterMode::Include);
    d = FileFilterDescription(f);
    EXPECT_EQ(d.Caption, "only *.doc|*.xls");
    // The hint puts each alternative on a line of its own, with the "|" turned into a line break.
    EXPECT_EQ(d.Hint, "*.doc\n*.xls");
    f.SetMode(TFilterMode::Exclude);
    EXPECT_EQ(FileFilterDescription(f).Caption, "all except *.doc|*.xls");
    f.SetRegular(true);
    f.SetFilter(QStringLiteral("^a|^b"));
    d = FileFilterDescription(f);
    EXPECT_TRUE(d.Regular);
    // The caption carries no "R:" as SelectionText does; the Regular flag tells the caller
    // instead.
    EXPECT_EQ(d.Caption, "all except ^a|^b");
}
