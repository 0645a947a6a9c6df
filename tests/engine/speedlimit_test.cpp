// The task's transfer speed limit: the copy workers keep it in their own threads, so the run's
// thread (the windows' thread) turns its events all the while, and pause and cancel answer at
// once at any limit. The speed shown at the limit reads as the limit that was set.
#include "EngineFixture.h"

#include "foundation/NumberUtils.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTimer>

using namespace orvtest;

namespace {

using SpeedLimitTest = EngineTest;

QByteArray noise(int size)
{
    QByteArray d(size, Qt::Uninitialized);
    QRandomGenerator g(7);
    for (char &c : d)
        c = char(g.bounded(256));
    return d;
}

// The longest time between two turns of the event loop while the run goes on.
struct LoopWatch
{
    QTimer timer;
    QElapsedTimer since;
    qint64 longest = 0;
    LoopWatch()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = qMax(longest, since.restart());
        });
        since.start();
        timer.start();
    }
};

TEST_F(SpeedLimitTest, EveryStorageFormKeepsTheLimitWhileTheEventLoopTurns)
{
    constexpr int kSize = 480 * 1024;
    drives.write(QStringLiteral("C:\\data\\big.bin"), noise(kSize));
    addSource(QStringLiteral("C:\\data"));
    task.Settings.MaxRate = 800; // KiB/s: 0.6 s for the file
    struct Form
    {
        const char *label;
        TStorageMode mode;
        bool encrypt;
    };
    for (const Form &f : {Form{"plain copy", StorageModes::Origin, false}, Form{"encrypted copy", StorageModes::Origin, true},
                          Form{"zip archive", StorageModes::OneZip, false}}) {
        SCOPED_TRACE(f.label);
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        task.Settings.DestMode = f.mode;
        task.Settings.Encrypt = f.encrypt;
        task.Settings.FixPwd = f.encrypt;
        task.Settings.CryptPwd = QStringLiteral("secret-pass-1234");
        display.Speed.clear();
        LoopWatch watch;
        QElapsedTimer took;
        took.start();
        run();
        const qint64 ms = took.elapsed();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(copied, 1);
        // never faster than the limit; the upper bounds leave room for a loaded machine
        EXPECT_GE(ms, 550);
        EXPECT_LT(ms, 2000);
        // the windows' thread never waited for the limit (the whole file takes 600 ms)
        EXPECT_LT(watch.longest, 250);
        if (f.mode == StorageModes::Origin && !f.encrypt) {
            QString shown = display.Speed;
            ASSERT_TRUE(shown.endsWith(QStringLiteral("/s"))) << shown.toStdString();
            shown.chop(2);
            quint64 speed = 0;
            ASSERT_TRUE(TryParseSizeText(shown, speed, QChar())) << shown.toStdString();
            EXPECT_NEAR(double(speed) / 1024.0, 800.0, 240.0) << display.Speed.toStdString();
        }
    }
}

TEST_F(SpeedLimitTest, PauseAndCancelAnswerAtOnceUnderALowLimit)
{
    drives.write(QStringLiteral("C:\\data\\big.bin"), noise(1024 * 1024));
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::Origin;
    task.Settings.MaxRate = 50; // 20 s for the file
    QElapsedTimer took, canceled;
    took.start();
    // pause at 100 ms, go on at 300 ms, cancel at 400 ms: each is taken while a block waits
    QTimer::singleShot(100, [&] { current->PauseJob(true); });
    QTimer::singleShot(300, [&] { current->PauseJob(false); });
    QTimer::singleShot(400, [&] {
        canceled.start();
        current->CancelJob(false);
    });
    run();
    EXPECT_EQ(host.Exit, 5);
    EXPECT_EQ(copied, 0) << logText().toStdString();
    ASSERT_TRUE(canceled.isValid());
    EXPECT_LT(canceled.elapsed(), 300);
    EXPECT_LT(took.elapsed(), 1500);
}

} // namespace
