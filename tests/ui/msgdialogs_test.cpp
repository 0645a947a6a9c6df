// The standard message dialog with its time-out.
#include "support/gui/ModalDriver.h"
#include "ui/MsgDialogs.h"
#include "ui/WinUtils.h"

#include <QElapsedTimer>
#include <QLabel>
#include <gtest/gtest.h>

using orvtest::ModalDriver;

TEST(TimedMessageDialog, DefaultButtonOfTheButtonSet)
{
    // OK wins even when Yes is in the set, and Yes comes next. With neither of them the answer is
    // Retry, even if the set does not contain it, so a caller cannot take the result to be one of
    // its own buttons.
    EXPECT_EQ(DefaultButtonOf({TMsgDlgBtn::Yes, TMsgDlgBtn::No, TMsgDlgBtn::OK}), TMsgDlgBtn::OK);
    EXPECT_EQ(DefaultButtonOf({TMsgDlgBtn::Yes, TMsgDlgBtn::No}), TMsgDlgBtn::Yes);
    EXPECT_EQ(DefaultButtonOf({TMsgDlgBtn::Abort, TMsgDlgBtn::Ignore}), TMsgDlgBtn::Retry);
}

TEST(TimedMessageDialog, ButtonsEscAndCaption)
{
    // Each row opens one dialog with its button set, answers it through the driver and compares
    // the modal result.
    struct Case
    {
        const char *what;
        TMsgDlgButtons buttons;
        std::function<void(ModalDriver &)> drive;
        TModalResult expected;
    } cases[] = {
        {"Yes", {TMsgDlgBtn::Yes, TMsgDlgBtn::No, TMsgDlgBtn::Cancel}, [](ModalDriver &d) { d.click(QStringLiteral("&Yes")); }, mrYes},
        {"Esc presses Cancel", {TMsgDlgBtn::Yes, TMsgDlgBtn::No, TMsgDlgBtn::Cancel}, [](ModalDriver &d) { d.key(Qt::Key_Escape); }, mrCancel},
        {"Esc presses No without Cancel", {TMsgDlgBtn::Yes, TMsgDlgBtn::No}, [](ModalDriver &d) { d.key(Qt::Key_Escape); }, mrNo},
        {"Enter presses the default", {TMsgDlgBtn::Abort, TMsgDlgBtn::Retry, TMsgDlgBtn::Ignore}, [](ModalDriver &d) { d.key(Qt::Key_Return); },
         mrRetry},
        {"close box", {TMsgDlgBtn::OK}, [](ModalDriver &d) { d.closeBox(); }, mrCancel},
    };
    for (const Case &c : cases) {
        ModalDriver d;
        // The answer is queued first, because the dialog call below does not return until it has
        // been given.
        c.drive(d);
        EXPECT_EQ(TimedMessageDialogBtns(QString(), QStringLiteral("Go on?"), TMsgDlgType::Confirmation, c.buttons,
                                         CenterScreenPos, 0),
                  c.expected)
            << c.what;
        EXPECT_TRUE(d.done()) << c.what;
    }

    ModalDriver d;
    QString title, message;
    int width = 0;
    // Title, label text and width are copied out while the dialog is open; after the call there is
    // no window left to ask.
    d.step([&](QWidget *w) {
        title = w->windowTitle();
        message = w->findChild<QLabel *>(QStringLiteral("Message"))->text();
        width = w->width();
    }).key(Qt::Key_Return);
    const QString longCaption = QStringLiteral("Error executing process with a rather long caption");
    EXPECT_EQ(ShowInfoMessage(longCaption, QStringLiteral("Stdout pipe creation failed")), mrOk);
    EXPECT_EQ(title, longCaption);
    EXPECT_EQ(message, QStringLiteral("Stdout pipe creation failed"));
    // Half of the measured caption width is a loose lower bound, as the title bar may use another
    // font than the default one.
    EXPECT_GE(width, TextWidthOfFont(longCaption, QFont()) / 2); // grown for the caption

    d.step([&](QWidget *w) { title = w->windowTitle(); }).key(Qt::Key_Return);
    // The part of the text before the vertical bar becomes the title and takes precedence over the
    // caption argument "Outer".
    TimedMessageDialog(QStringLiteral("Outer"), QStringLiteral("Inner|text"), TMsgDlgType::Information, {TMsgDlgBtn::OK}, TMsgDlgBtn::OK,
                       QPoint(50, 50), 0);
    EXPECT_EQ(title, QStringLiteral("Inner"));
}

TEST(TimedMessageDialog, TimeOutWithoutAnswerReturnsOk)
{
    QElapsedTimer t;
    t.start();
    // Nobody answers, so the last argument, one second, runs out. The result is mrOk although the
    // set has no OK button, which lets a caller tell a time-out from Yes and No.
    EXPECT_EQ(TimedMessageDialog(QString(), QStringLiteral("Closing soon"), TMsgDlgType::Warning, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}, TMsgDlgBtn::No,
                                 CenterScreenPos, 1),
              mrOk);
    // The lower limit leaves room for a timer that fires a little early, the upper one for a slow
    // machine.
    EXPECT_GE(t.elapsed(), 900);
    EXPECT_LT(t.elapsed(), 5000);

    // an answer ends the wait at once
    ModalDriver d;
    d.click(QStringLiteral("&No"));
    t.restart();
    EXPECT_EQ(TimedMessageDialog(QString(), QStringLiteral("Closing soon"), TMsgDlgType::Warning, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}, TMsgDlgBtn::No,
                                 CenterScreenPos, 5),
              mrNo);
    // The limit was five seconds, so a return within three shows that the click ended the wait.
    EXPECT_LT(t.elapsed(), 3000);

    // the close box counts as Cancel, not as a time-out
    d.closeBox();
    t.restart();
    // There is no Cancel button in this set, yet closing the window gives mrCancel.
    EXPECT_EQ(TimedMessageDialog(QString(), QStringLiteral("Closing soon"), TMsgDlgType::Warning, {TMsgDlgBtn::Yes, TMsgDlgBtn::No}, TMsgDlgBtn::No,
                                 CenterScreenPos, 5),
              mrCancel);
    EXPECT_LT(t.elapsed(), 3000);
}
