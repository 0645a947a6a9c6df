// Backups into zip archives (one for the run, one per entry, one per folder), plain and AES,
// whole and split: what unzip, zip and 7z make of them, how a later run replaces them, how older
// versions of the one archive rotate with their segments, and that sources are deleted only
// once their archive is in place.
#include "EngineFixture.h"

#include "engine/ZipDest.h"
#include "foundation/LongPathUtils.h"
#include "foundation/OrvUtils.h"
#include "support/TestSupport.h"
#include "transfer/ZipUtils.h"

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
        if (!XlFileExists(GetSegmentName(archive, 0), false))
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
    int mode;
    // archives that must exist and (one of them) the entry it holds
    QStringList archives;
    QString firstEntry;
    QStringList absent;
};

TEST_F(ZipDestTest, EveryModePlainAndAesWholeAndSplitIsReadByThePeers)
{
    addSource(QStringLiteral("C:\\data"));
    const QList<ModeCase> cases = {
        {dmOneZip, {QStringLiteral("E:\\backup\\Test-Zip.zip")}, QStringLiteral("data/sub/b.bin"), {}},
        {dmZipRoot, {QStringLiteral("E:\\backup\\data-Zip.zip")}, QStringLiteral("sub/deep/c.txt"), {}},
        {dmZipDir,
         {QStringLiteral("E:\\backup\\Drive_C\\data\\Test-Zip.zip"), QStringLiteral("E:\\backup\\Drive_C\\data\\sub\\Test-Zip.zip"),
          QStringLiteral("E:\\backup\\Drive_C\\data\\sub\\deep\\Test-Zip.zip")},
         QStringLiteral("a.txt"),
         {QStringLiteral("E:\\backup\\Drive_C\\data\\empty\\Test-Zip.zip")}},
        {dmZipOrg,
         {QStringLiteral("E:\\backup\\data\\Test-Zip.zip"), QStringLiteral("E:\\backup\\data\\sub\\Test-Zip.zip"),
          QStringLiteral("E:\\backup\\data\\sub\\deep\\Test-Zip.zip")},
         QStringLiteral("a.txt"),
         {QStringLiteral("E:\\backup\\data\\empty\\Test-Zip.zip")}},
    };
    for (const ModeCase &c : cases) {
        for (const bool aes : {false, true}) {
            for (const bool split : {false, true}) {
                SCOPED_TRACE("mode " + std::to_string(c.mode) + (aes ? " aes" : " plain") + (split ? " split" : ""));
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
                        EXPECT_TRUE(XlFileExists(a, false)) << a.toStdString();
                    for (const QString &a : c.absent)
                        EXPECT_FALSE(XlFileExists(a, false)) << a.toStdString();
                    EXPECT_EQ(temporaries(), QStringList());
                    const QString list = testArchive(c.archives.first(), aes);
                    EXPECT_TRUE(list.contains(c.firstEntry)) << list.toStdString();
                    if (!aes && c.mode <= dmZipRoot) {
                        const QString entry = c.mode == dmOneZip ? QStringLiteral("data/sub/deep/c.txt")
                                                                 : QStringLiteral("sub/deep/c.txt");
                        EXPECT_EQ(entryData(c.archives.first(), entry), "deep " + QByteArray::number(pass));
                    }
                    if (split && c.mode <= dmZipRoot) {
                        EXPECT_TRUE(XlFileExists(GetSegmentName(c.archives.first(), 0), false));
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
    task.Settings.DestMode = dmOneZip;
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
    task.Settings.DestMode = dmOneZip;
    task.Settings.MaxZipSize = 65536;
    task.Settings.KeepBak = true;
    task.Settings.BakSec.DirMode = sdNone;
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
        ASSERT_TRUE(XlFileExists(names.at(i), false));
        EXPECT_TRUE(XlFileExists(GetSegmentName(names.at(i), 0), false));
        testArchive(names.at(i), false);
        EXPECT_EQ(entryData(names.at(i), QStringLiteral("data/a.txt")), "run " + QByteArray::number(5 - i));
    }
    EXPECT_FALSE(XlFileExists(QStringLiteral("E:\\backup\\Test-Zip.v04.zip"), false));
    EXPECT_FALSE(XlFileExists(QStringLiteral("E:\\backup\\Test-Zip.v04.z01"), false));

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
    EXPECT_FALSE(XlFileExists(names.at(2), false)); // run 4's version was too old to keep
    EXPECT_FALSE(XlFileExists(GetSegmentName(names.at(2), 0), false));
    EXPECT_EQ(entryData(names.at(3), QStringLiteral("data/a.txt")), "run 3");
}

TEST_F(ZipDestTest, OneKeptVersionAndAnEmptyRootArchive)
{
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = dmOneZip;
    task.Settings.KeepBak = true;
    task.Settings.BakSec.FileSuffix = QStringLiteral("v#");
    task.Settings.BakSec.MaxHist = 0; // keeps the previous archive as version 1
    run();
    run();
    EXPECT_TRUE(XlFileExists(QStringLiteral("E:\\backup\\Test-Zip.zip"), false));
    EXPECT_TRUE(XlFileExists(QStringLiteral("E:\\backup\\Test-Zip.v01.zip"), false));
    EXPECT_EQ(host.Exit, 0);

    // one archive per folder: the entry's own folder gets one even without files
    task.Sources.Clear();
    addSource(QStringLiteral("C:\\data\\empty"));
    task.Settings.DestMode = dmZipOrg;
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_TRUE(XlFileExists(QStringLiteral("E:\\backup\\data\\empty\\Test-Zip.zip"), false));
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
    task.Settings.DestMode = dmZipOrg;
    cancelAtSecondFile();
    run();
    EXPECT_EQ(host.Exit, 5);
    EXPECT_FALSE(XlFileExists(QStringLiteral("C:\\data\\sub\\deep\\c.txt"), false));
    EXPECT_EQ(entryData(QStringLiteral("E:\\backup\\data\\sub\\deep\\Test-Zip.zip"), QStringLiteral("c.txt")), "deep");
    EXPECT_TRUE(XlFileExists(QStringLiteral("C:\\data\\sub\\b.bin"), false));
    EXPECT_TRUE(XlFileExists(QStringLiteral("C:\\data\\a.txt"), false));
    EXPECT_FALSE(XlFileExists(QStringLiteral("E:\\backup\\data\\sub\\Test-Zip.zip"), false));
    EXPECT_EQ(temporaries(), QStringList());

    // one archive for the run: nothing goes
    drives.write(QStringLiteral("C:\\data\\sub\\deep\\c.txt"), "deep");
    task.Settings.DestMode = dmOneZip;
    host.Exit = 0;
    cancelAtSecondFile();
    run();
    EXPECT_EQ(host.Exit, 5);
    for (const char *f : {"C:\\data\\a.txt", "C:\\data\\sub\\b.bin", "C:\\data\\sub\\deep\\c.txt"})
        EXPECT_TRUE(XlFileExists(QLatin1String(f), false)) << f;
    EXPECT_FALSE(XlFileExists(QStringLiteral("E:\\backup\\Test-Zip.zip"), false));
    EXPECT_EQ(temporaries(), QStringList());

    // a run that ends well deletes them, with the folders they leave empty
    display.Hook = nullptr;
    host.Exit = 0;
    run();
    EXPECT_EQ(host.Exit, 0) << logText().toStdString();
    EXPECT_EQ(entryData(QStringLiteral("E:\\backup\\Test-Zip.zip"), QStringLiteral("data/sub/deep/c.txt")), "deep");
    EXPECT_FALSE(XlFileExists(QStringLiteral("C:\\data\\a.txt"), false));
    EXPECT_FALSE(XlDirectoryExists(QStringLiteral("C:\\data\\sub\\deep"), false));
    EXPECT_TRUE(XlDirectoryExists(QStringLiteral("C:\\data"), false));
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
    for (const int mode : {dmZipRoot, dmZipOrg}) {
        SCOPED_TRACE(mode);
        task.Settings.DestMode = mode;
        const QString archive = mode == dmZipRoot ? QStringLiteral("E:\\backup\\data-Zip.zip")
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
        run();
        EXPECT_EQ(host.Exit, 5) << logText().toStdString();
        EXPECT_TRUE(logText().contains(QStringLiteral("Canceled because of full destination volume")));
        EXPECT_EQ(drives.read(archive), before);
        EXPECT_TRUE(XlFileExists(QStringLiteral("C:\\data\\a.txt"), false));
        EXPECT_TRUE(XlFileExists(QStringLiteral("C:\\data\\sub\\big.bin"), false));
        EXPECT_EQ(temporaries(), QStringList());
    }
    ::umount(mountDir.toLocal8Bit().constData());
}

TEST_F(ZipDestTest, ArchiveThatCannotBeCreatedFailsTheRun)
{
    addSource(QStringLiteral("C:\\data"));
    task.Settings.DestMode = dmZipRoot;
    // a folder where the temporary archive would go
    QDir().mkpath(drives.host(QStringLiteral("E:\\backup\\data-Zip.tmp.zip")));
    run();
    EXPECT_EQ(host.Exit, 4);
    EXPECT_TRUE(logText().contains(QStringLiteral("Status: Error writing to zip archive"))) << logText().toStdString();
    EXPECT_FALSE(XlFileExists(QStringLiteral("E:\\backup\\data-Zip.zip"), false));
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
