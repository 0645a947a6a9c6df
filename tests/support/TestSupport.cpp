/*
 * Gives tests temporary folders, file contents, ports and a peer server process. StartPeerScript
 * launches the interpreter chosen by peerPython and reads its output until the port appears.
 * Whether that works or not, the process stays in the caller's pointer until StopPeerScript ends
 * it.
 */
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include "OrvTestPaths.h"

namespace orvtest {

TempDir::TempDir()
    : m_dir(QDir::tempPath() + QStringLiteral("/orvtest-XXXXXX"))
{
}

QString TempDir::file(const QString &name) const
{
    return m_dir.path() + QLatin1Char('/') + name;
}

QString TempDir::write(const QString &name, const QByteArray &data) const
{
    const QString p = file(name);
    // The parent folders come first, because opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
    return p;
}

QByteArray readFile(const QString &hostPath)
{
    QFile f(hostPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

quint16 freePort()
{
    QTcpServer s;
    // Port 0 lets the system choose. The port is released when the local server goes out of scope,
    // so the caller should bind it soon.
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

QString peerPython()
{
    const QByteArray env = qgetenv("PEER_PYTHON");
    return env.isEmpty() ? QStringLiteral("/usr/bin/python3") : QString::fromLocal8Bit(env);
}

QString sourceDir()
{
    return QStringLiteral(ORV_SOURCE_DIR);
}

quint16 StartPeerScript(std::unique_ptr<QProcess> &proc, const QStringList &args, QString &errors)
{
    proc = std::make_unique<QProcess>();
    proc->start(peerPython(), args);
    if (!proc->waitForStarted(30000)) {
        errors = proc->errorString();
        return 0;
    }
    QElapsedTimer t;
    t.start();
    // Output accumulates across reads, so a port line arriving in pieces is still found. For "PORT
    // 8080\n", i is 0 and nl is 9, which leaves the four characters "8080".
    QByteArray out;
    // Python and the server's modules may take a while to load on a busy machine.
    while (t.elapsed() < 60000) {
        proc->waitForReadyRead(200);
        out += proc->readAllStandardOutput();
        const qsizetype i = out.indexOf("PORT ");
        const qsizetype nl = out.indexOf('\n', i);
        if (i >= 0 && nl > i)
            return quint16(out.mid(i + 5, nl - i - 5).trimmed().toUInt());
        if (proc->state() == QProcess::NotRunning)
            break;
    }
    errors = QString::fromLocal8Bit(proc->readAllStandardError());
    return 0;
}

void StopPeerScript(std::unique_ptr<QProcess> &proc)
{
    if (!proc)
        return;
    if (proc->state() != QProcess::NotRunning) {
        proc->terminate();
        if (!proc->waitForFinished(3000)) {
            proc->kill();
            proc->waitForFinished(3000);
        }
    }
    proc.reset();
}

} // namespace orvtest
