/*
 * Turns a task's destination settings into an FTP client that is connected and in its remote
 * directory, or into no client at all. The hooks and their defaults fill the setup, SetUpFtpClient
 * prepares the client from it, and only a prepared client is connected. Each failure skips the
 * remaining steps and leaves through the common end, which drops the client and passes on the
 * reason.
 */
#include "tools/FtpConnect.h"

#include "foundation/ProgramContext.h"
#include "engine/EngineConsts.h"
#include "engine/FtpDestConsts.h"
#include "tasks/FtpBrowser.h"
#include "foundation/ProgramSettings.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/OrvUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/UserPrompter.h"
#include "tasks/FtpSettings.h"
#include "tasks/TaskFileConsts.h"

// ---- Connecting ----------------------------------------------------------------------------------

bool OpenFtpConnection(const TFtpParams &Params, std::unique_ptr<TExtFtp> &Ftp, const TFtpConnectHooks &Hooks,
                       QString *Reason)
{
    bool ok = false;
    QString why;
    if (!Params.Host.isEmpty() && !Params.Username.isEmpty()) {
        TFtpClientSetup setup;
        setup.TempDir = !Hooks.TempDir.isEmpty() ? Hooks.TempDir : GetProgramTempFolder();
        const TProgramContext &program = Hooks.Program ? *Hooks.Program : NoProgramContext();
        setup.LogName = Hooks.LogName.isEmpty() ? FtpLogFileName(program) : Hooks.LogName;
        setup.Program = &program;
        // Hooks is captured by reference, so this must not be called after the function has
        // returned.
        setup.AskPassword = [&Hooks](const QString &Text, QString &Password) {
            const QString caption = TaskFileConsts::rsFtpConnection();
            if (Hooks.AskPassword)
                return Hooks.AskPassword(caption, Text, Password);
            IUserPrompter *p = UserPrompter();
            return p && p->AskPassword(caption, Text, Password);
        };
        setup.AskProxyPasswordWithoutUser = true;
        // Passwords typed here live in this client only.
        const TFtpClientSetupResult prepared = SetUpFtpClient(Params, setup, Ftp);
        ok = prepared == TFtpClientSetupResult::Ready;
        // Only missing TLS has its own text; any other result but Ready is reported as a cancel.
        if (prepared == TFtpClientSetupResult::NoTls)
            why = SafeFormat(FtpDestConsts::rsTlsNotAvailable(), QStringLiteral(" "), Params.Host);
        else if (!ok)
            why = EngineConsts::rsCanceledByUser();
        if (ok) {
            if (Hooks.ConfirmCert)
                Ftp->SetOnConfirmCert(Hooks.ConfirmCert);
            // The certificate is checked as the task says; one that needs the user's confirmation
            // is refused when nobody can confirm it.
            ok = Ftp->DoConnect(Params.ConnAttempts, Params.CertVerify != 0)
                && Ftp->SetRemoteDir(Params.Directory);
            // The error text is held by the client, so it is read before the client is dropped
            // below.
            if (!ok)
                why = Ftp->GetIndyError();
        }
    }
    // This also drops a client the caller passed in.
    if (!ok)
        Ftp.reset();
    if (Reason)
        *Reason = why;
    return ok;
}
