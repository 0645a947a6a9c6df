// Starts a program of this build (or any other) as a child process the way the end-to-end tests
// need it: headless (offscreen, no display), in a working folder, with the test's drive table,
// power log and other environment, optional input, and a time-out after which it is killed.
//
//   const orvtest::ProgramResult r = orvtest::ProgramRun()       // build/bin/orvane
//       .args(QStringList{"/force"} + orvtest::headlessOptions(ini) + tasks)
//       .drives(drives).workDir(dir.path()).run();
//   EXPECT_EQ(r.exitCode, 0) << r.errText();
//
// A run the test watches or kills: start(), then waitForFinished(), kill() or finish().
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

namespace orvtest {

class TempDrives;

// Host path of a program this build makes (build/bin/<name>).
QString builtProgram(const QString &name);

// Options of a run of the backup program without window or questions, with its settings file:
// "/hide", "/prompt:quiet", "/ini:<iniFile>".
QStringList headlessOptions(const QString &iniFile);

struct ProgramResult
{
    bool started = false;
    bool finished = false; // ended by itself before the time-out
    bool crashed = false;  // ended by a signal
    // The program's exit code; -1 when it did not start or did not end in time, -2 after a crash.
    int exitCode = -1;
    QByteArray out; // standard output (both channels with mergeOutput())
    QByteArray err; // standard error
    QString errText() const { return QString::fromLocal8Bit(err); }
    QString outText() const { return QString::fromLocal8Bit(out); }
};

class ProgramRun
{
public:
    static constexpr int DefaultTimeoutMs = 120000;

    // The program to run; by default the backup program of this build.
    explicit ProgramRun(const QString &program = builtProgram(QStringLiteral("orvane")));
    // A run still going when the object ends is killed.
    ~ProgramRun();
    ProgramRun(const ProgramRun &) = delete;
    ProgramRun &operator=(const ProgramRun &) = delete;

    ProgramRun &args(const QStringList &arguments);
    ProgramRun &workDir(const QString &folder);
    // ORVANE_DRIVES: the drive table of the test, as it stands now.
    ProgramRun &drives(const TempDrives &table);
    // ORVANE_POWER_LOG: where the recording power backend writes its actions.
    ProgramRun &powerLog(const QString &file);
    // HOME and TMPDIR: folders "home" and "tmp" below base, made when missing.
    ProgramRun &homeBelow(const QString &base);
    ProgramRun &env(const QString &name, const QString &value);
    ProgramRun &unsetEnv(const QString &name);
    // Bytes written to the program's standard input, which is then closed.
    ProgramRun &input(const QByteArray &data);
    // Standard error goes into out as well.
    ProgramRun &mergeOutput();
    // How long run() and finish() wait for the end before killing the program.
    ProgramRun &timeout(int ms);

    // Starts, waits for the end (killing the program after the time-out) and collects the result.
    ProgramResult run();

    // Starts the program and returns once it runs (false when it cannot be started).
    bool start();
    // True when the program ended within ms (it may still run afterwards when false).
    bool waitForFinished(int ms);
    // Whether it still runs, as of now (an end not yet noticed is taken in).
    bool running();
    // Kills the program (SIGKILL) and waits until it is gone.
    void kill();
    // Waits for the end of a started run up to the time-out (killing it then) and collects the result.
    ProgramResult finish();

    QProcess &process() { return *m_process; }

private:
    QString m_program;
    QStringList m_args;
    QString m_workDir;
    QList<QPair<QString, QString>> m_set;
    QStringList m_unset;
    QByteArray m_input;
    bool m_hasInput = false;
    bool m_merge = false;
    int m_timeoutMs = DefaultTimeoutMs;
    bool m_started = false;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_runtime;
};

} // namespace orvtest
