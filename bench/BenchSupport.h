// Shared rules of the benchmarks: every figure is the median of several rounds of each side
// (ORV_BENCH_ROUNDS, at least 3), every ratio is project time / peer time (below 1: the project
// is faster), and a peer that fails or cannot run ends the program with exit code 2 instead of
// printing a figure; a failure of the project's side exits with 1.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace bench {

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

[[noreturn]] inline void PeerFailed(const QString &what)
{
    std::fprintf(stderr, "peer failed: %s\n", qPrintable(what));
    std::fflush(stdout);
    std::exit(2);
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
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
    QProcess p;
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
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

inline void PrintRatio(const char *label, double project, double peer, const char *peerName)
{
    std::printf("%-34s project %8.3f s  %-18s %8.3f s  ratio project/peer %.2f\n", label, project, peerName, peer,
                peer > 0 ? project / peer : 0.0);
    std::fflush(stdout);
}

} // namespace bench
