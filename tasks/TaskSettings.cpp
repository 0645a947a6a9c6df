/*
 * Keeps task settings consistent, puts them back to their defaults and checks the form of a
 * destination path. ResetTask replaces the whole settings object and then refills it from the
 * program's settings, using SetNoComp for the list of types. EncryptionMode and EncryptValue
 * express the same key mode in two different numberings, so their results must not be
 * interchanged.
 */
#include "tasks/TaskSettings.h"

#include "foundation/OrvUtils.h"
#include "foundation/PathUtils.h"
#include "tasks/FtpSettings.h"
#include "tasks/SecCopyNames.h"
#include "tasks/TaskFileCoding.h"

#include <algorithm>

void TTaskSettings::SetNoComp(const QStringList &Types)
{
    QStringList list;
    for (const QString &t : Types) {
        // The first spelling wins: "zip" followed by "ZIP" keeps only "zip".
        if (!list.contains(t, Qt::CaseInsensitive))
            list.append(t);
    }
    std::sort(list.begin(), list.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    NoCompressTypes = list;
}

void TTaskSettings::SetCryptPwd(const QString &Password)
{
    CryptPwd = FitStoredPassword(Password);
}

int TTaskSettings::EncryptionMode(const QString &Password) const
{
    // A fixed key mode ignores the password; only the remaining modes let AesModeForPassword
    // choose by it.
    return EncKeyMode == TEncKeyMode::Aes128 ? 1 : EncKeyMode == TEncKeyMode::Aes256 ? 3 : AesModeForPassword(Password);
}

// 0 means no encryption, whatever the key mode. Aes128 is 2 here but 1 in EncryptionMode, while
// Aes256 is 3 in both.
int TTaskSettings::EncryptValue() const
{
    if (!Encrypt)
        return 0;
    switch (EncKeyMode) {
    case TEncKeyMode::Aes128:
        return 2;
    case TEncKeyMode::Aes256:
        return 3;
    default:
        return 1;
    }
}

void ResetTask(TTaskSettings &Settings, const TOrvSettings &Program, const TTaskResetContext &Context)
{
    const TOrvSettings &g = Program;
    const QString zipName = Settings.UserZipName.isEmpty() ? DefaultUserZipName : Settings.UserZipName;
    // An empty zip name falls back to the pattern chosen above, which itself falls back to
    // DefaultUserZipName.
    const QString zipEdit = Settings.ZipName.isEmpty() ? zipName : Settings.ZipName;
    // What a reset keeps: the destination text and the zip name pattern.
    const QString destination = Settings.Destination;
    const TFileSystem targetType = Settings.TargetType;

    // Everything not copied out above is lost here, so a further value that is to survive a reset
    // must be saved before this line and put back after it.
    Settings = TTaskSettings();
    Settings.Destination = destination;
    Settings.TargetType = targetType;
    Settings.UserZipName = zipName;
    Settings.ZipName = zipEdit;

    InitFtpParams(Settings.FtpPar);
    InitMailData(Settings.MailData);
    Settings.MailMode = TMailMode::Off;
    // CompMode 0 leaves both flags off, 1 sets both, and any other value sets Compress alone.
    Settings.Compress = g.CopySettings.CompMode != 0;
    Settings.ZipCompress = g.CopySettings.CompMode == 1;
    Settings.TaskBufferSize = g.CopySettings.BufferSize;
    Settings.SetNoComp(SplitCommaText(g.CopySettings.NoCompress));
    Settings.TaskLogMode = g.LogSettings.LogMode & 0x47;
    Settings.TaskLogName = (g.LogSettings.LogMode & lmTaskLog) ? QStringLiteral("%taskname%.log") : QString();
    Settings.UserAccount = Context.CmdAltUser;
    // A password without an account is dropped.
    Settings.UserPwd = Context.CmdAltUser.isEmpty() ? QString() : Context.CmdAltPwd;
    Settings.DriveId = g.OtherSettings.DefDriveId;
    InitBakSecSettings(Settings.BakSec, g.SecCopySettings);
    InitSyncSecSettings(Settings.SyncSec, g.SecCopySettings);
    InitExternalProg(1, Settings.BuPreCmd);
    InitExternalProg(1, Settings.BuPostCmd);
}

bool IsValidDestinationPath(const QString &Path)
{
    if (Path.isEmpty())
        return true;
    if (!Path.isValidUtf16())
        return false; // half a character: no file system stores the name as given
    QString s = Path;
    // The longer prefix must be tested first, because it also begins with two backslashes:
    // "\\?\C:\Data" would otherwise be left as "?\C:\Data".
    if (s.startsWith(QLatin1String("\\\\?\\")))
        s.remove(0, 4);
    else if (s.startsWith(QLatin1String("\\\\")))
        s.remove(0, 2);
    s = RemovePathDelimiter(s);
    if (s.startsWith(QLatin1Char(':'))) {
        // ":LABEL:\folder": the label ends at the next single ":" (a doubled one stands for itself)
        QString label;
        qsizetype i = 1;
        while (i < s.size()) {
            if (s.at(i) == QLatin1Char(':')) {
                if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char(':')) {
                    label += QLatin1Char(':');
                    i += 2;
                    continue;
                }
                break;
            }
            label += s.at(i++);
        }
        // Steps over the closing colon: ":DATA:\Backup" gives the label "DATA" and leaves
        // "\Backup", whose leading backslash is removed below so that the split yields no empty
        // first part.
        s = s.mid(i + 1);
        const qsizetype bs = label.indexOf(QLatin1Char('\\'));
        if (bs >= 0)
            label.truncate(bs);
        if (!IsValidFileName(label))
            return false;
        while (s.startsWith(QLatin1Char('\\')))
            s.remove(0, 1);
        if (s.isEmpty())
            return true;
    }
    const QStringList parts = s.split(QLatin1Char('\\'));
    for (const QString &part : parts) {
        // A drive such as "C:" is accepted before the file name check, so "C:\Data" has only
        // "Data" checked as a name.
        if (part.size() == 2 && MatchesFileMask(part, QStringLiteral("?:")))
            continue;
        if (!IsValidFileName(part))
            return false;
    }
    return true;
}
