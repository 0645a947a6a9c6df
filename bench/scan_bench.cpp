// Source scan speed: a tree of 100,000 files counted by the task model's scan (one listing per
// folder, DOS attributes, the filters of the entry, the type lists) beside
// `find <tree> -printf '%s\n' | wc -l` on the same tree, median of three runs each, as a ratio.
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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/orvscan-XXXXXX"));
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

    std::vector<double> scanMs, findMs;
    int files = 0;
    qint64 bytes = 0;
    for (int round = 0; round < 3; ++round) {
        TExtensionList entry(TTimePeriod(), sdmNormal);
        entry.SPath = QStringLiteral("C:\\tree");
        TSourceScanner scanner;
        QElapsedTimer t;
        t.start();
        if (!scanner.ScanSourceEntry(entry, false)) {
            std::printf("scan failed\n");
            return 1;
        }
        scanMs.push_back(double(t.nsecsElapsed()) / 1e6);
        files = entry.TCount;
        bytes = entry.IBytes;

        QElapsedTimer f;
        f.start();
        QProcess sh;
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("find '%1' -printf '%s\\n' | wc -l").arg(root)});
        sh.waitForFinished(-1);
        findMs.push_back(double(f.nsecsElapsed()) / 1e6);
        if (round == 0)
            std::printf("find lines: %s", sh.readAllStandardOutput().constData());
    }
    const double s = median(scanMs);
    const double r = median(findMs);
    std::printf("scan: %d files, %lld bytes\n", files, static_cast<long long>(bytes));
    std::printf("%-28s %10.1f ms\n", "ScanSourceEntry (median)", s);
    std::printf("%-28s %10.1f ms\n", "find -printf | wc -l", r);
    std::printf("ratio scan/find: %.2f\n", r > 0 ? s / r : 0.0);
    return 0;
}
