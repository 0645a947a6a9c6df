/*
 * Runs the HTTPS server script as a child process. Start ends an earlier run before launching, and
 * a port of 0 from StartPeerScript counts as failure.
 */
#include "HttpsPeer.h"

#include "TestSupport.h"

#include <QElapsedTimer>

namespace orvtest {

HttpsPeer::~HttpsPeer()
{
    Stop();
}

QString HttpsPeer::BaseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_port);
}

bool HttpsPeer::Start(const QString &root, const TlsFiles &tls, const QString &logFile)
{
    Stop();
    QStringList args{sourceDir() + QStringLiteral("/tests/peers/https_server.py"), QStringLiteral("--root"), root,
                     QStringLiteral("--cert"), tls.serverCert, QStringLiteral("--key"), tls.serverKey};
    if (!logFile.isEmpty())
        args << QStringLiteral("--log") << logFile;
    m_port = StartPeerScript(m_proc, args, m_errors);
    return m_port != 0;
}

void HttpsPeer::Stop()
{
    StopPeerScript(m_proc);
}

} // namespace orvtest
