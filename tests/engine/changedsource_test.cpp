// A source file that changes while the run copies it: the run that clears archive bits leaves
// that file's bit set, so that the next run selecting by the bit stores the new content, and a
// run that deletes its sources keeps that file; in the separate-file and the zip modes alike.
#include "EngineFixture.h"

#include "foundation/FileUtils.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvtest;

namespace {


// True while this process holds the host file open.
bool openHere(const QString &hostPath)
{
    const QByteArray wanted = QFile::encodeName(hostPath);
    QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (n > 0 && QByteArray(target, int(n)) == wanted)
            return true;
    }
    return false;
}

// The user saves the file at Path while this process reads it (once, on the first look after
// the read began).
std::function<void()> saveWhileRead(const QString &Path, bool &Changed)
{
    return [&Changed, Path] {
        if (Changed || !openHere(Path))
            return;
        Changed = true;
        const int fd = ::open(QFile::encodeName(Path).constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "saved", 5, 0), 5); // where the copy has read already
        ::close(fd);
    };
}

class ChangedSourceTest : public EngineTest
{
protected:
    // Backs up C:\data, a 9 MiB file at BigName (returned as its host path) and "small.txt" beside
    // it, in Mode, while the user saves the big file during its copy; Tweak sets the task's
    // options beyond the storage mode.
    QString backUpWhileTheUserSaves(const QString &BigName, TStorageMode Mode, bool Compress,
                                    const std::function<void(TTaskSettings &)> &Tweak)
    {
        QDir(drives.host(QStringLiteral("C:\\data"))).removeRecursively();
        QDir(drives.host(QStringLiteral("E:\\backup"))).removeRecursively();
        // large enough that the copy takes many reads, each between two looks of the hook
        const QString big = drives.write(BigName, bigContent());
        drives.write(BigName.left(BigName.lastIndexOf(QLatin1Char('\\')) + 1) + QStringLiteral("small.txt"), "small");
        task.Sources.Clear();
        addSource(QStringLiteral("C:\\data"));
        task.Settings.DestMode = Mode;
        task.Settings.Compress = Compress;
        task.Settings.TaskBufferSize = 65536;
        task.Settings.MaxRate = 100000; // a copy long enough for the user to save meanwhile
        task.Settings.UserZipName = task.Settings.ZipName = QStringLiteral("all");
        Tweak(task.Settings);

        bool changed = false;
        // Looked at between events and between two pieces of the copy (a file of one repeated
        // letter deflates faster than the events come).
        display.Hook = display.StepHook = saveWhileRead(big, changed);
        host.Exit = 0;
        clearLog();
        run();
        display.Hook = display.StepHook = nullptr;
        EXPECT_TRUE(changed);
        return big;
    }

    // Above the size up to which a zip archive deflates its files in memory ahead of their turn
    // (a read with no progress reports in between): the zip modes read this file piece by piece too.
    static QByteArray bigContent() { return QByteArray(9 << 20, 'o'); }
};

TEST_F(ChangedSourceTest, AFileChangedDuringItsCopyKeepsItsArchiveBit)
{
    struct Case
    {
        const char *name;
        TStorageMode mode;
        bool compress;
    };
    for (const Case &c : {Case{"separate files", StorageModes::OneDir, false},
                          Case{"gzip copies", StorageModes::OneDir, true},
                          Case{"one zip archive", StorageModes::OneZip, true}}) {
        SCOPED_TRACE(c.name);
        const QByteArray before = bigContent();
        backUpWhileTheUserSaves(QStringLiteral("C:\\data\\sub\\big.bin"), c.mode, c.compress, [](TTaskSettings &s) {
            s.ResetArchive = true;
            s.UseArchive = false;
        });
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_FALSE(FileGetAttr(QStringLiteral("C:\\data\\sub\\small.txt"), false) & faArchive);
        EXPECT_TRUE(FileGetAttr(QStringLiteral("C:\\data\\sub\\big.bin"), false) & faArchive);

        // the next incremental run takes the saved content
        task.Settings.UseArchive = true;
        task.Settings.ArchiveOnly = true;
        clearLog();
        host.Exit = 0;
        run();
        EXPECT_EQ(host.Exit, 0) << logText().toStdString();
        EXPECT_EQ(copied, 1) << logText().toStdString();
        if (!c.compress) {
            EXPECT_EQ(drives.read(QStringLiteral("E:\\backup\\sub\\big.bin")), "saved" + before.mid(5));
        }
        EXPECT_FALSE(FileGetAttr(QStringLiteral("C:\\data\\sub\\big.bin"), false) & faArchive);
        task.Settings.ArchiveOnly = false;
    }
}

TEST_F(ChangedSourceTest, AFileChangedDuringItsCopyIsNotDeletedAfterTheBackup)
{
    for (const TStorageMode mode : {StorageModes::OneDir, StorageModes::OneZip}) {
        SCOPED_TRACE(mode.IsZip() ? "zip" : "separate files");
        const QString big = backUpWhileTheUserSaves(QStringLiteral("C:\\data\\big.bin"), mode, mode.IsZip(),
                                                    [](TTaskSettings &s) { s.SourceDelete = true; });
        EXPECT_EQ(host.Exit, 4) << logText().toStdString();
        EXPECT_TRUE(logText().contains(QStringLiteral("C:\\data\\big.bin"))) << logText().toStdString();
        EXPECT_TRUE(QFile::exists(big));
        EXPECT_TRUE(drives.read(QStringLiteral("C:\\data\\big.bin")).startsWith("saved"));
        EXPECT_FALSE(QFile::exists(drives.host(QStringLiteral("C:\\data\\small.txt"))));
    }
}

} // namespace
