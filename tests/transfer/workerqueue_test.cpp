// The run-long worker queue: workers run one after another in the order they were started, the
// owner's wait ends when its worker has returned, and a worker that is given up while it blocks
// does not hold up the workers queued behind it.
#include "transfer/WorkerQueue.h"
#include "transfer/WorkerThread.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

namespace {

class RecordingWorker : public TWorkerThread
{
public:
    RecordingWorker(int Index, std::vector<int> &Order, QMutex &Mutex, std::atomic<bool> *Gate = nullptr)
        : index(Index), order(Order), mutex(Mutex), gate(Gate)
    {
    }
    ~RecordingWorker() override { StopAndWait(); }

protected:
    void ThreadProc() override
    {
        while (gate && !gate->load())
            QThread::msleep(2);
        QMutexLocker lock(&mutex);
        order.push_back(index);
    }

private:
    int index;
    std::vector<int> &order;
    QMutex &mutex;
    std::atomic<bool> *gate;
};

TEST(WorkerQueueTest, WorkersRunInTheirOrderAndEachWaitEndsWithItsWorker)
{
    TWorkerQueue queue;
    std::vector<int> order;
    QMutex mutex;
    std::vector<std::unique_ptr<RecordingWorker>> workers;
    for (int round = 0; round < 3; ++round) { // a thread that went to sleep is woken again
        const int first = int(workers.size());
        for (int i = first; i < first + 20; ++i) {
            workers.push_back(std::make_unique<RecordingWorker>(i, order, mutex));
            workers.back()->SetQueue(&queue);
            workers.back()->Start();
        }
        for (int i = first; i < first + 20; ++i)
            ASSERT_TRUE(queue.WaitFor(workers[size_t(i)].get(), 5000)) << i;
        QThread::msleep(20);
    }
    ASSERT_EQ(order.size(), workers.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], int(i));
    for (auto &w : workers)
        EXPECT_TRUE(w->HasReturned());
}

TEST(WorkerQueueTest, AGivenUpWorkerLeavesTheOthersToAnotherThread)
{
    TWorkerQueue queue;
    std::vector<int> order;
    QMutex mutex;
    std::atomic<bool> release{false};
    auto stuck = std::make_unique<RecordingWorker>(0, order, mutex, &release);
    stuck->SetQueue(&queue);
    stuck->Start();
    std::vector<std::unique_ptr<RecordingWorker>> behind;
    for (int i = 1; i <= 3; ++i) {
        behind.push_back(std::make_unique<RecordingWorker>(i, order, mutex));
        behind.back()->SetQueue(&queue);
        behind.back()->Start();
    }
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(queue.WaitFor(stuck.get(), 50));
    EXPECT_GE(t.elapsed(), 40);
    EXPECT_FALSE(behind.front()->HasReturned());
    queue.AbandonRunning();
    for (auto &w : behind)
        EXPECT_TRUE(queue.WaitFor(w.get(), 5000));
    EXPECT_FALSE(stuck->HasReturned());
    release = true;
    EXPECT_TRUE(queue.WaitFor(stuck.get(), 5000));
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order.back(), 0);
}

// A lone worker starts at once: the queue's thread does not wait for more workers, nor for the
// owner to wait for this one.
TEST(WorkerQueueTest, ALoneWorkerRunsWithoutTheOwnerWaiting)
{
    TWorkerQueue queue;
    std::vector<int> order;
    QMutex mutex;
    std::vector<std::unique_ptr<RecordingWorker>> workers;
    for (int i = 0; i < 3; ++i) { // each time the thread has gone to sleep first
        workers.push_back(std::make_unique<RecordingWorker>(i, order, mutex));
        workers.back()->SetQueue(&queue);
        QThread::msleep(20);
        workers.back()->Start();
        QElapsedTimer t;
        t.start();
        while (!workers.back()->HasReturned() && t.elapsed() < 10000)
            QThread::msleep(2);
        const bool ranAlone = workers.back()->HasReturned();
        if (!ranAlone) // the owner's wait lets it run, so that the test ends
            queue.WaitFor(workers.back().get(), 5000);
        ASSERT_TRUE(ranAlone) << i;
    }
    QMutexLocker lock(&mutex);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

// A worker in two parts (as a verified copy): records "<index>a" for its first part and
// "<index>b" for its second; without parts it records "<index>" once. With Prepares it records
// "<index>p" when the queue prepares its second part, after PrepareGate opened; with Settles
// "<index>s" when the queue lets it settle before the preparations, after SettleGate opened.
class PartsWorker : public TWorkerThread
{
public:
    PartsWorker(int Index, bool Parts, std::vector<QString> &Log, QMutex &Mutex, std::atomic<bool> *Gate = nullptr)
        : index(Index), parts(Parts), log(Log), mutex(Mutex), gate(Gate)
    {
    }
    bool prepares = false;
    std::atomic<bool> *prepareGate = nullptr;
    bool settles = false;
    std::atomic<bool> *settleGate = nullptr;
    std::atomic<bool> *secondGate = nullptr;
    ~PartsWorker() override { StopAndWait(); }
    bool RunsInParts() const override { return parts; }

protected:
    void ThreadProc() override { note(QString::number(index)); }
    bool ThreadProcFirstPart() override
    {
        while (gate && !gate->load())
            QThread::msleep(2);
        note(QString::number(index) + QLatin1Char('a'));
        return true;
    }
    void ThreadProcSecondPart() override
    {
        while (secondGate && !secondGate->load())
            QThread::msleep(2);
        note(QString::number(index) + QLatin1Char('b'));
    }
    void ThreadProcPrepare() override
    {
        while (prepareGate && !prepareGate->load())
            QThread::msleep(2);
        if (prepares)
            note(QString::number(index) + QLatin1Char('p'));
    }
    void ThreadProcSettle() override
    {
        while (settleGate && !settleGate->load())
            QThread::msleep(2);
        if (settles)
            note(QString::number(index) + QLatin1Char('s'));
    }

private:
    void note(const QString &what)
    {
        QMutexLocker lock(&mutex);
        log.push_back(what);
    }
    int index;
    bool parts;
    std::vector<QString> &log;
    QMutex &mutex;
    std::atomic<bool> *gate;
};

std::vector<QString> expand(std::initializer_list<const char *> items)
{
    std::vector<QString> r;
    for (const char *i : items)
        r.push_back(QLatin1String(i));
    return r;
}

void queueAll(TWorkerQueue &queue, std::vector<std::unique_ptr<PartsWorker>> &workers)
{
    for (auto &w : workers) {
        w->SetQueue(&queue);
        w->Start();
    }
}

// Workers 0-5 are queued; 3 stalls the queue's thread (until release) while 0-2 wait for their
// second parts. It is named busy and given up; the others end in a new thread, and 3 ends in its
// old one once released. Returns how long the wait for 3 took after its release, in ms.
qint64 giveUpTheFourth(TWorkerQueue &queue, std::vector<std::unique_ptr<PartsWorker>> &workers,
                       std::atomic<bool> &start, std::atomic<bool> &release)
{
    queueAll(queue, workers);
    start = true;
    EXPECT_FALSE(queue.WaitFor(workers[0].get(), 100));
    EXPECT_EQ(queue.Busy(), workers[3].get());
    queue.AbandonRunning();
    for (int i : {0, 1, 2, 4, 5})
        EXPECT_TRUE(queue.WaitFor(workers[size_t(i)].get(), 5000)) << i;
    EXPECT_FALSE(workers[3]->HasReturned());
    release = true;
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(queue.WaitFor(workers[3].get(), 5000));
    return waited.elapsed();
}

TEST(WorkerQueueTest, SecondPartsTrailInOrderAndComeBeforeWholeWorkers)
{
    // 0-4 in parts, 5 whole, 6-7 in parts: all queued while 0 holds the thread.
    TWorkerQueue queue;
    std::vector<QString> log;
    QMutex mutex;
    std::atomic<bool> start{false};
    std::vector<std::unique_ptr<PartsWorker>> workers;
    for (int i = 0; i < 8; ++i)
        workers.push_back(std::make_unique<PartsWorker>(i, i != 5, log, mutex, i == 0 ? &start : nullptr));
    queueAll(queue, workers);
    start = true;
    for (auto &w : workers)
        ASSERT_TRUE(queue.WaitFor(w.get(), 5000));
    EXPECT_EQ(log, expand({"0a", "1a", "2a", "3a", "4a", "0b", "1b", "2b", "3b", "4b", "5", "6a", "7a", "6b", "7b"}));

    // Never more than MaxTrailing first parts ahead of the second parts, which keep their order.
    log.clear();
    workers.clear();
    start = false;
    const int n = int(TWorkerQueue::MaxTrailing) * 3;
    for (int i = 0; i < n; ++i)
        workers.push_back(std::make_unique<PartsWorker>(i, true, log, mutex, i == 0 ? &start : nullptr));
    queueAll(queue, workers);
    start = true;
    for (auto &w : workers)
        ASSERT_TRUE(queue.WaitFor(w.get(), 5000));
    ASSERT_EQ(log.size(), size_t(2 * n));
    int firsts = 0, seconds = 0;
    for (const QString &e : log) {
        if (e.endsWith(QLatin1Char('a'))) {
            EXPECT_EQ(e, QString::number(firsts) + QLatin1Char('a'));
            ++firsts;
        } else {
            EXPECT_EQ(e, QString::number(seconds) + QLatin1Char('b'));
            ++seconds;
        }
        EXPECT_LE(firsts - seconds, int(TWorkerQueue::MaxTrailing));
        EXPECT_GE(firsts, seconds);
    }
}

TEST(WorkerQueueTest, AWorkerGivenUpInItsFirstPartLeavesTheTrailingOnesToAnotherThread)
{
    TWorkerQueue queue;
    std::vector<QString> log;
    QMutex mutex;
    std::atomic<bool> start{false}, release{false};
    std::vector<std::unique_ptr<PartsWorker>> workers;
    for (int i = 0; i < 6; ++i) // 3 blocks in its first part
        workers.push_back(
            std::make_unique<PartsWorker>(i, true, log, mutex, i == 0 ? &start : i == 3 ? &release : nullptr));
    giveUpTheFourth(queue, workers, start, release); // both of its parts in the old thread
    QMutexLocker lock(&mutex);
    // the new thread writes what is left before it flushes
    EXPECT_EQ(log, expand({"0a", "1a", "2a", "4a", "5a", "0b", "1b", "2b", "4b", "5b", "3a", "3b"}));
}

// Before a batch of second parts runs, every waiting worker is prepared, in order; one that
// stalls in its preparation is named by Busy() and, given up, leaves the others to a new thread
// and ends in its old one.
TEST(WorkerQueueTest, ABatchIsPreparedInOrderBeforeItsSecondParts)
{
    TWorkerQueue queue;
    std::vector<QString> log;
    QMutex mutex;
    std::atomic<bool> start{false}, release{false};
    std::vector<std::unique_ptr<PartsWorker>> workers;
    for (int i = 0; i < 8; ++i) {
        workers.push_back(std::make_unique<PartsWorker>(i, i != 5, log, mutex, i == 0 ? &start : nullptr));
        workers.back()->prepares = true;
    }
    queueAll(queue, workers);
    start = true;
    for (auto &w : workers)
        ASSERT_TRUE(queue.WaitFor(w.get(), 5000));
    EXPECT_EQ(log, expand({"0a", "1a", "2a", "3a", "4a", "0p", "1p", "2p", "3p", "4p", "0b", "1b", "2b", "3b", "4b",
                           "5", "6a", "7a", "6p", "7p", "6b", "7b"}));

    log.clear();
    workers.clear();
    start = false;
    for (int i = 0; i < 6; ++i) { // 3 blocks in its preparation
        workers.push_back(std::make_unique<PartsWorker>(i, true, log, mutex, i == 0 ? &start : nullptr));
        workers.back()->prepares = true;
        if (i == 3)
            workers.back()->prepareGate = &release;
    }
    // its second part in the old thread, and the owner is told at once
    EXPECT_LT(giveUpTheFourth(queue, workers, start, release), 2500);
    QMutexLocker lock(&mutex);
    // the new thread checks the three prepared ones before it prepares the next batch
    EXPECT_EQ(log, expand({"0a", "1a", "2a", "3a", "4a", "5a", "0p", "1p", "2p", "0b", "1b", "2b", "4p", "5p", "4b",
                           "5b", "3p", "3b"}));
}

// Before its preparations a batch settles: every waiting worker in order, then every one is
// prepared. One that stalls while it settles is named by Busy() and, given up, leaves the others
// to a new thread, which settles them again, and ends in its old one.
TEST(WorkerQueueTest, ABatchSettlesInOrderBeforeItIsPrepared)
{
    TWorkerQueue queue;
    std::vector<QString> log;
    QMutex mutex;
    std::atomic<bool> start{false}, release{false};
    std::vector<std::unique_ptr<PartsWorker>> workers;
    for (int i = 0; i < 4; ++i) {
        workers.push_back(std::make_unique<PartsWorker>(i, true, log, mutex, i == 0 ? &start : nullptr));
        workers.back()->prepares = workers.back()->settles = true;
    }
    queueAll(queue, workers);
    start = true;
    for (auto &w : workers)
        ASSERT_TRUE(queue.WaitFor(w.get(), 5000));
    EXPECT_EQ(log, expand({"0a", "1a", "2a", "3a", "0s", "1s", "2s", "3s", "0p", "1p", "2p", "3p", "0b", "1b", "2b", "3b"}));

    log.clear();
    workers.clear();
    start = false;
    for (int i = 0; i < 6; ++i) { // 3 blocks while it settles
        workers.push_back(std::make_unique<PartsWorker>(i, true, log, mutex, i == 0 ? &start : nullptr));
        workers.back()->settles = true;
        if (i == 3)
            workers.back()->settleGate = &release;
    }
    EXPECT_LT(giveUpTheFourth(queue, workers, start, release), 2500);
    QMutexLocker lock(&mutex);
    EXPECT_EQ(log, expand({"0a", "1a", "2a", "3a", "4a", "5a", "0s", "1s", "2s", "0s", "1s", "2s", "4s", "5s", "0b",
                           "1b", "2b", "4b", "5b", "3s", "3b"}));
}

// A batch once prepared runs all its second parts before a worker that joins meanwhile writes:
// its copies were flushed and are being read back, and the owner waits for them in order.
TEST(WorkerQueueTest, APreparedBatchEndsBeforeAWorkerThatJoinsMeanwhile)
{
    TWorkerQueue queue;
    std::vector<QString> log;
    QMutex mutex;
    std::atomic<bool> start{false}, release{false};
    std::vector<std::unique_ptr<PartsWorker>> workers;
    for (int i = 0; i < 5; ++i) {
        workers.push_back(std::make_unique<PartsWorker>(i, true, log, mutex, i == 0 ? &start : nullptr));
        workers.back()->prepares = true;
    }
    workers[0]->secondGate = &release; // the batch 0-3 stalls in its first second part
    for (int i = 0; i < 4; ++i) {
        workers[size_t(i)]->SetQueue(&queue);
        workers[size_t(i)]->Start();
    }
    start = true;
    EXPECT_FALSE(queue.WaitFor(workers[0].get(), 50)); // the owner's wait starts the batch
    QElapsedTimer t;
    t.start();
    for (;;) {
        {
            QMutexLocker lock(&mutex);
            if (!log.empty() && log.back() == QLatin1String("3p"))
                break;
        }
        ASSERT_LT(t.elapsed(), 5000);
        QThread::msleep(1);
    }
    workers[4]->SetQueue(&queue);
    workers[4]->Start();
    release = true;
    for (auto &w : workers)
        ASSERT_TRUE(queue.WaitFor(w.get(), 5000));
    QMutexLocker lock(&mutex);
    EXPECT_EQ(log, expand({"0a", "1a", "2a", "3a", "0p", "1p", "2p", "3p", "0b", "1b", "2b", "3b", "4a", "4p", "4b"}));
}

} // namespace
