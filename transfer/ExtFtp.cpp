/*
 * Connects to an FTP server, judges its certificate, agrees on the text encoding and moves files,
 * turning network exceptions into copy error codes. SetParams comes before DoConnect, and the
 * overridden TLS and login hooks do their part while the base class connects. Flush, Fill and
 * CopyFile end up in transferLoop, which repeats through ReConnect after a lost connection.
 * fIdError keeps the first error text until IndyError collects it or a new DoConnect clears it,
 * and fAborted stops further repeats.
 */
#include "transfer/ExtFtp.h"

#include "transfer/FtpConsts.h"
#include "transfer/LocalFile.h"
#include "transfer/WriteFileStream.h"
#include "platform/WinSystem.h"

#include <QBuffer>
#include <QFileDevice>
#include <QFileInfo>
#include <QThread>

namespace {

// Copy error codes of the FTP transfers.
constexpr quint32 ceCreateFile = 0x101;
constexpr quint32 ceOpenFile = 0x102;
constexpr quint32 ceFtpRead = 0x118;
constexpr quint32 ceFtpWrite = 0x119;
constexpr quint32 ceFtpConnect = 0x11A;
constexpr quint32 ceFtpClosed = 0x11B;
constexpr quint32 ceFtpDataConn = 0x11C;
constexpr quint32 ceFtpTimeout = 0x11D;

// Drops what a failed download wrote beyond size, so that the repeat starts at the same place. A
// handle stream is cut at its current position, hence the seek before setEndOfFile. Other kinds of
// device are only repositioned.
void cutBack(QIODevice *dev, qint64 size)
{
    if (auto *f = qobject_cast<QFileDevice *>(dev)) {
        f->resize(size);
    } else if (auto *b = qobject_cast<QBuffer *>(dev)) {
        if (b->buffer().size() > size)
            b->buffer().truncate(size);
    } else if (auto *h = dynamic_cast<THandleStream *>(dev)) {
        if (h->seek(size))
            win::setEndOfFile(h->Handle());
    }
    dev->seek(size);
}

qint64 deviceSize(QIODevice *dev)
{
    return dev->isSequential() ? dev->pos() : dev->size();
}

} // namespace

TExtFtp::TExtFtp(QObject *, const QString &Path, const QString &Root, const QString &Cert, const QString &Key,
                 const QByteArray &Pwd)
{
    init();
    if (TTlsContext::LibraryAvailable()) {
        // TLS does not depend on the client's own files: the server certificate is judged after
        // the handshake (fingerprint or confirmation). The client certificate is presented only
        // when both the certificate and its key file are there.
        QString dir = Path;
        if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
            dir += dir.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
        auto present = [&dir](const QString &name) {
            if (name.isEmpty())
                return QString();
            const QString file = LocalFileName(dir + name);
            return QFileInfo::exists(file) ? file : QString();
        };
        fTLS = true;
        fRoot = present(Root);
        fCert = present(Cert);
        fKey = present(Key);
        // UsesClientCertificate looks at fKey alone, so the two names must be cleared together.
        if (fCert.isEmpty() || fKey.isEmpty()) {
            fCert.clear();
            fKey.clear();
        }
        fTlsContext.SetFiles(fRoot, fCert, fKey);
    }
    fCertPwd = Pwd;
}

// fTLS stays false here, so SetSecureTransfer picks NoTls for any value and DoConnect refuses
// secure modes of 2 and above.
TExtFtp::TExtFtp(QObject *)
{
    init();
}

TExtFtp::~TExtFtp()
{
    m_ctl.Close(false);
}

void TExtFtp::init()
{
    Passive = true;
    UseMLIS = true;
    UseHOST = true;
    fUTF8 = false;
    fUseKeepAlive = false;
    fQuotes = false;
    CMode = TTextChange::None;
    TransferKeepAlive = false;
    KeepAliveIdleTime = 30000;
    KeepAliveInterval = 10000;
    FList = std::make_unique<TFileList>();
    SetTempDir(win::hostTempFolder());   // the private folder, never the shared one
    fCertInfo = TCerticateInfo();
    fCertInfo.ValidUntil = Now();
}

void TExtFtp::SetTempDir(const QString &dir)
{
    fTmpDir = dir;
    if (!fTmpDir.isEmpty() && !fTmpDir.endsWith(QLatin1Char('/')) && !fTmpDir.endsWith(QLatin1Char('\\')))
        fTmpDir += fTmpDir.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
    // The log follows the folder only while its name is empty or ends in FtpLog.txt; another name
    // from SetLogname stays.
    if (Log().FileName().isEmpty() || Log().FileName().endsWith(QLatin1String("FtpLog.txt")))
        Log().SetFileName(fTmpDir + QStringLiteral("FtpLog.txt"));
}

SSL_CTX *TExtFtp::TlsContext()
{
    if (!fTLS)
        return nullptr;
    // The password is fetched when the callback runs, and a handler takes precedence over
    // fCertPwd. Capturing this holds because fTlsContext is a member of the same object.
    fTlsContext.SetKeyPassword([this]() -> QByteArray {
        if (fGetSSLPassword) {
            QString pwd;
            fGetSSLPassword(pwd);
            return pwd.toUtf8();
        }
        return fCertPwd;
    });
    SSL_CTX *ctx = fTlsContext.Handle();
    if (!ctx)
        throw ENetError(TNetErrorKind::Tls, fTlsContext.Error());
    return ctx;
}

void TExtFtp::SetParams(const TFtpParams &p)
{
    SetSecureTransfer(p.SecureMode);
    Host = p.Host;
    Port = quint16(p.Port);
    Passive = p.Passive;
    fForceUtf8 = p.ForceUtf8;
    fUseKeepAlive = p.KeepAlive != 0;
    UseIPv6 = p.UseIPv6;
    fUseOpts = p.UseOpts;
    fUseExts = p.UseExts;
    UseHOST = p.UseHost;
    Username = p.Username;
    // Compared before the new values are stored; afterwards a change would not show and the old
    // acceptance would survive.
    if (fVerifyPeerMode != p.CertVerify || fPeerFingerprint != p.Fingerprint)
        fAcceptedFingerprint.clear(); // new settings, new decision about the server certificate
    fVerifyPeerMode = p.CertVerify;
    fPeerFingerprint = p.Fingerprint;
    SetWriteLogFile(p.WriteLog);
    CMode = p.CaseMode;
    fQuotes = p.Quotes;
    fRepl = p.InvalidChars;
    fTimeOffset = p.UseTimeOffset ? p.TimeOffset : 0;
    ConnectTimeout = p.ConnTimeout;
    ReadTimeout = p.ResponseTimeOut;
    ListenTimeout = p.ResponseTimeOut;
}

void TExtFtp::SetSecureTransfer(int Value)
{
    // The wanted mode is kept even when TLS is missing and UseTLS becomes NoTls, because DoConnect
    // checks it to refuse such a connection for modes of 2 and above.
    fSecureMode = Value;
    if (fTLS && Value >= 1) {
        UseTLS = Value == 1 ? TFtpTlsMode::ExplicitTls : Value == 2 ? TFtpTlsMode::RequireTls : TFtpTlsMode::ImplicitTls;
        DataPortProtection = TFtpDataPortProtection::Private;
    } else {
        UseTLS = TFtpTlsMode::NoTls;
        DataPortProtection = TFtpDataPortProtection::Clear;
    }
}

QString TExtFtp::ServerName() const
{
    const QString scheme = UseTLS != TFtpTlsMode::NoTls ? QStringLiteral("ftps") : QStringLiteral("ftp");
    // Brackets keep the colons of an IPv6 address apart from the port's; the setting decides, not
    // the form of Host.
    if (UseIPv6)
        return scheme + QStringLiteral("://[") + Host + QStringLiteral("]:") + QString::number(Port);
    return scheme + QStringLiteral("://") + Host + QLatin1Char(':') + QString::number(Port);
}

void TExtFtp::SetIndyError(const QString &text)
{
    // The first text wins, so a follow-up error does not hide the cause.
    if (!fIdError.isEmpty())
        return;
    QString t = text;
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    fIdError = t.trimmed();
}

QString TExtFtp::IndyError()
{
    QString s;
    if (!fIdError.isEmpty())
        s = FtpConsts::rsFtpReportedError() + fIdError;
    else
        s = FtpConsts::rsFtpLastResponse() + LastResponseString();
    // Clearing makes room for the next error; a second call reports the last server response.
    fIdError.clear();
    return s;
}

QString TExtFtp::LastResponseString() const
{
    QString s = QString::number(LastCmdResult().Code) + QLatin1Char(' ') + LastCmdResult().FirstLine();
    if (!fIdError.isEmpty() && !s.contains(fIdError))
        s += QStringLiteral(" (") + fIdError + QLatin1Char(')');
    return s;
}

TFtpEncoding TExtFtp::Encoding() const
{
    switch (TextEncoding()) {
    case TFtpTextEncoding::Utf8:
        return TFtpEncoding::Utf8;
    case TFtpTextEncoding::Ansi:
        return TFtpEncoding::EightBit;
    default:
        return TFtpEncoding::Ascii;
    }
}

// On an open connection the server is told through ForceEncoding; a network error there is only
// stored, and the encoding stays as it was. Without a connection just the local setting changes.
void TExtFtp::SetEncoding(TFtpEncoding v)
{
    if (v == Encoding())
        return;
    if (m_ctl.IsOpen()) {
        try {
            ForceEncoding(v, fUseOpts);
        } catch (const ENetError &e) {
            SetIndyError(e.Message);
        }
    } else {
        SetTextEncoding(v == TFtpEncoding::Utf8 ? TFtpTextEncoding::Utf8 : v == TFtpEncoding::EightBit ? TFtpTextEncoding::Ansi : TFtpTextEncoding::Ascii);
        fEncoding = v;
    }
}

void TExtFtp::ForceEncoding(TFtpEncoding Value, bool UseOpts)
{
    if (Value == TFtpEncoding::Utf8) {
        if (UseOpts) {
            const int code = SendCmd(QStringLiteral("OPTS UTF8 ON"));
            // A server that refuses this form is sent another one. That reply is not looked at:
            // UTF-8 is used either way.
            if (code != 200 && code != 220)
                SendCmd(QStringLiteral("OPTS UTF-8 NLST"));
        }
        SetTextEncoding(TFtpTextEncoding::Utf8);
    } else {
        if (UseOpts)
            SendCmd(QStringLiteral("OPTS UTF8 OFF"));
        SetTextEncoding(Value == TFtpEncoding::EightBit ? TFtpTextEncoding::Ansi : TFtpTextEncoding::Ascii);
    }
    fEncoding = Value;
}

void TExtFtp::DoTlsEstablished(X509 *cert)
{
    const TPeerCertificate info = DescribeCertificate(cert);
    fFingerPrint = QString::fromLatin1(info.Md5Fingerprint);
    fCertInfo.Fingerprint = fFingerPrint;
    fCertInfo.Server = ServerName();
    fCertInfo.Version = info.Version;
    bool ok = false;
    const qint64 serial = info.SerialHex.toLongLong(&ok, 16);
    // The field takes values up to 31 bits: 7FFFFFFF is kept, while 80000000 becomes 0, as does
    // unreadable text.
    fCertInfo.SerialNumber = ok && serial <= 0x7FFFFFFF ? qint32(serial) : 0;
    fCertInfo.Issuer = info.Issuer;
    if (info.NotAfter.isValid()) {
        const QDateTime u = info.NotAfter;
        fCertInfo.ValidUntil = UtcToLocal(EncodeDateTime(u.date().year(), u.date().month(), u.date().day(),
                                                         u.time().hour(), u.time().minute(), u.time().second()));
    }
}

// Mode 2 accepts just the configured fingerprint and does not ask; an empty one from the server
// fails even if the configured one is empty too. In other modes a fingerprint accepted earlier
// passes, otherwise the handler is asked if allowed, and a missing handler means refusal.
bool TExtFtp::checkCertificate(bool ask, QString &error)
{
    bool ok = false;
    if (fVerifyPeerMode == 2) {
        ok = !fFingerPrint.isEmpty() && fFingerPrint.compare(fPeerFingerprint, Qt::CaseInsensitive) == 0;
    } else if (!fAcceptedFingerprint.isEmpty() && fFingerPrint.compare(fAcceptedFingerprint, Qt::CaseInsensitive) == 0) {
        ok = true;
    } else if (ask) {
        ok = fConfirmCert && fConfirmCert(fCertInfo);
    }
    if (ok)
        fAcceptedFingerprint = fFingerPrint;
    else
        error = FtpConsts::rsFtpCertError();
    return ok;
}

void TExtFtp::DoBeforeLogin()
{
    // The server certificate is judged before the user name and password go out, on the first
    // connection and on every reconnection.
    if (fVerifyPeerMode <= 0)
        return;
    if (!(fVerifyOnConnect || fVerifyPeerMode == 2 || !fAcceptedFingerprint.isEmpty()))
        return;
    QString error;
    if (!checkCertificate(fVerifyOnConnect, error)) {
        // Tells DoConnect that another attempt is pointless; there the exception alone looks like
        // any other network error.
        fCertRejected = true;
        throw ENetError(TNetErrorKind::Tls, error);
    }
}

void TExtFtp::DoAfterLogin()
{
    fUTF8 = SupportsFeature(QStringLiteral("UTF8"));
    fEncoding = Encoding();
}

bool TExtFtp::DoConnect(int NRepeat, bool Verify)
{
    fIdError.clear();
    Log().Status(FormatFtpText(FtpConsts::rsFtpConnect(), {Host, QString::number(Port)}));
    fAborted = false;
    ClearAbort();
    // DoBeforeLogin reads this while Connect() runs, so it must be set before the loop and is
    // reset after it.
    fVerifyOnConnect = Verify;
    fCertRejected = false;
    if (fSecureMode >= 2 && !fTLS) {
        // TLS was demanded and cannot be had: no connection, and no password in clear.
        SetIndyError(QStringLiteral("TLS is not available."));
        Log().Error(FtpConsts::rsFtpReportedError() + fIdError);
        return false;
    }
    bool ok = false;
    // Tries at least once, also for an NRepeat of 0 or less. With 3, up to two more attempts
    // follow, each after a 200 ms pause.
    for (int i = 0; i < qMax(1, NRepeat) && !ok; ++i) {
        if (i > 0) {
            QThread::msleep(200);
            m_ctl.Close(false);
        }
        // Removed before each attempt, so that a fingerprint from an earlier handshake is not
        // judged in place of the new one.
        fFingerPrint.clear();
        fCertInfo.Fingerprint.clear();
        try {
            Connect();
            ok = true;
        } catch (const ENetError &e) {
            SetIndyError(e.Message);
        } catch (const std::exception &e) {
            SetIndyError(QString::fromLocal8Bit(e.what()));
        }
        if (fCertRejected)
            break;
    }
    fVerifyOnConnect = false;
    if (!ok) {
        Log().Error(FtpConsts::rsFtpReportedError() + fIdError);
        return false;
    }
    try {
        // fForceUtf8 switches whatever the server announced; the other branch needs the UTF8
        // feature, noted in fUTF8 by DoAfterLogin. With neither, the encoding stays as the login
        // left it.
        if (fForceUtf8)
            ForceEncoding(TFtpEncoding::Utf8, fUseOpts);
        else if (fUseOpts && fUTF8) {
            SendCmd(QStringLiteral("OPTS UTF8 ON"));
            SetTextEncoding(TFtpTextEncoding::Utf8);
            fEncoding = TFtpEncoding::Utf8;
        }
    } catch (const ENetError &e) {
        SetIndyError(e.Message);
        Log().Error(FtpConsts::rsFtpReportedError() + fIdError);
        return false;
    }
    UseExtensionDataPort = fUseExts;
    fValidDirectoryListing = false;
    // Success also requires that the server tells its current directory; only then does
    // fCurrentDir, the place reconnects return to, change.
    const bool read = ReadCurrentDir(fDir);
    if (read)
        fCurrentDir = fDir;
    return read;
}

bool TExtFtp::Connected()
{
    try {
        return TFtpClient::Connected();
    } catch (...) {
        return false;
    }
}

bool TExtFtp::ReConnect(const QString &ADir, bool Check, bool UpdateList)
{
    const QString Dir = ADir; // callers pass CurrentDir, which the new connection changes
    if (Check && Connected())
        return true;
    try {
        if (m_ctl.IsOpen() && !m_ctl.PeerClosed())
            Disconnect();
        else
            m_ctl.Close(false);
    } catch (...) {
    }
    // Up to three attempts, without calling the confirmation handler. The result speaks of the
    // connection alone; whether ChangeToDir or GetFileList succeeded is not part of it.
    const bool ok = DoConnect(3, false);
    if (ok) {
        ChangeToDir(Dir);
        if (UpdateList)
            GetFileList();
    }
    return ok;
}

void TExtFtp::AbortTransfer()
{
    fAborted = true;
}

void TExtFtp::AbortConnection()
{
    // The flag comes first: the aborts make the running command fail, and transferLoop must then
    // find it set, or it would reconnect.
    fAborted = true;
    Abort();
    m_ctl.Abort();
}

void TExtFtp::logReconnect()
{
    // fIdError is read directly, since IndyError() would clear it.
    Log().Error(FtpConsts::rsFtpReconnect() + QStringLiteral(" - ") + fIdError);
}

// Repeats a transfer after timeouts, lost connections and refused uploads; other errors end it at
// once. The result is the last attempt's code, or ceFtpConnect when reconnecting fails.
quint32 TExtFtp::transferLoop(bool upload, QIODevice *stream, const QString &remote, bool append)
{
    // Marks where a download began: a store of 100 bytes is cut back to 100 if the connection
    // fails after 40 more.
    const qint64 startSize = upload ? 0 : deviceSize(stream);
    quint32 result = 0;
    int repeats = 0;
    if (!upload)
        TransferKeepAlive = fUseKeepAlive;
    for (;;) {
        bool repeat = false;
        try {
            if (upload) {
                // STOR sends the whole store from its first byte, also on every repeat.
                if (!append)
                    stream->seek(0);
                const int code = Put(stream, remote, append);
                // A refusal arrives here as a reply code, not an exception: 226 gives 0, 550 gives
                // ceFtpWrite and a repeat.
                result = code < 400 ? 0 : ceFtpWrite;
                if (result != 0) {
                    SetIndyError(LastCmdResult().Summary());
                    repeat = true;
                }
            } else {
                Get(remote, stream);
                result = 0;
            }
        } catch (const ENetError &e) {
            SetIndyError(e.Message);
            switch (e.Kind) {
            case TNetErrorKind::Timeout:
                result = ceFtpTimeout;
                repeat = true;
                break;
            case TNetErrorKind::Socket:
            case TNetErrorKind::Closed:
                result = ceFtpClosed;
                repeat = true;
                break;
            default:
                // Reply 425 means the data connection could not be opened. repeat stays false for
                // these errors.
                if (upload)
                    result = LastCmdResult().Code == 425 ? ceFtpDataConn : ceFtpWrite;
                else
                    result = ceFtpRead;
                break;
            }
        } catch (const std::exception &e) {
            SetIndyError(QString::fromLocal8Bit(e.what()));
            result = upload ? ceFtpWrite : ceFtpRead;
        }
        if (!upload)
            TransferKeepAlive = false;
        if (result == 0 || !repeat || fAborted)
            break;
        // The first attempt is not counted: with MaxRepeats at 5, the sixth failure ends the loop.
        if (++repeats > MaxRepeats)
            break;
        logReconnect();
        QThread::msleep(200);
        if (!ReConnect(fCurrentDir, false, false)) {
            result = ceFtpConnect;
            break;
        }
        if (!upload)
            cutBack(stream, startSize);
    }
    TransferKeepAlive = false;
    return result;
}

quint32 TExtFtp::Flush(QIODevice *ASource, const QString &ADestFile, bool AAppend)
{
    if (!ReConnect(fCurrentDir, true, true))
        return ceFtpConnect;
    fAborted = false;
    ClearAbort();
    TransferKeepAlive = fUseKeepAlive;
    quint32 result;
    try {
        result = transferLoop(true, ASource, MakeQuotedPath(ModifyName(ADestFile)), AAppend);
    } catch (const ENetError &e) {
        SetIndyError(e.Message);
        result = ceFtpWrite;
    }
    TransferKeepAlive = false;
    // A result of 0 also promises a live connection. One that dropped after the upload is rebuilt;
    // if that fails, ceFtpClosed is returned although the data went out.
    if (result == 0 && !ReConnect(fCurrentDir, true, false))
        result = ceFtpClosed;
    return result;
}

quint32 TExtFtp::Fill(const QString &ASourceFile, QIODevice *ADest)
{
    if (!ReConnect(fCurrentDir, true, true))
        return ceFtpConnect;
    fAborted = false;
    ClearAbort();
    quint32 result;
    try {
        result = transferLoop(false, ADest, MakeQuotedPath(ModifyName(ASourceFile)), false);
    } catch (const ENetError &e) {
        SetIndyError(e.Message);
        result = ceFtpRead;
    }
    if (result == 0) {
        // Lets the caller read from the start. After a failure ADest may hold part of the file,
        // since cutBack runs only before a repeat.
        ADest->seek(0);
        if (!ReConnect(fCurrentDir, true, false))
            result = ceFtpClosed;
    }
    return result;
}

quint32 TExtFtp::CopyFile(const QString &ASourceFile, const QString &ADestFile)
{
    // The source goes through the file layer, which keeps the share modes of the program's other
    // handles; a host path (tools, tests) is taken as the Windows path the drive table gives it.
    const QString source = WindowsFileName(ASourceFile);
    quint32 err = 0;
    // An empty Windows name skips the open and also ends in ceOpenFile. f keeps the source open
    // through all repeats in Flush.
    std::unique_ptr<THandleStream> f(source.isEmpty() ? nullptr : THandleStream::OpenRead(source, &err));
    if (!f)
        return ceOpenFile;
    if (ADestFile.isEmpty())
        return ceCreateFile;
    return Flush(f.get(), ADestFile, false);
}
