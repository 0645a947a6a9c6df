#include "tools/FtpConnect.h"

#include "foundation/ProgramContext.h"
#include "tasks/FtpBrowser.h"
#include "foundation/BuConsts.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/UserPrompter.h"
#include "tasks/FtpSettings.h"
#include "tasks/TaskFileConsts.h"

// ---- Connecting ----------------------------------------------------------------------------------

namespace {

bool askPassword(const TFtpConnectHooks &hooks, const QString &text, QString &password)
{
    const QString caption = TaskFileConsts::rsFtpConnection();
    if (hooks.AskPassword)
        return hooks.AskPassword(caption, text, password);
    if (IUserPrompter *p = UserPrompter())
        return p->AskPassword(caption, text, password);
    return false;
}

QString promptText(const QString &format, const QString &host, int port, const QString &user)
{
    return SafeFormat(format, host, port, user);
}

} // namespace

bool OpenFtpConnection(const TFtpParams &Params, std::unique_ptr<TExtFtp> &Ftp, const TFtpConnectHooks &Hooks)
{
    TCertInfos certs;
    InitCertInfos(certs);
    Ftp = std::make_unique<TExtFtp>(nullptr, certs.CertDir, certs.RootCertFile, certs.CertFile, certs.KeyFile,
                                    certs.Password);
    bool ok = false;
    if (!Params.Host.isEmpty() && !Params.Username.isEmpty()) {
        Ftp->SetTempDir(!Hooks.TempDir.isEmpty() ? Hooks.TempDir : GetProgramTempFolder());
        Ftp->SetLogname(Hooks.LogName.isEmpty() ? FtpLogFileName(ProgramContext()) : Hooks.LogName);
        Ftp->SetParams(Params);
        if (Hooks.ConfirmCert)
            Ftp->SetOnConfirmCert(Hooks.ConfirmCert);
        // Passwords typed here live in this client only.
        QString password = QString::fromUtf8(Params.Password);
        ok = !password.isEmpty()
            || askPassword(Hooks,
                           promptText(TaskFileConsts::rsFtpPasswordNeeded(),
                                      Params.Host, Params.Port, Params.Username),
                           password);
        if (ok && Params.Proxy.Mode != fpcmNone) {
            Ftp->ProxySettings.ProxyType = Params.Proxy.Mode;
            Ftp->ProxySettings.Host = Params.Proxy.Server;
            Ftp->ProxySettings.Port = quint16(Params.Proxy.Port);
            Ftp->ProxySettings.UserName = Params.Proxy.Username;
            QString proxyPassword = QString::fromUtf8(Params.Proxy.Password);
            ok = !proxyPassword.isEmpty()
                || askPassword(Hooks,
                               promptText(TaskFileConsts::rsProxyPasswordNeeded(),
                                          Params.Proxy.Server, Params.Proxy.Port, Params.Proxy.Username),
                               proxyPassword);
            Ftp->ProxySettings.Password = proxyPassword;
        }
        if (ok) {
            Ftp->Password = password;
            // The certificate is checked as the task says; one that needs the user's confirmation
            // is refused when nobody can confirm it.
            ok = Ftp->DoConnect(Params.ConnAttempts, Params.CertVerify != 0)
                && Ftp->SetRemoteDir(Params.Directory);
        }
    }
    if (!ok)
        Ftp.reset();
    return ok;
}
