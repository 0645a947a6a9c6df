// The message box and its typed functions: results for every way of closing, captions,
// auto-close times and sizes.
#include "support/gui/ModalDriver.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

#include <QTest>
#include <gtest/gtest.h>

using orvtest::ModalDriver;

namespace {

using Drive = std::function<void(ModalDriver &)>;
// A Drive only queues steps on the driver. They run later, once the tested call has opened its box
// and is waiting inside it.
const Drive Esc = [](ModalDriver &d) { d.key(Qt::Key_Escape); };
const Drive Enter = [](ModalDriver &d) { d.key(Qt::Key_Return); };
const Drive CloseBox = [](ModalDriver &d) { d.closeBox(); };
// The returned lambda keeps the bare pointer, so the caption must outlive the Drive; string
// literals do. The text is matched with its accelerator mark, so pass "&Yes" for a button that has
// one.
Drive Click(const char *caption)
{
    return [caption](ModalDriver &d) { d.click(QString::fromUtf8(caption)); };
}
// Enter first: it must not close the box; then Esc.
const Drive EnterThenEsc = [](ModalDriver &d) {
    // The visibility check is a step of its own so that it runs after Enter has been handled. The
    // Esc that follows is still needed, because the tested call returns only when the box closes.
    d.key(Qt::Key_Return).step([](QWidget *w) { EXPECT_TRUE(w->isVisible()) << "Enter closed a box without default"; });
    d.key(Qt::Key_Escape);
};

// Queues the steps before making the call, because the call blocks until the box is closed and
// nothing could be queued after it. The final check on done() catches a box that closed, or never
// opened, with steps still waiting.
template <class R>
R run(const Drive &drive, const std::function<R()> &call)
{
    ModalDriver d;
    drive(d);
    const R r = call();
    EXPECT_TRUE(d.done());
    return r;
}

const QString kText = QStringLiteral("Something happened.");
const QPoint kCentre = CenterMainFormPos;

} // namespace

// Runs every row through the same harness, so a new way of closing or a new function needs only a
// new row.
TEST(MessageBox, TypedFunctionsReturnTheResultOfEveryWayOfClosing)
{
    struct Case
    {
        const char *what;
        Drive drive;
        std::function<int()> call;
        int expected;
    };
    // The int conversion lets yes/no functions and those returning an mr... value share one table:
    // the former expect 1 or 0, the latter the modal result itself.
    const auto confirm = [] { return int(ConfirmDialog(kText)); };
    // The sense is reversed here: 1 means the user cancelled. Yes therefore gives 0, while Esc and
    // the close box give 1.
    const auto confirmCancel = [] { return int(ConfirmCancelDialog(kText)); };
    const auto errorConfirm = [] { return int(ErrorConfirmDialogAt(kCentre, kText, TMsgDlgBtn::Yes, TDefaultMonitor::ActiveForm)); };
    const auto retry = [] { return int(RetryDialog(kText)); };
    const auto retryAt = [] { return int(RetryDialogAt(kCentre, kText, TMsgDlgBtn::Retry, TDefaultMonitor::ActiveForm)); };
    // Builds a call for a given default button. The inner lambda copies def because the parameter
    // is gone by the time the row runs.
    const auto yesNoCancel = [](TMsgDlgBtn def) {
        return [def] { return int(YesNoCancelDialogAt(kCentre, kText, def, TDefaultMonitor::ActiveForm)); };
    };
    const auto info = [] { return int(MessageDialog(kText, TMsgDialogType::Information)); };
    const auto errorAt = [] { return int(ErrorDialogAt(kCentre, kText, TDefaultMonitor::ActiveForm)); };
    // Enter gives the default button's result, while Esc and the close box give the negative one,
    // whatever the default is. Passing Cancel as the default of yes/no/cancel leaves the box
    // without a default button, so its row uses EnterThenEsc, like the plain retry box.
    const Case cases[] = {
        {"information: Close", Click("&Close"), info, mrCancel},
        {"information: Enter presses Close", Enter, info, mrCancel},
        {"information: close box", CloseBox, info, mrCancel},
        {"error at: Esc", Esc, errorAt, mrCancel},
        {"confirm: Yes", Click("&Yes"), confirm, 1},
        {"confirm: No", Click("&No"), confirm, 0},
        {"confirm: Esc gives No", Esc, confirm, 0},
        {"confirm: close box", CloseBox, confirm, 0},
        {"confirm: Enter presses the default Yes", Enter, confirm, 1},
        {"confirm cancel: Yes is not Cancel", Click("&Yes"), confirmCancel, 0},
        {"confirm cancel: Cancel", Click("Cancel"), confirmCancel, 1},
        {"confirm cancel: Esc", Esc, confirmCancel, 1},
        {"confirm cancel: close box", CloseBox, confirmCancel, 1},
        {"error confirm: Yes gives OK", Click("&Yes"), errorConfirm, 1},
        {"error confirm: Cancel", Click("Cancel"), errorConfirm, 0},
        {"error confirm: Esc", Esc, errorConfirm, 0},
        {"retry: Retry", Click("&Retry"), retry, 1},
        {"retry: no default, Enter does nothing", EnterThenEsc, retry, 0},
        {"retry at with mbRetry: Enter", Enter, retryAt, 1},
        {"yes/no/cancel: Yes", Click("&Yes"), yesNoCancel(TMsgDlgBtn::Yes), mrYes},
        {"yes/no/cancel: No", Click("&No"), yesNoCancel(TMsgDlgBtn::Yes), mrNo},
        {"yes/no/cancel: Cancel", Click("Cancel"), yesNoCancel(TMsgDlgBtn::Yes), mrCancel},
        {"yes/no/cancel: Esc", Esc, yesNoCancel(TMsgDlgBtn::Yes), mrCancel},
        {"yes/no/cancel: close box", CloseBox, yesNoCancel(TMsgDlgBtn::No), mrCancel},
        {"yes/no/cancel: Enter with default No", Enter, yesNoCancel(TMsgDlgBtn::No), mrNo},
        {"yes/no/cancel: no default", EnterThenEsc, yesNoCancel(TMsgDlgBtn::Cancel), mrCancel},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run<int>(c.drive, c.call), c.expected) << c.what;
    // The global pointer must be null again after the last box, so no closed dialog can be reached
    // through it.
    EXPECT_EQ(ShowMsgDialog, nullptr);
}

// Only the first bar separates title from message, so "A|b|c" gives the title "A" and keeps "b|c"
// whole. With no bar, or nothing before it, the title falls back to "Confirm".
TEST(MessageBox, CaptionsSplitAtTheFirstBar)
{
    struct Case
    {
        const char *text;
        const char *title;
        const char *message;
    } cases[] = {
        {"Delete files|Really delete?", "Delete files", "Really delete?"},
        {"|Really delete?", "Confirm", "Really delete?"},
        {"Really delete?", "Confirm", "Really delete?"},
        {"A|b|c", "A", "b|c"},
    };
    for (const Case &c : cases) {
        QString title, message;
        ModalDriver d;
        // The texts are copied out while the box is open, because the dialog can't be read once
        // the call has returned.
        d.step([&](QWidget *w) {
             title = w->windowTitle();
             message = static_cast<TShowMsgDialog *>(w)->stInfo->text();
         }).key(Qt::Key_Escape);
        ConfirmDialog(QString::fromUtf8(c.text));
        EXPECT_EQ(title, QString::fromUtf8(c.title)) << c.text;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.text;
    }
}

TEST(MessageBox, EmptyTextShowsNothing)
{
    // No driver is set up here: if a box did open, nothing would close it and the test would hang.
    // The typed function reports the empty case as false, the same as an answer of No.
    EXPECT_EQ(ShowMessageBox(kCentre, QString(), 0, TMsgDialogType::Confirm, TMsgDlgBtn::Yes, TDefaultMonitor::ActiveForm), mrNone);
    EXPECT_FALSE(ConfirmDialog(QString()));
}

TEST(MessageBox, AutoCloseTimes)
{
    // The timeout is in seconds and the interval in milliseconds. A positive timeout wins for
    // either kind: 3 gives 3000. With 0, a Custom box takes its time from the text length (25
    // characters give 5000, none give 2000), and an Error box gets 0, meaning no timer.
    struct Case
    {
        int length, timeout;
        TMsgDialogType kind;
        int interval;
    } cases[] = {
        {25, 0, TMsgDialogType::Custom, 5000}, {0, 0, TMsgDialogType::Custom, 2000}, {10, 3, TMsgDialogType::Error, 3000},
        {10, 0, TMsgDialogType::Error, 0},     {10, 2, TMsgDialogType::Custom, 2000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MessageBoxTimerInterval(QString(c.length, QLatin1Char('x')), c.timeout, c.kind), c.interval)
            << c.length << " " << c.timeout;
}

TEST(MessageBox, TheTimerAndKeysCloseATimedBoxWithCancel)
{
    // the timer tick
    int interval = 0;
    // One driver serves all the boxes of this test. Each group of steps is queued just before its
    // own call, and done() is checked once at the end.
    bool running = false;
    ModalDriver d;
    d.step([&](QWidget *w) {
        auto *box = static_cast<TShowMsgDialog *>(w);
        interval = box->Timer->Interval();
        running = box->Timer->IsRunning();
        // Fires the tick by hand, so the test doesn't wait three seconds. The result must be
        // mrCancel although Yes is the default: a timeout never counts as consent.
        box->Timer->Fire();
    });
    EXPECT_EQ(ShowMessageBox(kCentre, kText, 3, TMsgDialogType::Confirm, TMsgDlgBtn::Yes, TDefaultMonitor::ActiveForm), mrCancel);
    EXPECT_EQ(interval, 3000);
    EXPECT_TRUE(running);

    // any key closes a timed box, even Enter on a Yes default
    d.key(Qt::Key_Return);
    EXPECT_EQ(ShowMessageBox(kCentre, kText, 3, TMsgDialogType::Confirm, TMsgDlgBtn::Yes, TDefaultMonitor::ActiveForm), mrCancel);
    d.key(Qt::Key_A);
    // This box is timed although its timeout is 0, because a Custom box gets an interval from its
    // text length.
    EXPECT_EQ(ShowMessageBox(kCentre, QStringLiteral("hint"), 0, TMsgDialogType::Custom, TMsgDlgBtn::Yes, TDefaultMonitor::ActiveForm), mrCancel);

    // without the timer only F11 does
    d.key(Qt::Key_A).step([](QWidget *w) { EXPECT_TRUE(w->isVisible()); }).key(Qt::Key_F11);
    EXPECT_EQ(ShowMessageBox(kCentre, kText, 0, TMsgDialogType::Confirm, TMsgDlgBtn::Yes, TDefaultMonitor::ActiveForm), mrCancel);
    EXPECT_TRUE(d.done());
}

TEST(MessageBox, ClientSizeFollowsTheText)
{
    // pure formula
    EXPECT_EQ(MessageBoxClientSize(QSize(100, 13), TMsgDialogType::Information), QSize(199 + 75, 45 + 47 + 32));
    // Width is the text plus 75 and height is 45 + text + 32, but small texts are raised to a
    // minimum that depends on the kind. A 100 by 13 text counts as 286 by 47 here, giving 361 by
    // 124; 400 by 80 in an error box is used as it is, giving 475 by 157.
    EXPECT_EQ(MessageBoxClientSize(QSize(100, 13), TMsgDialogType::ConfirmYesNo), QSize(286 + 75, 45 + 47 + 32));
    EXPECT_EQ(MessageBoxClientSize(QSize(400, 80), TMsgDialogType::Error), QSize(475, 45 + 80 + 32));
    EXPECT_EQ(MessageBoxClientSize(QSize(10, 13), TMsgDialogType::Custom), QSize(274, 45 + 30 + 32));

    // real boxes over message lengths and kinds
    struct Case
    {
        QString text;
        TMsgDialogType kind;
    } cases[] = {
        {QStringLiteral("Short"), TMsgDialogType::Information},
        {QString(120, QLatin1Char('m')), TMsgDialogType::Error},
        {QStringLiteral("Line one\r\nLine two\r\nLine three\r\nLine four\r\nLine five"), TMsgDialogType::ConfirmYesNo},
        {QStringLiteral("Why?"), TMsgDialogType::ConfirmYesNo},
        {QStringLiteral("A hint that closes by itself"), TMsgDialogType::Custom},
    };
    for (const Case &c : cases) {
        ModalDriver d;
        d.step([&](QWidget *w) {
            auto *box = static_cast<TShowMsgDialog *>(w);
            // Measures with the label's own font, so the expected size holds whatever font the
            // machine provides.
            const QSize ts = GetTextSize(c.text, box->stInfo->font());
            EXPECT_EQ(box->size(), MessageBoxClientSize(ts, c.kind)) << c.text.toStdString();
            // the message is fully visible and the buttons sit below it, inside the box
            EXPECT_GE(box->stInfo->width(), ts.width());
            EXPECT_GE(box->stInfo->height(), ts.height());
            // QRect's right() and bottom() lie one pixel inside the true edge, hence the + 1.
            // Close keeps 10 pixels to the right side, 15 to the message above and 15 to the
            // bottom.
            EXPECT_EQ(box->btClose->geometry().right() + 1, box->width() - 10);
            EXPECT_EQ(box->btClose->geometry().top(), box->stInfo->geometry().bottom() + 1 + 15);
            EXPECT_EQ(box->btClose->geometry().bottom() + 1, box->height() - 15);
            // The leftmost button is hidden for some kinds. Where it shows, the row of buttons
            // must not run out of the box on the left.
            if (box->btLeft->isVisible()) {
                EXPECT_GE(box->btLeft->x(), 0);
            }
            // Each box has to be closed from inside the step, or ShowMessageBox would never
            // return. The Custom box goes through its timer, the others through close().
            if (c.kind == TMsgDialogType::Custom)
                box->Timer->Fire();
            else
                box->close();
        });
        ShowMessageBox(kCentre, c.text, 0, c.kind, TMsgDlgBtn::Yes, TDefaultMonitor::ActiveForm);
        EXPECT_TRUE(d.done());
    }
}
