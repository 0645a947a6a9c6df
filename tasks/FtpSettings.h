// The FTP destination of a task as stored text and back: the section "Ftp" of the task files
// (with the fixed section "Proxy" beside it), the defaults of a fresh TFtpParams, the URL text of
// an FTP destination and the client certificate files. The connect routine of the restore, verify
// and clean-up tools is tools/FtpConnect.h.
#pragma once

#include "transfer/ExtFtp.h"
#include "transfer/FtpParams.h"

#include <QString>

#include <functional>
#include <memory>

class TMemIniFile;
struct TProgramContext;

bool operator==(const TFtpProxyParams &a, const TFtpProxyParams &b);
bool operator==(const TFtpParams &a, const TFtpParams &b);

// The offset of the local time from UTC at this moment, in minutes.
int LocalUtcOffsetMinutes();

void InitFtpParams(TFtpParams &Params);
// Reads the section and the section "Proxy"; the passwords decipher under PasswordKey (the
// program's TProgramContext::PasswordKey). The defaults of "TimeOffset" and "ConnTimeout" are
// the record's values when reading starts: hand in a record from InitFtpParams or with earlier
// settings.
void ReadFtpParams(const QString &PasswordKey, const TMemIniFile &Ini, const QString &Section, TFtpParams &Params);
// Erases the section and writes it, then the section "Proxy" (not erased first).
void WriteFtpParams(const QString &PasswordKey, TMemIniFile &Ini, const QString &Section, const TFtpParams &Params);
// The defaults when the task file does not exist, else its section "Ftp".
void LoadFtpParams(const QString &PasswordKey, const QString &TaskFile, TFtpParams &Params);

// "ftp://host:21/dir" ("ftps" from SecureMode 1 on, "[host]" with UseIPv6); empty without host.
QString MakeFtpUrl(const TFtpParams &Params, const QString &Directory);
QString GetFtpUrl(const TFtpParams &Params);
QString ReadFtpUrl(const TMemIniFile &Ini);
QString GetTaskFtpUrl(const QString &TaskFile);

// The pass phrase of the client key file that every TLS client of the program uses is a setting
// of the program (key "CertKeyPassword" of section "Config", enciphered like every stored
// password) with no built-in value: empty opens only a key file without pass phrase. The program
// keeps it in its context (TProgramContext::ClientCerts).
QString ReadCertKeyPassphrase(const QString &PasswordKey, const TMemIniFile &Ini);
// Writes the pass phrase (an empty one removes the key).
void WriteCertKeyPassphrase(const QString &PasswordKey, TMemIniFile &Ini, const QString &Passphrase);
// Stores the pass phrase at once in the settings file IniName; false when it could not be saved
// (Error tells why).
bool StoreCertKeyPassphrase(const QString &PasswordKey, const QString &IniName, const QString &Passphrase, QString &Error);
// Who confirms a server certificate that a task's settings leave to the user (certificate check
// "confirmed by the user"). The program installs its confirmation dialog when it has a window;
// empty (without a window) nobody is asked and such a certificate is refused.
void SetFtpCertConfirmer(TConfirmPeerCert Confirm);
TConfirmPeerCert FtpCertConfirmer();

// The client certificate files of the program and the pass phrase of their key: the folder of
// the program's certificates (the program folder unless set) and its pass phrase.
void InitCertInfos(const TProgramContext &Program, TCertInfos &CertInfos);

// How a client of the FTP settings is set up before it connects; what differs between the backup
// run, the tools and the removal of an entry's backup.
struct TFtpClientSetup
{
    QString TempDir; // the client's working folder
    QString LogName; // the FTP protocol log; empty: the client keeps its own name
    // The program whose client certificates the client presents; none: the files of the
    // program's folder without pass phrase.
    const TProgramContext *Program = nullptr;
    // Asks for a missing password (the text of the question; false when cancelled). Without it a
    // missing password fails the set-up and nobody waits for an answer.
    std::function<bool(const QString &Text, QString &Password)> AskPassword;
    // The proxy password is asked for even when the proxy has no user name.
    bool AskProxyPasswordWithoutUser = false;
};

enum class TFtpClientSetupResult {
    Ready,     // the client is set up with user name and passwords; it may connect
    NoTls,     // TLS is asked for and cannot be had: the client must not log in
    NoPassword // a password was missing and not given
};

// Creates Ftp with the program's client certificate files and sets it up from Params: working
// folder, the TLS guard, log file, the settings, user name ("anonymous" when empty), the
// password and the proxy with its password, asked for where missing. TLS asked for never ends
// in a clear-text login: without TLS nothing goes on, and "TLS when offered" is required. Params
// is not changed: passwords typed at the prompts serve this client only. Ftp is created even
// when the set-up fails.
TFtpClientSetupResult SetUpFtpClient(const TFtpParams &Params, const TFtpClientSetup &Setup,
                                     std::unique_ptr<TExtFtp> &Ftp);
