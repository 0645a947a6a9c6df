// The progress window on the second screen of two, which has 144 pixels per inch (Qt scales
// it by 1.5): its position stays where it was saved, open after open, also where half
// device pixels are rounded and the frame is a fraction of a device-independent pixel wide.
#include "support/gui/GuiScreens.h"
#include "support/gui/ModalDriver.h"
#include "foundation/ProgressCommands.h"
#include "ui/ProgressWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

ORV_GUI_SCREENS("two-screens");

namespace {
struct QuietEngine : TProgressCommands
{
    void PauseJob(bool) override {}
    void CancelJob(bool) override {}
    void MinimizeJob(bool) override {}
    void StopWaiting() override {}
    TProgressCommandReceiver receiver{this};
};
} // namespace

TEST(ProgressPlacement, OpenAndCloseOnA144PpiScreenKeepsThePosition)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    ASSERT_DOUBLE_EQ(screens.at(1)->devicePixelRatio(), 1.5);
    const QRect area = screens.at(1)->availableGeometry();

    QuietEngine engine;
    TProgressWindow win;
    win.Sleep = [&win](int) { win.Button->click(); };
    // Odd and even offsets from the screen's origin: half device pixels both ways.
    for (const QPoint offset : {QPoint(101, 77), QPoint(100, 80), QPoint(203, 151)}) {
        const QPoint start = area.topLeft() + offset;
        win.ShowProgress(engine.receiver.Handle(), QStringLiteral("Documents"), QStringLiteral("Destination"),
                         QString(), TProgressOptions{TProgressOption::Backup}, 0, 0, false);
        win.setGeometry(QRect(start, win.size())); // where the user left it
        ASSERT_EQ(win.geometry().topLeft(), start);
        win.ShowStatus(TResultStatus::OK, QString(), QString(), QString(), clBlack, 0);
        for (int round = 0; round < 5; ++round) {
            win.ShowProgress(engine.receiver.Handle(), QStringLiteral("Documents"), QStringLiteral("Destination"),
                             QString(), TProgressOptions{TProgressOption::Backup}, 0, 0, false);
            EXPECT_EQ(win.geometry().topLeft(), start) << "round " << round << " from " << offset.x() << ","
                                                            << offset.y();
            EXPECT_EQ(win.screen(), screens.at(1));
            win.ShowStatus(TResultStatus::OK, QString(), QString(), QString(), clBlack, 0);
        }
    }
}
