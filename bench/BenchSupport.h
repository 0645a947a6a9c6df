// Shared rules of the benchmarks: every figure is the median of several rounds of each side
// (ORV_BENCH_ROUNDS, at least 3), every ratio is project time / peer time (below 1: the project
// is faster), and a peer that fails or cannot run ends the program with exit code 2 instead of
// printing a figure; a failure of the project's side exits with 1. Where the sides are compared
// as whole runs, they take turns within every round (Alternate), so that a change of the
// machine's load weighs on all sides alike, and the benchmark pins itself, and so every program
// it starts, to the same cores (PinToCores). A peer never reads the benchmark's input (a peer
// that would ask for something, e.g. a password, finds its input closed and fails instead of
// waiting), and a peer that is not installed fails at once. A benchmark made of parts
// (PeerFailuresThrow) instead gets a PeerFailure from a failed peer: it then reports that part
// as failed and goes on with the next.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sched.h>
#include <stdexcept>
#include <vector>

namespace bench {

// The folder below which a benchmark makes its work folder: ORV_BENCH_DIR, else the system's
// temporary folder (never the folder it was started in).
inline QString WorkBase()
{
    const QString dir = qEnvironmentVariable("ORV_BENCH_DIR");
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

inline int Rounds()
{
    const int r = qEnvironmentVariableIntValue("ORV_BENCH_ROUNDS");
    return r >= 3 ? r : 3;
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// What a failed peer throws where PeerFailuresThrow() is set.
struct PeerFailure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
inline bool &PeerFailuresThrow()
{
    static bool throws = false;
    return throws;
}

[[noreturn]] inline void PeerFailed(const QString &what)
{
    std::fprintf(stderr, "peer failed: %s\n", qPrintable(what));
    std::fflush(stdout);
    if (PeerFailuresThrow())
        throw PeerFailure(what.toStdString());
    std::exit(2);
}

// A peer program that is not installed (a name not found on the PATH, a path that is no
// executable) fails before it is started.
inline void RequirePeer(const QString &program)
{
    const bool found = program.contains(QLatin1Char('/')) ? QFileInfo(program).isExecutable()
                                                         : !QStandardPaths::findExecutable(program).isEmpty();
    if (!found)
        PeerFailed(program + QStringLiteral(" is not installed (scripts/setup.sh installs the peers)"));
}

[[noreturn]] inline void ProjectFailed(const QString &what)
{
    std::fprintf(stderr, "project failed: %s\n", qPrintable(what));
    std::fflush(stdout);
    std::exit(1);
}

// Seconds of one run of a peer program; a peer that cannot start or fails ends the benchmark.
inline double RunPeer(const QString &program, const QStringList &args, const QString &workDir = QString())
{
    RequirePeer(program);
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForStarted(-1))
        PeerFailed(program + QStringLiteral(" did not start: ") + p.errorString());
    p.waitForFinished(-1);
    const double s = t.nsecsElapsed() / 1e9;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        PeerFailed(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": exit code ")
                   + QString::number(p.exitCode()));
    return s;
}

// Runs a check program outside the timing (diff, unzip -t, gzip -t): false when it fails.
inline bool Check(const QString &program, const QStringList &args, const QString &workDir = QString())
{
    RequirePeer(program);
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(-1))
        return false;
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s", p.readAll().left(2000).constData());
        return false;
    }
    return true;
}

// Median seconds of Rounds() runs of one side; a run returns its seconds (negative: failed).
inline double MedianOf(const std::function<double(int round)> &run, const QString &what, bool peer)
{
    std::vector<double> v;
    for (int r = 0; r < Rounds(); ++r) {
        const double s = run(r);
        if (s < 0)
            peer ? PeerFailed(what) : ProjectFailed(what);
        v.push_back(s);
    }
    return Median(v);
}

// The spread of each side of the last Alternate call: a median printed by PrintGoal is found
// there by its value, so its line in the table gets the side's fastest and slowest rounds.
struct Spread
{
    double median = 0, min = 0, max = 0;
};
inline std::vector<Spread> &LastSpreads()
{
    static std::vector<Spread> spreads;
    return spreads;
}
inline Spread SpreadOf(double median)
{
    for (const Spread &s : LastSpreads())
        if (s.median == median)
            return s;
    return {median, median, median};
}

// The rows of the table printed at the end (PrintTable): one per goal held against a peer, one
// per peak memory, and one per part that could not be measured because a peer failed.
struct TableRow
{
    std::string label, peerName, source;
    Spread project, peer;
    double goal = 0;
    bool memory = false; // project.median is megabytes, goal the limit
    bool value = false;  // project.median is a figure of its own (not a time) held against goal
    std::string detail;  // for a figure: what it is made of; for a failed part: why
    long files = 0;      // the files the row's runs worked on (RowFiles when it was made; 0: none given)
    bool failed = false; // a part that a failed peer stopped: no figure
    bool skipped = false; // a row this run could not measure (detail says why); no failure
};
inline std::vector<TableRow> &Table()
{
    static std::vector<TableRow> rows;
    return rows;
}
// The number of files the rows made from now on are about (shown in the table).
inline long &RowFiles()
{
    static long files = 0;
    return files;
}

inline void PrintRatio(const char *label, double project, double peer, const char *peerName)
{
    std::printf("%-34s project %8.3f s  %-18s %8.3f s  ratio project/peer %.2f\n", label, project, peerName, peer,
                peer > 0 ? project / peer : 0.0);
    std::fflush(stdout);
}

// The ratio line and, below it, the goal it is held against (a ratio project/peer at most goal).
inline void PrintGoal(const char *label, double project, double peer, const char *peerName, double goal,
                      const char *source = nullptr)
{
    PrintRatio(label, project, peer, peerName);
    TableRow row{label, peerName, source ? source : "", SpreadOf(project), SpreadOf(peer), goal, false};
    row.files = RowFiles();
    Table().push_back(row);
    const double ratio = peer > 0 ? project / peer : 0;
    std::printf("%-34s goal <= %.2f%s%s: %s\n", "", goal, source ? " " : "", source ? source : "",
                ratio <= goal ? "met" : "MISSED");
    std::fflush(stdout);
}

// The load averages of the machine (1, 5, 15 minutes), as uptime prints them.
inline QString Load()
{
    QByteArray text;
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (std::fgets(line, sizeof line, f))
            text = QByteArray(line).split(' ').mid(0, 3).join(", ");
        std::fclose(f);
    }
    return text.isEmpty() ? QStringLiteral("unknown") : QString::fromLatin1(text);
}

// The cores the benchmark could run on when it started (before PinToCores narrowed them).
inline std::vector<int> &StartCores()
{
    static std::vector<int> cores;
    return cores;
}

// Pins this process, and with it every program it starts, to the first n cores it may run on
// (ORV_BENCH_CORES, default 4, when n is 0); returns the number of cores pinned (0: not pinned).
inline int PinToCores(int n = 0)
{
    if (n <= 0)
        n = qEnvironmentVariableIsSet("ORV_BENCH_CORES") ? qMax(1, qEnvironmentVariableIntValue("ORV_BENCH_CORES")) : 4;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 0;
    if (StartCores().empty())
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &allowed))
                StartCores().push_back(c);
    cpu_set_t set;
    CPU_ZERO(&set);
    int count = 0;
    for (int c = 0; c < CPU_SETSIZE && count < n; ++c) {
        if (CPU_ISSET(c, &allowed)) {
            CPU_SET(c, &set);
            ++count;
        }
    }
    return sched_setaffinity(0, sizeof set, &set) == 0 ? count : 0;
}

// Runs body with this process, and every program it starts, on n cores, and then back on the
// cores it had: on the cores ORV_BENCH_WIDE_CORES lists (e.g. "0-3" or "0,1,4,5"; a way to
// measure on more cores than a `taskset` around the benchmark gives it), else on the first n of
// the cores the benchmark could run on when it started. Returns false, without running body and
// with the reason in why, where there are not n such cores.
inline bool OnCores(int n, const std::function<void()> &body, std::string &why)
{
    std::vector<int> cores;
    const QString list = qEnvironmentVariable("ORV_BENCH_WIDE_CORES");
    if (!list.isEmpty()) {
        for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QStringList range = item.split(QLatin1Char('-'));
            bool ok1 = false, ok2 = false;
            const int first = range.value(0).trimmed().toInt(&ok1);
            const int last = range.size() > 1 ? range.value(1).trimmed().toInt(&ok2) : first;
            if (!ok1 || (range.size() > 1 && !ok2) || range.size() > 2 || first < 0 || last >= CPU_SETSIZE) {
                why = "ORV_BENCH_WIDE_CORES is no list of cores: " + list.toStdString();
                return false;
            }
            for (int c = first; c <= last; ++c)
                cores.push_back(c);
        }
    } else
        cores = StartCores();
    if (int(cores.size()) < n) {
        why = "needs " + std::to_string(n) + " cores, the benchmark was given " + std::to_string(cores.size())
              + " (ORV_BENCH_WIDE_CORES names others)";
        return false;
    }
    cpu_set_t before, set;
    CPU_ZERO(&before);
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof before, &before) != 0) {
        why = "the cores of the benchmark cannot be read";
        return false;
    }
    for (int i = 0; i < n; ++i)
        CPU_SET(cores[size_t(i)], &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        why = "cannot run on cores " + list.toStdString();
        return false;
    }
    struct Back
    {
        cpu_set_t set;
        ~Back() { sched_setaffinity(0, sizeof set, &set); }
    } back{before};
    body();
    return true;
}

// The line every benchmark starts with: its cores and the machine's load.
inline void PrintConditions(int cores)
{
    std::printf("pinned to %d cores (both sides); load average %s; medians of %d rounds\n", cores, qPrintable(Load()),
                Rounds());
    std::fflush(stdout);
}

// One side of a comparison: a run returns its seconds (negative: failed).
struct Side
{
    QString what;
    bool peer;
    std::function<double()> run;
};

// Runs every side once per round, the first side of a round moving on by one from round to
// round; returns the median seconds of each side, in the order given. A failing side ends the
// benchmark (PeerFailed or ProjectFailed). beforeRound, when given, runs untimed before each
// round (with the round's number), e.g. to change the data both sides then work on. rounds: at
// least this many rounds (more than Rounds() for a comparison whose single runs scatter widely).
inline std::vector<double> Alternate(const std::vector<Side> &sides,
                                     const std::function<void(int round)> &beforeRound = {}, int rounds = 0)
{
    std::vector<std::vector<double>> times(sides.size());
    const int n = std::max(rounds, Rounds());
    for (int r = 0; r < n; ++r) {
        if (beforeRound)
            beforeRound(r);
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t i = (k + size_t(r)) % sides.size();
            const double s = sides[i].run();
            if (s < 0)
                sides[i].peer ? PeerFailed(sides[i].what) : ProjectFailed(sides[i].what);
            times[i].push_back(s);
        }
    }
    std::vector<double> medians;
    LastSpreads().clear();
    for (const auto &t : times) {
        medians.push_back(Median(t));
        LastSpreads().push_back({medians.back(), *std::min_element(t.begin(), t.end()),
                                 *std::max_element(t.begin(), t.end())});
    }
    return medians;
}

// A peak memory in the table (megabytes, held against a limit).
inline void RecordMemory(const char *label, double mb, double limit, const char *source = nullptr)
{
    TableRow row{label, "", source ? source : "", {mb, mb, mb}, {}, limit, true};
    row.files = RowFiles();
    Table().push_back(row);
}

// A part that a failed peer stopped: a row without a figure, saying why.
inline void RecordFailedPart(const std::string &part, const std::string &why)
{
    TableRow row;
    row.label = part;
    row.detail = "peer failed: " + why;
    row.files = RowFiles();
    row.failed = true;
    Table().push_back(row);
}

// A row that this run cannot measure (e.g. too few cores): shown with the reason, not a failure.
inline void RecordNotMeasured(const char *label, const std::string &why, const char *source = nullptr)
{
    TableRow row;
    row.label = label;
    row.source = source ? source : "";
    row.detail = why;
    row.files = RowFiles();
    row.skipped = true;
    Table().push_back(row);
}

// A figure of its own in the table (e.g. the largest over the smallest cost per file), held
// against a limit it must not exceed; detail says what it is made of.
inline void RecordValue(const char *label, double value, double limit, const std::string &detail,
                        const char *source = nullptr)
{
    TableRow row{label, "", source ? source : "", {value, value, value}, {}, limit, false};
    row.value = true;
    row.detail = detail;
    row.files = RowFiles();
    Table().push_back(row);
}

// The table of every goal this run measured, one row each: what was measured and on how many
// files, the goal it is held against (issue and goal, and the limit of the ratio or figure), the
// ratio project/peer of the medians, each side's median with its fastest and slowest round, the
// peer, and whether the goal is met. A part that a failed peer stopped has a FAILED row.
inline void PrintTable()
{
    if (Table().empty())
        return;
    std::printf("\n%-36s %7s  %-19s %6s %6s  %-26s %-26s %-22s %s\n", "row", "files", "goal", "limit", "ratio",
                "project median (min-max)", "peer median (min-max)", "peer", "");
    for (const TableRow &r : Table()) {
        const std::string files = r.files > 0 ? std::to_string(r.files) : "";
        std::string goal = r.source;
        if (goal.size() > 2 && goal.front() == '(' && goal.back() == ')')
            goal = goal.substr(1, goal.size() - 2);
        if (r.skipped) {
            std::printf("%-36s %7s  %-19s %6s %6s  not measured: %s\n", r.label.c_str(), files.c_str(), goal.c_str(), "",
                        "", r.detail.c_str());
            continue;
        }
        if (r.failed) {
            std::printf("%-36s %7s  %-19s %6s %6s  %s  FAILED\n", r.label.c_str(), files.c_str(), "", "", "",
                        r.detail.c_str());
            continue;
        }
        if (r.memory) {
            std::printf("%-36s %7s  %-19s %4.0f MB %6s  %-26s %-26s %-22s %s\n", r.label.c_str(), files.c_str(),
                        goal.c_str(), r.goal, "", (std::to_string(int(r.project.median + 0.5)) + " MB").c_str(), "", "",
                        r.project.median < r.goal ? "met" : "MISSED");
            continue;
        }
        if (r.value) {
            std::printf("%-36s %7s  %-19s %6.2f %6.2f  %-53s %-22s %s\n", r.label.c_str(), files.c_str(), goal.c_str(),
                        r.goal, r.project.median, r.detail.c_str(), "", r.project.median <= r.goal ? "met" : "MISSED");
            continue;
        }
        const double ratio = r.peer.median > 0 ? r.project.median / r.peer.median : 0;
        char project[64], peer[64];
        std::snprintf(project, sizeof project, "%.3f (%.3f-%.3f) s", r.project.median, r.project.min, r.project.max);
        std::snprintf(peer, sizeof peer, "%.3f (%.3f-%.3f) s", r.peer.median, r.peer.min, r.peer.max);
        std::printf("%-36s %7s  %-19s %6.2f %6.2f  %-26s %-26s %-22s %s\n", r.label.c_str(), files.c_str(), goal.c_str(),
                    r.goal, ratio, project, peer, r.peerName.c_str(), ratio <= r.goal ? "met" : "MISSED");
    }
    std::fflush(stdout);
}

} // namespace bench
