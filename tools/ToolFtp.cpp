/*
 * Ties the tools' user interface and log to an FTP connection and interprets what a server's
 * listing says. Opening a connection routes password and certificate questions to the interface;
 * later reconnects ask nobody. A connection that cannot be revived sets a flag owned by the caller
 * and stops the run. The other functions choose a usable file time, refuse remote names that
 * cannot be local ones, and map remote drive folders back to Windows paths.
 */
#include "tools/ToolFtp.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/Destinations.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "foundation/ExtSysUtils.h"
#include "tasks/FtpSettings.h"
#include "transfer/FtpUtils.h"
#include "transfer/ZipFormat.h"

namespace toolftp {

bool OpenConnection(const TProgramContext &Program, const TFtpParams &Params, TToolUi &Ui, bool Interactive,
                    std::unique_ptr<TExtFtp> &Ftp, const QString &TempDir, const QString &LogName, QString *Reason)
{
    TFtpConnectHooks hooks;
    hooks.Program = &Program;
    hooks.TempDir = TempDir;
    hooks.LogName = LogName;
    // Unattended runs answer false without asking. The hook receives caption before text while
    // GetPassword takes text first, so the arguments are swapped. Ui is held by reference and must
    // outlive the use of the hooks.
    hooks.AskPassword = [&Ui, Interactive](const QString &Caption, const QString &Text, QString &Password) {
        return Interactive && Ui.GetPassword(Text, Caption, false, Password) == 1;
    };
    // A certificate that must be confirmed is asked about only where somebody can answer;
    // unattended runs refuse it.
    if (Interactive)
        hooks.ConfirmCert = [&Ui](const TCerticateInfo &Info) { return Ui.ConfirmCertificate(Info); };
    return OpenFtpConnection(Params, Ftp, hooks, Reason);
}

bool Reconnect(TExtFtp &Ftp, const TFtpParams &Params)
{
    // The certificate accepted on the first connection (or the fingerprint of the settings) is
    // required again; nobody is asked a second time.
    return Ftp.DoConnect(Params.ConnAttempts, Params.CertVerify != 0) && Ftp.ForceDir(Params.Directory);
}

bool KeepAlive(TExtFtp &Ftp, const QString &Dir, bool UpdateList, bool &Lost, TToolUi &Ui)
{
    // Once Lost is set, later calls return here, so the message and the stop happen once per flag.
    if (Lost)
        return false;
    if (Ftp.ReConnect(Dir, true, UpdateList))
        return true;
    Lost = true;
    Ui.SetStatusLine(2, ConnectionLostText());
    Ui.Stop();
    return false;
}

void Disconnect(TExtFtp &Ftp)
{
    // Exceptions end here, so closing a broken connection cannot interrupt the caller's own
    // closing steps.
    try {
        Ftp.Disconnect();
    } catch (...) {
    }
}

TDateTime ListTime(const TFtpFileInfo &Info)
{
    // A GMT time of 0.1 or less, such as 0, counts as not given; the listed time is then used as
    // it stands.
    return Info.FModifiedDateGMT > 0.1 ? Info.FModifiedDateGMT : Info.FModifiedDate;
}

qint64 ListUnixTime(const TFtpFileInfo &Info)
{
    return DateTimeToUnixTime(ListTime(Info));
}

TDateTime ListLocalTime(const TFtpFileInfo &Info)
{
    // Only the GMT time is converted; the fallback is taken as local already, so there this gives
    // the same value as ListTime.
    return Info.FModifiedDateGMT > 0.1 ? UtcToLocal(Info.FModifiedDateGMT) : Info.FModifiedDate;
}

bool IsSafeRemoteName(const QString &Name)
{
    if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String(".."))
        return false;
    for (QChar c : Name) {
        if (c.unicode() < 32)
            return false;
        switch (c.unicode()) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            return false;
        default:
            break;
        }
    }
    // one name with no separator, drive or NUL in it: what a safe part of a path is
    return IsSafeNamePart(Name);
}

QString DriveTargetOfPath(const QString &Dir, const QString &DriveId)
{
    // The first part that matches the mask and yields a letter wins. If X is such a part for drive
    // c, "/bk/X/docs/a" gives "C:\docs\a", and "/bk/X" gives "C:\".
    const QStringList parts = Dir.split(u'/', Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        if (!MatchesFileMask(parts.at(i), DriveId))
            continue;
        const QChar letter = DriveLetterFromFolder(parts.at(i), DriveId);
        if (!letter.isLetter())
            continue;
        return QString(letter.toUpper()) + QStringLiteral(":\\") + parts.mid(i + 1).join(u'\\');
    }
    return QString();
}

bool PathInDriveFolder(const QString &Dir, const QString &DriveId)
{
    // Slashes are added at both ends so that a drive folder at the very start or end of Dir
    // matches too: "bk/X" is tested as "/bk/X/".
    return MatchesFileMask(IncludeTrailingSlash(IncludeLeadingSlash(Dir)), QStringLiteral("*/") + DriveId + QStringLiteral("/*"));
}

void LogSecureState(TToolLog &Log, const TFtpParams &Params, bool UsedTls)
{
    if (Params.SecureMode <= 0)
        return;
    if (UsedTls) {
        Log.WriteToLog(2, QStringLiteral("      => ") + gtx("Using secure connection (TLS)"));
        return;
    }
    // The "%s" after "available" takes a space for the one-line log and a line break for the mail.
    const QString text = gtx("Requested secure connection is not available%son connection with \"%s\"!");
    Log.WriteToLog(1, QStringLiteral("  *** ") + SafeFormat(text, QStringLiteral(" "), Params.Host));
    Log.AddToMail(QStringLiteral("  *** ") + SafeFormat(text, QStringLiteral("\r\n"), Params.Host));
}

QString ConnectionLostText()
{
    return gtx("FTP connection lost!");
}

} // namespace toolftp
