// The status window, the string list window and the timed text window.
#include "support/gui/ModalDriver.h"
#include "ui/NewProgressBar.h"
#include "ui/ShowStringList.h"
#include "ui/ShowTextForm.h"
#include "ui/StatusWindow.h"
#include "ui/WinUtils.h"

#include <QTest>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

using orvtest::ModalDriver;

// Runs first: nothing may happen before the shared list window exists.
TEST(StringList, CallsBeforeTheFirstUseDoNothing)
{
    // Asserted rather than expected: if another test had already created the window, the calls
    // below would prove nothing.
    ASSERT_EQ(ShowStringListDialog, nullptr);
    AddStringListItem(QStringLiteral("lost"));
    CloseStringList();
    // The early item must be dropped, not create the window as a side effect.
    EXPECT_EQ(ShowStringListDialog, nullptr);
}

TEST(StringList, NonModalInTheCornerThenModal)
{
    ShowStringListPos(TStatusListPos::BottomRight, QStringLiteral("Copy"), QStringLiteral("Files copied:"));
    ASSERT_NE(ShowStringListDialog, nullptr);
    // Kept to show later that closing only hides the window and that the global still points to
    // the same object.
    TShowStringListDialog *dlg = ShowStringListDialog;
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    EXPECT_FALSE(dlg->paBottom->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Copy"));
    EXPECT_EQ(dlg->laDesc->text(), QStringLiteral("Files copied:"));
    const QSize area = dlg->screen()->availableGeometry().size();
    // The outer size includes the window frame, so the whole window stays 5 pixels off the edges.
    // On an area 1920 wide, a window 400 wide has its left side at 1515.
    EXPECT_EQ(dlg->Left(), area.width() - dlg->OuterWidth() - 5);
    EXPECT_EQ(dlg->Top(), area.height() - dlg->OuterHeight() - 5);
    AddStringListItem(QStringLiteral("a.txt"));
    AddStringListItem(QStringLiteral("b.txt"));
    ASSERT_EQ(dlg->lbStrings->count(), 2);
    EXPECT_EQ(dlg->lbStrings->item(1)->text(), QStringLiteral("b.txt"));
    CloseStringList();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(ShowStringListDialog, dlg); // kept for the next use

    // Showing the list again moves the kept window and empties it, so the two files added before
    // must be gone.
    ShowStringListPos(TStatusListPos::TopLeft, QStringLiteral("Copy"), QString());
    EXPECT_EQ(QPoint(dlg->Left(), dlg->Top()), QPoint(5, 5));
    EXPECT_EQ(dlg->lbStrings->count(), 0); // cleared
    CloseStringList();

    // The finished list, modal with "Close".
    ModalDriver d;
    // ShowStringListAt blocks until the list is closed, so its content is checked in a step while
    // it is open, and Esc then ends the call.
    d.step([](QWidget *w) {
         auto *list = static_cast<TShowStringListDialog *>(w);
         EXPECT_TRUE(list->paBottom->isVisible());
         EXPECT_TRUE(list->CancelBtn->isVisible());
         EXPECT_EQ(list->laStatus->text(), QStringLiteral("2 errors"));
         EXPECT_EQ(list->lbStrings->count(), 2);
         // The bottom panel is visible in this mode; the list must still keep a usable height
         // beside it.
         EXPECT_GT(list->lbStrings->height(), 100);
     })
        .key(Qt::Key_Escape);
    ShowStringListAt(CenterScreenPos, QStringLiteral("Errors"), QStringLiteral("Not copied:"),
                     QStringLiteral("2 errors"), {QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_TRUE(d.done());
    EXPECT_FALSE(dlg->isVisible());
}

TEST(StatusWindow, FirstShowThenUpdates)
{
    TStatusWindow w;
    w.ShowStatus(QPoint(100, 80), QStringLiteral("Scanning"), QStringLiteral("C:\\Data"), true, 50);
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Scanning"));
    EXPECT_TRUE(w.btnCancel->isVisible());
    // With Cancel shown, the client area ends 5 pixels below the button. Without it, the area ends
    // at the button's top edge, which cuts off the button row.
    EXPECT_EQ(w.ClientHeight(), w.btnCancel->y() + w.btnCancel->height() + 5);
    EXPECT_EQ(w.btnCancel->x(), (w.width() - w.btnCancel->width()) / 2);
    EXPECT_TRUE(w.pbStatus->isVisible());
    EXPECT_EQ(w.pbStatus->Style(), TNewProgressBarStyle::Continuous);
    // The last argument picks the bar on a first show: positive gives a continuous bar with that
    // interval, negative a position bar, 0 no bar.
    EXPECT_EQ(w.pbStatus->Interval(), 50);
    EXPECT_EQ(w.StatusLabel->text(), QStringLiteral("C:\\Data"));
    const QPoint pos(w.Left(), w.Top());

    w.SetInfo(QStringLiteral("12 files"));
    // Sets the stop flag so that the update below can be seen to clear it.
    w.btnCancel->click();
    EXPECT_TRUE(w.Stopped);

    // An update keeps place, bar and caption; it changes the texts and the Cancel button.
    w.ShowStatus(QPoint(400, 300), QString(), QStringLiteral("C:\\Data\\Sub"), false, 0);
    EXPECT_FALSE(w.Stopped);
    // On a visible window the new position, the empty caption and the interval 0 are all ignored:
    // 0 would mean no bar on a first show, yet the continuous bar stays.
    EXPECT_EQ(QPoint(w.Left(), w.Top()), pos);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Scanning"));
    EXPECT_TRUE(w.pbStatus->isVisible());
    EXPECT_EQ(w.pbStatus->Style(), TNewProgressBarStyle::Continuous);
    EXPECT_TRUE(w.ProgLabel->text().isEmpty());
    EXPECT_FALSE(w.btnCancel->isVisible());
    EXPECT_EQ(w.ClientHeight(), w.btnCancel->y());
    w.ShowStatus(QPoint(400, 300), QStringLiteral("Listing"), QStringLiteral("ftp"), false, 0);
    // A caption that isn't empty does replace the old one during an update.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Listing"));

    // Long texts are shortened as paths to the bar's width.
    const QString longPath = QStringLiteral("C:\\") + QString(QStringLiteral("folder\\")).repeated(30) + QStringLiteral("f.txt");
    // The path is 3 + 30 * 7 + 5 = 218 characters long. Shortening must keep the file name at the
    // end, and the result is measured in the label's own font.
    w.SetStatus(longPath);
    EXPECT_TRUE(w.StatusLabel->text().endsWith(QStringLiteral("\\f.txt")));
    EXPECT_LE(w.StatusLabel->fontMetrics().horizontalAdvance(w.StatusLabel->text()), w.pbStatus->width());
    // Hiding makes the next ShowStatus count as a first show; otherwise it would keep the old bar
    // and caption.
    w.hide();

    // A position bar (negative interval) and no bar (0).
    w.ShowStatus(QPoint(100, 80), QStringLiteral("Copying"), QString(), false, -1);
    EXPECT_EQ(w.pbStatus->Style(), TNewProgressBarStyle::Normal);
    EXPECT_TRUE(w.pbStatus->isVisible());
    // Positions are clamped to 0..100, so 150 becomes 100 and -3 becomes 0.
    w.SetProgress(150);
    EXPECT_EQ(w.pbStatus->Position(), 100);
    w.SetProgress(-3);
    EXPECT_EQ(w.pbStatus->Position(), 0);
    w.hide();
    w.ShowStatus(QPoint(100, 80), QStringLiteral("Copying"), QString(), false, 0);
    EXPECT_FALSE(w.pbStatus->isVisible());
}

TEST(StatusWindow, EscCancelsOnlyWithTheButton)
{
    TStatusWindow w;
    w.ShowStatus(CenterScreenPos, QStringLiteral("Scan"), QString(), true, 0);
    w.activateWindow();
    // Activation is asynchronous, so the test waits for it before sending the key.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 2000));
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.Stopped);
    // This update clears Stopped and hides Cancel. The second Esc must then leave the flag alone,
    // as there is nothing to cancel with.
    w.ShowStatus(CenterScreenPos, QString(), QString(), false, 0);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.Stopped);
}

TEST(ShowText, TimedModalAndEmpty)
{
    int sleeps = 0;
    bool panelHidden = false;
    // Replaces the real wait with a counter, so the test runs at once and can look at the window
    // during the pause.
    SetShowTextSleep([&](int ms) {
        EXPECT_EQ(ms, 100);
        ++sleeps;
        ASSERT_NE(frmShow, nullptr);
        panelHidden = !frmShow->panButtons->isVisible();
        EXPECT_TRUE(frmShow->isVisible());
    });
    ShowTextForm(QStringLiteral("Note"), QStringLiteral("The backup starts in a moment."), 3);
    // Three seconds are waited in slices of 100 ms: 3 * 1000 / 100 = 30 calls.
    EXPECT_EQ(sleeps, 30);
    EXPECT_TRUE(panelHidden);
    EXPECT_EQ(frmShow, nullptr);

    sleeps = 0;
    // A negative time asks for no pause at all, unlike 0, which opens the text as a modal window.
    ShowTextForm(QStringLiteral("Note"), QStringLiteral("no pause"), -2);
    EXPECT_EQ(sleeps, 0);
    // The hook refers to local variables of this test, so it must be removed before they go out of
    // scope.
    SetShowTextSleep(nullptr);

    ShowTextForm(QStringLiteral("Note"), QString(), 0); // nothing to show: no window, no wait

    ModalDriver d;
    d.step([](QWidget *w) {
         auto *f = static_cast<TfrmShow *>(w);
         EXPECT_EQ(f->windowTitle(), QStringLiteral("Settings"));
         EXPECT_TRUE(f->btnOK->isVisible());
         EXPECT_EQ(f->btnOK->text(), QStringLiteral("OK"));
         EXPECT_TRUE(f->memShow->isReadOnly());
         EXPECT_EQ(f->memShow->toPlainText(), QStringLiteral("line 1\nline 2"));
     })
        .key(Qt::Key_Escape);
    // With 0 the call returns only after the queued Esc has closed the window.
    ShowTextForm(QStringLiteral("Settings"), QStringLiteral("line 1\nline 2"), 0);
    EXPECT_TRUE(d.done());
}
