// Host calls on descriptors and threads: an in-kernel copy carries the bytes and stops at the end
// of the source, the data flush and cache advice accept a real file, a detached descriptor reads
// nothing more, a file made to be read back keeps its access time, and a lowered worker priority
// is restored or reported as kept.
#include "platform/HostFileIo.h"
#include "platform/ThreadPriorityChange.h"
#include "platform/WinFile.h"
#include "support/TempDrives.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

int openHost(const QString &path, int flags)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0600);
}

} // namespace

TEST(HostFileIo, CopiesInKernelUntilTheSourceEnds)
{
    orvtest::TempDir dir;
    const QByteArray data(300000, 'x');
    QFile src(dir.path() + QStringLiteral("/src"));
    ASSERT_TRUE(src.open(QIODevice::WriteOnly));
    src.write(data);
    src.close();
    const int in = openHost(src.fileName(), O_RDONLY);
    const int out = openHost(dir.path() + QStringLiteral("/dst"), O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    qint64 total = 0;
    for (;;) {
        bool diskFull = true;
        const qint64 n = win::copyFileRange(in, out, 100000, &diskFull);
        ASSERT_GE(n, 0);
        EXPECT_FALSE(diskFull);
        if (n == 0)
            break;
        total += n;
    }
    EXPECT_EQ(total, data.size());
    EXPECT_EQ(win::flushFileData(out), 0);
    win::startWriteBack(out, 0, total);
    win::dropFileCache(out, 0, total);
    win::adviseWillNeed(in, 0, total);
    ::close(out);

    // A detached descriptor stays open but reaches the file no more.
    win::detachDescriptor(in);
    char c = 0;
    EXPECT_EQ(::read(in, &c, 1), 0);
    ::close(in);
    QFile dst(dir.path() + QStringLiteral("/dst"));
    ASSERT_TRUE(dst.open(QIODevice::ReadOnly));
    EXPECT_EQ(dst.readAll(), data);
}

// A new file made to be read back through the handle that wrote it (a verified copy): reads
// leave the access time given to it with no call to ask for that, and one read at an offset
// gives what lies there up to the end without moving the handle's own position.
TEST(HostFileIo, ANewFileReadBackThroughItsHandleKeepsItsAccessTime)
{
    orvtest::TempDrives drives{{QStringLiteral("C")}};
    const win::Handle h = win::createFile(QStringLiteral("C:\\back.bin"), win::GenericRead | win::GenericWrite,
                                          win::ShareNone, win::CreateNew, win::FlagKeepAccessTime);
    ASSERT_NE(h, win::InvalidHandle);
    const QByteArray data("0123456789");
    qint64 written = 0;
    ASSERT_TRUE(win::writeFile(h, data.constData(), data.size(), &written));
    const int fd = win::hostDescriptor(h);
    const timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}}; // an access time long past
    ASSERT_EQ(::futimens(fd, times), 0);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NOATIME, O_NOATIME);
    char buf[32] = {};
    EXPECT_EQ(win::readOnceAt(fd, 4, buf, sizeof buf), 6);
    EXPECT_EQ(QByteArray(buf, 6), data.mid(4));
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), data.size());
    struct stat st{};
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 1000000000);
    EXPECT_TRUE(win::keepAccessTime(h));
    win::closeHandle(h);
}

// The program lifts its limit of open descriptors as far as the system lets it (verified copies
// keep one each until their read-back).
TEST(HostFileIo, RaisesTheDescriptorLimitAsFarAsAllowed)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max <= 64)
        GTEST_SKIP() << "the hard limit leaves nothing to raise";
    rlimit low = saved;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    EXPECT_EQ(win::openFileLimit(), 64);
    const qint64 raised = win::raiseOpenFileLimit();
    const qint64 now = win::openFileLimit();
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(raised, now);
    if (saved.rlim_max != RLIM_INFINITY)
        EXPECT_EQ(raised, qint64(saved.rlim_max));
    else
        EXPECT_GE(raised, 1024 * 1024);
}

TEST(ThreadPriority, LowersTheCallingThreadAndReportsWhetherItCameBack)
{
    // Each case runs on a thread of its own, so the test's thread keeps its priority.
    for (const QThread::Priority priority : {QThread::LowPriority, QThread::LowestPriority, QThread::NormalPriority}) {
        std::thread([priority] {
            const pid_t tid = pid_t(::syscall(SYS_gettid));
            const int before = getpriority(PRIO_PROCESS, tid);
            const win::ThreadPriorityChange change = win::lowerThreadPriority(priority);
            const int lowered = getpriority(PRIO_PROCESS, tid);
            const int step = priority == QThread::LowestPriority ? 10 : priority == QThread::LowPriority ? 5 : 0;
            if (step == 0) {
                EXPECT_FALSE(change.niced);
                EXPECT_EQ(lowered, before);
            } else if (change.niced) {
                EXPECT_EQ(lowered, qMin(before + step, 19));
            }
            const bool restored = win::restoreThreadPriority(change);
            // An unprivileged thread keeps its lower priority and says so.
            EXPECT_EQ(restored, getpriority(PRIO_PROCESS, tid) == before) << priority;
        }).join();
    }
}
