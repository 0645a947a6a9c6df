// The run-long worker queue: workers run one after another in the order they were started, the
// owner's wait ends when its worker has returned, and a worker that is given up while it blocks
// does not hold up the workers queued behind it.
#include "transfer/WorkerQueue.h"
#include "transfer/WorkerThread.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMutex>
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

} // namespace
