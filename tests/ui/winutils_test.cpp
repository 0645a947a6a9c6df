// Window helpers without screens: text measuring, ellipsis, filters, scaling rules,
// system actions and code pages.
#include "support/gui/ModalDriver.h"
#include "support/TestSupport.h"
#include "ui/Graphics.h"
#include "ui/WinUtils.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Every character is 10 pixels wide.
int tenPerChar(const QString &s) { return int(s.size()) * 10; }

QString powerLog()
{
    return qEnvironmentVariable("ORVANE_POWER_LOG");
}

// A missing file reads as empty, so "nothing logged yet" and "no log file" look the same to the
// tests.
QByteArray readPowerLog()
{
    QFile f(powerLog());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The margins at 96 PPI are 20 at the left, top and right and 30 at the bottom, scaled with the
// PPI: 1280 - 200 - 20 = 1060 and 1024 - 100 - 30 = 894. They apply only once an edge is crossed,
// so top 0 stays 0 while top -10 becomes 20. Left and top win when the window is too large: 1280 -
// 1500 - 20 = -240 is raised to 20.
TEST(WinUtils, FitRectToWorkAreaKeepsScaledMargins)
{
    struct Case
    {
        int ppi, left, top, w, h, expLeft, expTop;
    } cases[] = {
        {96, 100, 100, 200, 100, 100, 100},       // inside: unchanged
        {96, 1200, 1000, 200, 100, 1060, 894},    // right and bottom edges: 20 and 30
        {144, 1200, 1000, 200, 100, 1050, 879},   // at 144 PPI: 30 and 45
        {96, -50, -10, 200, 100, 20, 20},         // left and top edges
        {96, 0, 0, 1500, 100, 20, 0},             // wider than the work area: left edge + margin
        {120, 1270, 500, 100, 100, 1155, 500},    // 20 scaled to 125 % is 25
    };
    for (const Case &c : cases) {
        int l = c.left, t = c.top;
        // The height is passed before the width, the reverse of the order in the case table.
        FitRectToWorkArea(QRect(0, 0, 1280, 1024), c.ppi, l, t, c.h, c.w);
        EXPECT_EQ(l, c.expLeft) << c.ppi << " " << c.left;
        EXPECT_EQ(t, c.expTop) << c.ppi << " " << c.top;
    }
    // a work area that does not start at 0 (second monitor)
    int l = 2500, t = -5;
    // The margins count from the area's own edges: 2500 + 300 passes the right edge at 2560, so
    // left becomes 2240.
    FitRectToWorkArea(QRect(1280, 0, 1280, 720), 96, l, t, 200, 300);
    EXPECT_EQ(l, 2560 - 300 - 20);
    EXPECT_EQ(t, 20);
}

TEST(WinUtils, LinesAndTextSizes)
{
    // An empty text still counts as one line.
    EXPECT_EQ(LineCount(QString()), 1);
    EXPECT_EQ(LineCount(QStringLiteral("a\r\nb")), 2);
    EXPECT_EQ(LineCount(QStringLiteral("a\r\n")), 2); // the empty last line counts
    EXPECT_EQ(LineCount(QStringLiteral("a\nb\nc")), 3);
    const QFont f = MakeFont(QStringLiteral("Tahoma"), -11);
    const QFontMetrics fm(f);
    // The widest line decides, and the line ends add nothing to it.
    EXPECT_EQ(MaxLineWidth(QStringLiteral("ab\r\nabcdef\r\nabc"), fm), fm.horizontalAdvance(QStringLiteral("abcdef")));
    const QSize s = GetTextSize(QStringLiteral("x\r\ny\r\nz"), f);
    EXPECT_EQ(s.height(), 3 * fm.height());
    EXPECT_EQ(MaxItemWidth({QStringLiteral("a"), QStringLiteral("wwww")}, f), fm.horizontalAdvance(QStringLiteral("wwww")));
}

// The short form is three characters and "...", here 60 pixels. If that is not below the limit it
// is returned without a look at the whole text, which is why "abcdef" is cut at 60 although it
// would fit exactly. At 70 one more character has room: "abcd...".
TEST(WinUtils, EllipsisTextCutsAtTheEnd)
{
    struct Case
    {
        const char *text;
        int max;
        const char *expected;
    } cases[] = {
        {"abc", 5, "abc"},                // three characters stay even when too wide
        {"abcdef", 70, "abcdef"},         // fits
        {"abcdef", 60, "abc..."},         // the short form is checked first
        {"abcdefgh", 60, "abc..."},       // short form exactly as wide: short form
        {"abcdefghij", 70, "abcd..."},
        {"abcdefghij", 20, "abc..."},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EllipsisText(QString::fromLatin1(c.text), tenPerChar, c.max), QString::fromLatin1(c.expected))
            << c.text << " " << c.max;
}

// Folders are dropped from the left until the rest fits. The full path has 34 characters, 340
// pixels, so at 330 "Users" goes and 320 remain; at 300 "anna" goes too, leaving 270. Then the
// drive goes, then the dots. The bare file name is never cut, even when its 100 pixels exceed a
// limit of 50.
TEST(WinUtils, MinimizeNameKeepsTheFileName)
{
    const QString p = QStringLiteral("C:\\Users\\anna\\Documents\\report.txt");
    struct Case
    {
        int max;
        const char *expected;
    } cases[] = {
        {400, "C:\\Users\\anna\\Documents\\report.txt"},
        {330, "C:\\...\\anna\\Documents\\report.txt"},
        {300, "C:\\...\\Documents\\report.txt"},
        {200, "C:\\...\\report.txt"},
        {160, "...\\report.txt"},
        {50, "report.txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MinimizeName(p, tenPerChar, c.max), QString::fromLatin1(c.expected)) << c.max;
    // Without a drive letter only the leading backslash stays in front of the dots: server and
    // share are dropped, and 14 characters make 140 pixels.
    EXPECT_EQ(MinimizeName(QStringLiteral("\\\\srv\\share\\dir\\f.txt"), tenPerChar, 150),
              QStringLiteral("\\...\\dir\\f.txt"));
}

// The index counts pairs of text and mask from 1 and ignores case. An extension that no mask names
// gives the last filter, here 2.
TEST(WinUtils, FilterIndex)
{
    const QString filter = QStringLiteral("Text files|*.txt;*.log|Task files|*.buj|All files|*.*");
    EXPECT_EQ(GetFilterIndex(filter, QStringLiteral(".LOG")), 1);
    EXPECT_EQ(GetFilterIndex(filter, QStringLiteral(".buj")), 2);
    EXPECT_EQ(GetFilterIndex(QStringLiteral("Text|*.txt|Task|*.buj"), QStringLiteral(".zip")), 2);
}

TEST(WinUtils, ImagesRescaleOnlyFrom120Percent)
{
    EXPECT_FALSE(ImageScaleNeeded(96, 110)); // 115 %
    EXPECT_TRUE(ImageScaleNeeded(96, 120));  // 125 %
    EXPECT_TRUE(ImageScaleNeeded(96, 144));
    TImageList il(16, 16);
    QPixmap p(16, 16);
    p.fill(Qt::blue);
    il.Add(p);
    // 110 of 96 is below the threshold, so the list keeps its size. At 120 it becomes 16 * 120 /
    // 96 = 20, and the pictures themselves are resized too.
    ScaleImageList(il, 96, 110);
    EXPECT_EQ(il.Width(), 16);
    ScaleImageList(il, 96, 120);
    EXPECT_EQ(il.Width(), 20);
    EXPECT_EQ(il.Get(0).size(), QSize(20, 20));
    EXPECT_EQ(MulDiv(16, 120, 96), 20);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2); // halves round away from zero
}

TEST(WinUtils, SystemActionsAskAndGoThroughThePowerLog)
{
    // An ASSERT, so that without the variable the test ends before any system action is called.
    ASSERT_FALSE(powerLog().isEmpty()) << "tests must run with ORVANE_POWER_LOG";
    // The log is compared as a whole at the end, so lines of an earlier run must go.
    QFile::remove(powerLog());
    {
        orvtest::ModalDriver d;
        d.click(QStringLiteral("&No"));
        EXPECT_FALSE(ExitWindowsPrompt(QStringLiteral("Shut down now?"), EWX_SHUTDOWN, 0));
    }
    EXPECT_TRUE(readPowerLog().isEmpty());
    {
        orvtest::ModalDriver d;
        d.click(QStringLiteral("&Yes"));
        EXPECT_TRUE(ExitWindowsPrompt(QStringLiteral("Restart now?"), EWX_REBOOT | EWX_FORCE, 0));
    }
    // No driver is waiting from here on: with an empty question the call must act without opening
    // a dialog, which would block the test.
    EXPECT_TRUE(ExitWindowsPrompt(QString(), EWX_LOGOFF, 0));
    EXPECT_TRUE(ExitWindowsPrompt(QString(), EWX_SHUTDOWN | EWX_POWEROFF, 0));
    EXPECT_TRUE(ShutdownPrompt(QString(), false, 0));
    EXPECT_TRUE(StandbyOrHibernate(false));
    EXPECT_TRUE(StandbyOrHibernate(true));
    // One line for each accepted call, in call order. The refused shutdown is missing, and
    // EWX_POWEROFF turns "shutdown" into "poweroff".
    EXPECT_EQ(readPowerLog(), QByteArray("reboot force\nlogoff\npoweroff\nshutdown force\nsuspend\nhibernate\n"));
}

TEST(WinUtils, CodePageList)
{
    QList<TCodePageEntry> list;
    ASSERT_TRUE(GetCodePageList(list, QStringLiteral("Automatic")));
    ASSERT_GT(list.size(), 10);
    // The leading space sorts before letters and digits, which keeps this entry first in the order
    // checked below.
    EXPECT_EQ(list.first().Text, QStringLiteral(" Automatic"));
    EXPECT_EQ(list.first().CodePage, 0);
    bool found = false;
    for (const TCodePageEntry &e : list)
        if (e.CodePage == 1252) {
            EXPECT_EQ(e.Text, QStringLiteral("ANSI - Latin I - (1252)"));
            found = true;
        }
    EXPECT_TRUE(found);
    for (qsizetype i = 1; i < list.size(); ++i)
        EXPECT_LE(list[i - 1].Text.compare(list[i].Text, Qt::CaseInsensitive), 0);
}
