// Helpers shared by all tests: private temporary folders, files, free ports, peers.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <memory>
#include <QString>
#include <QTemporaryDir>

namespace orvtest {

// A fresh private folder below the test's temporary root, removed with the object.
class TempDir
{
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    // Absolute host path of a name inside the folder.
    QString file(const QString &name) const;
    // Writes bytes to a file inside the folder (creating parent folders); returns its host path.
    QString write(const QString &name, const QByteArray &data) const;

private:
    QTemporaryDir m_dir;
};

QByteArray readFile(const QString &hostPath);

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 freePort();

// The Python interpreter that has the Debian peer packages (pyftpdlib, aiosmtpd, OpenSSL).
QString peerPython();

// Starts a peer server script under peerPython() and waits for the "PORT <n>" line it prints
// when it listens; the port, or 0 with errors filled (the process is left to StopPeerScript).
quint16 StartPeerScript(std::unique_ptr<QProcess> &proc, const QStringList &args, QString &errors);
// Ends a peer server started by StartPeerScript (terminate, then kill) and frees the process.
void StopPeerScript(std::unique_ptr<QProcess> &proc);

// Source folder of the project (for fixtures under tests/).
QString sourceDir();

} // namespace orvtest
