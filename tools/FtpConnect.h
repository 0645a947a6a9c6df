// The connect routine of the restore, verify and clean-up tools: an FTP client for the
// destination settings of a tool task, connected and in the remote directory.
#pragma once

#include "transfer/ExtFtp.h"
#include "transfer/FtpParams.h"

#include <QString>

#include <functional>
#include <memory>

struct TProgramContext;

// How OpenFtpConnection asks for missing passwords and a server certificate. Without a prompter
// a missing password fails the connection; without a confirmation a certificate that must be
// confirmed is refused. Neither ever waits for an answer that cannot come.
struct TFtpConnectHooks
{
    std::function<bool(const QString &Caption, const QString &Text, QString &Password)> AskPassword;
    TConfirmPeerCert ConfirmCert;
    QString TempDir; // working folder of the client (the program's temporary work folder); default:
                     // the program's temporary folder
    QString LogName; // FTP log; default: "OrvFtp.log" in the program's log folder
    // The program whose client certificates the client presents and whose log folder holds the
    // default log; none: the settings' defaults and the files of the program's folder.
    const TProgramContext *Program = nullptr;
};

// Opens a client for the tools: connected and in the remote directory. The server certificate is
// checked as the record says (CertVerify); TLS asked for never ends in a clear-text login (see
// SetUpFtpClient). Passwords entered at the prompts serve this connection only; the record is
// never changed. False (and no client) on any failure; nothing is shown, and Reason (when given)
// says why: the client's last error or the server's last reply.
bool OpenFtpConnection(const TFtpParams &Params, std::unique_ptr<TExtFtp> &Ftp, const TFtpConnectHooks &Hooks = {},
                       QString *Reason = nullptr);
