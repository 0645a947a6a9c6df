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
#include <algorithm>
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
    std::atomic<bool> *commitGate = nullptr; // the commit (through this worker) waits for it
    std::atomic<int> *preparing = nullptr; // counts the preparations begun
    // With Waits it records "<index>w" when the queue lets it wait after the settling, and
    // answers WaitResult; "<index>c" when it is asked to commit the batch, answering
    // CommitResult; Committed when it is told that a commit covers it.
    bool waits = false;
    bool waitResult = true;
    bool commitResult = true;
    std::atomic<bool> committed{false};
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
        if (preparing)
            ++*preparing;
        while (prepareGate && !prepareGate->load())
            QThread::msleep(2);
        if (prepares)
            note(QString::number(index) + QLatin1Char('p'));
    }
    bool ThreadProcWaitSettled() override
    {
        if (!waits)
            return false;
        note(QString::number(index) + QLatin1Char('w'));
        return waitResult;
    }
    bool ThreadProcCommitSettled() override
    {
        note(QString::number(index) + QLatin1Char('c'));
        while (commitGate && !commitGate->load())
            QThread::msleep(2);
        return commitResult;
    }
    void ThreadProcSettledCommitted() override { committed = true; }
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

// The log without the preparations ("<index>p"), which the flushers run side by side: their
// order among themselves and against the second parts of the workers before them is open.
std::vector<QString> withoutPreparations(const std::vector<QString> &log)
{
    std::vector<QString> r;
    for (const QString &e : log)
        if (!e.endsWith(QLatin1Char('p')))
            r.push_back(e);
    return r;
}

// Each worker's preparation comes once, after the first parts (and settles) of its batch and
// before its own second part. batches: the first and the last worker of each batch.
void expectPreparedInTheirBatches(const std::vector<QString> &log, const std::vector<std::pair<int, int>> &batches)
{
    auto at = [&](const QString &e) {
        const auto it = std::find(log.begin(), log.end(), e);
        return it == log.end() ? -1 : int(it - log.begin());
    };
    for (const auto &[batchStart, end] : batches) {
        for (int i = batchStart; i <= end; ++i) {
            const QString n = QString::number(i);
            const int p = at(n + QLatin1Char('p'));
            ASSERT_GE(p, 0) << i;
            EXPECT_EQ(std::count(log.begin(), log.end(), n + QLatin1Char('p')), 1) << i;
            EXPECT_LT(p, at(n + QLatin1Char('b'))) << i;
            for (int j = batchStart; j <= end; ++j) {
                EXPECT_GT(p, at(QString::number(j) + QLatin1Char('a'))) << i << " " << j;
                const int settled = at(QString::number(j) + QLatin1Char('s'));
                if (settled >= 0) {
                    EXPECT_GT(p, settled) << i << " " << j;
                }
            }
        }
    }
}

void queueAll(TWorkerQueue &queue, std::vector<std::unique_ptr<PartsWorker>> &workers)
{
    for (auto &w : workers) {
        w->SetQueue(&queue);
        w->Start();
    }
}

// Once released, the batch-and-two workers all end: every first part in order, then every second
// part in order, the first batch prepared apart from the two behind it.
void expectTwoBatchesWrittenThenChecked(TWorkerQueue &queue, std::vector<std::unique_ptr<PartsWorker>> &workers,
                                        const std::vector<QString> &log, QMutex &mutex, int batch)
{
    for (auto &w : workers)
        ASSERT_TRUE(queue.WaitFor(w.get(), 5000));
    QMutexLocker lock(&mutex);
    std::vector<QString> expected;
    for (int i = 0; i < batch + 2; ++i)
        expected.push_back(QString::number(i) + QLatin1Char('a'));
    for (int i = 0; i < batch + 2; ++i)
        expected.push_back(QString::number(i) + QLatin1Char('b'));
    EXPECT_EQ(withoutPreparations(log), expected);
    expectPreparedInTheirBatches(log, {{0, batch - 1}, {batch, batch + 1}});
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

    // Never more than two batches of first parts (one being flushed, one written behind it)
    // ahead of the second parts, which keep their order.
    log.clear();
    workers.clear();
    start = false;
    const int n = int(TWorkerQueue::MaxTrailing()) * 3;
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
        EXPECT_LE(firsts - seconds, 2 * int(TWorkerQueue::MaxTrailing()));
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

// Before a batch of second parts runs, every waiting worker is prepared, by the flushers side by
// side; each second part waits for its own preparation. One that stalls in its preparation is
// named by Busy() when its turn comes and, given up, leaves the others to a new thread and ends
// in its old one.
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
    EXPECT_EQ(withoutPreparations(log),
              expand({"0a", "1a", "2a", "3a", "4a", "0b", "1b", "2b", "3b", "4b", "5", "6a", "7a", "6b", "7b"}));
    expectPreparedInTheirBatches(log, {{0, 4}, {6, 7}});

    log.clear();
    workers.clear();
    start = false;
    for (int i = 0; i < 6; ++i) { // 3 blocks in its preparation
        workers.push_back(std::make_unique<PartsWorker>(i, true, log, mutex, i == 0 ? &start : nullptr));
        workers.back()->prepares = true;
        if (i == 3)
            workers.back()->prepareGate = &release;
    }
    queueAll(queue, workers);
    start = true;
    for (int i : {0, 1, 2})
        EXPECT_TRUE(queue.WaitFor(workers[size_t(i)].get(), 5000)) << i;
    EXPECT_FALSE(queue.WaitFor(workers[4].get(), 100));
    EXPECT_EQ(queue.Busy(), workers[3].get());
    queue.AbandonRunning();
    for (int i : {4, 5})
        EXPECT_TRUE(queue.WaitFor(workers[size_t(i)].get(), 5000)) << i;
    EXPECT_FALSE(workers[3]->HasReturned());
    release = true;
    // its second part in the old thread, and the owner is told at once
    QElapsedTimer waited;
    waited.start();
    EXPECT_TRUE(queue.WaitFor(workers[3].get(), 5000));
    EXPECT_LT(waited.elapsed(), 2500);
    QMutexLocker lock(&mutex);
    // the new thread checks the ones behind it, prepared by the other flushers
    EXPECT_EQ(withoutPreparations(log), expand({"0a", "1a", "2a", "3a", "4a", "5a", "0b", "1b", "2b", "4b", "5b", "3b"}));
    expectPreparedInTheirBatches(log, {{0, 5}});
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
    EXPECT_EQ(withoutPreparations(log), expand({"0a", "1a", "2a", "3a", "0s", "1s", "2s", "3s", "0b", "1b", "2b", "3b"}));
    expectPreparedInTheirBatches(log, {{0, 3}});
}

// After it settles, the batch waits in order and one worker commits it: the first one whose
// wait leaves only the commit to do (it began before the others, so the commit can speak for
// all of them). Only those are told that the commit covers them; a worker whose wait failed, or
// all of them when the commit fails, prepare themselves in full.
TEST(WorkerQueueTest, ABatchWaitsInOrderAndOneCommitCoversTheWorkersThatWaited)
{
    struct Case
    {
        int failedWait;   // -1: none
        bool commitOk;
        const char *committer;
        std::vector<bool> covered;
    };
    const Case cases[] = {
        {-1, true, "0c", {true, true, true, true}},
        {2, true, "0c", {true, true, false, true}},
        {0, true, "1c", {false, true, true, true}},
        {-1, false, "0c", {false, false, false, false}},
    };
    TWorkerQueue queue;
    for (const Case &c : cases) {
        std::vector<QString> log;
        QMutex mutex;
        std::atomic<bool> start{false};
        std::vector<std::unique_ptr<PartsWorker>> workers;
        for (int i = 0; i < 4; ++i) {
            workers.push_back(std::make_unique<PartsWorker>(i, true, log, mutex, i == 0 ? &start : nullptr));
            workers.back()->prepares = workers.back()->settles = workers.back()->waits = true;
            workers.back()->waitResult = i != c.failedWait;
            workers.back()->commitResult = c.commitOk;
        }
        queueAll(queue, workers);
        start = true;
        for (auto &w : workers)
            ASSERT_TRUE(queue.WaitFor(w.get(), 5000));
        QMutexLocker lock(&mutex);
        EXPECT_EQ(withoutPreparations(log), expand({"0a", "1a", "2a", "3a", "0s", "1s", "2s", "3s", "0w", "1w", "2w",
                                                    "3w", c.committer, "0b", "1b", "2b", "3b"}))
            << c.failedWait;
        expectPreparedInTheirBatches(log, {{0, 3}});
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(workers[i]->committed.load(), c.covered[i]) << c.failedWait << " " << i;
    }
}

// The workers written behind a batch go to the flushers as soon as the batch's second parts
// begin: they are prepared while the batch is still checked.
TEST(WorkerQueueTest, TheNextBatchIsPreparedWhileABatchIsChecked)
{
    TWorkerQueue queue;
    std::vector<QString> log;
    QMutex mutex;
    std::atomic<bool> start{false}, release{false};
    const int batch = int(TWorkerQueue::MaxTrailing());
    std::vector<std::unique_ptr<PartsWorker>> workers;
    for (int i = 0; i < batch + 2; ++i) {
        workers.push_back(std::make_unique<PartsWorker>(i, true, log, mutex, i == 0 ? &start : nullptr));
        workers.back()->prepares = true;
    }
    workers[0]->secondGate = &release; // the first batch stalls in its first check
    queueAll(queue, workers);
    start = true;
    QElapsedTimer t;
    t.start();
    bool preparedAhead = false;
    while (!preparedAhead && t.elapsed() < 5000) {
        QThread::msleep(1);
        QMutexLocker lock(&mutex);
        preparedAhead = std::find(log.begin(), log.end(), QString::number(batch + 1) + QLatin1Char('p')) != log.end()
                        && std::find(log.begin(), log.end(), QString::number(batch) + QLatin1Char('p')) != log.end();
    }
    EXPECT_TRUE(preparedAhead);
    release = true;
    expectTwoBatchesWrittenThenChecked(queue, workers, log, mutex, batch);
}

// A flusher that stalls while the batch settles holds up the first worker's turn, which is
// named by Busy(); once it is given up, the queue's threads settle and prepare themselves what
// the flusher has not begun: the copies behind the stalled one end, and it ends once released.
TEST(WorkerQueueTest, AStallWhileABatchSettlesLeavesTheRestToTheQueuesThreads)
{
    TWorkerQueue queue;
    std::vector<QString> log;
    QMutex mutex;
    std::atomic<bool> start{false}, release{false};
    std::vector<std::unique_ptr<PartsWorker>> workers;
    for (int i = 0; i < 6; ++i) { // 3 blocks while it settles
        workers.push_back(std::make_unique<PartsWorker>(i, true, log, mutex, i == 0 ? &start : nullptr));
        workers.back()->settles = true;
        if (i == 3)
            workers.back()->settleGate = &release;
    }
    queueAll(queue, workers);
    start = true;
    EXPECT_FALSE(queue.WaitFor(workers[0].get(), 100));
    EXPECT_EQ(queue.Busy(), workers[0].get());
    queue.AbandonRunning();
    for (int i : {0, 1, 2})
        EXPECT_TRUE(queue.WaitFor(workers[size_t(i)].get(), 5000)) << i;
    EXPECT_FALSE(queue.WaitFor(workers[4].get(), 100));
    EXPECT_EQ(queue.Busy(), workers[3].get());
    queue.AbandonRunning();
    for (int i : {4, 5})
        EXPECT_TRUE(queue.WaitFor(workers[size_t(i)].get(), 5000)) << i;
    EXPECT_FALSE(workers[3]->HasReturned());
    release = true;
    EXPECT_TRUE(queue.WaitFor(workers[3].get(), 5000));
    QMutexLocker lock(&mutex);
    ASSERT_EQ(log.size(), 18u);
    EXPECT_EQ(std::vector<QString>(log.begin(), log.begin() + 9),
              expand({"0a", "1a", "2a", "3a", "4a", "5a", "0s", "1s", "2s"}));
    // 0 ends in the thread that was given up, 1 and 2 in the next one, side by side
    std::vector<QString> checked(log.begin() + 9, log.begin() + 12);
    EXPECT_LT(std::find(checked.begin(), checked.end(), QStringLiteral("1b")),
              std::find(checked.begin(), checked.end(), QStringLiteral("2b")));
    std::sort(checked.begin(), checked.end());
    EXPECT_EQ(checked, expand({"0b", "1b", "2b"}));
    EXPECT_EQ(std::vector<QString>(log.begin() + 12, log.end()), expand({"4s", "4b", "5s", "5b", "3s", "3b"}));
}

// While the flushers prepare a batch, side by side, the queue's thread writes the workers
// behind it (up to a batch); the second parts keep their order.
TEST(WorkerQueueTest, ABatchIsPreparedSideBySideWhileTheNextIsWritten)
{
    TWorkerQueue queue;
    std::vector<QString> log;
    QMutex mutex;
    std::atomic<bool> start{false}, release{false};
    std::atomic<int> preparing{0};
    const int batch = int(TWorkerQueue::MaxTrailing());
    std::vector<std::unique_ptr<PartsWorker>> workers;
    for (int i = 0; i < batch + 2; ++i) {
        workers.push_back(std::make_unique<PartsWorker>(i, true, log, mutex, i == 0 ? &start : nullptr));
        workers.back()->prepares = true;
        workers.back()->prepareGate = &release;
        workers.back()->preparing = &preparing;
    }
    queueAll(queue, workers);
    start = true;
    QElapsedTimer t;
    t.start();
    bool writtenBehind = false;
    while (!(writtenBehind && preparing.load() >= 2) && t.elapsed() < 5000) {
        QThread::msleep(1);
        QMutexLocker lock(&mutex);
        writtenBehind = std::find(log.begin(), log.end(), QString::number(batch + 1) + QLatin1Char('a')) != log.end();
    }
    EXPECT_TRUE(writtenBehind);
    EXPECT_GE(preparing.load(), 2); // preparations of one batch at the same time
    {
        QMutexLocker lock(&mutex);
        for (const QString &e : log)
            EXPECT_TRUE(e.endsWith(QLatin1Char('a'))) << e.toStdString();
    }
    release = true;
    expectTwoBatchesWrittenThenChecked(queue, workers, log, mutex, batch);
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
            if (std::count_if(log.begin(), log.end(), [](const QString &e) { return e.endsWith(QLatin1Char('p')); }) == 4)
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
    EXPECT_EQ(withoutPreparations(log), expand({"0a", "1a", "2a", "3a", "0b", "1b", "2b", "3b", "4a", "4b"}));
    expectPreparedInTheirBatches(log, {{0, 3}, {4, 4}});
}

// While a batch's commit has not ended, the queue's thread does not wait with the batch: a worker
// that joins meanwhile is written behind it (its first part before the batch's second parts), and
// the wait counts for the batch's first worker. Once given up there, the thread keeps that worker
// (it ends once the commit does) and the next thread takes over the workers behind it.
TEST(WorkerQueueTest, AWorkerThatJoinsWhileABatchCommitsIsWrittenBehindIt)
{
    for (const bool giveUp : {false, true}) {
        TWorkerQueue queue;
        std::vector<QString> log;
        QMutex mutex;
        std::atomic<bool> start{false}, release{false};
        std::vector<std::unique_ptr<PartsWorker>> workers;
        for (int i = 0; i < 6; ++i) {
            workers.push_back(std::make_unique<PartsWorker>(i, true, log, mutex, i == 0 ? &start : nullptr));
            workers.back()->waits = true;
        }
        workers[0]->commitGate = &release; // the batch 0-3 stalls in its commit
        for (int i = 0; i < 4; ++i) {
            workers[size_t(i)]->SetQueue(&queue);
            workers[size_t(i)]->Start();
        }
        start = true;
        auto logged = [&](const char *e) {
            QMutexLocker lock(&mutex);
            return std::find(log.begin(), log.end(), QLatin1String(e)) != log.end();
        };
        QElapsedTimer t;
        t.start();
        while (!logged("0c") && t.elapsed() < 5000)
            QThread::msleep(1);
        ASSERT_TRUE(logged("0c"));
        EXPECT_EQ(queue.Busy(), workers[0].get());
        for (int i = 4; i < 6; ++i) {
            workers[size_t(i)]->SetQueue(&queue);
            workers[size_t(i)]->Start();
        }
        while (!logged("5a") && t.elapsed() < 5000)
            QThread::msleep(1);
        EXPECT_TRUE(logged("5a")); // written while the commit stalls
        EXPECT_FALSE(logged("0b"));
        if (giveUp) {
            EXPECT_EQ(queue.Busy(), workers[0].get());
            queue.AbandonRunning();
            // the next thread takes over the workers behind 0, which the thread given up keeps
            for (int i = 1; i < 6; ++i)
                EXPECT_TRUE(queue.WaitFor(workers[size_t(i)].get(), 5000)) << i;
            EXPECT_FALSE(workers[0]->HasReturned());
        }
        release = true;
        for (auto &w : workers)
            ASSERT_TRUE(queue.WaitFor(w.get(), 5000));
        QMutexLocker lock(&mutex);
        std::vector<QString> checks;
        for (const QString &e : log)
            if (e.endsWith(QLatin1Char('b')))
                checks.push_back(e);
        if (giveUp) { // 0 ends in the thread given up, beside the next thread's checks
            checks.erase(std::find(checks.begin(), checks.end(), QStringLiteral("0b")));
            EXPECT_EQ(checks, expand({"1b", "2b", "3b", "4b", "5b"}));
        } else {
            EXPECT_EQ(checks, expand({"0b", "1b", "2b", "3b", "4b", "5b"}));
        }
        const std::vector<QString> firstParts(log.begin(), log.begin() + 4);
        EXPECT_EQ(firstParts, expand({"0a", "1a", "2a", "3a"}));
    }
}

} // namespace
