/*
 * Turns dialog choices into ports, check codes and remote paths, and keeps one FTP client for
 * browsing. Connect() builds the client and notes its folder in m_root; listing and folder changes
 * first pass through revive(), which reconnects there after an abort. m_abort and m_live are the
 * atomics through which Abort() reaches the client from another thread.
 */
#include "tasks/FtpBrowser.h"

#include "tasks/FtpSettings.h"
#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/ProgramContext.h"

#include <algorithm>

QString FtpLogFileName(const TProgramContext &Program)
{
    return AddPathDelimiter(GetLogFolder(Program)) + QStringLiteral("OrvFtp.log");
}

int FtpPortForSecureMode(int newMode, int oldMode, int port)
{
    if (newMode == oldMode)
        return port;
    // A real mode change replaces even a custom port: from mode 1 to 3, port 2121 becomes 990.
    if (newMode == 0)
        return 21;
    if (newMode == 3)
        return 990;
    return port;
}

int FtpCertVerifyCode(bool verify, bool confirm)
{
    return !verify ? 0 : confirm ? 1 : 2;
}

QString FtpParentDir(const QString &dir)
{
    // "/a/b" gives "/a"; "/a" leaves an empty part and gives "/", as does a text without any
    // slash.
    const int i = int(dir.lastIndexOf(QLatin1Char('/')));
    const QString parent = i < 0 ? QString() : dir.left(i);
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

QString FtpNodePath(const QStringList &texts)
{
    QString path;
    for (int i = 0; i < texts.size(); ++i) {
        path += texts.at(i);
        // The root text may itself be "/": the texts "/", "a", "b" give "/a/b", not "//a/b".
        if (i + 1 < texts.size() && !path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
    }
    return path;
}

TFtpBrowseSession::TFtpBrowseSession(const TCertInfos &Certs) : m_certs(Certs) {}

TFtpBrowseSession::~TFtpBrowseSession()
{
    Disconnect();
}

void TFtpBrowseSession::Abort()
{
    // The flag is set before the client is looked up, so a Connect() that has not published its
    // client yet still finds the request.
    m_abort.store(true);
    if (TExtFtp *ftp = m_live.load())
        ftp->AbortConnection();
}

bool TFtpBrowseSession::Connect(const TFtpParams &p, const QString &password, const QString &logName,
                                const QString &directory)
{
    m_error.clear();
    const TCertInfos &certs = m_certs;
    auto ftp = std::make_unique<TExtFtp>(nullptr, certs.CertDir, certs.RootCertFile, certs.CertFile, certs.KeyFile,
                                         certs.Password);
    ftp->SetSecureTransfer(p.SecureMode);
    ftp->Host = p.Host;
    ftp->Port = quint16(p.Port);
    ftp->Username = p.Username;
    ftp->Password = password;
    ftp->Passive = p.Passive;
    ftp->SetForceUtf8(p.ForceUtf8);
    ftp->SetUseIPv6(p.UseIPv6);
    ftp->UseHOST = false;
    if (!logName.isEmpty())
        ftp->SetLogname(logName);
    ftp->SetWriteLogFile(!logName.isEmpty());
    ftp->ConnectTimeout = 60000;
    ftp->ReadTimeout = 60000;
    ftp->ListenTimeout = 60000;
    // The server certificate is judged as the task says, before the password goes out.
    const bool verify = p.CertVerify != 0 && p.SecureMode > 0;
    ftp->SetVerifyPeerMode(verify ? p.CertVerify : 0);
    ftp->SetPeerFingerprint(p.Fingerprint);
    if (m_confirm)
        ftp->SetOnConfirmCert(m_confirm);
    m_live.store(nullptr);
    m_ftp = std::move(ftp);
    m_live.store(m_ftp.get());
    // Counterpart of the order in Abort(): a request made before the client was published shows in
    // the flag, a later one reaches the client itself.
    if (m_abort.load())
        return false;
    bool ok = m_ftp->DoConnect(1, verify) && !m_abort.load() && m_ftp->SetRemoteDir(directory);
    if (ok) {
        // revive() reconnects to this folder, hence the second query when the client has none
        // noted.
        m_root = m_ftp->CurrentDir();
        if (m_root.isEmpty())
            m_root = m_ftp->GetCurrentDir();
    } else {
        m_error = m_ftp->IndyError();
    }
    return ok && !m_abort.load();
}

bool TFtpBrowseSession::revive()
{
    // A listing that was cancelled left the connection broken off: the next one connects again
    // (a certificate accepted before is checked again without asking).
    if (!m_abort.exchange(false))
        return true;
    return m_ftp->ReConnect(m_root, false, false);
}

bool TFtpBrowseSession::ListSubDirs(const QString &path, QStringList &names)
{
    names.clear();
    // The null test must come first, because revive() uses m_ftp unchecked.
    if (!m_ftp || !revive())
        return false;
    const QString old = m_ftp->CurrentDir();
    bool ok = path.isEmpty() || m_ftp->ChangeToDir(path);
    TDirectoryList list;
    ok = ok && m_ftp->GetDirList(list);
    if (ok)
        names = list.Names();
    // Goes back even when the listing failed, so that the current folder stays what the caller
    // had.
    if (!path.isEmpty())
        m_ftp->ChangeToDir(old);
    if (!ok)
        m_error = m_ftp->IndyError();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return ok && !m_abort.load();
}

bool TFtpBrowseSession::SetRemoteDir(const QString &dir)
{
    if (!m_ftp || !revive())
        return false;
    if (!m_ftp->ChangeToDir(dir))
        return false;
    // From here on a reconnect after an abort leads to the new folder.
    m_root = m_ftp->CurrentDir();
    if (m_root.isEmpty())
        m_root = dir;
    return true;
}

void TFtpBrowseSession::Disconnect()
{
    // The connection is closed without waiting for the server's farewell, so that a server that
    // stopped answering cannot hold the window.
    m_live.store(nullptr);
    m_ftp.reset();
}
