// Screenshots of the custom controls in the light and the dark style, saved into
// <build>/screenshots for a look.
#include "support/gui/ModalDriver.h"
#include "ui/Indicators.h"
#include "ui/NewProgressBar.h"
#include "ui/StyleUtils.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// grab() renders the widget to a pixmap, and save() picks the image format from the .png suffix.
// Both checks are EXPECT, so a picture that can't be written is reported and the caller still goes
// on to the next one.
void save(QWidget &w, const QString &file)
{
    const QString path = orvtest::ModalDriver::screenshotDir() + QLatin1Char('/') + file;
    EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
}

void shootProgressBars(const QString &tag)
{
    QWidget host;
    host.setAutoFillBackground(true);
    host.resize(420, 200);
    int y = 10;
    // Adds one row, with the caption at x 10 and the bar at x 170, and moves y down by 24. The
    // host owns both widgets; the bar is returned only so that the caller can set it up. The
    // stripes row further down uses the y that the last call left.
    auto add = [&](const QString &text) {
        auto *l = new QLabel(text, &host);
        l->setGeometry(10, y - 2, 150, 16);
        auto *bar = new TNewProgressBar(&host);
        bar->setGeometry(170, y, 240, 11);
        y += 24;
        return bar;
    };
    add(QStringLiteral("Empty"));
    add(QStringLiteral("Half"))->SetPosition(50);
    add(QStringLiteral("Full"))->SetPosition(100);
    auto *sunken = add(QStringLiteral("Sunken, no border"));
    sunken->SetFlat(false);
    sunken->SetBorder(0);
    sunken->SetPosition(70);
    auto *reverse = add(QStringLiteral("Bouncing block"));
    reverse->SetStyle(TNewProgressBarStyle::Reverse);
    reverse->Stop();
    // The explicit steps place the block by a fixed count, without waiting for time to pass.
    for (int i = 0; i < 30; ++i)
        reverse->Step();
    auto *cont = add(QStringLiteral("Sliding block"));
    cont->SetStyle(TNewProgressBarStyle::Continuous);
    cont->Stop();
    for (int i = 0; i < 60; ++i)
        cont->Step();
    // This row is laid out by hand because add() only makes TNewProgressBar.
    auto *l = new QLabel(QStringLiteral("Stripes"), &host);
    l->setGeometry(10, y - 2, 150, 16);
    auto *stripes = new TCustomProgress(&host);
    stripes->setGeometry(170, y, 240, 14);
    host.show();
    save(host, QStringLiteral("progressbars-%1.png").arg(tag));
}

void shootLamps(const QString &tag)
{
    QWidget host;
    host.setAutoFillBackground(true);
    host.resize(260, 60);
    int x = 10;
    // The caption is 40 wide and starts 8 left of the lamp, the same 40 that x advances, so
    // captions touch but don't overlap: lamps at 10 and 50 get captions from 2 and 42.
    auto label = [&](const QString &text, QWidget *lamp) {
        lamp->move(x, 10);
        auto *l = new QLabel(text, &host);
        l->setGeometry(x - 8, 32, 40, 16);
        l->setAlignment(Qt::AlignCenter);
        x += 40;
    };
    auto *off = new TSpotIndicator(&host);
    label(QStringLiteral("off"), off);
    auto *on = new TSpotIndicator(&host);
    on->SetIndicate(true);
    label(QStringLiteral("on"), on);
    auto *disabled = new TSpotIndicator(&host);
    disabled->SetIndicate(true);
    disabled->setEnabled(false);
    label(QStringLiteral("dis."), disabled);
    // No state is set here, so the picture shows the one a new TLamp starts with.
    auto *lampOn = new TLamp(&host);
    label(QStringLiteral("lamp"), lampOn);
    auto *lampOff = new TLamp(&host);
    lampOff->SetLightOn(false);
    label(QStringLiteral("off"), lampOff);
    auto *big = new TSpotIndicator(&host);
    big->resize(24, 24);
    big->SetIndicate(true);
    big->SetColorOn(clLime);
    label(QStringLiteral("24px"), big);
    host.show();
    save(host, QStringLiteral("lamps-%1.png").arg(tag));
}

} // namespace

TEST(ControlScreenshots, ProgressBarsAndLampsInBothStyles)
{
    // The light pictures come first, because the style is then switched for the whole application.
    shootProgressBars(QStringLiteral("light"));
    shootLamps(QStringLiteral("light"));
    SetDarkStyleName(DarkStyleName);
    ApplyDarkStyle(true);
    // Without this stop, pictures in the light style could be saved under the dark names.
    ASSERT_TRUE(StyleIsActive());
    shootProgressBars(QStringLiteral("dark"));
    shootLamps(QStringLiteral("dark"));
    ApplyDarkStyle(false);
}
