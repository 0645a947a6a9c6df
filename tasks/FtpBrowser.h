// What the FTP dialogs of the task window do without widgets: the port that follows a change of
// the TLS mode, the coded certificate check, remote folder paths, and one connection to browse
// the remote folders. The connection runs on a worker thread; Abort() may be called from any
// other thread.
#pragma once

#include "transfer/ExtFtp.h"
#include "transfer/FtpParams.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

struct TProgramContext;

// The port after the TLS mode changed from oldMode to newMode: "None" sets 21, "Always
// (implicit)" 990, the explicit modes keep it; an unchanged mode keeps it too.
int FtpPortForSecureMode(int newMode, int oldMode, int port);

// The stored check of the server certificate: 0 off, 1 confirmed by the user, 2 fingerprint.
int FtpCertVerifyCode(bool verify, bool confirm);

// The FTP protocol log of the dialogs and the runs: the log folder + "OrvFtp.log".
QString FtpLogFileName(const TProgramContext &Program);

// The parent of a remote folder: the part before its last "/", "/" when that is empty.
QString FtpParentDir(const QString &dir);
// The absolute path of a tree node from the texts of the root down to the node.
QString FtpNodePath(const QStringList &texts);

// One connection of the folder browser. The settings are those of the dialog as they stand
// (server, port, user name, TLS mode, passive mode, UTF-8, IPv6, the check of the server
// certificate); the password is the one given here and serves this connection only.
class TFtpBrowseSession
{
public:
    // Certs: the client certificate files the connection presents (InitCertInfos).
    explicit TFtpBrowseSession(const TCertInfos &Certs);
    ~TFtpBrowseSession();

    // Asked on the worker thread, before the password is sent, when the certificate must be
    // confirmed by the user.
    void SetConfirmCert(TConfirmPeerCert confirm) { m_confirm = std::move(confirm); }

    // Connects (one attempt, connection and reply time-out 60 s) and goes to the directory;
    // Root() is then the client's current directory. False on failure or after Abort().
    bool Connect(const TFtpParams &params, const QString &password, const QString &logName,
                 const QString &directory);
    // The names of the subfolders of path (the current directory when empty), sorted; the
    // current directory is kept. False on failure. After a cancelled call the next one connects
    // again.
    bool ListSubDirs(const QString &path, QStringList &names);
    // Makes dir the current directory (created when missing); true on success.
    bool SetRemoteDir(const QString &dir);
    // Closes the connection at once.
    void Disconnect();

    QString Root() const { return m_root; }
    QString Error() const { return m_error; }
    bool Aborted() const { return m_abort.load(); }
    // Thread-safe: the running connect or listing ends at once.
    void Abort();
    TExtFtp *Client() const { return m_ftp.get(); }

private:
    bool revive();
    std::unique_ptr<TExtFtp> m_ftp;
    TCertInfos m_certs;
    TConfirmPeerCert m_confirm;
    QString m_root;
    QString m_error;
    std::atomic<bool> m_abort{false};
    std::atomic<TExtFtp *> m_live{nullptr}; // the client as Abort() sees it from another thread
};
