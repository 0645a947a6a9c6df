// The quiet display of a run: its message processing, called by the walk after every file, looks
// at the event queue at most once per interval, and at once after something new was given to
// show.
#include "engine/RunDisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A display that has something new to show before every look.
class ShowingDisplay : public TRunDisplay
{
public:
    void SetAction(TFileAction) override { ShowSoon(); }
};

int g_delivered = 0;

void post()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { ++g_delivered; }, Qt::QueuedConnection);
}

} // namespace

TEST(RunDisplay, EventsAreSeenOncePerIntervalAndAtOnceAfterSomethingNew)
{
    QCoreApplication::processEvents();
    g_delivered = 0;
    TRunDisplay quiet;
    post();
    quiet.ProcessMessages();
    EXPECT_EQ(g_delivered, 1);
    QElapsedTimer since;
    since.start();
    post();
    quiet.ProcessMessages();
    // Only meaningful when this thread was not held up for the whole interval.
    if (since.elapsed() < TRunDisplay::EventIntervalMs - 5) {
        EXPECT_EQ(g_delivered, 1);
    }
    QThread::msleep(TRunDisplay::EventIntervalMs + 5);
    quiet.ProcessMessages();
    EXPECT_EQ(g_delivered, 2);

    // A pause or cancel posted while the walk runs is seen within one interval.
    post();
    QElapsedTimer waited;
    waited.start();
    while (g_delivered < 3 && waited.elapsed() < 5000)
        quiet.ProcessMessages();
    EXPECT_EQ(g_delivered, 3);

    ShowingDisplay showing;
    showing.ProcessMessages();
    for (int i = 0; i < 5; ++i) {
        post();
        showing.SetAction(TFileAction::Copy);
        showing.ProcessMessages();
        EXPECT_EQ(g_delivered, 4 + i);
    }
}
