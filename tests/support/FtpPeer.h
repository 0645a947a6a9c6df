// A real FTP server (python3-pyftpdlib, tests/peers/ftp_server.py) on 127.0.0.1 on a free port,
// started by a test and stopped with the object.
#pragma once

#include "PeerCerts.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace orvtest {

class FtpPeer
{
public:
    enum class Mode { Plain, Explicit, Implicit, Required };

    FtpPeer() = default;
    ~FtpPeer();

    // Starts the server serving root; TLS modes need the files. extraArgs go to the script
    // (for example "--drop-upload-after", "100000", "--no-mlsd"). False when it did not come up.
    bool Start(Mode mode, const QString &root, const TlsFiles *tls = nullptr, const QStringList &extraArgs = {});
    void Stop();

    quint16 Port() const { return m_port; }
    QString User() const { return QStringLiteral("orvuser"); }
    QByteArray Password() const { return "orv-secret-9"; }
    QString Errors() const { return m_errors; }

private:
    std::unique_ptr<QProcess> m_proc;
    quint16 m_port = 0;
    QString m_errors;
};

} // namespace orvtest
