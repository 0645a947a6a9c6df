// Source scan speed: a tree of 100,000 files counted by the task model's scan (one listing per
// folder, DOS attributes, the filters of the entry, the type lists) beside
// `find <tree> -printf '%s\n' | wc -l` on the same tree; ORV_BENCH_ROUNDS rounds (at least 3)
// with the sides taking turns, pinned to the same cores; medians; ratio = project time / peer
// time. A find that fails ends the program with exit code 2.
#include "BenchSupport.h"
#include "platform/WinDrives.h"
#include "tasks/SourceScan.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// 100 folders, each with 10 subfolders of 100 files (1,000 files per folder, 100,000 in all).
bool makeTree(const QString &root)
{
    static const char *exts[] = {".txt", ".jpg", ".doc", "", ".cpp", ".h", ".tar.gz", ".TMP"};
    int n = 0;
    for (int a = 0; a < 100; ++a) {
        for (int b = 0; b < 10; ++b) {
            const QString dir = QStringLiteral("%1/d%2/s%3").arg(root).arg(a).arg(b);
            if (!QDir().mkpath(dir))
                return false;
            for (int f = 0; f < 100; ++f, ++n) {
                QFile file(QStringLiteral("%1/f%2%3").arg(dir).arg(f).arg(QLatin1String(exts[n % 8])));
                if (!file.open(QIODevice::WriteOnly))
                    return false;
                file.write(QByteArray(n % 64, 'x'));
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp(bench::WorkBase() + QStringLiteral("/orvscan-XXXXXX"));
    const QString root = tmp.path() + QStringLiteral("/tree");
    std::printf("building a tree of 100000 files ...\n");
    if (!makeTree(root)) {
        std::printf("cannot build the tree\n");
        return 1;
    }
    win::Drive c;
    c.letter = u'C';
    c.root = tmp.path();
    win::setDriveTable({c});

    const int cores = bench::PinToCores();
    bench::PrintConditions(cores);
    int files = 0;
    qint64 bytes = 0;
    const std::vector<double> m = bench::Alternate({
        {QStringLiteral("ScanSourceEntry"), false,
         [&] {
             TExtensionList entry(TTimePeriod(), TSubDirMode::Normal);
             entry.SPath = QStringLiteral("C:\\tree");
             TSourceScanner scanner;
             QElapsedTimer t;
             t.start();
             if (!scanner.ScanSourceEntry(entry, false))
                 return -1.0;
             const double s = t.nsecsElapsed() / 1e9;
             files = entry.TCount;
             bytes = entry.IBytes;
             return s;
         }},
        {QStringLiteral("find -printf | wc -l"), true,
         [&] {
             return bench::RunPeer(QStringLiteral("bash"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("set -o pipefail; find '%1' -printf '%s\\n' | wc -l").arg(root)});
         }},
    });
    std::printf("scan: %d files, %lld bytes\n", files, static_cast<long long>(bytes));
    if (files != 100000)
        bench::ProjectFailed(QStringLiteral("the scan counted %1 files, not 100000").arg(files));
    bench::PrintRatio("source scan of 100,000 files", m[0], m[1], "find | wc -l");
    return 0;
}
