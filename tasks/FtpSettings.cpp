/*
 * Converts FTP settings between a TFtpParams record and ini sections, builds URLs from them, and
 * prepares an FTP client that is ready to connect. Loading starts from InitFtpParams(), because
 * ReadFtpParams() takes some defaults from the record it is given; the URL functions for stored
 * tasks run through the same path. SetUpFtpClient() joins such a record with the certificate data
 * from InitCertInfos() and asks for missing passwords. The certificate confirmer is the one piece
 * of state shared here, and a mutex guards it.
 */
#include "tasks/FtpSettings.h"

#include "foundation/ProgramContext.h"

#include "foundation/ProgramSettings.h"
#include "foundation/Exceptions.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/Ordinals.h"
#include "foundation/OrvUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "foundation/UserPrompter.h"
#include "foundation/FileUtils.h"
#include "tasks/TaskFileCoding.h"
#include "tasks/TaskFileConsts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMutex>

bool operator==(const TFtpProxyParams &a, const TFtpProxyParams &b)
{
    return a.Server == b.Server && a.Username == b.Username && a.Password == b.Password && a.Port == b.Port
        && a.Mode == b.Mode;
}

// Compares field by field, with the proxy going through the operator above. A field added to the
// record has to be added here too, or two records that differ only in it count as equal.
bool operator==(const TFtpParams &a, const TFtpParams &b)
{
    return a.Caption == b.Caption && a.Host == b.Host && a.Username == b.Username && a.Directory == b.Directory
        && a.InvalidChars == b.InvalidChars && a.Fingerprint == b.Fingerprint && a.Password == b.Password
        && a.Port == b.Port && a.SecureMode == b.SecureMode && a.TimeOffset == b.TimeOffset
        && a.ConnTimeout == b.ConnTimeout && a.ConnAttempts == b.ConnAttempts
        && a.ResponseTimeOut == b.ResponseTimeOut && a.CertVerify == b.CertVerify && a.KeepAlive == b.KeepAlive
        && a.KeepAliveCmd == b.KeepAliveCmd && a.UseTimeOffset == b.UseTimeOffset && a.Quotes == b.Quotes
        && a.Passive == b.Passive && a.UseHost == b.UseHost && a.WriteLog == b.WriteLog
        && a.ForceUtf8 == b.ForceUtf8 && a.UseIPv6 == b.UseIPv6 && a.UseExts == b.UseExts
        && a.UseOpts == b.UseOpts && a.CaseMode == b.CaseMode && a.Proxy == b.Proxy;
}

int LocalUtcOffsetMinutes()
{
    const int seconds = QDateTime::currentDateTime().offsetFromUtc();
    // Division and remainder both round toward zero, so the two parts carry the same sign: 19800 s
    // gives 300 + 30 = 330 minutes, and -12600 s gives -180 - 30 = -210.
    return seconds / 3600 * 60 + (seconds % 3600) / 60;
}

void InitFtpParams(TFtpParams &Params)
{
    // The caption is the one field that survives the reset, so it is saved before the record is
    // overwritten.
    const QString caption = Params.Caption;
    Params = TFtpParams();
    Params.Caption = caption;
    Params.TimeOffset = LocalUtcOffsetMinutes();
}

namespace {

const QString kProxy = QStringLiteral("Proxy");
// "TimeOffset" packs two settings into one number: the low 12 bits hold the minutes plus this
// bias, which keeps offsets down to -720 from going negative, and the bit above them tells whether
// the offset is used.
constexpr int kOffsetBias = 720;
constexpr int kOffsetUsed = 0x1000;

QString passwordText(const QByteArray &password)
{
    return QString::fromUtf8(password);
}

// The encoded characters are quoted when a blank would be lost, and when they begin with a
// quotation mark (which the reader would otherwise take for an enclosing one).
QString storedInvalidChars(const QString &chars)
{
    if (chars.contains(QLatin1Char(' ')) || chars.startsWith(QLatin1Char('"')))
        return QuotedStr(chars);
    return chars;
}

QString invalidCharsFromStored(const QString &stored)
{
    // The length test keeps a lone quotation mark from counting as both the opening and the
    // closing one.
    if (stored.size() >= 2 && stored.startsWith(QLatin1Char('"')) && stored.endsWith(QLatin1Char('"')))
        return DequotedStr(stored);
    return stored;
}

} // namespace

// Key names and encodings must match WriteFtpParams(). The Section argument chooses the FTP keys
// only: the proxy comes from one fixed section, so several FTP sections in a file would share it.
void ReadFtpParams(const QString &PasswordKey, const TMemIniFile &Ini, const QString &Section, TFtpParams &Params)
{
    Params.Host = Ini.ReadString(Section, QStringLiteral("Host"), QString());
    Params.Port = Ini.ReadInteger(Section, QStringLiteral("Port"), 21);
    Params.Username = Ini.ReadString(Section, QStringLiteral("Username"), QString());
    Params.Password = ReadPassword(PasswordKey, Ini, Section, QStringLiteral("Password")).toUtf8();
    Params.Directory = Ini.ReadString(Section, QStringLiteral("SubDir"), QString());
    Params.SecureMode = Ini.ReadInteger(Section, QStringLiteral("UseFTPS"), 0);
    Params.Passive = Ini.ReadBool(Section, QStringLiteral("Passive"), true);
    Params.ForceUtf8 = Ini.ReadBool(Section, QStringLiteral("ForceUtf8"), false);
    Params.UseIPv6 = Ini.ReadBool(Section, QStringLiteral("UseIPv6"), false);
    Params.UseOpts = Ini.ReadBool(Section, QStringLiteral("UseOpts"), false);
    Params.UseExts = Ini.ReadBool(Section, QStringLiteral("UseExtensions"), false);
    Params.UseHost = Ini.ReadBool(Section, QStringLiteral("UseHost"), false);
    // The default carries the bias but not the flag bit, so a missing key leaves TimeOffset as it
    // was and switches its use off: 60 becomes 780, then 60 again.
    const int offset = Ini.ReadInteger(Section, QStringLiteral("TimeOffset"), Params.TimeOffset + kOffsetBias);
    Params.UseTimeOffset = (offset & kOffsetUsed) != 0;
    Params.TimeOffset = (offset & 0xFFF) - kOffsetBias;
    Params.ConnAttempts = Ini.ReadInteger(Section, QStringLiteral("Retry"), 1);
    // Must stay ahead of the next line: without its own key the connection time-out takes the
    // response time-out the caller handed in, not the "Timeout" value of this file.
    Params.ConnTimeout = Ini.ReadInteger(Section, QStringLiteral("ConnTimeout"), Params.ResponseTimeOut);
    Params.ResponseTimeOut = Ini.ReadInteger(Section, QStringLiteral("Timeout"), 60000);
    Params.CertVerify = Ini.ReadInteger(Section, QStringLiteral("PeerVerify"), 0);
    Params.Fingerprint = Ini.ReadString(Section, QStringLiteral("PeerFingerprint"), QString());
    Params.KeepAlive = Ini.ReadInteger(Section, QStringLiteral("KeepAlive"), 0);
    Params.WriteLog = Ini.ReadBool(Section, QStringLiteral("LogFile"), false);
    const int caseMode = Ini.ReadInteger(Section, QStringLiteral("ChangeNames"), Ord(TTextChange::Lower));
    // After the number come the lowest and highest accepted value and the fallback, so the
    // fallback is the same Lower that serves as default for a missing key.
    Params.CaseMode = FromOrd(caseMode, TTextChange::None, TTextChange::Upper, TTextChange::Lower);
    Params.InvalidChars = invalidCharsFromStored(Ini.ReadString(Section, QStringLiteral("ReplChar"), QString()));
    Params.Quotes = Ini.ReadBool(Section, QStringLiteral("Quotes"), false);

    Params.Proxy.Server = Ini.ReadString(kProxy, QStringLiteral("Server"), QString());
    Params.Proxy.Port = Ini.ReadInteger(kProxy, QStringLiteral("Port"), 2121);
    Params.Proxy.Username = Ini.ReadString(kProxy, QStringLiteral("Username"), QString());
    Params.Proxy.Password = ReadPassword(PasswordKey, Ini, kProxy, QStringLiteral("Password")).toUtf8();
    const int mode = Ini.ReadInteger(kProxy, QStringLiteral("ProxyType"), 0);
    Params.Proxy.Mode = FromOrd(mode, TIdFtpProxyType::Direct, TIdFtpProxyType::UserHostFireWallID, TIdFtpProxyType::Direct);
}

void WriteFtpParams(const QString &PasswordKey, TMemIniFile &Ini, const QString &Section, const TFtpParams &Params)
{
    // Clears out keys left from an earlier write, including any this function does not write
    // itself.
    Ini.EraseSection(Section);
    Ini.WriteString(Section, QStringLiteral("Host"), Params.Host);
    Ini.WriteInteger(Section, QStringLiteral("Port"), Params.Port);
    Ini.WriteString(Section, QStringLiteral("Username"), Params.Username);
    WritePassword(PasswordKey, Ini, Section, QStringLiteral("Password"), passwordText(Params.Password));
    Ini.WriteString(Section, QStringLiteral("SubDir"), Params.Directory);
    Ini.WriteInteger(Section, QStringLiteral("UseFTPS"), Params.SecureMode);
    Ini.WriteBool(Section, QStringLiteral("Passive"), Params.Passive);
    Ini.WriteBool(Section, QStringLiteral("ForceUtf8"), Params.ForceUtf8);
    Ini.WriteBool(Section, QStringLiteral("UseIPv6"), Params.UseIPv6);
    Ini.WriteBool(Section, QStringLiteral("UseOpts"), Params.UseOpts);
    Ini.WriteBool(Section, QStringLiteral("UseExtensions"), Params.UseExts);
    Ini.WriteBool(Section, QStringLiteral("UseHost"), Params.UseHost);
    // An offset of 60 is stored as 780, or as 4876 when it is in use; reading finds the flag in
    // 4876, masks it down to 780 and takes off 720. Offsets from -720 to 3375 come back unchanged.
    int offset = Params.TimeOffset + kOffsetBias;
    if (Params.UseTimeOffset)
        offset += kOffsetUsed;
    Ini.WriteInteger(Section, QStringLiteral("TimeOffset"), offset);
    Ini.WriteInteger(Section, QStringLiteral("Retry"), Params.ConnAttempts);
    Ini.WriteInteger(Section, QStringLiteral("ConnTimeout"), Params.ConnTimeout);
    Ini.WriteInteger(Section, QStringLiteral("Timeout"), Params.ResponseTimeOut);
    Ini.WriteInteger(Section, QStringLiteral("PeerVerify"), Params.CertVerify);
    Ini.WriteString(Section, QStringLiteral("PeerFingerprint"), Params.Fingerprint);
    Ini.WriteInteger(Section, QStringLiteral("KeepAlive"), Params.KeepAlive);
    Ini.WriteBool(Section, QStringLiteral("LogFile"), Params.WriteLog);
    Ini.WriteInteger(Section, QStringLiteral("ChangeNames"), int(Params.CaseMode));
    Ini.WriteString(Section, QStringLiteral("ReplChar"), storedInvalidChars(Params.InvalidChars));
    Ini.WriteBool(Section, QStringLiteral("Quotes"), Params.Quotes);

    Ini.WriteString(kProxy, QStringLiteral("Server"), Params.Proxy.Server);
    Ini.WriteInteger(kProxy, QStringLiteral("Port"), Params.Proxy.Port);
    Ini.WriteString(kProxy, QStringLiteral("Username"), Params.Proxy.Username);
    WritePassword(PasswordKey, Ini, kProxy, QStringLiteral("Password"), passwordText(Params.Proxy.Password));
    Ini.WriteInteger(kProxy, QStringLiteral("ProxyType"), Ord(Params.Proxy.Mode));
}

void LoadFtpParams(const QString &PasswordKey, const QString &TaskFile, TFtpParams &Params)
{
    // Gives ReadFtpParams() the starting values it relies on, and is the whole result when there
    // is no file.
    InitFtpParams(Params);
    if (TaskFile.isEmpty() || !FileExists(TaskFile))
        return;
    try {
        auto ini = TUnicodeIniFile::CreateForRead(TaskFile);
        ReadFtpParams(PasswordKey, *ini, QStringLiteral("Ftp"), Params);
    } catch (...) {
        // The exception may have come after some fields were already filled, so the record is
        // reset as a whole rather than left half read. The caption is kept here too.
        InitFtpParams(Params); // an unreadable file gives the defaults
    }
}

QString MakeFtpUrl(const TFtpParams &Params, const QString &Directory)
{
    if (Params.Host.isEmpty())
        return QString();
    QString dir = Directory;
    if (!dir.startsWith(QLatin1Char('/')))
        dir.prepend(QLatin1Char('/'));
    const QString scheme = Params.SecureMode < 1 ? QStringLiteral("ftp") : QStringLiteral("ftps");
    const QString host = Params.UseIPv6 ? QLatin1Char('[') + Params.Host + QLatin1Char(']') : Params.Host;
    return scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(Params.Port) + dir;
}

QString GetFtpUrl(const TFtpParams &Params)
{
    return MakeFtpUrl(Params, Params.Directory);
}

QString ReadFtpUrl(const TMemIniFile &Ini)
{
    TFtpParams params;
    InitFtpParams(params);
    // Exceptions from reading pass on to the caller here, whereas GetTaskFtpUrl() goes through
    // LoadFtpParams(), which turns them into defaults.
    ReadFtpParams(QString(), Ini, QStringLiteral("Ftp"), params); // the URL holds no password: no key
    return GetFtpUrl(params);
}

QString GetTaskFtpUrl(const QString &TaskFile)
{
    TFtpParams params;
    LoadFtpParams(QString(), TaskFile, params); // the URL holds no password: no key
    return GetFtpUrl(params);
}

// ---- Certificate files ---------------------------------------------------------------------------

namespace {
const QString certKeySection = QStringLiteral("Config");
const QString certKeyIdent = QStringLiteral("CertKeyPassword");
} // namespace

QString ReadCertKeyPassphrase(const QString &PasswordKey, const TMemIniFile &Ini)
{
    return PasswordFromStored(PasswordKey, Ini.ReadString(certKeySection, certKeyIdent, QString()));
}

void WriteCertKeyPassphrase(const QString &PasswordKey, TMemIniFile &Ini, const QString &Passphrase)
{
    // Removing the key makes ReadCertKeyPassphrase() meet its empty default, so no enciphered form
    // of an empty text is stored.
    if (Passphrase.isEmpty())
        Ini.DeleteKey(certKeySection, certKeyIdent);
    else
        Ini.WriteString(certKeySection, certKeyIdent, StoredPasswordText(PasswordKey, Passphrase));
}

bool StoreCertKeyPassphrase(const QString &PasswordKey, const QString &IniName, const QString &Passphrase, QString &Error)
{
    try {
        TUnicodeIniFile ini(IniName, TUnicodeIniFile::TOpenMode::Write);
        WriteCertKeyPassphrase(PasswordKey, ini, Passphrase);
        // Called inside the try block instead of leaving the end to the destructor, so that an
        // Exception thrown while finishing the file also reaches Error and the false result.
        ini.Free();
        return true;
    } catch (const Exception &e) {
        Error = e.Message();
        return false;
    }
}

namespace {
// Guards certConfirmer, which may be replaced by one thread while another fetches it.
QMutex certMutex;
TConfirmPeerCert certConfirmer;
} // namespace

void SetFtpCertConfirmer(TConfirmPeerCert Confirm)
{
    QMutexLocker lock(&certMutex);
    certConfirmer = std::move(Confirm);
}

TConfirmPeerCert FtpCertConfirmer()
{
    QMutexLocker lock(&certMutex);
    // The caller gets a copy made under the lock and can run it after the lock is released, so a
    // long-lasting question does not block SetFtpCertConfirmer().
    return certConfirmer;
}

void InitCertInfos(const TProgramContext &Program, TCertInfos &CertInfos)
{
    // May be null when the program has no certificate settings; the folder and the pass phrase
    // below each have a fallback for that.
    const TClientCertificates *own = Program.ClientCerts.get();
    // applicationDirPath() returns no trailing slash, so one is added. A folder from the settings
    // is used exactly as it stands.
    CertInfos.CertDir = own && !own->Folder.isEmpty() ? own->Folder
                                                      : QCoreApplication::applicationDirPath() + QLatin1Char('/');
    CertInfos.RootCertFile = QStringLiteral("orvaneroot.pem");
    CertInfos.CertFile = QStringLiteral("orvane.crt");
    CertInfos.KeyFile = QStringLiteral("orvane.key");
    CertInfos.Password = own ? own->KeyPassphrase.toUtf8() : QByteArray();
}

// The steps build on each other: the TLS check comes before any question, so nobody types a
// password for a client that may not log in, and the user name and password are assigned last.
// After a result other than Ready, Ftp holds a partly set-up client that must not be used to
// connect.
TFtpClientSetupResult SetUpFtpClient(const TFtpParams &Params, const TFtpClientSetup &Setup,
                                     std::unique_ptr<TExtFtp> &Ftp)
{
    TCertInfos certs;
    InitCertInfos(Setup.Program ? *Setup.Program : NoProgramContext(), certs);
    Ftp = std::make_unique<TExtFtp>(nullptr, certs.CertDir, certs.RootCertFile, certs.CertFile, certs.KeyFile,
                                    certs.Password);
    Ftp->SetTempDir(Setup.TempDir);
    // A working copy, because the TLS mode may be raised below and the caller's record must keep
    // its own value.
    TFtpParams params = Params;
    if (params.SecureMode > 0) {
        // TLS that cannot be had means no login, so the password never goes out in clear;
        // "TLS when offered" never falls back to a clear-text login either.
        if (!Ftp->CanUseTls())
            return TFtpClientSetupResult::NoTls;
        if (params.SecureMode == 1)
            params.SecureMode = 2;
    }
    if (!Setup.LogName.isEmpty())
        Ftp->SetLogname(Setup.LogName);
    // Has to follow the TLS block, so that the client receives the raised mode: 1 arrives here as
    // 2, while 0, 2 and 3 arrive unchanged.
    Ftp->SetParams(params);

    // Without a callback this yields false, which the callers below turn into NoPassword. Setup is
    // captured by reference, which is enough because the lambda does not outlive this call.
    auto ask = [&Setup](const QString &Text, QString &Password) {
        return Setup.AskPassword && Setup.AskPassword(Text, Password);
    };
    QString password = QString::fromUtf8(params.Password);
    // The tests run from left to right, so a question appears only for a named user without a
    // stored password. An anonymous login skips it, and an empty answer that was confirmed is
    // accepted.
    if (!params.Username.isEmpty() && password.isEmpty()
        && !ask(SafeFormat(TaskFileConsts::rsFtpPasswordNeeded(), params.Host, unsigned(params.Port),
                           params.Username),
                password))
        return TFtpClientSetupResult::NoPassword;
    // With Direct, the stored proxy fields are ignored and no proxy password is asked for.
    if (params.Proxy.Mode != TIdFtpProxyType::Direct) {
        Ftp->ProxySettings.ProxyType = params.Proxy.Mode;
        Ftp->ProxySettings.Host = params.Proxy.Server;
        Ftp->ProxySettings.Port = quint16(params.Proxy.Port);
        Ftp->ProxySettings.UserName = params.Proxy.Username;
        QString proxyPassword = QString::fromUtf8(params.Proxy.Password);
        // Same pattern as for the server, except that the caller's flag can force the question for
        // a proxy without a user name. Cancelling it fails the whole set-up, even if the server
        // password was already given.
        if ((Setup.AskProxyPasswordWithoutUser || !params.Proxy.Username.isEmpty()) && proxyPassword.isEmpty()
            && !ask(SafeFormat(TaskFileConsts::rsProxyPasswordNeeded(), params.Proxy.Server,
                               unsigned(params.Proxy.Port), params.Proxy.Username),
                    proxyPassword))
            return TFtpClientSetupResult::NoPassword;
        Ftp->ProxySettings.Password = proxyPassword;
    }
    // The substitute name is filled in only now; set earlier, it would make the test above ask for
    // a password for anonymous logins.
    Ftp->Username = params.Username.isEmpty() ? QStringLiteral("anonymous") : params.Username;
    Ftp->Password = password;
    return TFtpClientSetupResult::Ready;
}
