// Throughput of the Windows file layer against the host's own tools on the same data:
//  - copying one large file through createFile/readFile/writeFile (1 MiB blocks) against `cp`;
//  - creating, listing (findFirstFile/findNextFile with attributes) and deleting many small
//    files in one folder against plain POSIX calls.
// Every side runs ORV_BENCH_ROUNDS times (at least 3); prints medians as MB/s or entries/s and
// the ratio project time / reference time. A `cp` that fails exits with code 2.
#include "BenchSupport.h"
#include "platform/WinAttributes.h"
#include "platform/WinDrives.h"
#include "platform/WinFile.h"
#include "platform/WinFind.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 512 << 20 is 536,870,912 bytes. The labels passed to report() spell out "512 MiB" and "20000" as
// text, so a change to either constant needs the labels changed too.
constexpr qint64 FileSize = 512LL << 20;
constexpr int Files = 20000;

// Reads the timer without stopping it, so each later measurement has to call start() again to
// begin from zero.
double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

// Fills the file with one 1 MiB block written 512 times.
void makeSource(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, 0);
    quint32 x = 1;
    for (char &c : block) {
        // The multiplication wraps modulo 2^32, and the top byte is taken because the low bits of
        // such a generator repeat after short cycles. From x = 1 the first step gives 0x41C67EA6,
        // so the first byte is 0x41. The fixed seed makes the data the same on every run.
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    for (qint64 done = 0; done < FileSize; done += block.size())
        f.write(block);
}

// The fdatasync has to come first, since POSIX_FADV_DONTNEED leaves dirty pages in the cache.
// Offset 0 with length 0 covers the whole file. A file that cannot be opened is skipped without a
// message.
void dropCaches(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Needs the drive table from main(), which maps C: to the work folder, and src.bin already in
// place.
double copyWin()
{
    QElapsedTimer t;
    t.start();
    win::Handle in = win::createFile(QStringLiteral("C:\\src.bin"), win::GenericRead, win::ShareRead, win::OpenExisting,
                                     win::FlagSequentialScan);
    win::Handle out = win::createFile(QStringLiteral("C:\\dst.bin"), win::GenericWrite, win::ShareNone, win::CreateAlways);
    QByteArray buf(1 << 20, Qt::Uninitialized);
    qint64 n = 0, w = 0;
    // The end of the file shows as a successful read with n == 0. Writing n bytes rather than the
    // buffer size keeps a short last block from being padded with old data.
    while (win::readFile(in, buf.data(), buf.size(), &n) && n > 0)
        win::writeFile(out, buf.constData(), n, &w);
    // Both handles are closed before the time is taken, so the cost of closing counts as part of
    // the copy.
    win::closeHandle(in);
    win::closeHandle(out);
    return seconds(t);
}

double copyCp(const QString &root)
{
    return bench::RunPeer(QStringLiteral("cp"), {QStringLiteral("-a"), root + "/src.bin", root + "/dst2.bin"});
}

void report(const char *what, const std::vector<double> &mineRuns, const std::vector<double> &refRuns, double amount,
            const char *unit)
{
    // The inputs are seconds per round, so a ratio above 1 means the project is slower. With
    // medians of 0.5 s and 0.4 s, 536.87 MB gives 1073.7 and 1342.2 MB/s and a ratio of 1.25.
    const double mine = bench::Median(mineRuns), reference = bench::Median(refRuns);
    std::printf("%-34s %10.1f %s/s   reference %10.1f %s/s   ratio project/peer %.2f\n", what, amount / mine, unit,
                amount / reference, unit, mine / reference);
}

} // namespace

int main()
{
    QTemporaryDir dir(bench::WorkBase() + QStringLiteral("/orvbench-XXXXXX"));
    win::Drive c;
    c.letter = QLatin1Char('C');
    c.root = dir.path();
    win::setDriveTable({c});
    const QString root = dir.path();

    const int cores = bench::PinToCores();
    std::printf("Windows file layer; medians of %d rounds; ratio = project time / peer time\n", bench::Rounds());
    bench::PrintConditions(cores);
    makeSource(root + "/src.bin");
    dropCaches(root + "/src.bin");
    copyWin(); // warms the cache
    std::vector<double> copyMine, copyRef, createMine, createRef, listMine, listRef, delMine, delRef;
    for (int round = 0; round < bench::Rounds(); ++round) {
        ::sync();
        // The sync ahead of each copy writes out what the previous step left dirty, so neither
        // side pays for the other's write-back.
        copyMine.push_back(copyWin());
        ::sync();
        copyRef.push_back(copyCp(root));
        QFile::remove(root + "/dst.bin");
        QFile::remove(root + "/dst2.bin");

        // many small files in one folder
        QDir(root + "/many").removeRecursively();
        // Both folders start each round empty, because CreateNew and O_EXCL refuse a name that
        // already exists.
        QDir(root + "/posix").removeRecursively();
        QDir().mkpath(root + "/many");
        QDir().mkpath(root + "/posix");
        ::sync();
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < Files; ++i) {
            win::Handle h = win::createFile(QStringLiteral("C:\\many\\File%1.txt").arg(i), win::GenericWrite,
                                            win::ShareNone, win::CreateNew);
            qint64 w = 0;
            win::writeFile(h, "x", 1, &w);
            win::closeHandle(h);
        }
        createMine.push_back(seconds(t));
        t.start();
        for (int i = 0; i < Files; ++i) {
            // O_EXCL matches CreateNew above, so both sides make the same check for an existing
            // file.
            const int fd = ::open(QFile::encodeName(root + QStringLiteral("/posix/File%1.txt").arg(i)).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (::write(fd, "x", 1) != 1)
                bench::PeerFailed(QStringLiteral("write"));
            ::close(fd);
        }
        createRef.push_back(seconds(t));

        t.start();
        int count = 0;
        win::FindData d;
        win::FindHandle f = win::findFirstFile(QStringLiteral("C:\\many\\*"), &d);
        // findFirstFile already delivers the first entry in d, so it is counted before
        // findNextFile is asked for another.
        do {
            ++count;
        } while (win::findNextFile(f, &d));
        win::findClose(f);
        listMine.push_back(seconds(t));
        t.start();
        DIR *dp = ::opendir(QFile::encodeName(root + "/posix").constData());
        while (struct dirent *e = ::readdir(dp)) {
            // readdir gives no size or times, so each entry gets its own stat to match the facts
            // that FindData carries. AT_SYMLINK_NOFOLLOW describes a link itself instead of its
            // target.
            struct stat st;
            ::fstatat(dirfd(dp), e->d_name, &st, AT_SYMLINK_NOFOLLOW);
            ++count;
        }
        ::closedir(dp);
        listRef.push_back(seconds(t));

        t.start();
        // The names differ in case from those created: File7.txt is deleted as file7.TXT. This
        // times the case-insensitive lookup as well, while the reference below unlinks the exact
        // names.
        for (int i = 0; i < Files; ++i)
            win::deleteFile(QStringLiteral("C:\\many\\file%1.TXT").arg(i));
        delMine.push_back(seconds(t));
        t.start();
        for (int i = 0; i < Files; ++i)
            ::unlink(QFile::encodeName(root + QStringLiteral("/posix/File%1.txt").arg(i)).constData());
        delRef.push_back(seconds(t));
    }
    // Dividing by 1e6 gives decimal megabytes, so the 512 MiB file counts as 536.87 MB.
    report("copy 512 MiB (warm cache)", copyMine, copyRef, double(FileSize) / 1e6, "MB");
    report("create 20000 files", createMine, createRef, Files, "files");
    report("list 20000 entries with facts", listMine, listRef, Files, "entries");
    report("delete 20000 files (other case)", delMine, delRef, Files, "files");
    win::clearDriveTable();
    return 0;
}
