// The run-long copy queue of the walk (a copy time-out set, files of one block): many files in
// flight at once still end in the order of the walk with every result reported; a worker that
// stalls times out without holding up the files queued behind it; a paused run does not time
// out; a full volume stops every queued copy, and a new medium gets them all again with one
// question. The walk goes on to the next folders while a folder's copies are in flight: the
// folder's end (archive bit, times and attributes of its copy) waits for them, also on a cancel.
#include "EngineFixture.h"

#include "foundation/FileUtils.h"
#include "transfer/FileErrors.h"
#include "transfer/WinCopyThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvtest;

namespace {

using CopyQueueTest = EngineTest;

QByteArray content(int i) { return QByteArray::number(i).repeated(50 + (i * 37) % 400); }

TEST_F(CopyQueueTest, ManyFilesEveryFormCopiedAndReportedInWalkOrder)
{
    constexpr int kFiles = 150; // several times the queue's depth, across folders
    for (int i = 0; i < kFiles; ++i)
        drives.write(QStringLiteral("C:\\data\\d%1\\f%2.txt").arg(i % 3).arg(i, 3, 10, QLatin1Char('0')), content(i));
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::Origin;
    struct Form
    {
        const char *label;
        bool compress, encrypt, verify;
        const char *suffix;
    };
    for (const Form &f : {Form{"plain+verify", false, false, true, ""}, Form{"gzip+enc", true, true, false, ".gze"}}) {
        SCOPED_TRACE(f.label);
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        task.Settings.Compress = f.compress;
        task.Settings.Encrypt = f.encrypt;
        task.Settings.FixPwd = f.encrypt;
        task.Settings.CryptPwd = QStringLiteral("secret-pass-1234");
        task.Settings.Verify = f.verify;
        clearLog();
        display.Status1.clear();
        run();
        EXPECT_EQ(host.Exit, 0);
        EXPECT_EQ(copied, kFiles);
        EXPECT_EQ(errors, 0);
        // the status line counts every copy, however few of the lines were written
        EXPECT_EQ(display.Status1.toStdString(), "150 files copied");
        const QString log = logText();
        int last = -1;
        for (int i = 0; i < kFiles; ++i) {
            const QString rel = QStringLiteral("d%1\\f%2.txt").arg(i % 3).arg(i, 3, 10, QLatin1Char('0'));
            const QString stored = QStringLiteral("E:\\backup\\data\\") + rel + QLatin1String(f.suffix);
            ASSERT_TRUE(FileExists(stored, false)) << stored.toStdString();
            EXPECT_FALSE(FileExists(stored + QStringLiteral(".tmp"), false));
            if (!f.compress) {
                EXPECT_EQ(drives.read(stored), content(i));
            }
            // The walk takes d0, d1, d2 in turn; within a folder the files come in name order.
            const int at = log.indexOf(QStringLiteral("\"") + rel + QStringLiteral("\""));
            ASSERT_GE(at, 0) << rel.toStdString();
            if (i % 3 == 0 && i > 0) {
                EXPECT_GT(at, last) << rel.toStdString();
            }
            if (i % 3 == 0)
                last = at;
        }
    }
    clearLog();
    run();
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(processed, kFiles);
}

// A worker whose source hangs in a system call: it neither reports nor sees a cancel until the
// test lets it go.
std::atomic<bool> g_release{false};
class HangingWorker : public TCopyThread
{
public:
    HangingWorker(const QString &Source, const QString &Dest) : TCopyThread(Source, Dest, true, 65536) {}

protected:
    void Execute() override
    {
        while (!g_release.load())
            QThread::msleep(5);
        FinishCopy(ceSevError | ceRead);
    }
};

TEST_F(CopyQueueTest, StalledCopyTimesOutAndTheFilesBehindItGoOn)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        drives.write(QStringLiteral("C:\\data\\") + QLatin1String(name), name);
    addSource(QStringLiteral("C:\\data"));
    task.Settings.CopyTimeout = 1;
    task.Settings.TimeOutMax = 5;
    Prepare = [](TBackupRun &r) {
        r.Copies().WorkerFactory = [](const TCopyProps &p, TCopyOptions flags) -> TCopyThread * {
            if (p.RName.endsWith(QLatin1String("b.txt")))
                return new HangingWorker(p.RName, p.TName);
            return new TWinCopyThread(p.RName, p.TName, nullptr, flags, true, 65536);
        };
    };
    QElapsedTimer t;
    t.start();
    run();
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_TRUE(logText().contains(QStringLiteral("Timeout error on copying file"))) << logText().toStdString();
    for (const char *name : {"a.txt", "c.txt", "d.txt"})
        EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\Drive_C\\data\\") + QLatin1String(name)), QByteArray(name));
    EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup\\Drive_C\\data\\b.txt"), false));
    EXPECT_EQ(copied, 3);
    EXPECT_NE(host.Exit, 0); // a copy failed
    // The abandoned worker ends and frees itself.
    g_release = true;
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

// Verified copies are written in a batch and flushed and read back after it. A verified copy
// that hangs while it is written, with earlier copies of the batch waiting for their check:
// the time-out goes to the one that hangs, not to the copy the engine waits for.
std::atomic<bool> g_releaseVerified{false};
class HangingVerifiedWorker : public TWinCopyThread
{
public:
    using TWinCopyThread::TWinCopyThread;

protected:
    void Execute() override
    {
        while (!g_releaseVerified.load())
            QThread::msleep(5);
        FinishCopy(ceSevError | ceRead);
    }
};

// A verified copy changed on the disk before its flush and read-back.
class DamagedVerifiedWorker : public TWinCopyThread
{
public:
    DamagedVerifiedWorker(const QString &Host, const QString &Source, const QString &Dest, TCopyOptions Flags)
        : TWinCopyThread(Source, Dest, nullptr, Flags, true, 65536), host(Host)
    {
    }

protected:
    void ExecuteSecondPart() override
    {
        QFile f(host);
        if (f.open(QIODevice::ReadWrite) && f.seek(1)) {
            f.putChar('#');
            f.close();
        }
        TWinCopyThread::ExecuteSecondPart();
    }

private:
    QString host;
};

TEST_F(CopyQueueTest, BatchedVerifiedCopiesStallAndFailOneByOne)
{
    const QStringList names = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"};
    for (const QString &name : names)
        drives.write(QStringLiteral("C:\\data\\") + name, name.toUtf8().repeated(100));
    addSource(QStringLiteral("C:\\data"));
    task.Settings.Verify = true;
    task.Settings.CopyTimeout = 1;
    task.Settings.TimeOutMax = 5;
    for (const bool stall : {true, false}) {
        SCOPED_TRACE(stall ? "d.txt stalls" : "d.txt damaged");
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        clearLog();
        Prepare = [&](TBackupRun &r) {
            r.Copies().WorkerFactory = [&](const TCopyProps &p, TCopyOptions flags) -> TCopyThread * {
                EXPECT_TRUE(flags.contains(TCopyOption::Verify));
                if (p.RName.endsWith(QLatin1String("d.txt")))
                    return stall ? static_cast<TCopyThread *>(
                                       new HangingVerifiedWorker(p.RName, p.TName, nullptr, flags, true, 65536))
                                 : new DamagedVerifiedWorker(drives.host(p.TName), p.RName, p.TName, flags);
                return new TWinCopyThread(p.RName, p.TName, nullptr, flags, true, 65536);
            };
        };
        QElapsedTimer t;
        t.start();
        run();
        EXPECT_LT(t.elapsed(), 15000);
        const QString log = logText();
        const QString failure = stall ? QStringLiteral("Timeout error on copying file") : QStringLiteral("Verification failed");
        EXPECT_EQ(log.count(failure), 1) << log.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("Timeout error")), stall ? 1 : 0) << log.toStdString();
        const qsizetype at = log.indexOf(failure);
        ASSERT_GE(at, 0);
        EXPECT_TRUE(log.mid(log.lastIndexOf(QLatin1Char('\n'), at) + 1).section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral("d.txt")))
            << log.toStdString();
        for (const QString &name : names) {
            const QString stored = QStringLiteral("E:\\backup\\Drive_C\\data\\") + name;
            if (name == QLatin1String("d.txt"))
                EXPECT_FALSE(FileExists(stored, false));
            else
                EXPECT_EQ(drives.read(stored), name.toUtf8().repeated(100)) << name.toStdString();
        }
        EXPECT_TRUE(QDir(drives.host(QStringLiteral("E:\\backup\\Drive_C\\data")))
                        .entryList({QStringLiteral("*.tmp")}, QDir::Files)
                        .isEmpty());
        EXPECT_EQ(copied, 5);
        EXPECT_NE(host.Exit, 0);
    }
    // The abandoned worker ends and frees itself.
    g_releaseVerified = true;
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

// A queued copy that waits at its start until the test opens its gate.
class GatedWorker : public TWinCopyThread
{
public:
    GatedWorker(std::atomic<bool> &Gate, const QString &Source, const QString &Dest, TCopyOptions Flags)
        : TWinCopyThread(Source, Dest, nullptr, Flags, true, 65536), gate(Gate)
    {
    }

protected:
    void Execute() override
    {
        while (!gate.load())
            QThread::msleep(2);
        TWinCopyThread::Execute();
    }

private:
    std::atomic<bool> &gate;
};

TEST_F(CopyQueueTest, PausedCopiesDoNotTimeOut)
{
    for (int i = 0; i < 40; ++i)
        drives.write(QStringLiteral("C:\\data\\f%1.txt").arg(i), content(i));
    addSource(QStringLiteral("C:\\data"));
    task.Settings.CopyTimeout = 1;
    task.Settings.TimeOutMax = 1;
    // The copies after the fifth wait until the pause ends: the pause always meets copies in
    // flight (small copies alone may all end before the run looks at its messages), and they
    // report nothing for longer than the time-out while it lasts.
    std::atomic<bool> gate{false};
    Prepare = [&](TBackupRun &r) {
        r.Copies().WorkerFactory = [&](const TCopyProps &p, TCopyOptions flags) -> TCopyThread * {
            const QString name = QFileInfo(p.RName).completeBaseName();
            if (name.mid(1).toInt() >= 5)
                return new GatedWorker(gate, p.RName, p.TName, flags);
            return new TWinCopyThread(p.RName, p.TName, nullptr, flags, true, 65536);
        };
    };
    QElapsedTimer paused;
    display.Hook = [&] {
        if (!current)
            return;
        if (!paused.isValid() && current->FilesProcessed >= 5) {
            current->PauseJob(true);
            paused.start();
        } else if (paused.isValid() && paused.elapsed() > 1600) {
            current->PauseJob(false);
            gate = true;
        }
    };
    QElapsedTimer t;
    t.start();
    run();
    gate = true;
    EXPECT_TRUE(paused.isValid());
    EXPECT_GE(t.elapsed(), 1600);
    EXPECT_EQ(host.Exit, 0);
    EXPECT_EQ(copied, 40);
    EXPECT_FALSE(logText().contains(QStringLiteral("Timeout error"))) << logText().toStdString();
}

// The window shows the file decided last; the copies queued before it end while it is still being
// written, and their ends must not fill its bar.
TEST_F(CopyQueueTest, BarOfTheShownFileFillsOnlyWhenItsCopyEnds)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt", "h.txt"})
        drives.write(QStringLiteral("C:\\data\\") + QLatin1String(name), QByteArray(name).repeated(200));
    addSource(QStringLiteral("C:\\data"));
    task.Settings.CopyTimeout = 30;
    // g.txt ends only after h.txt, the last file, is shown; h.txt ends after that
    std::atomic<bool> gGate{false}, hGate{false};
    Prepare = [&](TBackupRun &r) {
        r.Copies().WorkerFactory = [&](const TCopyProps &p, TCopyOptions flags) -> TCopyThread * {
            if (p.RName.endsWith(QLatin1String("g.txt")))
                return new GatedWorker(gGate, p.RName, p.TName, flags);
            if (p.RName.endsWith(QLatin1String("h.txt")))
                return new GatedWorker(hGate, p.RName, p.TName, flags);
            return new TWinCopyThread(p.RName, p.TName, nullptr, flags, true, 65536);
        };
    };
    const auto lastShown = [&] { return display.Shown.endsWith(QLatin1String("h.txt")); };
    int waits = 0, filledEarly = 0, filledAtEnd = 0;
    display.Hook = [&] {
        if (!lastShown())
            return;
        ++waits;
        if (waits > 10)
            gGate = true;
        if (waits > 40)
            hGate = true;
    };
    display.OnStep = [&](int percent) {
        if (percent == 100 && lastShown())
            ++(hGate ? filledAtEnd : filledEarly);
    };
    run();
    gGate = hGate = true;
    EXPECT_EQ(host.Exit, 0);
    EXPECT_EQ(copied, 8);
    EXPECT_GT(waits, 40); // the run waited for the last copies with the last name shown
    EXPECT_EQ(filledEarly, 0);
    EXPECT_GE(filledAtEnd, 1);
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\Drive_C\\data\\g.txt")), QByteArray("g.txt").repeated(200));
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\Drive_C\\data\\h.txt")), QByteArray("h.txt").repeated(200));
}

// The progress window's pause and cancel arrive as messages, whenever the run processes them: also
// right after a copy's worker was freed, while its record still waits to be reported.
TEST_F(CopyQueueTest, PauseAndCancelMessagesMeetNoFreedWorker)
{
    for (int i = 0; i < 40; ++i)
        drives.write(QStringLiteral("C:\\data\\f%1.txt").arg(i), content(i));
    addSource(QStringLiteral("C:\\data"));
    // a speed limit copies each file with a worker of its own, which the walk waits for
    task.Settings.MaxRate = 1000000;
    task.Settings.FullSpeed = false;
    int messages = 0;
    display.Hook = [&] {
        if (!current)
            return;
        ++messages;
        current->PauseJob(false);
        if (current->FilesProcessed >= 30)
            current->CancelJob(false);
    };
    run();
    EXPECT_GT(messages, 40);
    EXPECT_EQ(host.Exit, 5);
    EXPECT_GE(copied, 29); // the copy in work when the cancel came is broken off
    EXPECT_LT(copied, 40);
}

class FullVolumeQueueTest : public CopyQueueTest
{
protected:
    void SetUp() override
    {
        CopyQueueTest::SetUp();
        mountDir = drives.root(QLatin1Char('E')) + QStringLiteral("/small");
        QDir().mkpath(mountDir);
        if (::mount("tmpfs", mountDir.toLocal8Bit().constData(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "no tmpfs mount here";
        mounted = true;
        drives.setRoot(QLatin1Char('E'), mountDir);
        for (int i = 0; i < kFiles; ++i)
            drives.write(QStringLiteral("C:\\data\\f%1.bin").arg(i, 2, 10, QLatin1Char('0')), data(i));
        addSource(QStringLiteral("C:\\data"));
    }
    void TearDown() override
    {
        if (mounted)
            ::umount(mountDir.toLocal8Bit().constData());
        CopyQueueTest::TearDown();
    }
    static QByteArray data(int i) { return QByteArray(16 * 1024, char('a' + i % 26)); }
    // What stands under a stored name is a whole copy; counts them.
    int wholeCopies()
    {
        int n = 0;
        const QStringList names = QDir(mountDir + QStringLiteral("/backup/Drive_C/data")).entryList(QDir::Files);
        for (const QString &name : names) {
            EXPECT_FALSE(name.endsWith(QLatin1String(".tmp"))) << name.toStdString();
            const int i = name.mid(1, 2).toInt();
            EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\Drive_C\\data\\") + name), data(i)) << name.toStdString();
            ++n;
        }
        return n;
    }
    static constexpr int kFiles = 40; // 640 KiB onto 256 KiB
    QString mountDir;
    bool mounted = false;
};

// The medium keeps exactly the copies the run reported, each whole. (Which ones depends on the
// queues: the copy that finds the medium full may be the first, and the copies written beside it
// on other queues go with it.)
TEST_F(FullVolumeQueueTest, FullVolumeStopsEveryQueuedCopy)
{
    run();
    EXPECT_EQ(host.Exit, 5);
    const int n = wholeCopies();
    EXPECT_EQ(n, copied);
    EXPECT_LT(n, kFiles);
}

TEST_F(FullVolumeQueueTest, NewMediumTakesTheHeldCopiesWithOneQuestionEach)
{
    // Each "new medium" is the emptied volume; the copies stored so far are kept aside.
    QSet<QString> stored;
    host.ConfirmAnswer = true;
    host.OnConfirm = [&] {
        const QString dir = mountDir + QStringLiteral("/backup/Drive_C/data");
        for (const QString &name : QDir(dir).entryList(QDir::Files)) {
            EXPECT_FALSE(name.endsWith(QLatin1String(".tmp"))) << name.toStdString();
            stored.insert(name);
            QFile::remove(dir + QLatin1Char('/') + name);
        }
    };
    run(0, TInteraction::Prompt);
    EXPECT_EQ(host.Exit, 0);
    wholeCopies();
    for (const QString &name : QDir(mountDir + QStringLiteral("/backup/Drive_C/data")).entryList(QDir::Files))
        stored.insert(name);
    EXPECT_EQ(stored.size(), kFiles);
    // 640 KiB on 256 KiB media: three media, two questions (not one per queued copy).
    EXPECT_GE(host.Questions.size(), 2);
    EXPECT_LE(host.Questions.size(), 4);
    EXPECT_EQ(copied, kFiles);
}

// ---- folder ends behind the copies in flight ---------------------------------------------------

// Copies that take a little longer than the walk's decisions, so that the walk is several folders
// ahead of them.
class SlowWorker : public TWinCopyThread
{
public:
    using TWinCopyThread::TWinCopyThread;

protected:
    void Execute() override
    {
        QThread::msleep(2);
        TWinCopyThread::Execute();
    }
};

// A copy that fails at once (an error of one file).
class FailingWorker : public TCopyThread
{
public:
    FailingWorker(const QString &Source, const QString &Dest) : TCopyThread(Source, Dest, true, 65536) {}

protected:
    void Execute() override { FinishCopy(ceSevError | ceRead); }
};

// A tree of parents with files and children with files below them: C:\data\p<i>\g<j>.txt and
// C:\data\p<i>\c<k>\f<j>.txt, every file and folder with its archive bit, each folder with a
// write time of its own (Times: relative folder -> seconds).
struct FolderTree
{
    QStringList Folders; // relative to C:\data
    QStringList Files;   // relative to C:\data
    QHash<QString, qint64> Times;
};

FolderTree makeTree(TempDrives &drives, int parents, int children, int files)
{
    FolderTree t;
    QDir(drives.host(QStringLiteral("C:\\data"))).removeRecursively();
    for (int i = 0; i < parents; ++i) {
        const QString p = QStringLiteral("p%1").arg(i);
        for (int k = 0; k < children; ++k) {
            const QString c = p + QStringLiteral("\\c%1").arg(k);
            for (int j = 0; j < files; ++j)
                t.Files << c + QStringLiteral("\\f%1.txt").arg(j);
            t.Folders << c;
        }
        for (int j = 0; j < files; ++j)
            t.Files << p + QStringLiteral("\\g%1.txt").arg(j);
        t.Folders << p;
    }
    for (int n = 0; n < t.Files.size(); ++n)
        drives.write(QStringLiteral("C:\\data\\") + t.Files[n], content(n));
    for (const QString &f : std::as_const(t.Files))
        FileSetAttr(QStringLiteral("C:\\data\\") + f, faArchive, false);
    for (int n = 0; n < t.Folders.size(); ++n) {
        const QString folder = QStringLiteral("C:\\data\\") + t.Folders[n];
        FileSetAttr(folder, faArchive, false);
        t.Times.insert(t.Folders[n], 1500000000 + qint64(n) * 1000);
    }
    // The times last: nothing below a folder changes after them.
    for (int n = 0; n < t.Folders.size(); ++n) {
        const qint64 sec = t.Times.value(t.Folders[n]);
        const struct timespec times[2] = {{sec, 0}, {sec, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(drives.host(QStringLiteral("C:\\data\\") + t.Folders[n])).constData(),
                    times, 0);
    }
    return t;
}

qint64 writeSeconds(const QString &hostPath)
{
    struct stat st {};
    if (::stat(QFile::encodeName(hostPath).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec);
}

// Many folders' copies in flight at once, plain and verified: every destination folder still
// gets its source folder's time (after its last file and its children were written) and
// attributes, and exactly the folders whose files were all taken lose their archive bit (one
// file fails: its folder keeps the bit, its parent does not).
TEST_F(CopyQueueTest, FolderEndsWaitForTheirCopiesAcrossManyFolders)
{
    addSource(QStringLiteral("C:\\data"));
    task.Settings.ResetArchive = true;
    const QString failing = QStringLiteral("p1\\c2\\f3.txt");
    const QString hidden = QStringLiteral("p2\\c1");
    for (const bool verify : {false, true}) {
        SCOPED_TRACE(verify ? "verified" : "plain");
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        const FolderTree t = makeTree(drives, 4, 4, 6);
        FileSetAttr(QStringLiteral("C:\\data\\") + hidden, faArchive | faHidden, false);
        {
            const qint64 sec = t.Times.value(hidden);
            const struct timespec times[2] = {{sec, 0}, {sec, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(drives.host(QStringLiteral("C:\\data\\") + hidden)).constData(),
                        times, 0);
        }
        task.Settings.Verify = verify;
        Prepare = [&](TBackupRun &r) {
            r.Copies().WorkerFactory = [&](const TCopyProps &p, TCopyOptions flags) -> TCopyThread * {
                if (p.RName.endsWith(failing))
                    return new FailingWorker(p.RName, p.TName);
                return new SlowWorker(p.RName, p.TName, nullptr, flags, true, 65536);
            };
        };
        clearLog();
        display.Status1.clear();
        run();
        const QString log = logText();
        EXPECT_EQ(copied, t.Files.size() - 1) << log.toStdString();
        EXPECT_EQ(errors, 1) << log.toStdString();
        EXPECT_EQ(display.Status1.toStdString(),
                  QStringLiteral("%1 files copied - 1 error").arg(t.Files.size() - 1).toStdString());
        EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(QLatin1Char('\n')).toStdString();
        for (int n = 0; n < t.Files.size(); ++n) {
            const QString &f = t.Files[n];
            const QString stored = QStringLiteral("E:\\backup\\Drive_C\\data\\") + f;
            const quint32 a = FileGetAttr(QStringLiteral("C:\\data\\") + f, false);
            if (f == failing) {
                EXPECT_FALSE(FileExists(stored, false));
                EXPECT_TRUE(a & faArchive);
            } else {
                EXPECT_EQ(drives.read(stored), content(n)) << f.toStdString();
                EXPECT_FALSE(a & faArchive) << f.toStdString();
            }
        }
        for (const QString &folder : t.Folders) {
            SCOPED_TRACE(folder.toStdString());
            const QString dst = QStringLiteral("E:\\backup\\Drive_C\\data\\") + folder;
            EXPECT_EQ(writeSeconds(drives.host(dst)), t.Times.value(folder));
            EXPECT_EQ((FileGetAttr(dst, false) & faHidden) != 0, folder == hidden);
            const bool keeps = folder == QStringLiteral("p1\\c2");
            EXPECT_EQ((FileGetAttr(QStringLiteral("C:\\data\\") + folder, false) & faArchive) != 0, keeps);
        }
    }
}

// A cancel while the copies of several folders are in flight and their ends wait behind them:
// no temporary copy stays, the ends of the folders not finished are not run (such a folder keeps
// its archive bit and its copy does not carry its time), and the next run finishes everything.
TEST_F(CopyQueueTest, CancelWithFolderEndsPending)
{
    addSource(QStringLiteral("C:\\data"));
    task.Settings.ResetArchive = true;
    // More files than the copies in flight with three queues (128 each): some folders end before
    // the cancel.
    const FolderTree t = makeTree(drives, 4, 3, 100);
    Prepare = [&](TBackupRun &r) {
        r.Copies().WorkerFactory = [&](const TCopyProps &p, TCopyOptions flags) -> TCopyThread * {
            return new SlowWorker(p.RName, p.TName, nullptr, flags, true, 65536);
        };
    };
    bool cancelled = false;
    display.Hook = [&] {
        if (current && !cancelled && current->FilesProcessed >= t.Files.size() / 2) {
            cancelled = true;
            current->CancelJob(false);
        }
    };
    run();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(host.Exit, 5);
    EXPECT_GT(copied, 0);
    EXPECT_LT(copied, t.Files.size());
    EXPECT_TRUE(temporaries().isEmpty()) << temporaries().join(QLatin1Char('\n')).toStdString();
    int finished = 0, unfinished = 0, kept = 0;
    for (const QString &folder : t.Folders) {
        SCOPED_TRACE(folder.toStdString());
        bool all = true;
        for (int n = 0; n < t.Files.size(); ++n) {
            if (t.Files[n].section(QLatin1Char('\\'), 0, -2) != folder)
                continue;
            const QString stored = QStringLiteral("E:\\backup\\Drive_C\\data\\") + t.Files[n];
            if (FileExists(stored, false))
                EXPECT_EQ(drives.read(stored), content(n)) << t.Files[n].toStdString(); // never a partial copy
            else
                all = false;
            kept += FileExists(stored, false) ? 1 : 0;
        }
        const bool bitGone = !(FileGetAttr(QStringLiteral("C:\\data\\") + folder, false) & faArchive);
        const bool timeSet =
            writeSeconds(drives.host(QStringLiteral("E:\\backup\\Drive_C\\data\\") + folder)) == t.Times.value(folder);
        // A folder's end ran only after all its files were stored; it clears the bit and sets the time.
        if (bitGone || timeSet) {
            EXPECT_TRUE(all);
        }
        EXPECT_EQ(bitGone, timeSet);
        (bitGone ? finished : unfinished) += 1;
    }
    EXPECT_GT(finished, 0);
    EXPECT_GT(unfinished, 0);
    // The destination keeps only the copies the run reported (those that had their names already
    // when the run stopped go again).
    EXPECT_EQ(kept, copied);
    // No source opened ahead for a copy that never ran stays open (a worker still in its thread
    // when the run stopped lets go of it as it returns).
    QStringList open = openBelow(drives.root('C'));
    QElapsedTimer waited;
    waited.start();
    while (!open.isEmpty() && waited.elapsed() < 5000) {
        QThread::msleep(10);
        open = openBelow(drives.root('C'));
    }
    EXPECT_TRUE(open.isEmpty()) << open.join(QLatin1Char(' ')).toStdString();

    display.Hook = nullptr;
    host.Exit = 0;
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    for (const QString &folder : t.Folders) {
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(writeSeconds(drives.host(QStringLiteral("E:\\backup\\Drive_C\\data\\") + folder)), t.Times.value(folder));
        EXPECT_FALSE(FileGetAttr(QStringLiteral("C:\\data\\") + folder, false) & faArchive);
    }
    for (int n = 0; n < t.Files.size(); ++n)
        EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\Drive_C\\data\\") + t.Files[n]), content(n));
}

} // namespace
