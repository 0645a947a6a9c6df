// Placement and the message box on a single 144-PPI screen (1920x1080 device pixels,
// 1280x720 device-independent pixels).
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "ui/Form.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

ORV_GUI_SCREENS("one-screen-144");

TEST(Placement144, CornerPointsKeepMarginsOf45And30DevicePixels)
{
    QScreen *s = QGuiApplication::primaryScreen();
    ASSERT_DOUBLE_EQ(s->devicePixelRatio(), 1.5);
    TForm f;
    f.SetBorderStyle(TFormBorderStyle::bsDialog);
    f.SetClientSize(200, 100);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    PlaceForm(&f, QPoint(5000, 5000));
    const QRect fr = f.frameGeometry();
    const QRect area = s->availableGeometry();
    EXPECT_EQ(qRound((area.right() - fr.right()) * 1.5), 30);
    EXPECT_EQ(qRound((area.bottom() - fr.bottom()) * 1.5), 45);
    PlaceForm(&f, QPoint(-5, -5)); // negative x and y keep the left and the top
    EXPECT_EQ(f.frameGeometry().topLeft(), fr.topLeft());
    PlaceForm(&f, QPoint(100, 50), true); // above a point near the top: pushed down into the area
    EXPECT_EQ(f.frameGeometry().top(), 20);
    EXPECT_EQ(f.frameGeometry().left(), 100);
}

TEST(Placement144, MessageBoxCentredOnTheScreenAndSizedInDesignPixels)
{
    orvtest::ModalDriver d;
    QRect geo;
    int fontPixels = 0;
    d.step([&](QWidget *w) {
        geo = w->frameGeometry();
        fontPixels = static_cast<TShowMsgDialog *>(w)->stInfo->font().pixelSize();
        w->close();
    });
    InfoDialogAt(CenterScreenPos, QStringLiteral("Centred"), TDefaultMonitor::Primary);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((geo.center() - area.center()).manhattanLength(), 2);
    EXPECT_EQ(fontPixels, 11); // design pixels; Qt turns them into 16.5 device pixels
}
