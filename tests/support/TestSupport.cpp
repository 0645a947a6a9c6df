#include "TestSupport.h"

#include <QDir>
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

} // namespace orvtest
