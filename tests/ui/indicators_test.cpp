// Indicator lamps: colours by state, the inner circle, and what a painted lamp shows.
#include "ui/Graphics.h"
#include "ui/Indicators.h"

#include <QImage>
#include <gtest/gtest.h>

TEST(Indicators, SpotColourFollowsStateAndEnabled)
{
    // A disabled lamp takes the button face colour whether it indicates or not; only an enabled
    // one chooses between the on and off colours.
    struct Case
    {
        bool enabled, indicate;
        TColor expected;
    } cases[] = {
        {true, true, clRed},
        {true, false, clWhite},
        {false, true, clBtnFace},
        {false, false, clBtnFace},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SpotIndicatorColor(c.enabled, c.indicate, clRed, clWhite), c.expected)
            << c.enabled << c.indicate;

    const QRect r0 = SpotIndicatorInnerRect(16, 0);
    EXPECT_EQ(r0.left(), 1);
    // Left plus width is used because QRect::right() is one less. Border 0 leaves one pixel on
    // each side, 1 to 15; border 2 adds two more, 3 to 13.
    EXPECT_EQ(r0.left() + r0.width(), 15);
    const QRect r2 = SpotIndicatorInnerRect(16, 2);
    EXPECT_EQ(r2.left(), 3);
    EXPECT_EQ(r2.top() + r2.height(), 13);
}

TEST(Indicators, Defaults)
{
    TSpotIndicator spot;
    EXPECT_EQ(spot.size(), QSize(16, 16));
    EXPECT_EQ(spot.ColorOff(), clWhite);
    EXPECT_EQ(spot.ColorOn(), clRed);
    EXPECT_EQ(spot.Border(), 2);
    EXPECT_FALSE(spot.Indicate());
    TLamp lamp;
    EXPECT_EQ(lamp.ColorOff(), clGray);
    // TColor holds blue, green and red from high to low, so this is red E4, green BC, blue 1B.
    EXPECT_EQ(lamp.ColorOn(), TColor(0x1BBCE4));
    EXPECT_TRUE(lamp.LightOn());
}

TEST(Indicators, PaintedCentreShowsTheState)
{
    QWidget host;
    host.resize(60, 30);
    auto *spot = new TSpotIndicator(&host);
    auto *lamp = new TLamp(&host);
    lamp->move(30, 0);
    // grab() paints the widget without showing it; pixel 8, 8 is the middle of the 16 x 16 spot,
    // well inside its border.
    auto centre = [](QWidget *w) { return w->grab().toImage().pixelColor(8, 8); };

    EXPECT_EQ(centre(spot), QColor(Qt::white));
    spot->SetIndicate(true);
    EXPECT_EQ(centre(spot), QColor(Qt::red));
    spot->setEnabled(false);
    EXPECT_EQ(centre(spot), ColorToQColor(clBtnFace));
    spot->SetIndicate(false);
    EXPECT_EQ(centre(spot), ColorToQColor(clBtnFace));

    EXPECT_EQ(centre(lamp), ColorToQColor(0x1BBCE4));
    lamp->SetLightOn(false);
    EXPECT_EQ(centre(lamp), ColorToQColor(clGray));
}
