// Placement of forms on two offscreen screens: 1280x1024 at 96 PPI and, right of it,
// 1920x1080 at 144 PPI (1280x720 device-independent pixels).
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/WinUtils.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

// Shows real forms on a simulated pair of screens and reads back their frame positions after
// PlaceForm. Coordinates are device-independent, so the right screen begins at x = 1280 and
// margins in device pixels are obtained by multiplying with its ratio of 1.5. Centred forms are
// measured in a modal step, while they are open. The macro selects the screen layout that the
// expected numbers depend on.
ORV_GUI_SCREENS("two-screens");

namespace {
// Gives null when no screen has the name; the first test asserts that both names exist.
QScreen *screenNamed(const char *name)
{
    for (QScreen *s : QGuiApplication::screens())
        if (s->name() == QLatin1String(name))
            return s;
    return nullptr;
}

// A dialog of fixed client size. The frame adds to the 300 x 200, which is why the tests compare
// frameGeometry.
class Box : public TForm
{
public:
    Box()
    {
        SetBorderStyle(TFormBorderStyle::bsDialog);
        SetClientSize(300, 200);
    }
};
} // namespace

TEST(Placement, TheTwoScreensAreThere)
{
    QScreen *left = screenNamed("Left");
    QScreen *right = screenNamed("Right");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(right->geometry(), QRect(1280, 0, 1280, 720));
    EXPECT_DOUBLE_EQ(right->devicePixelRatio(), 1.5);
    // the kit's coordinates are already scaled by Qt: no second scaling
    EXPECT_EQ(MonitorPpi(right), 96);
    // The value comes back unchanged even on the screen with ratio 1.5, because Qt scales later.
    EXPECT_EQ(ScaleToMonitor(20, right), 20);
}

TEST(Placement, APointNearTheCornerOfThe144PpiScreenKeepsScaledMargins)
{
    Box f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    // Only 10 units from the right and bottom edges of that screen, so the form cannot open there
    // and is pushed back inside.
    PlaceForm(&f, QPoint(2550, 710));
    QScreen *right = screenNamed("Right");
    const QRect fr = f.frameGeometry();
    const QRect area = right->availableGeometry();
    const double dpr = right->devicePixelRatio();
    // 20 and 30 design pixels from the right and bottom edges: 30 and 45 device pixels
    EXPECT_EQ(qRound((area.right() + 1 - fr.right() - 1) * dpr), 30);
    // QRect's bottom() is the last row inside, and the two additions of 1 cancel out. 30 units *
    // 1.5 make 45 device pixels.
    EXPECT_EQ(qRound((area.bottom() + 1 - fr.bottom() - 1) * dpr), 45);
    EXPECT_EQ(f.screen(), right);
}

TEST(Placement, PointsOnTheFirstScreenAndAbove)
{
    Box f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    PlaceForm(&f, QPoint(100, 120));
    EXPECT_EQ(f.frameGeometry().topLeft(), QPoint(100, 120));
    PlaceForm(&f, QPoint(100, 500), true); // opens above the point
    // bottom() + 1 is the first row below the frame, which must be the given point.
    EXPECT_EQ(f.frameGeometry().bottom() + 1, 500);
    // Relies on the calls before it: the left edge of 100 comes from them, only y is new.
    PlaceForm(&f, QPoint(-1, 300)); // negative x keeps the left
    EXPECT_EQ(f.frameGeometry().topLeft(), QPoint(100, 300));
    // The form is held on the screen that contains the point and does not spill over to the right
    // one.
    PlaceForm(&f, QPoint(1270, 1020)); // bottom-right corner of the first screen
    EXPECT_EQ(f.frameGeometry().right() + 1, 1280 - 20);
    EXPECT_EQ(f.frameGeometry().bottom() + 1, 1024 - 30);
}

TEST(Placement, CentredOnTheMainFormOrOnTheScreen)
{
    TForm mainForm;
    mainForm.SetClientSize(600, 400);
    // x = 1400 puts the main form on the right screen, which tells the choices of monitor below
    // apart.
    mainForm.move(1400, 100);
    mainForm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainForm));
    Application().SetMainForm(&mainForm);

    Box dlg;
    PlaceForm(&dlg, CenterMainFormPos);
    orvtest::ModalDriver d;
    QPoint centre;
    d.step([&](QWidget *w) {
        centre = w->frameGeometry().center();
        w->close();
    });
    dlg.ShowModal();
    // The tolerance of 2 allows for rounding when sizes are halved.
    EXPECT_LE((centre - mainForm.frameGeometry().center()).manhattanLength(), 2);

    Box dlg2;
    dlg2.SetDefaultMonitor(TDefaultMonitor::MainForm);
    PlaceForm(&dlg2, CenterScreenPos);
    d.step([&](QWidget *w) {
        centre = w->frameGeometry().center();
        w->close();
    });
    dlg2.ShowModal();
    // The screen position with MainForm means the centre of the screen holding the main form, not
    // of the form itself.
    EXPECT_LE((centre - screenNamed("Right")->availableGeometry().center()).manhattanLength(), 2);

    Box dlg3;
    dlg3.SetDefaultMonitor(TDefaultMonitor::Primary);
    PlaceForm(&dlg3, CenterScreenPos);
    d.step([&](QWidget *w) {
        centre = w->frameGeometry().center();
        w->close();
    });
    dlg3.ShowModal();
    EXPECT_LE((centre - screenNamed("Left")->availableGeometry().center()).manhattanLength(), 2);
    // The main form is a local object, so the application must let go of it before it is
    // destroyed.
    Application().SetMainForm(nullptr);
}
