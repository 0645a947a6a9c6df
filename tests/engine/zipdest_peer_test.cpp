// Backups into zip archives (one for the run, one per entry, one per folder), plain and AES,
// whole and split: what unzip, zip and 7z make of them, how a later run replaces them, how older
// versions of the one archive rotate with their segments, and that sources are deleted only
// once their archive is in place.
#include "EngineFixture.h"

#include "engine/ZipDest.h"
#include "foundation/FileUtils.h"
#include "foundation/OrvUtils.h"
#include "support/TestSupport.h"
#include "transfer/ZipUtils.h"
#include "transfer/ZipWrite.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <sys/mount.h>

using namespace orvtest;

namespace {

struct ToolResult
{
    int Code = -1;
    QByteArray Out;
};

ToolResult runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ToolResult r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAll();
    return r;
}

QByteArray randomBytes(int n, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char(g.bounded(256));
    return b;
}

class ZipDestTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        drives.write(QStringLiteral("C:\\data\\a.txt"), QByteArray(3000, 'a'));
        // Two parts of 64 KiB for the folder "sub": zip joins parts only while no entry spans
        // more than two of them.
        drives.write(QStringLiteral("C:\\data\\sub\\b.bin"), randomBytes(40000, 7));
        drives.write(QStringLiteral("C:\\data\\sub\\b2.bin"), randomBytes(40000, 8));
        drives.write(QStringLiteral("C:\\data\\sub\\deep\\c.txt"), "deep");
        QDir().mkpath(drives.host(QStringLiteral("C:\\data\\empty")));
        task.Settings.ZipName = QStringLiteral("Test-Zip");
        task.Settings.Compress = true;
    }

    void useEncryption()
    {
        task.Settings.Encrypt = true;
        task.Settings.FixPwd = true;
        task.Settings.CryptPwd = QStringLiteral("zip-secret-2468");
    }

    // A split archive is first joined into one file by zip itself.
    QString joined(const QString &archive)
    {
        const QString host = drives.host(archive);
        if (!FileExists(GetSegmentName(archive, 0), false))
            return host;
        const QString out = dir.file(QStringLiteral("joined-%1.zip").arg(++joins));
        QFile::remove(out);
        const ToolResult r = runTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("0"), host,
                                                             QStringLiteral("--out"), out});
        EXPECT_EQ(r.Code, 0) << r.Out.toStdString();
        return out;
    }

    // unzip -t for plain archives, 7z t with the password for AES ones; the entry list (with "/").
    QString testArchive(const QString &archive, bool aes)
    {
        const QString file = joined(archive);
        if (aes) {
            const ToolResult t = runTool(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-pzip-secret-2468"), file});
            EXPECT_EQ(t.Code, 0) << archive.toStdString() << "\n" << t.Out.toStdString();
            const ToolResult l = runTool(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-ba"),
                                                                QStringLiteral("-pzip-secret-2468"), file});
            return QString::fromUtf8(l.Out).replace(QLatin1Char('\\'), QLatin1Char('/'));
        }
        const ToolResult t = runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), file});
        EXPECT_EQ(t.Code, 0) << archive.toStdString() << "\n" << t.Out.toStdString();
        return QString::fromUtf8(runTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), file}).Out)
            .replace(QLatin1Char('\\'), QLatin1Char('/'));
    }

    // The writer names entries with "/", as unzip's patterns do.
    QByteArray entryData(const QString &archive, const QString &entry)
    {
        return runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), joined(archive), entry}).Out;
    }

    TempDir dir;
    int joins = 0;
};

struct ModeCase
{
    TStorageMode mode;
    // archives that must exist and (one of them) the entry it holds
    QStringList archives;
    QString firstEntry;
    QStringList absent;
};

TEST_F(ZipDestTest, EveryModePlainAndAesWholeAndSplitIsReadByThePeers)
{
    addSource(QStringLiteral("C:\\data"));
    const QList<ModeCase> cases = {
        {StorageModes::OneZip, {QStringLiteral("E:\\backup\\Test-Zip.zip")}, QStringLiteral("data/sub/b.bin"), {}},
        {StorageModes::ZipRoot, {QStringLiteral("E:\\backup\\data-Zip.zip")}, QStringLiteral("sub/deep/c.txt"), {}},
        {StorageModes::ZipDir,
         {QStringLiteral("E:\\backup\\Drive_C\\data\\Test-Zip.zip"), QStringLiteral("E:\\backup\\Drive_C\\data\\sub\\Test-Zip.zip"),
          QStringLiteral("E:\\backup\\Drive_C\\data\\sub\\deep\\Test-Zip.zip")},
         QStringLiteral("a.txt"),
         {QStringLiteral("E:\\backup\\Drive_C\\data\\empty\\Test-Zip.zip")}},
        {StorageModes::ZipOrg,
         {QStringLiteral("E:\\backup\\data\\Test-Zip.zip"), QStringLiteral("E:\\backup\\data\\sub\\Test-Zip.zip"),
          QStringLiteral("E:\\backup\\data\\sub\\deep\\Test-Zip.zip")},
         QStringLiteral("a.txt"),
         {QStringLiteral("E:\\backup\\data\\empty\\Test-Zip.zip")}},
    };
    for (const ModeCase &c : cases) {
        for (const bool aes : {false, true}) {
            for (const bool split : {false, true}) {
                SCOPED_TRACE("mode " + std::to_string(DestModeNumber(c.mode)) + (aes ? " aes" : " plain") + (split ? " split" : ""));
                QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
                task.Settings.DestMode = c.mode;
                task.Settings.MaxZipSize = split ? 65536 : 0;
                task.Settings.Encrypt = false;
                if (aes)
                    useEncryption();
                for (int pass = 1; pass <= 2; ++pass) {
                    // the second run replaces every archive and leaves no temporary one
                    drives.write(QStringLiteral("C:\\data\\sub\\deep\\c.txt"), "deep " + QByteArray::number(pass));
                    host.Exit = 0;
                    clearLog();
                    run();
                    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
                    EXPECT_EQ(copied, 4);
                    EXPECT_EQ(errors, 0);
                    for (const QString &a : c.archives)
                        EXPECT_TRUE(FileExists(a, false)) << a.toStdString();
                    for (const QString &a : c.absent)
                        EXPECT_FALSE(FileExists(a, false)) << a.toStdString();
                    EXPECT_EQ(temporaries(), QStringList());
                    const QString list = testArchive(c.archives.first(), aes);
                    EXPECT_TRUE(list.contains(c.firstEntry)) << list.toStdString();
                    if (!aes && (c.mode == StorageModes::OneZip || c.mode == StorageModes::ZipRoot)) {
                        const QString entry = c.mode == StorageModes::OneZip ? QStringLiteral("data/sub/deep/c.txt")
                                                                 : QStringLiteral("sub/deep/c.txt");
                        EXPECT_EQ(entryData(c.archives.first(), entry), "deep " + QByteArray::number(pass));
                    }
                    if (split && (c.mode == StorageModes::OneZip || c.mode == StorageModes::ZipRoot)) {
                        EXPECT_TRUE(FileExists(GetSegmentName(c.archives.first(), 0), false));
                    }
                    for (int i = 1; i < c.archives.size(); ++i)
                        testArchive(c.archives.at(i), aes);
                }
            }
        }
    }
}

TEST_F(ZipDestTest, FoldersWithoutFilesLeaveNoEntryWhenEmptyFoldersAreDropped)
{
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::OneZip;
    run();
    EXPECT_TRUE(testArchive(QStringLiteral("E:\\backup\\Test-Zip.zip"), false).contains(QStringLiteral("data/empty/")));
    task.Settings.DelEmptyDirs = true;
    run();
    const QString list = testArchive(QStringLiteral("E:\\backup\\Test-Zip.zip"), false);
    EXPECT_FALSE(list.contains(QStringLiteral("data/empty/"))) << list.toStdString();
    EXPECT_TRUE(list.contains(QStringLiteral("data/sub/deep/c.txt")));
}

TEST_F(ZipDestTest, OlderVersionsRotateWithTheirSegments)
{
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::OneZip;
    task.Settings.MaxZipSize = 65536;
    task.Settings.KeepBak = true;
    task.Settings.BakSec.DirMode = TSecDirMode::None;
    task.Settings.BakSec.FileSuffix = QStringLiteral("v#");
    task.Settings.BakSec.MaxHist = 3;
    for (int pass = 1; pass <= 5; ++pass) {
        drives.write(QStringLiteral("C:\\data\\a.txt"), "run " + QByteArray::number(pass));
        host.Exit = 0;
        run();
        ASSERT_EQ(host.Exit, 0) << logText().toStdString();
    }
    // newest first: the archive of run 5, then the versions of runs 4, 3 and 2
    const QStringList names = {QStringLiteral("E:\\backup\\Test-Zip.zip"), QStringLiteral("E:\\backup\\Test-Zip.v01.zip"),
                               QStringLiteral("E:\\backup\\Test-Zip.v02.zip"), QStringLiteral("E:\\backup\\Test-Zip.v03.zip")};
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        ASSERT_TRUE(FileExists(names.at(i), false));
        EXPECT_TRUE(FileExists(GetSegmentName(names.at(i), 0), false));
        testArchive(names.at(i), false);
        EXPECT_EQ(entryData(names.at(i), QStringLiteral("data/a.txt")), "run " + QByteArray::number(5 - i));
    }
    EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup\\Test-Zip.v04.zip"), false));
    EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup\\Test-Zip.v04.z01"), false));

    // past the age limit and above the minimum count, the oldest goes instead of moving on
    task.Settings.BakSec.AgeInWeeks = 2;
    task.Settings.BakSec.MinHist = 1;
    const QDateTime old = QDateTime::currentDateTime().addDays(-21);
    for (const QString &name : {names.at(1), QStringLiteral("E:\\backup\\Test-Zip.v01.z01")}) {
        QFile f(drives.host(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    run();
    EXPECT_EQ(entryData(names.at(1), QStringLiteral("data/a.txt")), "run 5");
    EXPECT_FALSE(FileExists(names.at(2), false)); // run 4's version was too old to keep
    EXPECT_FALSE(FileExists(GetSegmentName(names.at(2), 0), false));
    EXPECT_EQ(entryData(names.at(3), QStringLiteral("data/a.txt")), "run 3");
}

TEST_F(ZipDestTest, OneKeptVersionAndAnEmptyRootArchive)
{
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::OneZip;
    task.Settings.KeepBak = true;
    task.Settings.BakSec.FileSuffix = QStringLiteral("v#");
    task.Settings.BakSec.MaxHist = 0; // keeps the previous archive as version 1
    run();
    run();
    EXPECT_TRUE(FileExists(QStringLiteral("E:\\backup\\Test-Zip.zip"), false));
    EXPECT_TRUE(FileExists(QStringLiteral("E:\\backup\\Test-Zip.v01.zip"), false));
    EXPECT_EQ(host.Exit, 0);

    // one archive per folder: the entry's own folder gets one even without files
    task.Sources.Clear();
    addSource(QStringLiteral("C:\\data\\empty"));
    task.Settings.DestMode = StorageModes::ZipOrg;
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_TRUE(FileExists(QStringLiteral("E:\\backup\\data\\empty\\Test-Zip.zip"), false));
}

TEST_F(ZipDestTest, SourcesGoOnlyWithTheArchiveInPlace)
{
    addSource(QStringLiteral("C:\\data"));
    task.Settings.SourceDelete = true;
    task.Settings.DelSourceDelDir = 1;
    // cancelled at the second file (the files of the deepest folder come first)
    auto cancelAtSecondFile = [this] {
        display.Hook = [this] {
            if (current && current->FilesProcessed >= 2 && !display.Stopped())
                current->CancelJob(true);
        };
    };

    // one archive per folder: the folder whose archive was in place lost its file, the others not
    task.Settings.DestMode = StorageModes::ZipOrg;
    cancelAtSecondFile();
    run();
    EXPECT_EQ(host.Exit, 5);
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\data\\sub\\deep\\c.txt"), false));
    EXPECT_EQ(entryData(QStringLiteral("E:\\backup\\data\\sub\\deep\\Test-Zip.zip"), QStringLiteral("c.txt")), "deep");
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\data\\sub\\b.bin"), false));
    EXPECT_TRUE(FileExists(QStringLiteral("C:\\data\\a.txt"), false));
    EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup\\data\\sub\\Test-Zip.zip"), false));
    EXPECT_EQ(temporaries(), QStringList());

    // one archive for the run: nothing goes
    drives.write(QStringLiteral("C:\\data\\sub\\deep\\c.txt"), "deep");
    task.Settings.DestMode = StorageModes::OneZip;
    host.Exit = 0;
    cancelAtSecondFile();
    run();
    EXPECT_EQ(host.Exit, 5);
    for (const char *f : {"C:\\data\\a.txt", "C:\\data\\sub\\b.bin", "C:\\data\\sub\\deep\\c.txt"})
        EXPECT_TRUE(FileExists(QLatin1String(f), false)) << f;
    EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup\\Test-Zip.zip"), false));
    EXPECT_EQ(temporaries(), QStringList());

    // a run that ends well deletes them, with the folders they leave empty
    display.Hook = nullptr;
    host.Exit = 0;
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_EQ(entryData(QStringLiteral("E:\\backup\\Test-Zip.zip"), QStringLiteral("data/sub/deep/c.txt")), "deep");
    EXPECT_FALSE(FileExists(QStringLiteral("C:\\data\\a.txt"), false));
    EXPECT_FALSE(DirectoryExists(QStringLiteral("C:\\data\\sub\\deep"), false));
    EXPECT_TRUE(DirectoryExists(QStringLiteral("C:\\data"), false));
}

TEST_F(ZipDestTest, FullVolumeKeepsSourcesAndThePreviousArchive)
{
    const QString mountDir = drives.root(QLatin1Char('E')) + QStringLiteral("/small");
    QDir().mkpath(mountDir);
    if (::mount("tmpfs", mountDir.toLocal8Bit().constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs mount here";
    drives.setRoot(QLatin1Char('E'), mountDir);
    addSource(QStringLiteral("C:\\data"));
    task.Settings.SourceDelete = true;
    task.Settings.Compress = false;
    for (const TStorageMode mode : {StorageModes::OneZip, StorageModes::ZipRoot, StorageModes::ZipOrg}) {
        SCOPED_TRACE(DestModeNumber(mode));
        task.Settings.DestMode = mode;
        const QString archive = mode == StorageModes::OneZip    ? QStringLiteral("E:\\backup\\Test-Zip.zip")
                                : mode == StorageModes::ZipRoot ? QStringLiteral("E:\\backup\\data-Zip.zip")
                                                    : QStringLiteral("E:\\backup\\data\\sub\\Test-Zip.zip");
        QDir(mountDir + QStringLiteral("/backup")).removeRecursively();
        drives.write(QStringLiteral("C:\\data\\sub\\big.bin"), QByteArray());
        task.Settings.SourceDelete = false;
        host.Exit = 0;
        run();
        ASSERT_EQ(host.Exit, 0) << logText().toStdString();
        const QByteArray before = drives.read(archive);
        ASSERT_FALSE(before.isEmpty());

        drives.write(QStringLiteral("C:\\data\\sub\\big.bin"), randomBytes(400000, 11));
        task.Settings.SourceDelete = true;
        host.Exit = 0;
        clearLog();
        run();
        EXPECT_EQ(host.Exit, 5) << logText().toStdString();
        const QString log = logText();
        EXPECT_TRUE(log.contains(QStringLiteral("Canceled because of full destination volume")));
        // No file of a discarded archive is listed as copied; the one archive of the run is
        // named as the temporary file it was.
        for (const char *f : {"Copied: \"sub\\big.bin\"", "Copied: \"sub\\b.bin\"", "Copied: \"a.txt\""})
            EXPECT_FALSE(log.contains(QLatin1String(f))) << f << "\n" << log.toStdString();
        if (mode != StorageModes::ZipOrg) { // the deep folder's files went into the same archive
            EXPECT_FALSE(log.contains(QStringLiteral("Copied: \"sub\\deep\\c.txt\""))) << log.toStdString();
        }
        if (mode == StorageModes::OneZip) {
            EXPECT_TRUE(log.contains(QStringLiteral("Zip archive \"E:\\backup\\Test-Zip.tmp.zip\" was not created!")))
                << log.toStdString();
        }
        EXPECT_EQ(drives.read(archive), before);
        EXPECT_TRUE(FileExists(QStringLiteral("C:\\data\\a.txt"), false));
        EXPECT_TRUE(FileExists(QStringLiteral("C:\\data\\sub\\big.bin"), false));
        EXPECT_EQ(temporaries(), QStringList());
    }
    ::umount(mountDir.toLocal8Bit().constData());
}

TEST_F(ZipDestTest, ArchiveThatCannotBeCreatedFailsTheRun)
{
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = StorageModes::ZipRoot;
    // a folder where the temporary archive would go
    QDir().mkpath(drives.host(QStringLiteral("E:\\backup\\data-Zip.tmp.zip")));
    run();
    EXPECT_EQ(host.Exit, 4);
    EXPECT_TRUE(logText().contains(QStringLiteral("Status: Error writing to zip archive"))) << logText().toStdString();
    EXPECT_FALSE(FileExists(QStringLiteral("E:\\backup\\data-Zip.zip"), false));
}

struct EntryLogCase
{
    TStorageMode mode;
    bool resetArchive;
};

// Two entries of 3 and 2 files whose sources are moved to the archive: each entry's status line
// counts its own files, each file is listed once, as moved, and only from an archive in place.
TEST_F(ZipDestTest, StatusLinesCountTheirEntryAndMovedSourcesSayTheyWereDeleted)
{
    for (const EntryLogCase &c : {EntryLogCase{StorageModes::OneZip, false}, EntryLogCase{StorageModes::ZipRoot, true}}) {
        SCOPED_TRACE(DestModeNumber(c.mode));
        task.Sources.Clear();
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\one"))).removeRecursively();
        QDir(drives.host(QStringLiteral("C:\\two"))).removeRecursively();
        const QStringList one = {QStringLiteral("a1.txt"), QStringLiteral("a2.txt"), QStringLiteral("a3.txt")};
        const QStringList two = {QStringLiteral("b1.txt"), QStringLiteral("b2.txt")};
        for (const QString &f : one)
            drives.write(QStringLiteral("C:\\one\\") + f, QByteArray(2000, 'o'));
        for (const QString &f : two)
            drives.write(QStringLiteral("C:\\two\\") + f, QByteArray(2000, 't'));
        addSource(QStringLiteral("C:\\one"));
        addSource(QStringLiteral("C:\\two"));
        task.Settings.DestMode = c.mode;
        task.Settings.SourceDelete = true;
        task.Settings.ResetArchive = c.resetArchive;
        host.Exit = 0;
        clearLog();
        run();
        const QString log = logText();
        ASSERT_EQ(host.Exit, 0) << log.toStdString();
        EXPECT_EQ(copied, 5);
        const int first = log.indexOf(QStringLiteral("Status: 3 files copied"));
        const int second = log.indexOf(QStringLiteral("Status: 2 files copied"));
        EXPECT_GE(first, 0) << log.toStdString();
        EXPECT_GT(second, first) << log.toStdString();
        for (const QString &f : one + two) {
            const QString line = QStringLiteral("Copied: \"") + f + QStringLiteral("\" ");
            EXPECT_EQ(log.count(line), 1) << f.toStdString() << "\n" << log.toStdString();
            const int at = log.indexOf(line);
            const QString rest = log.mid(at, log.indexOf(QLatin1Char('\n'), at) - at);
            EXPECT_TRUE(rest.trimmed().endsWith(QStringLiteral(" - Source deleted"))) << rest.toStdString();
            if (c.resetArchive) {
                EXPECT_TRUE(rest.contains(QStringLiteral("(A - "))) << rest.toStdString();
            }
            EXPECT_FALSE(FileExists((one.contains(f) ? QStringLiteral("C:\\one\\") : QStringLiteral("C:\\two\\")) + f, false));
        }
        if (c.mode == StorageModes::ZipRoot) { // an entry's files are listed before its status line
            EXPECT_LT(log.indexOf(QStringLiteral("Copied: \"a3.txt\"")), first) << log.toStdString();
        }
    }
}

// ---- replacing a split archive, broken off at every step ---------------------------------------

class ArchiveSwitchTest : public ZipDestTest
{
protected:
    // An archive of a stored entry "v.txt" (the marker) and padding that makes it a main file
    // with that many segments of 64 KiB (0: one file, not split). The padding comes in pieces
    // that span at most two parts, as zip joins no other.
    void makeArchive(const QString &name, int segments, const QByteArray &marker)
    {
        const QString v = QStringLiteral("C:\\mk\\v.txt");
        drives.write(v, marker);
        TZipWrite z(name, QStringLiteral("C:\\mk"), segments > 0 ? 65536 : 0, QString(), 0, 65536);
        z.AddFile(v, QStringLiteral("v.txt"), false);
        const int pieces = segments > 0 ? (segments * 65536 + 10000 + 39999) / 40000 : 1;
        for (int i = 0; i < pieces; ++i) {
            const QString pad = QStringLiteral("C:\\mk\\pad%1.bin").arg(i);
            drives.write(pad, randomBytes(segments > 0 ? 40000 : 1000, quint32(i * 31 + marker.size())));
            z.AddFile(pad, QStringLiteral("pad%1.bin").arg(i), false);
        }
        z.WriteDirectory();
    }

    // The marker of the archive under this name when it is whole, else an empty text.
    QByteArray wholeMarker(const QString &name)
    {
        if (!FileExists(name, false))
            return QByteArray();
        const QString file = joined(name);
        const ToolResult t = runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), file});
        if (t.Code != 0)
            return QByteArray();
        return runTool(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("v.txt")}).Out;
    }

    QStringList archFiles() { return QDir(drives.host(QStringLiteral("E:\\arch"))).entryList(QDir::Files, QDir::Name); }

    static QStringList partNames(int segments)
    {
        QStringList names = {QStringLiteral("A.zip")};
        for (int i = 0; i < segments; ++i)
            names << QStringLiteral("A.z%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        names.sort();
        return names;
    }
};

struct SwitchCase
{
    int oldSegments; // -1: no previous archive, 0: one file
    int newSegments;
};

// The replacement is cut at each of its steps in turn (as a kill there would): a main file under
// the final name is always a whole archive, the old or the new one; the next run's recovery then
// has one of them whole under the final name, and its own replacement leaves no leftovers.
TEST_F(ArchiveSwitchTest, BrokenOffAtAnyStepTheOldOrTheNewArchiveStaysWhole)
{
    const QString final = QStringLiteral("E:\\arch\\A.zip"), temp = QStringLiteral("E:\\arch\\A.tmp.zip");
    const QList<SwitchCase> cases = {{2, 2}, {2, 1}, {1, 3}, {2, 0}, {0, 2}, {0, 0}, {-1, 2}};
    for (const SwitchCase &c : cases) {
        for (int stopAt = 1; stopAt < 20; ++stopAt) {
            SCOPED_TRACE("old " + std::to_string(c.oldSegments) + " segments, new " + std::to_string(c.newSegments)
                         + " segments, cut before step " + std::to_string(stopAt));
            QDir(drives.host(QStringLiteral("E:\\arch"))).removeRecursively();
            QDir().mkpath(drives.host(QStringLiteral("E:\\arch")));
            if (c.oldSegments >= 0) {
                makeArchive(final, c.oldSegments, "old");
                ASSERT_EQ(wholeMarker(final), QByteArray("old"));
            }
            makeArchive(temp, c.newSegments, "new");
            ASSERT_EQ(archFiles().size(), (c.oldSegments >= 0 ? 1 + c.oldSegments : 0) + 1 + c.newSegments);
            int steps = 0;
            const int e = ReplaceArchive(temp, final, 0, [&] { return ++steps < stopAt; });
            if (e == 0) {
                EXPECT_EQ(wholeMarker(final), QByteArray("new"));
                EXPECT_EQ(archFiles(), partNames(c.newSegments));
                break;
            }
            ASSERT_EQ(e, -1);
            const QByteArray now = wholeMarker(final);
            if (now.isEmpty())
                EXPECT_FALSE(FileExists(final, false)) << "a main file that is not a whole archive";
            else
                EXPECT_TRUE(now == "old" || now == "new") << now.toStdString();

            RecoverArchive(final);
            const QByteArray after = wholeMarker(final);
            if (c.oldSegments >= 0 || !now.isEmpty()) {
                EXPECT_TRUE(after == "old" || after == "new") << "after recovery: " << after.toStdString();
            }
            EXPECT_FALSE(FileExists(ArchiveAsideName(final), false));

            DeleteArchiveWithSegments(temp);
            makeArchive(temp, 1, "next");
            ASSERT_EQ(ReplaceArchive(temp, final, 0), 0);
            EXPECT_EQ(wholeMarker(final), QByteArray("next"));
            EXPECT_EQ(archFiles(), partNames(1));
        }
    }
}

TEST(ZipDestRules, SizeNotesAndVersionNames)
{
    EXPECT_EQ(ZipSizeText(1, 0), QStringLiteral(" (") + SizeText(0) + QStringLiteral(")"));
    EXPECT_EQ(ZipSizeText(3, 2048), QStringLiteral(" (") + SizeText(2048) + QStringLiteral(" - 3 segments)"));
    EXPECT_EQ(ZipVersionName(QStringLiteral("E:\\b\\Arch.zip"), QStringLiteral("v#"), 2), QStringLiteral("E:\\b\\Arch.v02.zip"));
    EXPECT_EQ(ZipVersionName(QStringLiteral("E:\\b\\Arch.zip"), QStringLiteral("bak#-#"), 12),
              QStringLiteral("E:\\b\\Arch.bak12-12.zip"));
}

} // namespace

// The key strength of a task (128 bit, 256 bit, automatic by the password's length) is the same
// for its zip archives as for its separately encrypted files, and 7z names it.
TEST_F(ZipDestTest, KeyStrengthIsTheSameForArchivesAndSeparateFiles)
{
    addSource(QStringLiteral("C:\\data"));
    struct Case
    {
        TEncKeyMode keyMode;
        const char *password;
        int expected;
    };
    const Case cases[] = {
        {TEncKeyMode::Auto, "fifteen-chars-x", 1},
        {TEncKeyMode::Auto, "sixteen-chars-xy", 3},
        {TEncKeyMode::Aes128, "a long password of thirty-three", 1},
        {TEncKeyMode::Aes256, "short", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        task.Settings.Encrypt = true;
        task.Settings.FixPwd = true;
        task.Settings.CryptPwd = QString::fromLatin1(c.password);
        task.Settings.EncKeyMode = c.keyMode;

        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        task.Settings.DestMode = StorageModes::OneZip;
        task.Settings.Compress = true;
        run();
        ASSERT_EQ(host.Exit, 0) << logText().toStdString();
        const ToolResult l = runTool(QStringLiteral("7z"), {QStringLiteral("l"), QStringLiteral("-slt"),
                                                            QStringLiteral("-p") + QString::fromLatin1(c.password),
                                                            drives.host(QStringLiteral("E:\\backup\\Test-Zip.zip"))});
        const QByteArray aes = c.expected == 3 ? "Method = AES-256" : "Method = AES-128";
        EXPECT_EQ(l.Out.count("Method = AES-"), 4) << l.Out.toStdString();
        EXPECT_EQ(l.Out.count(aes), 4) << l.Out.toStdString();

        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        task.Settings.DestMode = StorageModes::OneDir;
        task.Settings.Compress = false;
        run();
        ASSERT_EQ(host.Exit, 0) << logText().toStdString();
        // the fourth byte of an encrypted copy carries its key mode
        const QByteArray enc = drives.read(QStringLiteral("E:\\backup\\a.txt.enc"));
        ASSERT_GE(enc.size(), 4);
        EXPECT_EQ((quint8(enc.at(3)) >> 3) & 3, c.expected);
    }
}
