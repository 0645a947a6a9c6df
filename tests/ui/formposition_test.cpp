// Recent task files in history lists, and stored form positions on two monitors (1280x1024 at 96 PPI and, right of it, 1920x1080 at
// 144 PPI): the placement rule, a monitor that is gone, a changed pixels-per-inch value, saving.
#include "support/gui/GuiScreens.h"
#include "ui/HistoryList.h"
#include "ui/OrvFormUtils.h"
#include "ui/WinUtils.h"
#include "foundation/ProgramSettings.h"
#include "foundation/OrvUtils.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

ORV_GUI_SCREENS("two-screens");

TEST(FormPosition, PlacementRuleOnAWorkArea)
{
    const QRect area(0, 0, 1280, 1024);
    struct Case
    {
        const char *what;
        int x, y, w, h;
        int ex, ey, ew, eh;
    } cases[] = {
        {"inside", 100, 100, 400, 300, 100, 100, 400, 300},
        {"right and bottom edges passed", 1100, 900, 400, 300, 830, 674, 400, 300},
        {"left of and above the area", -300, -20, 400, 300, 50, 50, 400, 300},
        {"at the left edge", 0, 0, 400, 300, 50, 50, 400, 300},
        {"larger than the area", 10, 10, 2000, 1500, 10, 10, 1180, 924},
        {"larger and outside", 900, 800, 2000, 1500, 50, 50, 1180, 924},
    };
    for (const Case &c : cases) {
        TFormPos p;
        p.w = c.w;
        p.h = c.h;
        int x = c.x, y = c.y;
        FitFormPosToWorkArea(p, x, y, area);
        EXPECT_EQ(QRect(x, y, p.w, p.h), QRect(c.ex, c.ey, c.ew, c.eh)) << c.what;
    }
    // A work area that does not start at 0.
    TFormPos p;
    p.w = 300;
    p.h = 200;
    int x = 1000, y = 10;
    FitFormPosToWorkArea(p, x, y, QRect(1280, 0, 1280, 720));
    EXPECT_EQ(QPoint(x, y), QPoint(1330, 10));
}

TEST(FormPosition, GoneMonitorAndChangedPixelsPerInch)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    QWidget f;
    f.resize(300, 200);

    // Stored on a 144-PPI monitor far right of both monitors: the nearest one gets it, 50 pixels
    // inside. Qt scales that monitor, so its pixels per inch in the kit's coordinates are 96:
    // the form keeps its designed size and the stored size follows it.
    TFormPos p;
    p.xmult = 5000;
    p.ymult = 100;
    p.w = 500;
    p.h = 400;
    p.dpi = 144;
    int x = 0, y = 0;
    QScreen *s = MonitorOfFormPos(p, x, y);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name(), QStringLiteral("Right"));
    EXPECT_EQ(QPoint(x, y), QPoint(5000, 100));
    FitFormToMonitor(p, &f);
    const QRect area = s->availableGeometry();
    EXPECT_EQ(f.pos().x(), area.x() + area.width() - 500 - 50);
    EXPECT_EQ(f.pos().y(), 100);
    EXPECT_EQ(f.size(), QSize(300, 200));
    EXPECT_EQ(p.w, 300);
    EXPECT_EQ(p.h, 200);
    EXPECT_EQ(p.wdiff, 0);

    // Stored at the monitor's own PPI: the stored size is applied.
    TFormPos q;
    q.xmult = 100;
    q.ymult = 100;
    q.w = 640;
    q.h = 480;
    q.dpi = 96;
    FitFormToMonitor(q, &f);
    EXPECT_EQ(f.size(), QSize(640, 480));
    EXPECT_EQ(f.pos(), QPoint(100, 100));

    // Saving: nothing while hidden; the several-monitor fields when shown.
    TFormPos saved;
    SaveFormPosition(saved, &f);
    EXPECT_EQ(saved.w, 0);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    SaveFormPosition(saved, &f);
    EXPECT_EQ(saved.xmult, f.frameGeometry().x());
    EXPECT_EQ(saved.ymult, f.frameGeometry().y());
    EXPECT_EQ(saved.xprim, 0);
    EXPECT_EQ(QSize(saved.w, saved.h), QSize(640, 480));
    f.hide();

    QWidget onRight;
    onRight.setScreen(s);
    onRight.move(area.topLeft() + QPoint(10, 10));
    EXPECT_EQ(ScaleForMonitor(100, &onRight), 100); // Qt scales that screen already
}

TEST(FormPosition, FixedSizeDialogTakesTheStoredSize)
{
    QDialog f;
    f.setFixedSize(200, 100);
    TFormPos p;
    p.xmult = 200;
    p.ymult = 200;
    p.w = 320;
    p.h = 240;
    p.dpi = 96;
    FitFormToMonitor(p, &f);
    EXPECT_EQ(f.size(), QSize(320, 240));
}

TEST(RecentFiles, HistoryListsOfTaskFiles)
{
    const QString tasks = QStringLiteral("C:\\Tasks");
    THistoryList list;
    list.AssignList({QStringLiteral("old.buj"), QStringLiteral("C:\\Tasks\\Daily.buj"), QStringLiteral("D:\\x.buj")});
    AddRecentFile(&list, QStringLiteral("C:\\Tasks\\Daily.buj"), tasks);
    EXPECT_EQ(list.Strings(), (QStringList{"Daily.buj", "old.buj", "D:\\x.buj"}));
    AddRecentFile(&list, QStringLiteral("D:\\x.buj"), tasks);
    EXPECT_EQ(list.Strings(), (QStringList{"D:\\x.buj", "Daily.buj", "old.buj"}));

    // Entries with an object (comment lines) stay out; the order of the list is kept.
    QObject comment;
    const TRecentEntries shown{{QStringLiteral("a.rsj"), nullptr},
                                  {QStringLiteral("; restore tasks"), &comment},
                                  {QStringLiteral("b.rsj"), nullptr}};
    ListToHistory(shown, &list);
    EXPECT_EQ(list.Strings(), (QStringList{"a.rsj", "b.rsj"}));
}

