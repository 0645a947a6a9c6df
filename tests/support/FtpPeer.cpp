/*
 * Runs the FTP server script as a child process. Start ends an earlier run, builds the command
 * line and takes the port from StartPeerScript, where 0 means failure; Stop, also called by the
 * destructor, hands the process to StopPeerScript.
 */
#include "FtpPeer.h"

#include "TestSupport.h"
#include "foundation/Ordinals.h"

#include <QElapsedTimer>

namespace orvtest {

FtpPeer::~FtpPeer()
{
    Stop();
}

bool FtpPeer::Start(Mode mode, const QString &root, const TlsFiles *tls, const QStringList &extraArgs)
{
    Stop();
    // Indexed by the ordinal of mode, so the order must follow the enum: Explicit is 1 and picks
    // "explicit".
    static const char *modes[] = {"plain", "explicit", "implicit", "required"};
    QStringList args{sourceDir() + QStringLiteral("/tests/peers/ftp_server.py"), QStringLiteral("--root"), root,
                     QStringLiteral("--user"), User(), QStringLiteral("--password"), QString::fromLatin1(Password()),
                     QStringLiteral("--mode"), QString::fromLatin1(modes[Ord(mode)])};
    if (tls)
        args << QStringLiteral("--cert") << tls->serverCert << QStringLiteral("--key") << tls->serverKey;
    args << extraArgs;
    m_port = StartPeerScript(m_proc, args, m_errors);
    return m_port != 0;
}

void FtpPeer::Stop()
{
    StopPeerScript(m_proc);
}

} // namespace orvtest
