// The worker protocol on in-memory streams: progress in the owner thread, pause, cancel,
// abandon, compression steps and their codes.
#include "transfer/CopyThread.h"
#include "transfer/FileErrors.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

QByteArray randomData(int size)
{
    QByteArray d(size, Qt::Uninitialized);
    QRandomGenerator g(11);
    for (char &c : d)
        c = char(g.bounded(256));
    return d;
}

enum class Mode { Copy, Deflate, DeflateInflate, DeflateInto };

// A worker over in-memory streams.
class MemoryWorker : public TCopyThread
{
public:
    MemoryWorker(const QByteArray &data, quint32 bufSize, Mode mode = Mode::Copy)
        : TCopyThread(QStringLiteral("C:\\src"), QStringLiteral("C:\\dst"), true, bufSize)
        , m_data(data)
        , m_mode(mode)
    {
    }
    ~MemoryWorker() override
    {
        StopAndWait();
        if (deleted)
            *deleted = true;
    }
    QByteArray result;
    QIODevice *deflateTarget = nullptr;
    bool *deleted = nullptr;

protected:
    void Execute() override
    {
        auto *src = new QBuffer;
        src->setData(m_data);
        src->open(QIODevice::ReadOnly);
        SetSourceStream(src);
        auto *dst = new QBuffer;
        dst->open(QIODevice::ReadWrite);
        SetDestStream(dst);
        quint32 code = 0;
        switch (m_mode) {
        case Mode::Copy:
            DoProgress(TFileAction::Copy, false, -qint64(m_data.size()));
            code = CopyData(src, dst, true, m_data.size());
            break;
        case Mode::Deflate:
            FCompress = true;
            code = DeflateStream(src, dst, true);
            break;
        case Mode::DeflateInto:
            FCompress = true;
            code = DeflateStream(src, deflateTarget, true);
            break;
        case Mode::DeflateInflate: {
            code = DeflateStream(src, dst, true);
            m_deflateCrc = FCrc;
            dst->seek(0);
            auto *back = new QBuffer;
            back->open(QIODevice::ReadWrite);
            FCrc = crc32(0, Z_NULL, 0);
            if (code == 0)
                code = InflateStream(dst, back, true, dst->size());
            result = back->data();
            delete back;
            EXPECT_EQ(m_deflateCrc, FCrc);
            break;
        }
        }
        if (m_mode != Mode::DeflateInflate)
            result = dst->data();
        FinishCopy(code);
    }

private:
    QByteArray m_data;
    Mode m_mode;
    quint32 m_deflateCrc = 0;
};

// Polls like an engine: processes events until Done or the time limit.
bool pollUntilDone(TCopyThread &w, int limitMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!w.Done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return w.Done();
}

struct Report
{
    TFileAction action;
    qint64 count;
    bool speedLimit;
    bool ownerThread;
};

TEST(CopyThread, ProgressArrivesInTheOwnerThreadAndTheCopyIsExact)
{
    const QByteArray data = randomData(1000);
    MemoryWorker w(data, 300);
    std::vector<Report> reports;
    w.SetOnProgress([&](TFileAction a, qint64 c, bool s) {
        reports.push_back({a, c, s, QThread::currentThread() == QCoreApplication::instance()->thread()});
    });
    w.Start();
    ASSERT_TRUE(pollUntilDone(w));
    EXPECT_EQ(w.ErrorCode(), 0u);
    EXPECT_EQ(w.result, data);
    EXPECT_EQ(w.Ratio(), 1000);
    EXPECT_EQ(w.Crc(), quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), data.size())));
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[0].count, -1000);
    EXPECT_FALSE(reports[0].speedLimit);
    const qint64 expected[] = {300, 600, 900, 1000};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reports[i + 1].count, expected[i]);
        EXPECT_TRUE(reports[i + 1].speedLimit);
        EXPECT_EQ(reports[i + 1].action, TFileAction::Copy);
    }
    for (const Report &r : reports)
        EXPECT_TRUE(r.ownerThread);
}

TEST(CopyThread, EmptySourceGivesOnePhaseStartAndCrcZero)
{
    MemoryWorker w(QByteArray(), 4096);
    int reports = 0;
    w.SetOnProgress([&](TFileAction, qint64 c, bool) {
        ++reports;
        if (reports > 1) {
            EXPECT_EQ(c, 0);
        }
    });
    w.Start();
    ASSERT_TRUE(pollUntilDone(w));
    EXPECT_EQ(w.ErrorCode(), 0u);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(w.Crc(), 0u);
}

TEST(CopyThread, PausedWorkerIsNotDoneUntilResumed)
{
    const QByteArray data = randomData(4096);
    MemoryWorker w(data, 1024);
    int reports = 0;
    w.SetOnProgress([&](TFileAction, qint64 c, bool) {
        if (++reports == 2)
            w.SetPaused(true); // stops before the next block
    });
    w.Start();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(w.Done());
    EXPECT_EQ(reports, 2);
    EXPECT_TRUE(w.Paused());
    w.SetPaused(false);
    ASSERT_TRUE(pollUntilDone(w));
    EXPECT_EQ(w.ErrorCode(), 0u);
    EXPECT_EQ(w.result, data);
    // once done, pausing is ignored
    w.SetPaused(true);
    EXPECT_FALSE(w.Paused());
}

TEST(CopyThread, FinishedButPausedWorkerWaitsAtItsFinishingStep)
{
    MemoryWorker w(randomData(100), 1024);
    bool pausedAtEnd = false;
    w.SetOnProgress([&](TFileAction, qint64 c, bool) {
        if (c == 100) {
            w.SetPaused(true); // the last block is done: only finishing is left
            pausedAtEnd = true;
        }
    });
    w.Start();
    // The report reaches this thread through its events, later on a busy machine: wait for it, then
    // give the worker time to finish if it would.
    QElapsedTimer t;
    t.start();
    while (!pausedAtEnd && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(pausedAtEnd);
    t.restart();
    while (t.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(w.Done());
    w.SetPaused(false);
    EXPECT_TRUE(pollUntilDone(w));
}

TEST(CopyThread, CancelEndsWithUserBreakAndTheOperationBits)
{
    const QByteArray data = randomData(10000);
    MemoryWorker w(data, 1000);
    w.SetOnProgress([&](TFileAction, qint64 c, bool) {
        if (c == 3000)
            w.CancelThread();
    });
    w.Start();
    ASSERT_TRUE(pollUntilDone(w));
    EXPECT_EQ(w.ErrorCode(), 0x1080u);
    EXPECT_EQ(w.ErrorType(), 0x1000u);
    EXPECT_EQ(FormatCopyError(w.ErrorCode(), QStringLiteral("f")), QStringLiteral("Terminated by user: \"f\" (-> Copy)"));
    // the block in flight was written; nothing after it
    EXPECT_EQ(w.result, data.left(3000));
}

TEST(CopyThread, AbandonedWorkerStopsWithoutItsOwnerAndFreesItself)
{
    bool deleted = false;
    auto *w = new MemoryWorker(randomData(100000), 1000);
    w->deleted = &deleted;
    int delivered = 0;
    w->SetOnProgress([&](TFileAction, qint64, bool) { ++delivered; });
    w->Start();
    // The owner neither polls nor turns its event loop: the worker hangs in its first report.
    QThread::msleep(100);
    EXPECT_FALSE(w->IsFinished());
    EXPECT_EQ(w->Abandon(), 0x111u);
    EXPECT_TRUE(w->WaitFor(5000)); // it returned without any report delivered
    w->FreeWhenFinished();
    QElapsedTimer t;
    t.start();
    while (!deleted && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(deleted);
    EXPECT_EQ(delivered, 0);
}

TEST(CopyThread, DeletingARunningWorkerEndsItInsteadOfHanging)
{
    auto *w = new MemoryWorker(randomData(100000), 1000);
    w->SetOnProgress([](TFileAction, qint64, bool) {});
    w->Start();
    w->SetPaused(true);
    QThread::msleep(50);
    delete w; // returns: the destructor releases the worker
    SUCCEED();
}

TEST(CopyThread, DeflateAndInflateRoundTripWithOneCrc)
{
    QByteArray data;
    for (int i = 0; i < 20000; ++i)
        data += "row " + QByteArray::number(i % 97) + "\n";
    MemoryWorker w(data, 65536, Mode::DeflateInflate);
    w.Start();
    ASSERT_TRUE(pollUntilDone(w));
    EXPECT_EQ(w.ErrorCode(), 0u);
    EXPECT_EQ(w.result, data);
}

TEST(CopyThread, RatioIsThePerMilleOfCompressedBytes)
{
    QByteArray zeros(1 << 20, '\0');
    MemoryWorker packed(zeros, 65536, Mode::Deflate);
    packed.Start();
    ASSERT_TRUE(pollUntilDone(packed));
    EXPECT_EQ(packed.ErrorCode(), 0u);
    EXPECT_EQ(packed.Ratio(), int(std::llround(1000.0 * packed.result.size() / zeros.size())));
    EXPECT_LE(packed.Ratio(), 1);

    MemoryWorker noisy(randomData(2000), 65536, Mode::Deflate);
    noisy.Start();
    ASSERT_TRUE(pollUntilDone(noisy));
    EXPECT_GT(noisy.Ratio(), 1000);
}

// A destination that fails every write with a Windows code.
class FailingFile : public QIODevice, public TOsHandleDevice
{
public:
    explicit FailingFile(quint32 code) : m_code(code) { open(ReadWrite | Unbuffered); }
    quint32 LastWinError() const override { return m_code; }
    void Detach() override {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override
    {
        setErrorString(QStringLiteral("refused"));
        return -1;
    }

private:
    quint32 m_code;
};

TEST(CopyThread, StreamWriteFailuresSurfaceAsTheirCodes)
{
    struct Case
    {
        quint32 winCode;
        quint32 expected;
    } cases[] = {{112, 0x1107}, {5, 0x1105}, {0, 0x1105}};
    for (const Case &c : cases) {
        FailingFile target(c.winCode);
        MemoryWorker w(randomData(300000), 65536, Mode::DeflateInto);
        w.deflateTarget = &target;
        w.Start();
        ASSERT_TRUE(pollUntilDone(w));
        EXPECT_EQ(w.ErrorCode(), c.expected) << c.winCode;
        EXPECT_FALSE(w.SysErrorMsg().isEmpty());
    }
}

// Workers handed over one after the other, as an engine copies a tree of small files: each must
// reach its thread (or run in the calling one), deliver its reports in order and finish, whether
// the owner polls, polls only Done without processing events, or sleeps in its event loop.
TEST(CopyThread, ManyShortWorkersInARowEachFinishWithTheirOwnResult)
{
    enum class Owner { Polls, PollsDoneOnly, Sleeps, CallingThread };
    for (const Owner owner : {Owner::Polls, Owner::PollsDoneOnly, Owner::Sleeps, Owner::CallingThread}) {
        SCOPED_TRACE(int(owner));
        for (int i = 0; i < 300; ++i) {
            const QByteArray data = randomData(1 + i % 50);
            MemoryWorker w(data, 4096);
            std::vector<qint64> counts;
            bool ownerThread = true;
            w.SetOnProgress([&](TFileAction, qint64 c, bool) {
                counts.push_back(c);
                ownerThread = ownerThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            });
            w.SetRunInCallingThread(owner == Owner::CallingThread);
            w.Start();
            if (owner == Owner::CallingThread) {
                ASSERT_TRUE(w.Done()) << i;
            }
            QElapsedTimer t;
            t.start();
            while (!w.Done() && t.elapsed() < 10000) {
                if (owner == Owner::Sleeps)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                else if (owner == Owner::Polls)
                    QCoreApplication::processEvents();
            }
            EXPECT_TRUE(ownerThread);
            ASSERT_TRUE(w.Done()) << i;
            ASSERT_EQ(w.ErrorCode(), 0u);
            ASSERT_EQ(w.result, data);
            ASSERT_EQ(counts, (std::vector<qint64>{-qint64(data.size()), qint64(data.size())}));
        }
    }
}

// A worker run in the calling thread has finished when Start returns, with every report
// delivered in order; a pause set before (or during) its run cannot stop it, since nobody could
// resume it, and it leaves nothing running behind it.
TEST(CopyThread, WorkerInTheCallingThreadIsDoneWhenStartReturns)
{
    const QByteArray data = randomData(1000);
    MemoryWorker w(data, 300);
    std::vector<qint64> counts;
    w.SetOnProgress([&](TFileAction, qint64 c, bool) {
        counts.push_back(c);
        EXPECT_TRUE(w.RunsInCallingThread());
        w.SetPaused(true); // ignored while it runs here
    });
    w.SetPaused(true);
    w.SetRunInCallingThread(true);
    w.Start();
    EXPECT_TRUE(w.Done());
    EXPECT_FALSE(w.RunsInCallingThread());
    EXPECT_FALSE(w.IsRunning());
    EXPECT_TRUE(w.IsFinished());
    EXPECT_TRUE(w.WaitFor(0));
    EXPECT_EQ(w.ErrorCode(), 0u);
    EXPECT_EQ(w.result, data);
    EXPECT_EQ(counts, (std::vector<qint64>{-1000, 300, 600, 900, 1000}));
}

// An owner that only polls Done, without processing its events, still receives every report:
// Done delivers the report the worker waits with.
TEST(CopyThread, PollingDoneAloneDeliversTheReports)
{
    const QByteArray data = randomData(100000);
    MemoryWorker w(data, 1000);
    int reports = 0;
    w.SetOnProgress([&](TFileAction, qint64, bool) {
        ++reports;
        EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
    });
    w.Start();
    QElapsedTimer t;
    t.start();
    while (!w.Done() && t.elapsed() < 10000) {
    }
    ASSERT_TRUE(w.Done());
    EXPECT_EQ(w.result, data);
    EXPECT_EQ(reports, 101);
}

// An owner that waits with WaitForProgress sleeps between the worker's reports instead of
// spinning: every report still arrives in the owner thread, a paused worker costs the owner a
// wake-up per slice at most (a polling owner goes round thousands of times), and the end of the
// worker ends the wait.
TEST(CopyThread, WaitingOwnerSleepsBetweenReportsAndSeesTheEnd)
{
    const QByteArray data = randomData(100000);
    MemoryWorker w(data, 1000);
    int reports = 0;
    bool offThread = false;
    w.SetOnProgress([&](TFileAction, qint64, bool) {
        offThread = offThread || QThread::currentThread() != QCoreApplication::instance()->thread();
        if (++reports == 50)
            w.SetPaused(true); // stops before the next block until the timer resumes it
    });
    bool resumed = false;
    QTimer::singleShot(400, [&] {
        resumed = true;
        w.SetPaused(false);
    });
    w.Start();
    int rounds = 0, roundsPaused = 0;
    QElapsedTimer t;
    t.start();
    while (!w.WaitForProgress() && t.elapsed() < 20000) {
        ++rounds;
        if (w.Paused())
            ++roundsPaused;
    }
    ASSERT_TRUE(w.Done());
    EXPECT_TRUE(resumed);
    EXPECT_FALSE(offThread);
    EXPECT_EQ(reports, 101);
    EXPECT_EQ(w.ErrorCode(), 0u);
    EXPECT_EQ(w.result, data);
    // about four slices while paused; a spinning owner would count thousands
    EXPECT_GE(roundsPaused, 1);
    EXPECT_LT(roundsPaused, 100);
    EXPECT_LT(rounds, 400);
    // done: returns at once
    EXPECT_TRUE(w.WaitForProgress(60000));
}

} // namespace

#include "transfer/CopyStreamThread.h"

namespace {

TEST(CopyStreamThread, CopiesALengthBetweenStreamsWithProgress)
{
    const QByteArray data = randomData(5000);
    QBuffer src, dst;
    src.setData(QByteArray("head") + data + QByteArray("tail"));
    src.open(QIODevice::ReadOnly);
    src.seek(4);
    dst.open(QIODevice::WriteOnly);
    TCopyStreamThread w(&src, &dst, data.size(), true, true, 2048);
    std::vector<qint64> counts;
    w.SetOnProgress([&](TFileAction a, qint64 c, bool s) {
        EXPECT_EQ(a, TFileAction::Copy);
        EXPECT_TRUE(s);
        counts.push_back(c);
    });
    w.Start();
    QElapsedTimer t;
    t.start();
    while (!w.Done() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(w.Done());
    EXPECT_EQ(w.ErrorCode(), 0u);
    EXPECT_EQ(dst.data(), data);
    EXPECT_EQ(counts, (std::vector<qint64>{2048, 4096, 5000}));

    // a source shorter than the length: read failure, no severity bits
    QBuffer shortSrc, sink;
    shortSrc.setData(data.left(100));
    shortSrc.open(QIODevice::ReadOnly);
    sink.open(QIODevice::WriteOnly);
    TCopyStreamThread w2(&shortSrc, &sink, 1000, true, false, 4096);
    w2.Start();
    t.restart();
    while (!w2.Done() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(w2.ErrorCode(), 0x1004u);
}

} // namespace
