// The FTP protocol client the program's FTP class builds on: one control connection (plain,
// explicit TLS after AUTH TLS, or implicit TLS), passive or active data connections (protected
// by TLS that resumes the control connection's session), login through the common FTP proxy
// schemes, listings (MLSD when the server offers it, else LIST), transfers of streams and the
// file and directory commands. Failures raise ENetError.
#pragma once

#include "foundation/DateTimeUtils.h"
#include "transfer/FtpListParser.h"
#include "transfer/FtpParams.h"
#include "transfer/FtpReply.h"
#include "transfer/NetConnection.h"
#include "transfer/ProtocolLog.h"

#include <QIODevice>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

enum class TFtpTlsMode { NoTls = 0, ExplicitTls = 1, RequireTls = 2, ImplicitTls = 3 };
enum class TFtpDataPortProtection { Clear = 0, Private = 1 };
enum class TWorkMode { Read, Write };
enum class TFtpTextEncoding { Utf8, Ansi, Ascii };

struct TFtpProxySettings {
    TIdFtpProxyType ProxyType = TIdFtpProxyType::Direct;
    QString Host;
    quint16 Port = 0;
    QString UserName;
    QString Password;
};

class TFtpClient
{
public:
    TFtpClient();
    virtual ~TFtpClient();
    TFtpClient(const TFtpClient &) = delete;
    TFtpClient &operator=(const TFtpClient &) = delete;

    // Connection settings (set before Connect).
    QString Host;
    quint16 Port = 21;
    QString Username;
    QString Password;
    bool Passive = true;
    bool UseHOST = true;               // send HOST before the login
    bool UseExtensionDataPort = false; // EPSV / EPRT instead of PASV / PORT
    bool UseMLIS = true;               // MLSD listings when the server offers them
    bool UseIPv6 = false;
    int ConnectTimeout = 0;            // ms, 0 = the system's
    int ReadTimeout = 0;               // ms, 0 = none
    int ListenTimeout = 10000;         // ms an active data connection is waited for
    bool TransferKeepAlive = false;    // TCP keep-alive on the control connection during transfers
    int KeepAliveIdleTime = 30000;
    int KeepAliveInterval = 10000;
    TFtpTlsMode UseTLS = TFtpTlsMode::NoTls;
    TFtpDataPortProtection DataPortProtection = TFtpDataPortProtection::Clear;
    TFtpProxySettings ProxySettings;

    // Called for every block of a data transfer with the bytes moved so far.
    std::function<void(TWorkMode, qint64)> OnWork;

    TProtocolLog &Log() { return m_log; }
    const TProtocolLog &Log() const { return m_log; }

    void SetTextEncoding(TFtpTextEncoding e) { m_encoding = e; }
    TFtpTextEncoding TextEncoding() const { return m_encoding; }

    // Connects and logs in.
    virtual void Connect();
    // QUIT (failures ignored) and close.
    void Disconnect();
    // The control connection is open and the server has not closed it.
    virtual bool Connected();
    bool TlsActive() const { return m_ctl.IsTls(); }

    const TFtpReply &Greeting() const { return m_greeting; }
    const TFtpReply &LastCmdResult() const { return m_last; }
    const QStringList &Capabilities() const { return m_features; }
    // True when the feature list holds the feature (its first word, case ignored).
    bool SupportsFeature(const QString &feature) const;
    bool CanUseMLS() const;
    // Whether the last listing was read with MLSD.
    bool UsedMLS() const { return m_usedMLS; }

    // Sends a command and reads its reply; when accepted codes are given and the reply is not
    // among them, raises an ENetError of kind Reply. Text with CR, LF or NUL is refused.
    int SendCmd(const QString &cmd, std::initializer_list<int> accepted = {});

    // Directory listing of the current directory (MLSD when usable, else LIST).
    QList<TFtpListEntry> List();
    QStringList ListLines() const { return m_listLines; }
    // Uploads src from its current position to its end (STOR, or APPE when append); returns the
    // code of the final reply (the final reply is not judged, a refused start raises).
    int Put(QIODevice *src, const QString &remoteName, bool append);
    // Downloads remoteName into dest at its current position; raises unless the final reply
    // reports success.
    void Get(const QString &remoteName, QIODevice *dest);

    void MakeDir(const QString &name);
    void RemoveDir(const QString &name);
    void Delete(const QString &name);
    void Rename(const QString &oldName, const QString &newName);
    void ChangeDir(const QString &name);
    void ChangeDirUp();
    QString RetrieveCurrentDir();
    // Sets the modification time given in local time / in UTC (MFMT when offered, else MDTM
    // with a time argument).
    void SetModTime(const QString &name, TDateTime local);
    void SetModTimeGMT(const QString &name, TDateTime utc);

    // Ends the running data transfer (thread-safe); cleared by ClearAbort().
    void Abort();
    void ClearAbort();
    bool AbortRequested() const { return m_abort.load(); }

protected:
    // The TLS context for the connections; nullptr when TLS cannot be used.
    virtual SSL_CTX *TlsContext() { return nullptr; }
    // After the control connection's TLS handshake: the peer certificate is available.
    virtual void DoTlsEstablished(X509 *) {}
    // After the connection is secured (or left plain) and before any credential is sent; may
    // raise to stop the connection.
    virtual void DoBeforeLogin() {}
    // After the login, the feature list and the transfer type.
    virtual void DoAfterLogin() {}

    QByteArray encode(const QString &s) const;
    QString decode(const QByteArray &b) const;
    TFtpReply readReply();

    TNetConnection m_ctl;

private:
    void login();
    void sendLogin(const QString &user, const QString &pass);
    std::unique_ptr<TNetConnection> openData(int &listenFd);
    int transfer(const QString &cmd, QIODevice *in, QIODevice *out, QByteArray *collect);
    void abortCleanup(TNetConnection *data);

    TProtocolLog m_log;
    TFtpTextEncoding m_encoding = TFtpTextEncoding::Utf8;
    TFtpReply m_greeting, m_last;
    QStringList m_features;
    QStringList m_listLines;
    bool m_usedMLS = false;
    bool m_dataPrivate = false;
    std::atomic<bool> m_abort{false};
};
