// Progress bar controls: bar geometry, the bouncing and sliding blocks, status and timer,
// nudges, and what a painted bar shows.
#include "ui/Graphics.h"
#include "ui/NewProgressBar.h"
#include "ui/Timer.h"
#include "foundation/Ordinals.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(ProgressBarGeometry, InsetAndPositionBar)
{
    EXPECT_EQ(ProgressBarInset(11, 1, 1), 2);
    EXPECT_EQ(ProgressBarInset(11, 1, 0), 1);
    EXPECT_EQ(ProgressBarInset(6, 1, 5), 2); // more than half the height: height div 2 - 1

    struct Case
    {
        int width, position, min, max;
        int left, right;
    } cases[] = {
        {151, 50, 0, 100, 2, 76},   // 2 + MulDiv(50, 147, 100)
        {151, 0, 0, 100, 2, 2},     // empty
        {151, 100, 0, 100, 2, 149}, // full, up to the inset
        {151, 30, 20, 40, 2, 76},   // measured from the minimum
        {151, 5, 5, 5, 2, 1},       // zero range draws nothing
    };
    for (const Case &c : cases) {
        const QRect r = NormalBarRect(c.width, 11, 2, c.position, c.min, c.max);
        EXPECT_EQ(r.left(), c.left) << c.position << " of " << c.min << ".." << c.max;
        EXPECT_EQ(r.left() + r.width(), c.right) << c.position << " of " << c.min << ".." << c.max;
        EXPECT_EQ(r.top(), 2);
        EXPECT_EQ(r.top() + r.height(), 9);
    }
}

TEST(ProgressBarGeometry, BouncingBlockTurnsAtBothEnds)
{
    // 151 wide, block 50, inset 2: the offset runs 0..98 and restarts at 99.
    int offset = 0;
    bool forward = true;
    QList<int> lefts;
    int turns = 0;
    bool lastDir = forward;
    for (int tick = 0; tick < 110; ++tick) {
        const QRect r = ReverseBlockRect(151, 11, 2, 50, offset, forward);
        EXPECT_EQ(r.width(), 50);
        EXPECT_GE(r.left(), 0);
        EXPECT_LE(r.left() + r.width(), 151);
        if (forward != lastDir) {
            ++turns;
            lastDir = forward;
        }
        lefts.append(r.left());
        offset += 2;
    }
    // forwards from the left edge, backwards from the right edge, forwards again
    EXPECT_EQ(lefts.first(), 2);
    EXPECT_EQ(lefts[49], 100);  // offset 98, the last step forwards
    EXPECT_EQ(lefts[50], 99);   // turned: starts at the right end
    EXPECT_EQ(lefts[99], 1);    // back at the left
    EXPECT_EQ(lefts[100], 2);   // turned again
    EXPECT_EQ(turns, 2);
    EXPECT_TRUE(forward);
}

TEST(ProgressBarGeometry, SlidingBlockEntersAndStartsAgain)
{
    int offset = 5; // block width div 10
    QRect r = ContinuousBlockRect(151, 11, 2, 50, offset);
    EXPECT_EQ(r.left(), 2);      // still entering: the left edge stays at the inset
    EXPECT_EQ(r.left() + r.width(), 5);
    offset = 120;
    r = ContinuousBlockRect(151, 11, 2, 50, offset);
    EXPECT_EQ(r.left(), 70);
    EXPECT_EQ(r.left() + r.width(), 120);
    offset = 180; // leaving: the right edge stops at the inset
    r = ContinuousBlockRect(151, 11, 2, 50, offset);
    EXPECT_EQ(r.left() + r.width(), 149);
    offset = 196; // width + block - block div 10: starts again
    ContinuousBlockRect(151, 11, 2, 50, offset);
    EXPECT_EQ(offset, 5);
}

TEST(ProgressBar, StyleSwitchStartsAndStopsTheAnimation)
{
    TNewProgressBar bar;
    EXPECT_EQ(bar.width(), 151);
    EXPECT_EQ(bar.height(), 11);
    EXPECT_EQ(bar.ProgressStatus(), TProgressStatus::Off);
    bar.SetPosition(40);

    bar.SetStyle(TNewProgressBarStyle::Reverse);
    EXPECT_EQ(bar.ProgressStatus(), TProgressStatus::On);
    EXPECT_TRUE(bar.ProgressTimer()->Enabled());
    EXPECT_EQ(bar.ProgressCurrent(), 0);
    EXPECT_TRUE(bar.BarForward());
    bar.ProgressTimer()->Fire();
    EXPECT_EQ(bar.ProgressCurrent(), 2);

    bar.Pause(true);
    EXPECT_FALSE(bar.ProgressTimer()->Enabled());
    EXPECT_EQ(bar.ProgressStatus(), TProgressStatus::On);
    bar.Pause(false);
    EXPECT_TRUE(bar.ProgressTimer()->Enabled());

    bar.SetStyle(TNewProgressBarStyle::Continuous);
    EXPECT_EQ(bar.ProgressCurrent(), 5);

    bar.SetStyle(TNewProgressBarStyle::Normal);
    EXPECT_EQ(bar.ProgressStatus(), TProgressStatus::Off);
    EXPECT_FALSE(bar.ProgressTimer()->Enabled());
    EXPECT_EQ(bar.Position(), 0);
}

TEST(ProgressBar, NudgesStepOnlyInNudgeStatus)
{
    TNewProgressBar bar;
    int increments = 0;
    bar.SetOnIncrement([&](TCustomProgress *sender) {
        EXPECT_EQ(sender, &bar);
        ++increments;
    });
    bar.SetInterval(3);
    EXPECT_EQ(bar.ProgressTimer()->Interval(), 3);
    for (TProgressStatus s : {TProgressStatus::Off, TProgressStatus::On}) {
        bar.SetProgressStatus(s);
        for (int i = 0; i < 10; ++i)
            bar.Nudge();
        EXPECT_EQ(bar.ProgressCurrent(), 0) << Ord(s);
    }
    bar.SetProgressStatus(TProgressStatus::Nudge);
    EXPECT_FALSE(bar.ProgressTimer()->Enabled());
    for (int i = 0; i < 3; ++i)
        bar.Nudge();
    EXPECT_EQ(increments, 0);
    bar.Nudge(); // interval + 1 nudges: one step
    EXPECT_EQ(increments, 1);
    EXPECT_EQ(bar.ProgressCurrent(), 2);
    for (int i = 0; i < 4; ++i)
        bar.Nudge();
    EXPECT_EQ(increments, 2);
}

TEST(ProgressBar, PaintedBarShowsThePosition)
{
    QWidget host;
    host.resize(200, 40);
    host.setAutoFillBackground(true);
    auto *bar = new TNewProgressBar(&host);
    bar->move(10, 10);
    bar->SetBarColor(clRed);
    bar->SetPosition(50);
    const QImage img = bar->grab().toImage();
    ASSERT_EQ(img.width(), 151);
    EXPECT_EQ(img.pixelColor(40, 5), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(75, 5), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(77, 5), QColor(Qt::red));
    EXPECT_NE(img.pixelColor(0, 5), QColor(Qt::red)); // the frame
    bar->SetPosition(0);
    const QImage empty = bar->grab().toImage();
    EXPECT_NE(empty.pixelColor(40, 5), QColor(Qt::red));
}
