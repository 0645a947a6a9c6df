// The program's FTP client: connection settings, TLS with client certificate files and a check
// of the server certificate before any credential is sent, UTF-8 negotiation, reconnection with
// repeats for every operation, a protocol log, transfers that return copy error codes, and the
// remote file, listing and directory operations.
#pragma once

#include "foundation/DateTimeUtils.h"
#include "transfer/FtpClient.h"
#include "transfer/FtpFileInfo.h"
#include "transfer/FtpParams.h"
#include "transfer/TlsContext.h"

#include <QIODevice>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

enum class TFtpEncoding { Ascii = 0, EightBit = 1, Utf8 = 2 };

using TGetPassword = std::function<void(QString &APassword)>;
using TConfirmPeerCert = std::function<bool(const TCerticateInfo &ACertInfo)>;

class TExtFtp : public TFtpClient
{
public:
    // Client with TLS when the TLS library can be used. The files Path + Root (root certificates)
    // and Path + Cert with Path + Key (client certificate, Pwd the pass phrase of the key) are
    // used where they exist; without the certificate or its key no client certificate is shown.
    TExtFtp(QObject *AOwner, const QString &Path, const QString &Root, const QString &Cert, const QString &Key,
            const QByteArray &Pwd);
    // Client without certificate files: no TLS.
    explicit TExtFtp(QObject *AOwner = nullptr);
    ~TExtFtp() override;

    void SetParams(const TFtpParams &AParams);
    void ForceEncoding(TFtpEncoding Value, bool UseOpts);
    bool DoConnect(int NRepeat, bool Verify);
    bool ReConnect(const QString &Dir, bool Check, bool UpdateList);
    bool Connected() override;
    void AbortTransfer();
    // Ends a running connect or command from another thread: the waiting read or write of the
    // control connection fails at once (and so does every further one until the next connect).
    void AbortConnection();

    // Transfers; results are copy error codes.
    quint32 CopyFile(const QString &ASourceFile, const QString &ADestFile);
    quint32 Flush(QIODevice *ASource, const QString &ADestFile, bool AAppend);
    quint32 Fill(const QString &ASourceFile, QIODevice *ADest);

    // ---- remote names, listings, files and directories ----
    QString ModifyName(const QString &FName) const;
    QString RetrieveName(const QString &FName) const;
    QString MakeQuotedPath(const QString &s) const;
    bool GetFileList(TFileList &FileList);
    bool GetFileList();
    bool GetDirList(TDirectoryList &DirList);
    bool FtpFileExists(const QString &FName);
    bool FtpDirExists(const QString &DName);
    bool DeleteFile(const QString &FName, bool InitListing);
    int DeleteExistingFile(const QString &FName);
    int DeleteSubDirFile(const QString &ADir, const QString &FName);
    int DeleteMatchingFiles(const QString &AMask);
    bool RenameFile(const QString &OldName, const QString &NewName, bool InitListing);
    bool ReadCurrentDir(QString &Dir);
    QString GetCurrentDir();
    qint64 GetSize(const TFileList &FileList, const QString &FName) const;
    qint64 GetSize(const QString &FName) const;
    bool CheckSize(const QString &FName, qint64 ASize) const;
    // MDTM; 0 when the reply is not 213. Raises ENetError on a lost connection.
    TDateTime GetModTime(const QString &AFileName, bool AsGMT);
    TDateTime GetTimeStamp(const TFileList &FileList, const QString &FName, bool AsGMT);
    TDateTime GetTimeStamp(const QString &FName, bool AsGMT);
    int CheckTimeStamp(const QString &FName, TDateTime tm, int Delta, TDateTime &fdt, bool AsGMT);
    int CheckTimeStamp(const QString &FName, TDateTime tm, int Delta, bool AsGMT);
    FILETIME GetLocalFileTime(const TFileList &FileList, const QString &FName);
    FILETIME GetLocalFileTime(const QString &FName);
    bool SetTimeStamp(const QString &FName, TDateTime ATime, bool UseGMT);
    bool SetTimeStampFromFile(const QString &ASourceFile, const QString &FName, bool CheckTime);
    // CWD without reconnection; a refusal raises ENetError (kind Reply).
    void FtpChangeDir(const QString &DName);
    bool ChangeOneDirUp();
    bool ChangeToDir(const QString &DName);
    int ChangeToNewDir(const QString &DName);
    bool ForceDir(const QString &DName);
    bool ForceDirUp();
    bool SetRemoteDir(const QString &Dir);
    bool DeleteDir(const QString &DName);
    bool DeleteEmptyDirs(const QString &DName, bool DelRoot, int &DCount, const std::function<bool()> &WasCanceled = {});
    bool DeleteTree(const QString &DName, bool DelRoot, int &FCount);
    int DirFiles(const QString &DName);

    // ---- properties ----
    bool CanUseTls() const { return fTLS; }
    // True when a client certificate (with its key) is presented in the TLS handshake.
    bool UsesClientCertificate() const { return fTLS && !fKey.isEmpty(); }
    TTextChange CaseMode() const { return CMode; }
    void SetCaseMode(TTextChange v) { CMode = v; }
    QString CapabilitiesString() const { return Capabilities().join(QStringLiteral(", ")); }
    const TCerticateInfo &CertInfo() const { return fCertInfo; }
    QString ChangeDirResponse() const { return FChangeDirResponse; }
    QString CurrentDir() const { return fCurrentDir; }
    TFtpEncoding Encoding() const;
    void SetEncoding(TFtpEncoding v);
    TFileList &FileList() { return *FList; }
    QString Fingerprint() const { return fFingerPrint; }
    bool ForceUtf8() const { return fForceUtf8; }
    void SetForceUtf8(bool v) { fForceUtf8 = v; }
    bool UseIPv6Enabled() const { return UseIPv6; }
    void SetUseIPv6(bool v) { UseIPv6 = v; }
    bool GetUseOpts() const { return fUseOpts; }
    void SetUseOpts(bool v) { fUseOpts = v; }
    bool GetUseExts() const { return fUseExts; }
    void SetUseExts(bool v) { fUseExts = v; }
    // Reading returns "Reported error: " + the stored text (or "Last FTP response: " + the last
    // reply when none is stored) and clears the stored text.
    QString IndyError();
    QString GetIndyError() { return IndyError(); }
    // Stores a text only while none is stored (trimmed, without line breaks).
    void SetIndyError(const QString &text);
    int LastResponseCode() const { return LastCmdResult().Code; }
    QString LastResponseString() const;
    QString Logname() const { return Log().FileName(); }
    void SetLogname(const QString &name) { Log().SetFileName(name); }
    QString PeerFingerprint() const { return fPeerFingerprint; }
    void SetPeerFingerprint(const QString &v) { fPeerFingerprint = v; }
    QString RemoteDir() const { return fDir; }
    QString ReplaceChars() const { return fRepl; }
    void SetReplaceChars(const QString &v) { fRepl = v; }
    void SetSecureTransfer(int Value);
    QString ServerName() const;
    QString TempDir() const { return fTmpDir; }
    void SetTempDir(const QString &dir);
    int TimeOffset() const { return fTimeOffset; }
    void SetTimeOffset(int v) { fTimeOffset = v; }
    void SetUseKeepAlive(bool v) { fUseKeepAlive = v; }
    bool UseQuotes() const { return fQuotes; }
    void SetUseQuotes(bool v) { fQuotes = v; }
    bool ValidDirectoryListing() const { return fValidDirectoryListing; }
    void SetValidDirectoryListing(bool v) { fValidDirectoryListing = v; }
    int VerifyPeerMode() const { return fVerifyPeerMode; }
    void SetVerifyPeerMode(int v) { fVerifyPeerMode = v; }
    void SetWriteLogFile(bool on) { Log().SetActive(on); }
    void SetOnSSLPassword(TGetPassword cb) { fGetSSLPassword = std::move(cb); }
    void SetOnConfirmCert(TConfirmPeerCert cb) { fConfirmCert = std::move(cb); }
    bool Aborted() const { return fAborted.load(); }
    // The last listing of the current directory (entries with directories).
    const QList<TFtpListEntry> &Listing() const { return fListing; }

    // Upper bound of repeats of one operation after lost connections or refused uploads.
    static constexpr int MaxRepeats = 5;

protected:
    SSL_CTX *TlsContext() override;
    void DoTlsEstablished(X509 *cert) override;
    void DoBeforeLogin() override;
    void DoAfterLogin() override;

private:
    void init();
    void logReconnect();
    bool readListing(); // the listing of the current directory, repeating after lost connections
    bool checkCertificate(bool ask, QString &error);
    void refreshCurrentDir();
    quint32 transferLoop(bool upload, QIODevice *stream, const QString &remote, bool append);

    std::unique_ptr<TFileList> FList;
    TTextChange CMode = TTextChange::None;
    bool fQuotes = false;
    bool fTLS = false;
    bool fUseOpts = false;
    bool fForceUtf8 = false;
    bool fUseIPv6 = false;
    bool fUseExts = false;
    bool fUTF8 = false;
    bool fUseKeepAlive = false;
    std::atomic<bool> fAborted{false};
    QString fDir;
    QString fCurrentDir;
    QString FChangeDirResponse;
    QString fRepl;
    QString fFingerPrint;
    TCerticateInfo fCertInfo;
    QByteArray fCertPwd;
    TGetPassword fGetSSLPassword;
    TConfirmPeerCert fConfirmCert;
    TFtpEncoding fEncoding = TFtpEncoding::Utf8;
    QString fPeerFingerprint;
    QString fRoot, fCert, fKey;
    QString fTmpDir;
    QString fIdError;
    int fVerifyPeerMode = 0;
    int fTimeOffset = 0;
    int DCount = 0;
    bool fValidDirectoryListing = false;

    TTlsContext fTlsContext;
    int fSecureMode = 0;
    bool fCertRejected = false;
    bool fVerifyOnConnect = false;   // the certificate is checked during the running connect
    QString fAcceptedFingerprint;    // fingerprint accepted by this client (checked on reconnects)
    QList<TFtpListEntry> fListing;
};
