// Name filter speed: names per second through TTextFilter (mask lists and a regular expression)
// beside the C library's fnmatch on the same names and masks; medians of ORV_BENCH_ROUNDS runs
// (at least 3) of each side; ratio = project time / peer time.
#include "BenchSupport.h"
#include "foundation/TextFilter.h"

#include <QElapsedTimer>
#include <QStringList>

#include <fnmatch.h>

#include <cstdio>
#include <vector>

namespace {

// Measures matching rates over one generated list of names, driven by a table of filter cases. For
// each case main sets up a new TTextFilter and times whole passes over the list, then does the
// same with fnmatch if the case has masks for it. Hits are counted on both sides and printed, so
// that a reader can see whether the two selections agree. The local rounds is the number of passes
// inside one timed run, while bench::Rounds() is the number of runs behind each median.
QStringList makeNames(int count)
{
    static const char *stems[] = {"report", "IMG_", "Makefile", "notes", "backup", "a", "data-set", "~$temp"};
    static const char *exts[] = {".txt", ".JPG", "", ".tar.gz", ".doc", ".cpp", ".h", ".tmp"};
    QStringList names;
    names.reserve(count);
    // Stem and extension cycle at different speeds, giving all 64 pairs: i = 9 takes stem 1 and
    // extension 1, so IMG_9.JPG.
    for (int i = 0; i < count; ++i)
        names.append(QString::fromLatin1(stems[i % 8]) + QString::number(i) + QString::fromLatin1(exts[(i / 8) % 8]));
    return names;
}

// A time of 0 gives a rate of 0, which main takes to mean that the case has no peer.
double perSecond(qint64 count, qint64 ns)
{
    return ns > 0 ? double(count) * 1e9 / double(ns) : 0;
}

} // namespace

int main()
{
    const int count = 200000;
    const int rounds = 4;
    const QStringList names = makeNames(count);
    std::vector<QByteArray> lower;
    lower.reserve(count);
    // fnmatch is called without flags and so is case-sensitive; lowering the names once here keeps
    // that work out of its timing.
    for (const QString &n : names)
        lower.push_back(n.toLower().toUtf8());

    struct Case
    {
        const char *label;
        const char *filter;
        bool regular;
        std::vector<const char *> masks; // the same selection for fnmatch (lower case)
    } cases[] = {
        {"one mask", "*.txt", false, {"*.txt"}},
        {"four masks", "*.txt|*.doc|img_*|*.tmp", false, {"*.txt", "*.doc", "img_*", "*.tmp"}},
        {"sets", "[a-d]*[0-9].c*", false, {"[a-d]*[0-9].c*"}},
        {"expression", "\\.(txt|doc|tmp)$", true, {}},
    };

    std::printf("%-12s %16s %16s %8s  (medians of %d rounds)\n", "filter", "TTextFilter/s", "fnmatch/s",
                "project/peer", bench::Rounds());
    for (const Case &c : cases) {
        TTextFilter f(true, true);
        f.SetRegular(c.regular);
        f.SetFilter(QString::fromLatin1(c.filter));
        f.SetMode(TFilterMode::Include);
        qint64 hits = 0;
        std::vector<double> ownRuns, refRuns;
        QElapsedTimer t;
        for (int run = 0; run < bench::Rounds(); ++run) {
            // Reset for each run, so the printed count covers the four passes of one run, not the
            // sum of all runs.
            hits = 0;
            t.restart();
            for (int r = 0; r < rounds; ++r)
                for (const QString &n : names)
                    hits += f.MatchesFilter(n);
            ownRuns.push_back(double(t.nsecsElapsed()));
        }
        const qint64 ownNs = qint64(bench::Median(ownRuns));

        qint64 refHits = 0;
        qint64 refNs = 0;
        if (!c.masks.empty()) {
            for (int run = 0; run < bench::Rounds(); ++run) {
                refHits = 0;
                t.restart();
                for (int r = 0; r < rounds; ++r)
                    for (const QByteArray &n : lower)
                        for (const char *m : c.masks)
                            if (fnmatch(m, n.constData(), 0) == 0) {
                                ++refHits;
                                // Counts a name once even if several masks fit: img_57.tmp matches
                                // both img_* and *.tmp.
                                break;
                            }
                refRuns.push_back(double(t.nsecsElapsed()));
            }
            refNs = qint64(bench::Median(refRuns));
        }
        const double own = perSecond(qint64(count) * rounds, ownNs);
        const double ref = perSecond(qint64(count) * rounds, refNs);
        // Rates are the inverse of times, so ref / own equals project time / peer time: 2 million
        // names/s against 1 million prints 0.50.
        if (ref > 0)
            std::printf("%-12s %16.0f %16.0f %8.2f   (hits %lld / %lld)\n", c.label, own, ref, ref / own,
                        (long long)hits, (long long)refHits);
        else
            std::printf("%-12s %16.0f %16s %8s   (hits %lld)\n", c.label, own, "-", "-", (long long)hits);
    }
    return 0;
}
