// Local backups of single files: the destination names of every storage mode and stored form,
// the copy decision, replacement files, time-outs, full volumes, archive bits and link files.
#include "EngineFixture.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "platform/WinFile.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/FileErrors.h"

#include <QElapsedTimer>
#include <atomic>

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QThread>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvtest;

namespace {

using LocalCopyTest = EngineTest;

// One stored form of a copy: the three settings that select it together with the name it must then
// have. The loops of this test program write these settings into the task before each run.
struct FormCase
{
    const char *label;
    bool compress, zip, encrypt;
    // Appended to the whole file name, extension included, so a.txt becomes a.txt.gze in the
    // "gzip+enc" row. Empty for a plain copy.
    const char *suffix;
};
// A zip row sets compress as well as zip. Encryption changes the suffix of plain and gzip copies
// but not of zip copies, so the name alone cannot tell the last two rows apart.
const FormCase kForms[] = {
    {"plain", false, false, false, ""}, {"gzip", true, false, false, ".gz"},  {"gzip+enc", true, false, true, ".gze"},
    {"enc", false, false, true, ".enc"}, {"zip", true, true, false, ".zip"}, {"zip+enc", true, true, true, ".zip"},
};

// Walks 4 modes times 6 forms, 24 combinations, with two runs each. The second run has to
// recognise the stored form as the current copy of the source, whatever its suffix, or it would
// copy both files again.
TEST_F(LocalCopyTest, StoredFormsOfEveryModeAndNothingOnTheSecondRun)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), QByteArray(3000, 'a'));
    drives.write(QStringLiteral("C:\\data\\sub\\b.txt"), "bee");
    addSource(QStringLiteral("C:\\data"));
    // Indexed by the mode number. For this single source, modes 1 and 3 lead to the same folder,
    // and mode 2 leaves out the source folder's name.
    const char *roots[] = {"E:\\backup\\Drive_C\\data\\", "E:\\backup\\data\\", "E:\\backup\\", "E:\\backup\\data\\"};
    for (int mode = 0; mode <= 3; ++mode) {
        for (const FormCase &f : kForms) {
            SCOPED_TRACE(std::string(f.label) + " mode " + std::to_string(mode));
            // The source files stay the same through all combinations, so a copy left by the
            // previous one could count as up to date or as an old form to replace, and the
            // expected 2 copies would not hold.
            QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
            task.Settings.DestMode = StorageModeFromNumber(mode);
            task.Settings.Compress = f.compress;
            task.Settings.ZipCompress = f.zip;
            task.Settings.Encrypt = f.encrypt;
            task.Settings.FixPwd = f.encrypt;
            task.Settings.CryptPwd = QStringLiteral("secret-pass-1234");
            host.Exit = 0;
            clearLog();
            run();
            EXPECT_EQ(host.Exit, 0);
            EXPECT_EQ(copied, 2);
            const QString root = QLatin1String(roots[mode]);
            EXPECT_TRUE(FileExists(root + QStringLiteral("a.txt") + QLatin1String(f.suffix), false));
            EXPECT_TRUE(FileExists(root + QStringLiteral("sub\\b.txt") + QLatin1String(f.suffix), false));
            // The marker .tmp stands before the suffix, as in a.txt.tmp.gz. No such working file
            // may be left once the copy has its final name.
            EXPECT_FALSE(FileExists(root + QStringLiteral("a.txt.tmp") + QLatin1String(f.suffix), false));
            clearLog();
            run();
            // Both files are still examined, so processed stays at 2 while nothing is copied.
            EXPECT_EQ(copied, 0);
            EXPECT_EQ(processed, 2);
            EXPECT_TRUE(logText().contains(QStringLiteral("Status: No files copied")));
        }
    }
}

// Without a copy time-out, files that one block holds are copied in the engine's own thread and
// larger ones by a worker thread: every stored form comes out the same either way.
TEST_F(LocalCopyTest, NoTimeOutGivesTheSameCopies)
{
    // 3000 bytes fit in one block of the 4096-byte buffer set below. The 20000 bytes of the large
    // file need five: four full ones (16384 bytes) and a rest of 3616.
    const QByteArray small(3000, 's');
    QByteArray large;
    for (int i = 0; i < 20000; ++i)
        large.append(char('a' + i % 23));
    // The letters repeat every 23 bytes and 4096 leaves a remainder of 2 when divided by 23, so
    // the five blocks begin with a, c, e, g and i. A swapped or repeated block therefore shows in
    // the comparison of the plain copy.
    drives.write(QStringLiteral("C:\\data\\small.txt"), small);
    drives.write(QStringLiteral("C:\\data\\sub\\large.txt"), large);
    addSource(QStringLiteral("C:\\data"));
    task.Settings.TaskBufferSize = 4096;
    task.Settings.CopyTimeout = 0;
    // The contents of compressed and encrypted copies are not read back by this test. For them it
    // relies on the run's own verification and on the exit code.
    task.Settings.Verify = true;
    for (const FormCase &f : kForms) {
        SCOPED_TRACE(f.label);
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        task.Settings.Compress = f.compress;
        task.Settings.ZipCompress = f.zip;
        task.Settings.Encrypt = f.encrypt;
        task.Settings.FixPwd = f.encrypt;
        task.Settings.CryptPwd = QStringLiteral("secret-pass-1234");
        host.Exit = 0;
        clearLog();
        run();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(copied, 2);
        const QString root = QStringLiteral("E:\\backup\\Drive_C\\data\\");
        EXPECT_TRUE(FileExists(root + QStringLiteral("small.txt") + QLatin1String(f.suffix), false));
        EXPECT_TRUE(FileExists(root + QStringLiteral("sub\\large.txt") + QLatin1String(f.suffix), false));
        if (QLatin1String(f.suffix).isEmpty()) {
            EXPECT_EQ(drives.read(root + QStringLiteral("small.txt")), small);
            EXPECT_EQ(drives.read(root + QStringLiteral("sub\\large.txt")), large);
        }
    }
}

// Asks the decision function directly, without a run. In the results checked here 0 means copy, 1
// leave the existing copy, 4 too large for the destination and 5 that just the attributes differ.
TEST_F(LocalCopyTest, DecisionTable)
{
    TBackupRun r(ctx);
    // Both sides start with equal size and attributes, so in the table below the write times alone
    // decide.
    TFileInfo src, dst;
    src.Attr = faArchive;
    dst.Attr = faArchive;
    src.Size = dst.Size = 100;
    // Times are offsets in seconds from one fixed moment, which keeps the table independent of the
    // clock.
    auto at = [](int seconds) { return UnixTimeToFileTime(quint32(1700000000 + seconds)); };
    // With a tolerance of 2, a source 2 seconds newer is left alone and one 3 seconds newer is
    // copied. With ignore set, a shift of one hour is accepted within the same tolerance: 3602
    // seconds still count as equal, 3603 do not, and neither do two hours.
    struct Case { int compare, delta, ignore; int srcT, dstT; int expect; } cases[] = {
        {0, 2, 0, 0, -2, 1}, {0, 2, 0, 0, -3, 0}, {0, 2, 0, 0, 100, 1},          // newer only
        {1, 2, 0, 0, 100, 0}, {1, 2, 1, 3600, 0, 1}, {1, 2, 1, 3602, 0, 1},      // different, one-hour shift
        {1, 2, 1, 3603, 0, 0}, {0, 2, 1, 3601, 0, 1}, {0, 2, 1, 7200, 0, 0},
    };
    for (const Case &c : cases) {
        task.Settings.CompareMode = c.compare;
        task.Settings.DeltaTime = c.delta;
        r.DstIgnore = c.ignore;
        src.FileTime = at(c.srcT);
        dst.FileTime = at(c.dstT);
        EXPECT_EQ(DecideLocalCopy(r, src, &dst, QString(), false, false, false).Result, c.expect)
            << c.compare << " " << c.srcT << " " << c.dstT;
    }
    // Size only: an empty source is never copied over an existing copy.
    task.Settings.CompareMode = 3;
    // Equal times leave the size as the sole difference: 0 against 100 keeps the copy, 101 against
    // 100 replaces it.
    src.FileTime = dst.FileTime = at(0);
    src.Size = 0;
    EXPECT_EQ(DecideLocalCopy(r, src, &dst, QString(), false, false, false).Result, 1);
    src.Size = 101;
    EXPECT_EQ(DecideLocalCopy(r, src, &dst, QString(), false, false, false).Result, 0);
    // Only the attributes differ.
    task.Settings.CompareMode = 0;
    // Size and time match again, which leaves the read-only bit as the difference. With
    // NoAttributes set, the same pair counts as up to date.
    src.Size = 100;
    src.Attr = faArchive | faReadOnly;
    EXPECT_EQ(DecideLocalCopy(r, src, &dst, QString(), false, false, false).Result, 5);
    task.Settings.NoAttributes = true;
    EXPECT_EQ(DecideLocalCopy(r, src, &dst, QString(), false, false, false).Result, 1);
    // The 4 GiB limit by the destination's file system.
    src.Size = Q_INT64_C(4294967296);
    // An unknown file system is treated as strictly as FAT. The null destination stands for a file
    // without a copy yet, so nothing but the size limit can refuse it.
    for (TFileSystem fs : {TFileSystem::Fat, TFileSystem::NotAvailable, TFileSystem::Ntfs}) {
        r.TargetType = fs;
        const int expect = fs == TFileSystem::Ntfs ? 0 : 4;
        EXPECT_EQ(DecideLocalCopy(r, src, nullptr, QString(), false, false, false).Result, expect) << int(fs);
        // With the fifth argument true the limit is not applied, whatever the file system.
        EXPECT_EQ(DecideLocalCopy(r, src, nullptr, QString(), true, false, false).Result, 0);
    }
    r.TargetType = TFileSystem::Fat;
    // 4294967295 bytes, one less than 4 GiB, is the largest size still accepted on FAT.
    src.Size = Q_INT64_C(4294967295);
    EXPECT_EQ(DecideLocalCopy(r, src, nullptr, QString(), false, false, false).Result, 0);
}

// In the size-only mode a gzip copy has to be judged by the original size recorded in it, because
// its own length on disk differs from the source's.
TEST_F(LocalCopyTest, SizesFromStoredHeaders)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), QByteArray(5000, 'a'));
    addSource(QStringLiteral("C:\\data"));
    task.Settings.Compress = true;
    task.Settings.CompareMode = 3;
    run();
    EXPECT_EQ(copied, 1);
    TGzFileInfo gi;
    ASSERT_TRUE(GetGzFileInfo(QStringLiteral("E:\\backup\\Drive_C\\data\\a.txt.gz"), gi));
    EXPECT_EQ(gi.USize, 5000);
    // The recorded 5000 equals the source's size, so nothing is copied. One byte more, 5001, is
    // enough for a new copy below.
    run();
    EXPECT_EQ(copied, 0);
    drives.write(QStringLiteral("C:\\data\\a.txt"), QByteArray(5001, 'a'));
    run();
    EXPECT_EQ(copied, 1);
    // Compression off: the plain copy replaces the gzip copy.
    task.Settings.Compress = false;
    task.Settings.CompareMode = 0;
    // The source has not changed since the last run, yet it is copied: the gzip copy does not
    // stand in for a plain one.
    run();
    EXPECT_TRUE(FileExists(QStringLiteral("E:\\backup\\Drive_C\\data\\a.txt"), false));
    EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup\\Drive_C\\data\\a.txt.gz"), false));
}

TEST_F(LocalCopyTest, OtherFormIsKeptWhenItIsAnotherSourceFile)
{
    // "y" is stored compressed as "y.gz"; "y.enc" is a source file of its own, stored as it is.
    // Copying "y" again must not take "y.enc" for an old encrypted form of "y".
    drives.write(QStringLiteral("C:\\data\\y"), "first y");
    drives.write(QStringLiteral("C:\\data\\y.enc"), "a file that happens to end in enc");
    addSource(QStringLiteral("C:\\data"));
    task.Settings.Compress = true;
    // Files with this extension are stored without compression, which puts y.enc at the
    // destination under its own name, exactly where an encrypted form of "y" would be. The
    // upper-case entry also covers the lower-case extension.
    task.Settings.SetNoComp({QStringLiteral("ENC")});
    run();
    EXPECT_EQ(copied, 2);
    EXPECT_TRUE(FileExists(QStringLiteral("E:\\backup\\Drive_C\\data\\y.gz"), false));
    drives.write(QStringLiteral("C:\\data\\y"), "second y, longer");
    // Moves the time 100 seconds ahead, well beyond a small time tolerance. Without it, a rewrite
    // right after the first run could look unchanged.
    SetFileWriteTime(QStringLiteral("C:\\data\\y"), UnixTimeToFileTime(quint32(QDateTime::currentSecsSinceEpoch() + 100)),
                     false);
    run();
    EXPECT_EQ(copied, 1);
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\Drive_C\\data\\y.enc")),
              QByteArray("a file that happens to end in enc"));
}

TEST_F(LocalCopyTest, ReplacementFileWhenTheOldCopyCannotGo)
{
    drives.write(QStringLiteral("C:\\data\\report.txt"), "old");
    addSource(QStringLiteral("C:\\data"));
    run();
    drives.write(QStringLiteral("C:\\data\\report.txt"), "new content");
    FILETIME later = UnixTimeToFileTime(quint32(QDateTime::currentSecsSinceEpoch() + 100));
    SetFileWriteTime(QStringLiteral("C:\\data\\report.txt"), later, false);
    // Opened without sharing, the old copy can be neither deleted nor replaced. The handle has to
    // stay open for the whole second run, since closing it earlier would let the normal
    // replacement succeed.
    win::Handle h = win::createFile(QStringLiteral("E:\\backup\\Drive_C\\data\\report.txt"), win::GenericRead,
                                    win::ShareNone, win::OpenExisting);
    ASSERT_NE(h, win::InvalidHandle);
    run();
    win::closeHandle(h);
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\Drive_C\\data\\report.txt")), QByteArray("old"));
    // The replacement name puts "-dup" before the extension, and the locked old copy keeps its
    // content.
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\Drive_C\\data\\report-dup.txt")), QByteArray("new content"));
    EXPECT_TRUE(logText().contains(QStringLiteral("Copying to replacement file: E:\\backup\\Drive_C\\data\\report-dup.txt")));
}

// A worker whose source blocks: it reports nothing until it is told to stop.
std::atomic<bool> g_releaseStall{false};
// Takes the place of the real copy worker and does no file access at all, so the time-out does not
// depend on a truly blocking device.
class StallingWorker : public TCopyThread
{
public:
    StallingWorker(const QString &Source, const QString &Dest) : TCopyThread(Source, Dest, true, 65536) {}

protected:
    void Execute() override
    {
        // Two ways out: the break request of the copy code, or the flag the test sets at its end.
        // Polling every 5 ms keeps either one quick.
        while (!g_releaseStall.load() && !UserBreak())
            QThread::msleep(5);
        // Reports a severe read error, so a worker that is released late cannot pass for a
        // finished copy.
        FinishCopy(ceSevError | ceRead);
    }
};

// With a limit of one time-out, the first stalled file has to end the whole run with exit code 5
// instead of waiting for each file in turn.
TEST_F(LocalCopyTest, StallingSourceTimesOutAndEndsTheRun)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\data\\b.txt"), "b");
    addSource(QStringLiteral("C:\\data"));
    task.Settings.CopyTimeout = 1;
    task.Settings.TimeOutMax = 1;
    // The hook gets the run object before copying starts, which is the chance to exchange the
    // factory that makes its workers.
    Prepare = [](TBackupRun &r) {
        r.Copies().WorkerFactory = [](const TCopyProps &p, TCopyOptions) -> TCopyThread * {
            return new StallingWorker(p.RName, p.TName);
        };
    };
    QElapsedTimer t;
    t.start();
    run();
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(host.Exit, 5);
    EXPECT_TRUE(logText().contains(QStringLiteral("Timeout error on copying file"))) << logText().toStdString();
    EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup\\Drive_C\\data\\a.txt"), false));
    // A worker given up by the run may still be looping. The flag lets it leave, and the pause
    // gives it about twenty polls to do so before the test's objects go away.
    g_releaseStall = true;
    QThread::msleep(100);
}

TEST_F(LocalCopyTest, FullVolumeLeavesNoPartialFile)
{
    // A 1 MiB file against a 256 KiB volume makes the write fail part-way. Mounting needs special
    // rights, so the test is skipped where they are missing.
    const QString mountDir = drives.root(QLatin1Char('E')) + QStringLiteral("/small");
    QDir().mkpath(mountDir);
    if (::mount("tmpfs", mountDir.toLocal8Bit().constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs mount here";
    drives.setRoot(QLatin1Char('E'), mountDir);
    for (bool retain : {false, true}) {
        // Clears what the pass before left, so that a partial file found below comes from this
        // pass.
        QDir(mountDir + QStringLiteral("/backup")).removeRecursively();
        drives.write(QStringLiteral("C:\\data\\big.bin"), QByteArray(1024 * 1024, 'z'));
        task.Sources.Clear();
        addSource(QStringLiteral("C:\\data"));
        ctx.Options.DelTemp = !retain;
        host.Exit = 0;
        run();
        EXPECT_EQ(host.Exit, 5);
        // Data goes to the .tmp name first, so the final name must not appear after a failed copy.
        // The partial file stays exactly when DelTemp is off.
        EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup\\Drive_C\\data\\big.bin"), false));
        EXPECT_EQ(FileExists(QStringLiteral("E:\\backup\\Drive_C\\data\\big.bin.tmp"), false), retain);
    }
    ::umount(mountDir.toLocal8Bit().constData());
}

TEST_F(LocalCopyTest, IncrementalAndDifferentialSeeFilesChangedByOthers)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "a");
    drives.write(QStringLiteral("C:\\data\\b.txt"), "b");
    drives.write(QStringLiteral("C:\\data\\c.txt"), "c");
    addSource(QStringLiteral("C:\\data"));
    ctx.Options.SpecMode = 1; // full: copies everything and clears the archive bits
    run();
    EXPECT_EQ(copied, 3);
    EXPECT_FALSE(FileGetAttr(QStringLiteral("C:\\data\\a.txt"), false) & faArchive);

    // Written through Qt, not through the program's own file functions, as another program would
    // do it. The run has to notice the change although nothing here sets the archive bit. Closing
    // flushes the buffered text before the run starts.
    QFile f(drives.host(QStringLiteral("C:\\data\\b.txt")));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("+changed");
    f.close();
    ctx.Options.SpecMode = 3; // incremental
    run();
    EXPECT_EQ(copied, 1);
    // The incremental run cleared the mark of b.txt after copying it, so a second one finds
    // nothing.
    run();
    EXPECT_EQ(copied, 0);

    QFile g(drives.host(QStringLiteral("C:\\data\\c.txt")));
    ASSERT_TRUE(g.open(QIODevice::Append));
    g.write("+changed");
    g.close();
    ctx.Options.SpecMode = 2; // differential: the bit stays, so every run takes the file again
    run();
    // Just c.txt counts: b.txt was already settled by the incremental runs.
    EXPECT_EQ(copied, 1);
    run();
    EXPECT_EQ(copied, 1);
}

TEST_F(LocalCopyTest, LinkInformationFile)
{
    drives.write(QStringLiteral("C:\\data\\f.txt"), "f");
    drives.write(QStringLiteral("C:\\other\\inside.txt"), "i");
    ASSERT_TRUE(win::createSymbolicLink(QStringLiteral("C:\\data\\Music"), QStringLiteral("C:\\other"),
                                        win::SymbolicLinkDirectory));
    addSource(QStringLiteral("C:\\data"));
    // With both settings off, the link is neither skipped nor followed. The run writes a small
    // text file that records its target.
    task.Settings.IgnoreJunctions = false;
    task.Settings.UseJunctions = false;
    run();
    // The expected bytes are a UTF-8 byte order mark and three lines ending in CR LF, the second
    // being the link's target.
    EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\Drive_C\\data\\Music.orvlink")),
              QByteArray("\xEF\xBB\xBF# Junction\r\nC:\\other\r\n2\r\n"));
    EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup\\Drive_C\\data\\Music\\inside.txt"), false));
    // f.txt is the one file counted; the link information file is not.
    EXPECT_EQ(copied, 1);
}

} // namespace

// Destination folders carry the write time and the attributes of their source folders (the
// folders the run makes as well as those of an earlier run); a run with nothing changed writes
// neither their times nor their attributes again (their status-change time stays), and a source
// folder with a new time passes it on.
TEST_F(LocalCopyTest, FolderTimesFollowTheSourceAndUnchangedFoldersAreLeftAlone)
{
    drives.write(QStringLiteral("C:\\data\\sub\\b.txt"), "bee");
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::Origin;
    const QString srcSub = drives.host(QStringLiteral("C:\\data\\sub"));
    const QString dstSub = drives.host(QStringLiteral("E:\\backup\\data\\sub"));
    // Sets access and write time alike. ASSERT works in this lambda because it returns nothing,
    // but a failure leaves just the lambda, not the test.
    auto setTime = [](const QString &path, qint64 seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    // Returns write time and status-change time in nanoseconds. The second cannot be set by a
    // program, so it gives away a rewrite even when the same values are written again.
    auto stamps = [](const QString &path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return std::pair<qint64, qint64>(qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                                         qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec);
    };
    setTime(srcSub, 1500000000);
    ASSERT_EQ(FileSetAttr(QStringLiteral("C:\\data\\sub"), faHidden, false), 0);
    // Set once more after the attribute change, so the folder surely has this time when the run
    // reads it.
    setTime(srcSub, 1500000000);
    run();
    ASSERT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_EQ(FileGetAttr(QStringLiteral("E:\\backup\\data\\sub"), false) & (faHidden | faDirectory),
              quint32(faHidden | faDirectory));
    const auto first = stamps(dstSub);
    EXPECT_EQ(first.first, qint64(1500000000) * 1000000000);

    QThread::msleep(20); // a rewrite would move the status-change time
    run();
    ASSERT_EQ(host.Exit, 0);
    EXPECT_EQ(copied, 0);
    // Compares both stamps, so a rewrite of identical time or attributes fails here too.
    EXPECT_EQ(stamps(dstSub), first);

    setTime(srcSub, 1600000000);
    run();
    ASSERT_EQ(host.Exit, 0);
    // Just the write time is compared, since passing on the new time has to move the status-change
    // time.
    EXPECT_EQ(stamps(dstSub).first, qint64(1600000000) * 1000000000);
}

// The verbose log shows the stored copy's write time in local time beside the source's: on the
// line of a file up to date, and on the line of a file copied because it is newer.
TEST_F(LocalCopyTest, VerboseLogShowsTheStoredCopysTime)
{
    drives.write(QStringLiteral("C:\\data\\a.txt"), "aaa");
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::Origin;
    const QString src = drives.host(QStringLiteral("C:\\data\\a.txt"));
    auto setTime = [&](qint64 seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(src).constData(), times, 0), 0);
    };
    // Builds the expected text the way Windows counts time, in units of 100 ns since 1601, which
    // is 11644473600 seconds before 1970. For 1500000000 this gives 13144473600 seconds, or
    // 131444736000000000 units.
    auto shown = [](qint64 seconds) {
        return TimestampText(FileTimeToLocalDateTime(U64ToFileTime(quint64(seconds + 11644473600LL) * 10000000u)));
    };
    setTime(1500000000);
    run();
    ASSERT_EQ(copied, 1) << logText().toStdString();
    clearLog();
    run();
    EXPECT_EQ(copied, 0);
    EXPECT_TRUE(logText().contains(shown(1500000000) + QStringLiteral(" <-> ") + shown(1500000000)))
        << logText().toStdString();
    setTime(1600000000);
    clearLog();
    run();
    EXPECT_EQ(copied, 1);
    // The right-hand time is that of the copy being replaced, so it must be read before the new
    // copy takes its place.
    EXPECT_TRUE(logText().contains(shown(1600000000) + QStringLiteral(" -> ") + shown(1500000000)))
        << logText().toStdString();
}

// The walk keeps the destination folders it writes in open while it works there, and opens the
// sources of queued copies ahead of their workers; once the run is over none of them (nor anything
// else below the source or destination drive) stays open, so a drive the user removes or unmounts
// after a backup is free.
TEST_F(LocalCopyTest, NoDestinationFolderStaysOpenAfterTheRun)
{
    // Several folders with one file each make the walk enter and leave more than one destination
    // folder.
    for (int i = 0; i < 5; ++i)
        drives.write(QStringLiteral("C:\\data\\d%1\\f.txt").arg(i), "x");
    addSource(QStringLiteral("C:\\data"));
    run();
    EXPECT_EQ(host.Exit, 0);
    EXPECT_EQ(copied, 5);
    // Looked up while the test process is still alive, as its end would close everything anyway.
    // Both drives are covered, because sources are opened ahead as well.
    const QStringList open = openBelow(drives.root('E')) + openBelow(drives.root('C'));
    EXPECT_TRUE(open.isEmpty()) << open.join(QLatin1Char(' ')).toStdString();
}
