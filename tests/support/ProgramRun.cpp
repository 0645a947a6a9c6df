#include "ProgramRun.h"

#include "TempDrives.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QProcessEnvironment>
#include "OrvTestPaths.h"

namespace orvtest {

namespace {
// Starting is quick even on a loaded machine; this only bounds a start that never happens.
constexpr int StartTimeoutMs = 30000;
// After a kill the process is gone almost at once.
constexpr int KillWaitMs = 10000;
} // namespace

QString builtProgram(const QString &name)
{
    return QStringLiteral(ORV_BINARY_DIR "/bin/") + name;
}

QStringList headlessOptions(const QString &iniFile)
{
    return {QStringLiteral("/hide"), QStringLiteral("/prompt:quiet"), QStringLiteral("/ini:") + iniFile};
}

ProgramRun::ProgramRun(const QString &program)
    : m_program(program), m_process(std::make_unique<QProcess>())
{
}

ProgramRun::~ProgramRun()
{
    if (m_process->state() != QProcess::NotRunning)
        kill();
}

ProgramRun &ProgramRun::args(const QStringList &arguments)
{
    m_args = arguments;
    return *this;
}

ProgramRun &ProgramRun::workDir(const QString &folder)
{
    m_workDir = folder;
    return *this;
}

ProgramRun &ProgramRun::drives(const TempDrives &table)
{
    return env(QStringLiteral("ORVANE_DRIVES"), table.environmentValue());
}

ProgramRun &ProgramRun::powerLog(const QString &file)
{
    return env(QStringLiteral("ORVANE_POWER_LOG"), file);
}

ProgramRun &ProgramRun::homeBelow(const QString &base)
{
    const QString home = base + QStringLiteral("/home");
    const QString tmp = base + QStringLiteral("/tmp");
    QDir().mkpath(home);
    QDir().mkpath(tmp);
    env(QStringLiteral("HOME"), home);
    return env(QStringLiteral("TMPDIR"), tmp);
}

ProgramRun &ProgramRun::env(const QString &name, const QString &value)
{
    m_unset.removeAll(name);
    m_set.append({name, value});
    return *this;
}

ProgramRun &ProgramRun::unsetEnv(const QString &name)
{
    m_set.removeIf([&](const QPair<QString, QString> &p) { return p.first == name; });
    m_unset.append(name);
    return *this;
}

ProgramRun &ProgramRun::input(const QByteArray &data)
{
    m_input = data;
    m_hasInput = true;
    return *this;
}

ProgramRun &ProgramRun::mergeOutput()
{
    m_merge = true;
    return *this;
}

ProgramRun &ProgramRun::timeout(int ms)
{
    m_timeoutMs = ms;
    return *this;
}

bool ProgramRun::start()
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.remove(QStringLiteral("DISPLAY"));
    e.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // The marks of the single instance lie in the runtime folder: a run of its own, so that
    // tests running side by side never take each other for the running program (a test that
    // starts several programs of one user gives them one folder with env()).
    if (!m_runtime) {
        m_runtime = std::make_unique<QTemporaryDir>();
        QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    for (const QString &name : std::as_const(m_unset))
        e.remove(name);
    for (const auto &[name, value] : std::as_const(m_set))
        e.insert(name, value);
    m_process->setProcessEnvironment(e);
    if (!m_workDir.isEmpty())
        m_process->setWorkingDirectory(m_workDir);
    m_process->setProcessChannelMode(m_merge ? QProcess::MergedChannels : QProcess::SeparateChannels);
    m_process->start(m_program, m_args);
    m_started = m_process->waitForStarted(StartTimeoutMs);
    if (m_started && m_hasInput) {
        m_process->write(m_input);
        m_process->closeWriteChannel();
    }
    return m_started;
}

bool ProgramRun::waitForFinished(int ms)
{
    if (!m_started)
        return false;
    return m_process->state() == QProcess::NotRunning || m_process->waitForFinished(ms);
}

bool ProgramRun::running()
{
    if (m_process->state() == QProcess::NotRunning)
        return false;
    // no event loop runs while a test polls: look for the end without waiting
    return !m_process->waitForFinished(0);
}

void ProgramRun::kill()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill();
    m_process->waitForFinished(KillWaitMs);
}

ProgramResult ProgramRun::finish()
{
    ProgramResult r;
    r.started = m_started;
    if (!m_started) {
        kill();
        return r;
    }
    r.finished = m_process->state() == QProcess::NotRunning || m_process->waitForFinished(m_timeoutMs);
    if (!r.finished)
        kill();
    r.out = m_process->readAllStandardOutput();
    if (!m_merge)
        r.err = m_process->readAllStandardError();
    if (r.finished) {
        r.crashed = m_process->exitStatus() == QProcess::CrashExit;
        r.exitCode = r.crashed ? -2 : m_process->exitCode();
    }
    return r;
}

ProgramResult ProgramRun::run()
{
    start();
    return finish();
}

} // namespace orvtest
