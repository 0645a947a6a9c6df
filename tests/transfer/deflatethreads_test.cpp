// How many threads compress one file: the rule over priority and usable cores, the count a copy
// worker and a zip writer take from their priority, and the helper threads a block deflate of a
// lowered worker really starts.
#include "SingleFileSupport.h"

#include "support/ThreadCount.h"
#include "support/WaitUntil.h"
#include "transfer/BlockDeflate.h"
#include "transfer/WinCopyThread.h"
#include "transfer/ZipWrite.h"

#include <gtest/gtest.h>

using namespace sft;

namespace {

// The copy worker with a block deflate, polled like an engine; the most helper threads of the
// block deflate seen at once while it ran.
int helpersSeenDuringCopy(TWinCopyThread &w)
{
    w.Start();
    int most = 0;
    QElapsedTimer t;
    t.start();
    while (!w.Done() && t.elapsed() < 120000) {
        most = qMax(most, orvtest::ThreadsNamed(TBlockDeflate::HelperName));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    EXPECT_TRUE(w.Done());
    return most;
}

} // namespace

TEST(DeflateThreads, TheRuleFollowsPriorityAndCores)
{
    struct Case
    {
        QThread::Priority priority;
        int cores;
        int threads;
    };
    const Case cases[] = {
        {QThread::NormalPriority, 1, 1},  {QThread::NormalPriority, 4, 4},   {QThread::NormalPriority, 64, 16},
        {QThread::HighPriority, 6, 6},    {QThread::InheritPriority, 3, 3},  {QThread::LowPriority, 1, 1},
        {QThread::LowPriority, 3, 1},     {QThread::LowPriority, 8, 4},      {QThread::LowestPriority, 8, 4},
        {QThread::LowestPriority, 64, 16}, {QThread::IdlePriority, 8, 1},    {QThread::IdlePriority, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "priority " << int(c.priority) << ", cores " << c.cores);
        EXPECT_EQ(TBlockDeflate::ThreadsFor(c.priority, c.cores), c.threads);
    }
    EXPECT_EQ(TBlockDeflate::ThreadsFor(QThread::LowPriority),
              TBlockDeflate::ThreadsFor(QThread::LowPriority, QThread::idealThreadCount()));
}

// The run's priority sets the count: a copy worker's block deflate and a zip writer's queue.
TEST(DeflateThreads, WorkersAndZipWritersTakeTheCountOfTheirPriority)
{
    Dir dir;
    const QString src = dir.write(QStringLiteral("a.txt"), "a");
    const int cores = QThread::idealThreadCount();
    for (QThread::Priority p : {QThread::NormalPriority, QThread::LowPriority, QThread::LowestPriority,
                                QThread::IdlePriority}) {
        SCOPED_TRACE(int(p));
        TWinCopyThread w(winName(src), winName(dir.file(QStringLiteral("a.gz"))), nullptr,
                         TCopyOption::Compress, true, 65536, p);
        EXPECT_EQ(w.DeflateThreads(), TBlockDeflate::ThreadsFor(p, cores));
        TZipWrite zip(winName(dir.file(QStringLiteral("a.zip"))), QString(), QString(), 0, 65536);
        zip.SetThreadPriority(p);
        EXPECT_EQ(zip.MaxWorkers(), qMin(TZipWrite::DefaultMaxWorkers, TBlockDeflate::ThreadsFor(p, cores)));
        zip.SetMaxWorkers(3); // set by the caller: kept
        EXPECT_EQ(zip.MaxWorkers(), 3);
        zip.DeleteZipFile();
    }
    if (cores >= 2) {
        TWinCopyThread normal(winName(src), winName(dir.file(QStringLiteral("n.gz"))), nullptr,
                              TCopyOption::Compress, true, 65536, QThread::NormalPriority);
        TWinCopyThread low(winName(src), winName(dir.file(QStringLiteral("l.gz"))), nullptr,
                           TCopyOption::Compress, true, 65536, QThread::LowestPriority);
        EXPECT_LT(low.DeflateThreads(), normal.DeflateThreads());
    }
}

// The helper threads a gzip copy in blocks starts: as many as its priority gives (none when that
// is one thread: the worker compresses alone).
TEST(DeflateThreads, ALoweredCopyStartsFewerHelpers)
{
    Dir dir;
    const QString src = dir.write(QStringLiteral("big.txt"), randomBytes(24 << 20));
    for (QThread::Priority p : {QThread::NormalPriority, QThread::LowestPriority}) {
        SCOPED_TRACE(int(p));
        TWinCopyThread w(winName(src), winName(dir.file(QStringLiteral("big%1.gz").arg(int(p)))), nullptr,
                         TCopyOption::Compress, true, 65536, p);
        w.SetTempDir(winName(dir.path()));
        const int threads = TBlockDeflate::ThreadsFor(p);
        // the helpers of the copy before end on their own after it is done: counted only once gone
        ASSERT_TRUE(orvtest::waitUntil([] { return orvtest::ThreadsNamed(TBlockDeflate::HelperName) == 0; }, 30000));
        EXPECT_EQ(helpersSeenDuringCopy(w), threads > 1 ? threads : 0);
        EXPECT_EQ(w.ErrorCode(), 0u);
    }
}
