// The plain copy worker on real files through the platform's drive table.
#include "support/TempDrives.h"
#include "platform/WinAttributes.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinPath.h"
#include "transfer/CopyThread.h"
#include "transfer/FileErrors.h"
#include "transfer/SystemText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mount.h>
#include <zlib.h>

namespace {

// The fixed seed makes two calls with the same size return the same bytes, so a failure can be
// repeated. Size 0 gives an empty array.
QByteArray randomData(int size)
{
    QByteArray d(size, Qt::Uninitialized);
    QRandomGenerator g(5);
    for (char &c : d)
        c = char(g.bounded(256));
    return d;
}

// Waits for the worker while turning this thread's event loop, because progress reports are
// delivered in the owner thread and the worker waits for them. Reaching the limit is not an error
// here: the result is then false and the caller has to test it.
bool pollUntilDone(TCopyThread &w, int limitMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!w.Done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return w.Done();
}

// Takes a worker that has not been started through its whole life and returns its code. The check
// is an EXPECT because GoogleTest's ASSERT macros need a function returning void. WaitFor comes
// before the code is read, so the caller can also read what callbacks stored in its locals.
quint32 run(TCopyThread &w)
{
    w.Start();
    EXPECT_TRUE(pollUntilDone(w));
    w.WaitFor();
    return w.ErrorCode();
}

// A worker that verifies its copy, as the backup engine's dispatcher does.
class VerifyingCopy : public TCopyThread
{
public:
    using TCopyThread::TCopyThread;
    // Called from Execute, so in the worker's thread, between the finished copy and its check. The
    // test thread is in run() meanwhile, so a hook may write to the test's locals as long as the
    // test reads them after run() has returned.
    std::function<void()> beforeVerify;
    // The copy is written as one that is not verified (closed at its end) and opened by its
    // name to be checked.
    bool verifyByName = false;
    // Gives the tests access to the distance, which they need to choose a source larger than it.
    static constexpr qint64 Lag = WriteBehindLag;

protected:
    void Execute() override
    {
        // FVerify has to be set before CopyFile, which goes by it when deciding whether the
        // written file stays open for the check.
        FVerify = !verifyByName;
        quint32 code = CopyFile();
        // Set for the check itself in both variants; with verifyByName it was false until now.
        FVerify = true;
        // The hook and the check are skipped after a failed copy, so the code of the first step
        // that failed is the one handed to FinishCopy.
        if (code == 0 && beforeVerify)
            beforeVerify();
        if (code == 0)
            code = VerifyCopy();
        FinishCopy(code);
    }
};

// Both values are Windows file times, counted in 100 ns steps since 1601. They are whole seconds,
// so a file system with coarser time stamps can still return them exactly, and they differ from
// each other so that swapped times would show.
const quint64 kWriteTime = 132000000000000000ull;    // 2019-04-14
const quint64 kCreationTime = 131000000000000000ull; // 2016-02-11

class CopyFileTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so the tests can reuse names such as
    // E:\big.bin without meeting each other's files.
    orvtest::TempDrives drives{{QStringLiteral("C"), QStringLiteral("E")}};

    // Writes a source with known content and times and returns the bytes for comparison with the
    // copy. The times are set after the content because writing would move the write time. With
    // extraAttr 0 the attributes stay as the file system gave them.
    QByteArray makeSource(const QString &name, int size, quint32 extraAttr = 0)
    {
        const QByteArray data = randomData(size);
        drives.write(name, data);
        EXPECT_TRUE(win::setFileTimes(name, &kCreationTime, &kWriteTime, &kWriteTime));
        if (extraAttr) {
            // Setting attributes replaces the whole set, so Archive is named along with the extra
            // bits; the test of SetResetArchiveBit needs it on the source.
            EXPECT_TRUE(win::setFileAttributes(name, win::FileAttributeArchive | extraAttr));
        }
        return data;
    }
};

// The size is 196625 bytes: with a 65536-byte buffer that is three full blocks and a rest of 17,
// so a short last block is covered too.
TEST_F(CopyFileTest, CopiesDataTimesAndAttributesWithProgress)
{
    const QByteArray data = makeSource(QStringLiteral("C:\\src\\doc.bin"), 3 * 65536 + 17, win::FileAttributeHidden);
    // The folder is made first because the worker does not create it: a destination in a missing
    // folder ends with 0x1101, as MissingSourceOrDestinationName shows.
    win::createDirectory(QStringLiteral("E:\\dst"));
    TCopyThread w(QStringLiteral("C:\\src\\doc.bin"), QStringLiteral("E:\\dst\\doc.bin"), true, 65536);
    w.SetCopyCreationTime(true);
    std::vector<qint64> counts;
    w.SetOnProgress([&](TFileAction a, qint64 c, bool) {
        EXPECT_EQ(a, TFileAction::Copy);
        counts.push_back(c);
    });
    ASSERT_EQ(run(w), 0u) << w.SysErrorMsg().toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("E:\\dst\\doc.bin")), data);
    // Guards front() and back(), which are undefined on an empty vector. The number of reports
    // between the two is left open.
    ASSERT_GE(counts.size(), 2u);
    // A phase opens with the negated total, here -196625, and its last report is the full count,
    // 196625.
    EXPECT_EQ(counts.front(), -data.size());
    EXPECT_EQ(counts.back(), data.size());
    quint64 c = 0, a = 0, m = 0;
    ASSERT_TRUE(win::getFileTimes(QStringLiteral("E:\\dst\\doc.bin"), &c, &a, &m));
    EXPECT_EQ(m, kWriteTime);
    EXPECT_EQ(c, kCreationTime);
    EXPECT_TRUE(win::getFileAttributes(QStringLiteral("E:\\dst\\doc.bin")) & win::FileAttributeHidden);
    // Ratio is in thousandths of the source size, so an uncompressed copy gives 1000.
    EXPECT_EQ(w.Ratio(), 1000);
}

// One source is copied twice: first with its attributes but without the archive bit, then with
// neither attributes nor times.
TEST_F(CopyFileTest, ResetArchiveBitAndAttributeChoices)
{
    makeSource(QStringLiteral("C:\\a.txt"), 100, win::FileAttributeSystem);
    TCopyThread reset(QStringLiteral("C:\\a.txt"), QStringLiteral("E:\\reset.txt"), true, 4096);
    reset.SetResetArchiveBit(true);
    ASSERT_EQ(run(reset), 0u);
    const quint32 attr = win::getFileAttributes(QStringLiteral("E:\\reset.txt"));
    EXPECT_TRUE(attr & win::FileAttributeSystem);
    EXPECT_FALSE(attr & win::FileAttributeArchive);

    TCopyThread plain(QStringLiteral("C:\\a.txt"), QStringLiteral("E:\\plain.txt"), true, 4096);
    plain.SetCopyAttr(false);
    plain.SetCopyTimeStamp(false);
    ASSERT_EQ(run(plain), 0u);
    EXPECT_FALSE(win::getFileAttributes(QStringLiteral("E:\\plain.txt")) & win::FileAttributeSystem);
    quint64 m = 0;
    ASSERT_TRUE(win::getFileTimes(QStringLiteral("E:\\plain.txt"), nullptr, nullptr, &m));
    // Without the time stamp the copy keeps the time at which it was written, which cannot be the
    // fixed past value given to the source.
    EXPECT_NE(m, kWriteTime);
}

// The refusal must leave the old content untouched. The code 0x1101 is shared with other
// destinations that cannot be created, so the system's message is checked as well to tell the
// reason.
TEST_F(CopyFileTest, ExistingDestinationNeedsOverwrite)
{
    makeSource(QStringLiteral("C:\\new.txt"), 1000);
    drives.write(QStringLiteral("E:\\old.txt"), "old content");
    TCopyThread refused(QStringLiteral("C:\\new.txt"), QStringLiteral("E:\\old.txt"), true, 4096);
    EXPECT_EQ(run(refused), 0x1101u);
    EXPECT_TRUE(refused.SysErrorMsg().contains(SystemMessageText(win::ErrorFileExists))) << refused.SysErrorMsg().toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("E:\\old.txt")), QByteArray("old content"));

    // with Overwrite a read-only destination is cleared and replaced
    ASSERT_TRUE(win::setFileAttributes(QStringLiteral("E:\\old.txt"), win::FileAttributeReadOnly));
    TCopyThread replaced(QStringLiteral("C:\\new.txt"), QStringLiteral("E:\\old.txt"), true, 4096);
    replaced.SetOverwrite(true);
    EXPECT_EQ(run(replaced), 0u) << replaced.SysErrorMsg().toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("E:\\old.txt")).size(), 1000);
}

// A missing source and an unusable destination have different codes, 0x110E and 0x1101. An empty
// name and a missing folder both count as the second.
TEST_F(CopyFileTest, MissingSourceOrDestinationName)
{
    TCopyThread missing(QStringLiteral("C:\\none.txt"), QStringLiteral("E:\\x.txt"), true, 4096);
    EXPECT_EQ(run(missing), 0x110Eu);
    makeSource(QStringLiteral("C:\\one.txt"), 10);
    TCopyThread noDest(QStringLiteral("C:\\one.txt"), QString(), true, 4096);
    EXPECT_EQ(run(noDest), 0x1101u);
    TCopyThread noFolder(QStringLiteral("C:\\one.txt"), QStringLiteral("E:\\no\\such\\x.txt"), true, 4096);
    EXPECT_EQ(run(noFolder), 0x1101u);
    EXPECT_FALSE(noFolder.SysErrorMsg().isEmpty());
}

TEST_F(CopyFileTest, EmptySourceGivesEmptyCopy)
{
    makeSource(QStringLiteral("C:\\empty"), 0);
    VerifyingCopy w(QStringLiteral("C:\\empty"), QStringLiteral("E:\\empty"), true, 4096);
    std::vector<qint64> counts;
    w.SetOnProgress([&](TFileAction a, qint64 c, bool) {
        // This worker also reports its Verify phase; the filter keeps those counts out of the
        // list.
        if (a == TFileAction::Copy)
            counts.push_back(c);
    });
    EXPECT_EQ(run(w), 0u);
    // The phase start is the negated size, which is 0 here, and no block follows it, so a single 0
    // is the whole list.
    EXPECT_EQ(counts, std::vector<qint64>{0});
    // Existence is tested separately because QFileInfo::size() is 0 for a missing file too.
    EXPECT_TRUE(QFileInfo::exists(drives.host(QStringLiteral("E:\\empty"))));
    EXPECT_EQ(QFileInfo(drives.host(QStringLiteral("E:\\empty"))).size(), 0);
}

// The source has ten blocks. The handler pauses at 131072 bytes and, once resumed, cancels at
// 262144, so the copy ends with exactly four blocks. This works because the worker waits for the
// handler to return before it takes the next block.
TEST_F(CopyFileTest, PauseResumeAndCancelKeepThePartialCopy)
{
    const QByteArray data = makeSource(QStringLiteral("C:\\big.bin"), 10 * 65536);
    TCopyThread w(QStringLiteral("C:\\big.bin"), QStringLiteral("E:\\big.bin"), true, 65536);
    bool pausedOnce = false;
    w.SetOnProgress([&](TFileAction, qint64 c, bool) {
        if (c == 2 * 65536 && !pausedOnce) {
            pausedOnce = true;
            w.SetPaused(true);
        }
        if (c == 4 * 65536)
            w.CancelThread();
    });
    w.Start();
    QElapsedTimer t;
    t.start();
    // Runs for a fixed time instead of polling for the end: the worker has to reach its pause and
    // then stay there. The file size below shows that nothing was written past the second block.
    while (t.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_FALSE(w.Done());
    EXPECT_EQ(QFileInfo(drives.host(QStringLiteral("E:\\big.bin"))).size(), 2 * 65536);
    w.SetPaused(false);
    ASSERT_TRUE(pollUntilDone(w));
    EXPECT_EQ(w.ErrorCode(), 0x1080u);
    EXPECT_EQ(FormatCopyError(w.ErrorCode(), QStringLiteral("big.bin")),
              QStringLiteral("Terminated by user: \"big.bin\" (-> Copy)"));
    w.WaitFor();
    // the partial destination stays, for the owner to keep or delete
    EXPECT_EQ(drives.read(QStringLiteral("E:\\big.bin")), data.left(4 * 65536));
}

TEST_F(CopyFileTest, VerifiedCopyAndACopyThatCannotBeOpenedForVerification)
{
    const QByteArray data = makeSource(QStringLiteral("C:\\v.bin"), 200000);
    VerifyingCopy ok(QStringLiteral("C:\\v.bin"), QStringLiteral("E:\\v.bin"), true, 65536);
    ok.SetNoWriteCache(true);
    std::vector<TFileAction> phases;
    ok.SetOnProgress([&](TFileAction a, qint64 c, bool) {
        // A negative count marks the start of a phase, so the list gets one entry per phase
        // whatever the number of blocks.
        if (c < 0)
            phases.push_back(a);
    });
    EXPECT_EQ(run(ok), 0u) << ok.SysErrorMsg().toStdString();
    EXPECT_EQ(phases, (std::vector<TFileAction>{TFileAction::Copy, TFileAction::Verify}));
    // The worker's checksum is the zlib CRC-32 of the whole source, starting from 0.
    EXPECT_EQ(ok.Crc(), quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), data.size())));

    // The copy is read back through the handle that wrote it: nobody takes it exclusively in
    // between (as a virus scanner would), and the check needs no open of it by name.
    VerifyingCopy kept(QStringLiteral("C:\\v.bin"), QStringLiteral("E:\\kept.bin"), true, 65536);
    win::Handle intruder = win::InvalidHandle;
    kept.beforeVerify = [&] {
        // Asks for the file with no sharing, which must fail while the worker still has its own
        // handle open. An invalid handle afterwards is therefore the expected result, and there is
        // nothing to close.
        intruder = win::createFile(QStringLiteral("E:\\kept.bin"), win::GenericRead, win::ShareNone, win::OpenExisting);
    };
    EXPECT_EQ(run(kept), 0u) << kept.SysErrorMsg().toStdString();
    EXPECT_EQ(intruder, win::InvalidHandle);
    EXPECT_EQ(drives.read(QStringLiteral("E:\\kept.bin")), data);

    // a copy opened by its name for the check and held open exclusively meanwhile: 26
    // attempts, then 0x116
    VerifyingCopy held(QStringLiteral("C:\\v.bin"), QStringLiteral("E:\\held.bin"), true, 65536);
    // The copy is now closed when the hook runs, so the exclusive open succeeds and it is the
    // worker's own open that fails.
    held.verifyByName = true;
    // The 26 attempts have 25 waits between them: 25 x 40 ms = 1000 ms, the figure expected at the
    // end of the message below.
    held.SetVerifyDelay(1); // 40 ms between attempts
    win::Handle blocker = win::InvalidHandle;
    held.beforeVerify = [&] {
        blocker = win::createFile(QStringLiteral("E:\\held.bin"), win::GenericRead, win::ShareNone, win::OpenExisting);
    };
    EXPECT_EQ(run(held), 0x1116u);
    // Confirms that the file really was blocked; otherwise the code above would have come from
    // something else. The handle is held until run() has returned so that every attempt meets it.
    ASSERT_NE(blocker, win::InvalidHandle);
    win::closeHandle(blocker);
    EXPECT_TRUE(held.SysErrorMsg().endsWith(QStringLiteral(" (1000ms)"))) << held.SysErrorMsg().toStdString();
}

TEST_F(CopyFileTest, ALargeVerifiedCopyIsReadBackWholeAndADamagedOneIsFound)
{
    // Larger than the distance at which the copy leaves the cache behind it while it is written,
    // and read back in many blocks, each asking the disk for the ones after it.
    const int size = int(VerifyingCopy::Lag + 3 * 65536 + 123);
    const QByteArray data = makeSource(QStringLiteral("C:\\big.bin"), size);
    VerifyingCopy ok(QStringLiteral("C:\\big.bin"), QStringLiteral("E:\\big.bin"), true, 65536);
    qint64 verified = 0;
    ok.SetOnProgress([&](TFileAction a, qint64 c, bool) {
        // Leaves out the negative phase start. The last value kept has to equal the size, which
        // shows that the read-back went to the end of the file.
        if (a == TFileAction::Verify && c > 0)
            verified = c;
    });
    EXPECT_EQ(run(ok), 0u) << ok.SysErrorMsg().toStdString();
    EXPECT_EQ(verified, size);
    EXPECT_EQ(drives.read(QStringLiteral("E:\\big.bin")), data);

    // the copy changes on the disk between the flush and the read-back, far into the file
    VerifyingCopy damaged(QStringLiteral("C:\\big.bin"), QStringLiteral("E:\\bad.bin"), true, 65536);
    // An ASSERT that fails in here leaves only the lambda, and the worker goes on with its check.
    // The file is opened through its host path, past the sharing rules that win::createFile
    // applies, so this works although the worker holds the copy open.
    damaged.beforeVerify = [&] {
        QFile f(drives.host(QStringLiteral("E:\\bad.bin")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The offset is Lag + 126731, which lies beyond the write-behind distance.
        ASSERT_TRUE(f.seek(size - 70000));
        // Inverting the bits changes the byte whatever its random value was. The write reaches the
        // disk when f is closed at the end of the lambda, before VerifyCopy starts.
        const char flipped = char(~data.at(size - 70000));
        ASSERT_EQ(f.write(&flipped, 1), 1);
    };
    const quint32 code = run(damaged);
    EXPECT_EQ(code, 0x110Cu);
    EXPECT_TRUE(FormatCopyError(code, QStringLiteral("bad.bin")).contains(QStringLiteral("Verification failed")));
    QFile::remove(drives.host(QStringLiteral("E:\\bad.bin")));
    QFile::remove(drives.host(QStringLiteral("E:\\big.bin")));
}

// A small file system of its own (tmpfs), for a disk that fills up; needs the right to mount.
class SmallDisk
{
public:
    // A failed mount, such as one without the privilege, is not reported here. The object then
    // stands for an ordinary temporary folder without a size limit, so callers must test mounted()
    // before they rely on the disk being full.
    explicit SmallDisk(int kib)
    {
        if (!m_dir.isValid())
            return;
        const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0700";
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        // Unmounts in the destructor's body because m_dir is destroyed after it and then removes
        // the folder, which could not go while it is a mount point. MNT_DETACH lets the unmount
        // succeed even if a file on it is still open.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// A source of 1 MiB meets a volume of 256 KiB, so the write runs out of space partway whichever
// way the data is copied.
TEST_F(CopyFileTest, AFullDestinationGivesTheDiskFullCode)
{
    SmallDisk disk(256);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    drives.addDrive(QLatin1Char('F'), disk.path());
    makeSource(QStringLiteral("C:\\data.bin"), 1024 * 1024);
    for (bool verify : {false, true}) { // the kernel copy and the block copy
        std::unique_ptr<TCopyThread> w(verify ? new VerifyingCopy(QStringLiteral("C:\\data.bin"), QStringLiteral("F:\\data.bin"), true, 65536)
                                              : new TCopyThread(QStringLiteral("C:\\data.bin"), QStringLiteral("F:\\data.bin"), true, 65536));
        // Both rounds use the same destination name. Without Overwrite, a partial file left by the
        // first would end the second with 0x1101 before it reached the full disk.
        w->SetOverwrite(true);
        const quint32 code = run(*w);
        EXPECT_EQ(code, 0x1107u) << verify;
        EXPECT_TRUE(w->SysErrorMsg().contains(SystemMessageText(win::ErrorDiskFull))) << w->SysErrorMsg().toStdString();
        EXPECT_TRUE(FormatCopyError(code, QStringLiteral("F:\\data.bin")).startsWith(QStringLiteral("Error - Low disk space")));
    }
}

// A copy for a stored name that nothing holds, as the backup's queues make it (the owner's
// times, the stored name to take when done). Where the owner removes what a copy that fails
// leaves, it is made without a name and takes the stored name before it closes: nothing shows
// under either name while it is written. Where the stored name is taken meanwhile, or the copy
// fails, it is left under its own name as a copy made under it would be; a cancelled one leaves
// nothing. Without the owner's leave, the copy is made under its own name and renamed.
TEST_F(CopyFileTest, ACopyForAFreeStoredNameTakesItWhenDone)
{
    const QByteArray data = makeSource(QStringLiteral("C:\\src\\a.bin"), 3 * 65536 + 100);
    const QString own = QStringLiteral("E:\\dst\\a.bin.tmp"), stored = QStringLiteral("E:\\dst\\a.bin");
    const QString folder = drives.host(QStringLiteral("E:\\dst"));
    // One row is one worker run: three switches that set it up, then the folder listings and the
    // rename result it must give.
    struct Case
    {
        const char *name;
        bool unnamed;    // the owner lets the copy go without a name
        bool taken;      // another file is under the stored name
        bool cancel;     // cancelled halfway
        QStringList whileWritten; // the folder's entries halfway
        QStringList after;        // and at the end
        bool renamed;
    };
    const QString a = QStringLiteral("a.bin"), t = QStringLiteral("a.bin.tmp");
    const Case cases[] = {
        {"unnamed", true, false, false, {}, {a}, true},
        {"named", false, false, false, {t}, {a}, true},
        {"unnamed, stored name taken", true, true, false, {a}, {a, t}, false},
        {"named, stored name taken", false, true, false, {a, t}, {a, t}, false},
        {"unnamed, cancelled", true, false, true, {}, {}, false},
        {"named, cancelled", false, false, true, {t}, {t}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with an empty folder, since a file left by the one before would appear
        // in the listings.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(win::createDirectory(QStringLiteral("E:\\dst")));
        if (c.taken)
            drives.write(stored, "another file");
        TCopyThread w(QStringLiteral("C:\\src\\a.bin"), own, true, 65536);
        // The source already carries kWriteTime. With its time stamp not copied, finding that
        // value on the copy shows that it came from SetOwnerTimes.
        w.SetCopyTimeStamp(false);
        w.SetCopyAttr(false);
        w.SetOwnerTimes(0, 0, kWriteTime, false);
        w.SetRenameTo(stored);
        w.SetUnnamedUntilDone(c.unnamed);
        QStringList halfway;
        w.SetOnProgress([&](TFileAction, qint64 n, bool) {
            // Two of the three full blocks are written at this point. The worker waits for the
            // handler, so the listing is taken at a fixed stage of the copy; sorting by name puts
            // a.bin before a.bin.tmp, as the table has them.
            if (n == 2 * 65536) {
                halfway = QDir(folder).entryList(QDir::Files, QDir::Name);
                if (c.cancel)
                    w.CancelThread();
            }
        });
        const quint32 code = run(w);
        // A stored name that is already taken is not an error: the code stays 0 and Renamed()
        // alone tells the owner that the copy is still under its own name.
        EXPECT_EQ(code, c.cancel ? 0x1080u : 0u);
        EXPECT_EQ(halfway, c.whileWritten);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), c.after);
        EXPECT_EQ(w.Renamed(), c.renamed);
        // A cancelled run has no complete copy whose content and times could be compared.
        if (!c.cancel) {
            const QString copy = c.renamed ? stored : own;
            EXPECT_EQ(drives.read(copy), data);
            quint64 cr = 0, ac = 0, wr = 0;
            ASSERT_TRUE(win::getFileTimes(copy, &cr, &ac, &wr));
            EXPECT_EQ(wr, kWriteTime);
            EXPECT_EQ(w.OwnerTimeResult(), 0);
        }
        if (c.taken)
            EXPECT_EQ(drives.read(stored), QByteArray("another file"));
    }
}

// A copy without a name that fails on a full volume is left under its own name, as the copy made
// under it would be: the owner finds and removes it as ever.
TEST_F(CopyFileTest, AnUnnamedCopyOnAFullVolumeIsLeftUnderItsOwnName)
{
    SmallDisk disk(256);
    if (!disk.mounted())
        GTEST_SKIP() << "no right to mount a small file system";
    drives.addDrive(QLatin1Char('F'), disk.path());
    makeSource(QStringLiteral("C:\\data.bin"), 1024 * 1024);
    TCopyThread w(QStringLiteral("C:\\data.bin"), QStringLiteral("F:\\data.bin.tmp"), true, 65536);
    w.SetCopyTimeStamp(false);
    w.SetCopyAttr(false);
    w.SetOwnerTimes(0, 0, kWriteTime, false);
    w.SetRenameTo(QStringLiteral("F:\\data.bin"));
    w.SetUnnamedUntilDone(true);
    EXPECT_EQ(run(w), 0x1107u);
    EXPECT_FALSE(w.Renamed());
    // The listing must hold this single entry: the partial copy has been given its own name and
    // nothing has appeared under the stored one.
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList{QStringLiteral("data.bin.tmp")});
}

// In this mode the worker sends a single report with the count -1 and no byte counts, so an owner
// cannot derive a percentage from it. Times and attributes must still arrive as with the block
// copy.
TEST_F(CopyFileTest, CopyThroughTheSystemKeepsTheWriteTime)
{
    const QByteArray data = makeSource(QStringLiteral("C:\\s.bin"), 5000);
    ASSERT_TRUE(win::setFileAttributes(QStringLiteral("C:\\s.bin"), win::FileAttributeArchive | win::FileAttributeHidden));
    TCopyThread w(QStringLiteral("C:\\s.bin"), QStringLiteral("E:\\s.bin"), true, 4096);
    w.SetShellCopy(TShellCopyMode::Copy);
    std::vector<qint64> counts;
    w.SetOnProgress([&](TFileAction, qint64 c, bool) { counts.push_back(c); });
    EXPECT_EQ(run(w), 0u) << w.SysErrorMsg().toStdString();
    EXPECT_EQ(drives.read(QStringLiteral("E:\\s.bin")), data);
    EXPECT_EQ(counts, std::vector<qint64>{-1});
    quint64 m = 0;
    ASSERT_TRUE(win::getFileTimes(QStringLiteral("E:\\s.bin"), nullptr, nullptr, &m));
    EXPECT_EQ(m, kWriteTime);
    EXPECT_TRUE(win::getFileAttributes(QStringLiteral("E:\\s.bin")) & win::FileAttributeHidden);
}

// The worker is never started; just its naming of temporary files is tested.
TEST_F(CopyFileTest, TemporaryNamesAreUniqueInThePrivateFolder)
{
    drives.addDrive(QLatin1Char('T'), QStringLiteral("/tmp"));
    TCopyThread w(QStringLiteral("C:\\a"), QStringLiteral("E:\\b"), true, 4096);
    // A folder that does not exist is not taken over. TempDir() must then still return a usable
    // folder, one that the group and others cannot read and others cannot write to.
    w.SetTempDir(QStringLiteral("E:\\no such folder"));
    const QString dir = w.TempDir();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_TRUE(dir.endsWith(QLatin1Char('\\')));
    const QString host = win::toHostPath(dir);
    EXPECT_EQ(QFileInfo(host).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
    // The unique part goes between the stem and the extension, as in compare-<something>.tmp, so
    // the same request made twice gives two names.
    const QString a = w.TempFileName(QStringLiteral("compare.tmp"));
    const QString b = w.TempFileName(QStringLiteral("compare.tmp"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(dir + QStringLiteral("compare-")));
    EXPECT_TRUE(a.endsWith(QStringLiteral(".tmp")));

    win::createDirectory(QStringLiteral("E:\\work"));
    w.SetTempDir(QStringLiteral("E:\\work"));
    // An existing folder is used as it is, with the closing backslash added so that a file name
    // can be appended directly.
    EXPECT_EQ(w.TempDir(), QStringLiteral("E:\\work\\"));
}

} // namespace

namespace {

class TrackedCopy : public TCopyThread
{
public:
    TrackedCopy(const QString &s, const QString &d, bool *deleted)
        : TCopyThread(s, d, true, 65536)
        , m_deleted(deleted)
    {
    }
    // The worker's thread has to end here, while the object is still whole; after this body the
    // derived part is gone and a running thread would work on a half-destroyed object. The flag is
    // set last, so true means the thread has stopped.
    ~TrackedCopy() override
    {
        StopAndWait();
        *m_deleted = true;
    }

private:
    // Not owned. The flag must outlive the worker, which is deleted at some later time by
    // FreeWhenFinished.
    bool *m_deleted;
};

// The first report is the phase start, -524288, and the second is 65536, where the pause holds the
// worker with its files open. Abandon then has to get it to end without any further help from its
// owner.
TEST_F(CopyFileTest, AbandonedWorkerClosesItsFilesAndFreesItself)
{
    makeSource(QStringLiteral("C:\\slow.bin"), 8 * 65536);
    bool deleted = false;
    auto *w = new TrackedCopy(QStringLiteral("C:\\slow.bin"), QStringLiteral("E:\\slow.bin"), &deleted);
    int reports = 0;
    w->SetOnProgress([&](TFileAction, qint64 c, bool) {
        ++reports;
        if (c == 65536)
            w->SetPaused(true); // stands for a worker that makes no progress
    });
    w->Start();
    QElapsedTimer t;
    t.start();
    while (reports < 2 && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(reports, 2);
    EXPECT_EQ(w->Abandon(), 0x111u);
    EXPECT_EQ(FormatCopyError(0x111u, QStringLiteral("slow.bin")),
              QStringLiteral("Error - Timeout error on copying file: \"slow.bin\""));
    // Abandoning does not itself wait for the thread, so this does, with a limit in case the
    // worker hangs.
    ASSERT_TRUE(w->WaitFor(10000));
    // From here on the object deletes itself while events are processed; w must not be used again,
    // and the flag is the way to learn that it is gone.
    w->FreeWhenFinished();
    t.restart();
    while (!deleted && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(reports, 2); // nothing was delivered after the owner gave up
    // the files are closed: the partial copy can go
    EXPECT_TRUE(win::deleteFile(QStringLiteral("E:\\slow.bin"))) << win::lastError();
}

} // namespace

namespace {

// Named streams and permissions are copied on request, so each has its own switch. The source gets
// a stream "notes" of 9 bytes and the mode 0640, and both are looked for on the copy.
TEST_F(CopyFileTest, NamedStreamsPermissionsAndSummaryWhenAsked)
{
    makeSource(QStringLiteral("C:\\doc.txt"), 1000);
    const win::Handle h = win::createFile(QStringLiteral("C:\\doc.txt:notes"), win::GenericWrite, win::ShareNone, win::CreateAlways);
    // File systems without named streams refuse this open; the test is then skipped, not failed.
    if (h == win::InvalidHandle)
        GTEST_SKIP() << "no named streams here: " << win::lastError();
    qint64 written = 0;
    ASSERT_TRUE(win::writeFile(h, "side data", 9, &written));
    win::closeHandle(h);
    // The security data is read first and only its mode changed, so the remaining fields are
    // written back as they were.
    win::FileSecurity sec;
    ASSERT_TRUE(win::getFileSecurity(QStringLiteral("C:\\doc.txt"), &sec));
    sec.mode = 0640;
    ASSERT_TRUE(win::setFileSecurity(QStringLiteral("C:\\doc.txt"), sec));

    TCopyThread w(QStringLiteral("C:\\doc.txt"), QStringLiteral("E:\\doc.txt"), true, 4096);
    w.SetCopyAltStreams(true);
    w.SetCopyPermissions(true);
    w.SetCopyStorage(true); // nothing to copy on this platform, and no failure
    ASSERT_EQ(run(w), 0u) << w.SysErrorMsg().toStdString();
    const win::Handle r = win::createFile(QStringLiteral("E:\\doc.txt:notes"), win::GenericRead, win::ShareRead, win::OpenExisting);
    ASSERT_NE(r, win::InvalidHandle);
    char buf[32];
    qint64 got = 0;
    ASSERT_TRUE(win::readFile(r, buf, sizeof buf, &got));
    win::closeHandle(r);
    // The length comes from the read, since the stream has no terminator. The buffer is larger
    // than 9 bytes, so extra data at the end would be noticed.
    EXPECT_EQ(QByteArray(buf, int(got)), QByteArray("side data"));
    win::FileSecurity copied;
    ASSERT_TRUE(win::getFileSecurity(QStringLiteral("E:\\doc.txt"), &copied));
    // The mask keeps the nine permission bits, since the mode may carry other bits as well.
    EXPECT_EQ(copied.mode & 0777, 0640u);
}

} // namespace
