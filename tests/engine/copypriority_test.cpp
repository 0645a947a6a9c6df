// The run's copy priority reaches the threads that compress a large file: a gzip copy, a zip copy
// of one file and an entry of the run's zip archive start as many deflate helpers as the
// priority gives, fewer for a lowered run.
#include "EngineFixture.h"

#include "support/ThreadCount.h"
#include "engine/WorkerPriority.h"
#include "transfer/BlockDeflate.h"

#include <QDir>
#include <QRandomGenerator>

using namespace orvtest;

namespace {

class CopyPriorityTest : public EngineTest
{
};

} // namespace

TEST_F(CopyPriorityTest, TheRunsPriorityReachesTheDeflateThreads)
{
    QByteArray data(20 << 20, Qt::Uninitialized); // above the size that is compressed in blocks
    QRandomGenerator g(11);
    for (char &c : data)
        c = char('a' + g.bounded(20));
    drives.write(QStringLiteral("C:\\data\\big.txt"), data);
    addSource(QStringLiteral("C:\\data"));
    task.Settings.ZipName = QStringLiteral("Test-Zip");
    const TStorageMode plain = task.Settings.DestMode; // the task's own: separate files

    struct Form
    {
        const char *label;
        TStorageMode mode;
        bool compress;
        bool zipCompress;
    };
    const Form forms[] = {
        {"gzip copy", plain, true, false},
        {"zip copy", plain, true, true},
        {"zip archive", StorageModes::OneZip, true, false},
    };
    for (const Form &f : forms) {
        for (TThreadPriority p : {TThreadPriority::Normal, TThreadPriority::Lowest}) {
            SCOPED_TRACE(std::string(f.label) + (p == TThreadPriority::Normal ? " normal" : " lowest"));
            QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
            task.Settings.DestMode = f.mode;
            task.Settings.Compress = f.compress;
            task.Settings.ZipCompress = f.zipCompress;
            ctx.Options.CopyPriority = p;
            int most = 0;
            display.Hook = [&] { most = qMax(most, ThreadsNamed(TBlockDeflate::HelperName)); };
            run();
            display.Hook = nullptr;
            EXPECT_EQ(host.Exit, 0) << logText().toStdString();
            EXPECT_EQ(copied, 1);
            const int threads = TBlockDeflate::ThreadsFor(HostThreadPriority(p));
            EXPECT_EQ(most, threads > 1 ? threads : 0);
            clearLog();
        }
    }
    if (QThread::idealThreadCount() >= 2) {
        EXPECT_LT(TBlockDeflate::ThreadsFor(HostThreadPriority(TThreadPriority::Lowest)),
                  TBlockDeflate::ThreadsFor(HostThreadPriority(TThreadPriority::Normal)));
    }
}
