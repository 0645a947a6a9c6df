/*
 * Turns a destination as the user entered it into a path that can be used, and reports on its
 * state. Label paths pass through FindVolumeByLabel first, which swaps the label for a drive root;
 * only then can the drive kind, free space or file system be asked for. ConnectDestination builds
 * on this for a run and may prompt, while the status and file system queries resolve labels
 * without prompting. The one piece of shared state is the registered language function, which
 * picks the word used in drive folder names.
 */
#include "Destinations.h"
#include "Ordinals.h"

#include "ProgramSettings.h"

#include "DriveUtils.h"
#include "ExtSysUtils.h"
#include "NetShareUtils.h"
#include "OrvConsts.h"
#include "OrvUtils.h"
#include "PathUtils.h"
#include "UserPrompter.h"
#include "platform/WinVolume.h"


namespace {

// The function object lives inside this accessor, so it is built on first use and exists even when
// another module registers during static initialisation.
std::function<QString()> &uiLanguageFunc()
{
    static std::function<QString()> func;
    return func;
}

bool isLabelPath(const QString &path) { return path.startsWith(QLatin1Char(':')); }

// Splits ":LABEL:\rest" into label and rest; false when the text is not of that form.
void splitLabelPath(const QString &path, QString &label, QString &rest)
{
    // The search starts at 1 because index 0 is the leading colon, which the caller has already
    // checked. ":DATA" has no second colon, so the label is "DATA" and the rest is empty.
    const int close = path.indexOf(QLatin1Char(':'), 1);
    if (close < 0) {
        label = path.mid(1);
        rest.clear();
        return;
    }
    label = path.mid(1, close - 1);
    rest = path.mid(close + 1);
    // One backslash goes, because the drive root put in front later already ends in one:
    // ":DATA:\a\b" gives the rest "a\b".
    if (rest.startsWith(QLatin1Char('\\')))
        rest.remove(0, 1);
}

QString findDrive(const QString &label)
{
    // An unlabelled volume reports an empty label, which would equal an empty name, so without
    // this test ":" would resolve to the first unlabelled drive.
    if (label.isEmpty())
        return {};
    return FindDriveByVolumeName(label, 0);
}

// Drive kind with one attempt to restore a lost network connection of the drive letter.
int driveKindWithRestore(const QString &path)
{
    // The outcome of the restore attempt is not looked at; the second query decides. Kinds other
    // than dkUnavailable cost just one query.
    int kind = GetPathDriveKind(path);
    if (kind == dkUnavailable) {
        TryRestoreNetworkConnection(path);
        kind = GetPathDriveKind(path);
    }
    return kind;
}

// " (free of total)" of the drive that holds the path; a folder that does not exist yet (the
// destination before the first run, a zip file's name) is measured at the drive's root; nothing
// when neither answers, rather than a figure of zero bytes.
QString spaceText(const QString &path)
{
    qint64 freeBytes = 0, totalBytes = 0;
    if (!QueryDiskSpace(path, freeBytes, totalBytes)) {
        // For "D:\Backup\new", where the folder is still missing, the second attempt asks about
        // "D:\". A relative path has no root and ends with empty text.
        const QString root = GetPathRoot(path);
        if (root.isEmpty() || !QueryDiskSpace(root, freeBytes, totalBytes))
            return QString();
    }
    return SafeFormat(OrvConsts::rsSizeFreeOf(), SizeText(freeBytes), SizeText(totalBytes));
}

} // namespace

// With "BACKUP" on E:, ":BACKUP:\daily" becomes "E:\daily" and label becomes "BACKUP". Path and
// label are written only on vlFound, so after the other two results the caller still holds its
// original values.
int FindVolumeByLabel(QString &path, QString &label, bool prompt)
{
    if (path.isEmpty())
        return vlNotFound;
    if (!isLabelPath(path))
        return vlOrdinaryPath;
    QString name, rest;
    splitLabelPath(path, name, rest);
    QString root = findDrive(name);
    // Each agreed retry searches all drive letters again, so the volume may turn up under any
    // letter. Having no registered prompter ends the loop just as cancelling does.
    while (root.isEmpty() && prompt) {
        IUserPrompter *prompter = UserPrompter();
        if (!prompter
            || !prompter->AskRetry(SafeFormat(OrvConsts::rsVolumeNotFound(), QLatin1Char('"') + name + QLatin1Char('"'))))
            break;
        root = findDrive(name);
    }
    if (root.isEmpty())
        return vlNotFound;
    path = AddPathDelimiter(root) + rest;
    label = name;
    return vlFound;
}

// True covers ordinary paths too, not just resolved labels. An empty path gives false, as does a
// label whose volume is absent.
bool ResolveLabelPath(const QString &path, bool prompt, QString &result)
{
    result = path;
    QString label;
    return FindVolumeByLabel(result, label, prompt) != vlNotFound;
}

// The success flag is dropped here, so a caller that must tell an unresolved label from a usable
// path needs the overload with the result parameter.
QString ResolveLabelPath(const QString &path, bool prompt)
{
    QString result;
    ResolveLabelPath(path, prompt, result);
    return result;
}

bool IsLabelPathResolvable(const QString &path)
{
    QString p = path, label;
    return FindVolumeByLabel(p, label, false) != vlNotFound;
}

// With the label "WORK" on D:, "D:\Data" becomes ":WORK:\Data". A path that already has label form
// is returned as given, once its volume has been found. The result stays empty in all failing
// cases.
bool MakeLabelPath(const QString &path, QString &result)
{
    result.clear();
    QString p = path, label;
    const int found = FindVolumeByLabel(p, label, true);
    if (found == vlFound) {
        result = path;
        return true;
    }
    // An empty path, or a missing volume the user gave up on, ends here without the error box
    // below, which is about drives that have no label.
    if (found == vlNotFound)
        return false;
    // An empty label cannot be found again, so it counts as no label.
    if (IsLocalDrivePath(path) && GetVolumeLabel(path, label) && !label.isEmpty()) {
        result = ReplaceDriveByLabel(path, label);
        return true;
    }
    if (IUserPrompter *prompter = UserPrompter())
        prompter->ShowError(OrvConsts::rsNoVolumeName() + ExtractFileDrive(path));
    return false;
}

bool ReplaceDriveByLabel(const QString &path, const QString &label, QString &result)
{
    // The colon test is needed beside IsLocalDrivePath, because a "\\?\Volume{...}" path also
    // counts as local but has no drive letter to replace.
    if (!label.isEmpty() && path.size() >= 2 && path.at(1) == QLatin1Char(':') && IsLocalDrivePath(path)) {
        result = QLatin1Char(':') + label + QLatin1Char(':') + path.mid(2);
        return true;
    }
    result = path;
    return false;
}

QString ReplaceDriveByLabel(const QString &path, const QString &label)
{
    QString result;
    ReplaceDriveByLabel(path, label, result);
    return result;
}

bool MapDrive(const QString &path, const QString &mapping, QString &result)
{
    result = path;
    const int eq = mapping.indexOf(QLatin1Char('='));
    // Rejects a mapping without "=" (index -1) and one with nothing before it (index 0).
    if (eq < 1)
        return false;
    // The mapping names the bare letter, so the colon is added for comparison with the path's
    // drive. With "D=\\srv\share", "D:\a" becomes "\\srv\share\a"; a path on another drive stays
    // unchanged and gives false.
    const QString drive = mapping.left(eq).trimmed() + QLatin1Char(':');
    if (ExtractFileDrive(path).compare(drive, Qt::CaseInsensitive) != 0)
        return false;
    // The replacement is everything after the first "=", so it may contain further "=" characters
    // itself.
    result.replace(drive, mapping.mid(eq + 1), Qt::CaseInsensitive);
    return true;
}

QString MapDrive(const QString &path, const QString &mapping)
{
    QString result;
    MapDrive(path, mapping, result);
    return result;
}

// The label must be resolved first, since a label path has no drive whose kind could be queried.
// What happens next depends on that kind: shares are connected, removable drives are probed for a
// medium, others are accepted. Path keeps its resolved form even when a later step fails.
bool ConnectDestination(TNetShareConnection &shares, const QString &caption, const QString &user,
                        const QString &password, bool silent, QString &path)
{
    QString label;
    if (FindVolumeByLabel(path, label, !silent) == vlNotFound)
        return false;
    const int kind = driveKindWithRestore(path);
    switch (kind) {
    case dkUnavailable:
        return false;
    case dkNetwork: {
        QString pwd = password;
        // A password is asked for just when a user is named without one. With no user, the
        // connection is tried with the empty account.
        if (!user.isEmpty() && pwd.isEmpty()) {
            IUserPrompter *prompter = UserPrompter();
            if (!prompter
                || !prompter->AskPassword(caption, SafeFormat(OrvConsts::rsNetPasswordNeeded(), path, user), pwd))
                return false;
        }
        TUserAccount account;
        MakeUserAccount(user, pwd, account);
        QString current;
        // The user already connected is fetched before connecting, because ConnectNetworkShare
        // takes it along with the wanted account. A return of 0 means success.
        GetConnectedUser(shares, current);
        return ConnectNetworkShare(shares, path, current, account, !silent, true) == 0;
    }
    case dkRemovable: {
        QString volume;
        // The label text is not used; being able to read it shows that a medium is in the drive.
        // An empty label still counts as success.
        return GetVolumeLabel(path, volume);
    }
    // Local drives and paths without a drive part are accepted as they are. Whether the folder
    // exists is not tested here.
    default:
        return true;
    }
}

bool CheckDestinationAvailable(TNetShareConnection &shares, const QString &caption, QString &path, bool silent)
{
    // The empty user name keeps the password question from coming up, so a share is tried without
    // a named account.
    return ConnectDestination(shares, caption, QString(), QString(), silent, path);
}

// Never opens a prompt, though for a lettered drive it may try to restore a lost network
// connection. State and text are set together on each branch.
void DestinationStatusText(const QString &destination, int &state, QString &text)
{
    if (isLabelPath(destination)) {
        QString p = destination, label;
        if (FindVolumeByLabel(p, label, false) != vlFound) {
            state = dsNotAvailable;
            text = OrvConsts::rsDestNotAvailable();
            return;
        }
        state = dsLocalDrive;
        // The resolved path is part of the text, so the user sees which drive letter the label
        // currently stands for.
        text = OrvConsts::rsDestLocalDrive() + QLatin1Char(' ') + p + spaceText(p);
        return;
    }
    switch (driveKindWithRestore(destination)) {
    case dkNetwork:
        state = dsServer;
        text = OrvConsts::rsDestServer();
        break;
    case dkUnavailable:
        state = dsNotAvailable;
        text = OrvConsts::rsDestNotAvailable();
        break;
    // Removable drives and paths without a drive part also land here. An empty destination is
    // measured at ".", the current folder, because QueryDiskSpace refuses an empty path. A drive
    // without a medium shows no size at all.
    default:
        state = dsLocalDrive;
        text = OrvConsts::rsDestLocalDrive() + spaceText(destination.isEmpty() ? QStringLiteral(".") : destination);
        break;
    }
}

void DestinationStatus(const QString &destination, QString &text)
{
    int state = 0;
    DestinationStatusText(destination, state, text);
}

TFileSystem GetFileSystemKind(const QString &path)
{
    QString p = path;
    if (isLabelPath(p)) {
        QString label;
        // For a label path just the root matters. An absent volume yields an empty text, which the
        // next test turns into NotAvailable.
        p = FindVolumeByLabel(p, label, false) == vlFound ? GetPathRoot(p) : QString();
    }
    if (p.isEmpty())
        return TFileSystem::NotAvailable;
    const int kind = GetPathDriveKind(p);
    // Tested before the name is read, so a share is Remote whatever file system its server uses.
    if (kind == dkNetwork)
        return TFileSystem::Remote;
    if (kind == dkUnavailable)
        return TFileSystem::NotAvailable;
    const QString name = GetFileSystemName(GetPathRoot(p)).trimmed();
    static const struct { const char *name; TFileSystem kind; } table[] = {
        {"NTFS", TFileSystem::Ntfs}, {"exFAT", TFileSystem::ExtFat}, {"CryptomatorFS", TFileSystem::Cryptomat},
        {"ext4", TFileSystem::Ext4}, {"ReFS", TFileSystem::ReFS}, {"BTRFS", TFileSystem::BTRFS}, {"LTFS", TFileSystem::Ltfs},
    };
    if (name.isEmpty())
        return TFileSystem::Ltfs;
    // The exact names come before the class test below; otherwise NTFS, ReFS and the like could be
    // reported as Ext4. Names that match neither end up as Fat.
    for (const auto &e : table)
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0)
            return e.kind;
    // the platform's one answer on what a file system can do
    if (win::isNtfsClass(name))
        return TFileSystem::Ext4;
    return TFileSystem::Fat;
}

bool IsNtfsClassKind(TFileSystem kind)
{
    return kind == TFileSystem::Ntfs || kind == TFileSystem::ReFS || kind == TFileSystem::BTRFS || kind == TFileSystem::Ext4;
}

bool IsNtfsOrReFSKind(TFileSystem kind)
{
    return kind == TFileSystem::Ntfs || kind == TFileSystem::Ext4 || kind == TFileSystem::ReFS;
}

// Bit 2 is tested first, so a value of 3 follows the automatic rule. With 2, NTFS to FAT gives
// true and NTFS to NTFS false; exFAT to FAT also gives true, as the kinds differ and at least one
// is of the FAT family.
bool IgnoresDaylightHour(int DstIgnore, TFileSystem Source, TFileSystem Target)
{
    if (DstIgnore & 2) {
        const auto fat = [](TFileSystem k) { return k == TFileSystem::ExtFat || k == TFileSystem::Fat; };
        return Source != Target && (fat(Source) || fat(Target));
    }
    return (DstIgnore & 1) != 0;
}

bool CopiesPermissionsOfKind(TFileSystem kind)
{
    return IsNtfsClassKind(kind) || kind == TFileSystem::Ltfs || kind == TFileSystem::Remote;
}

QString FileSystemKindName(TFileSystem kind)
{
    // Indexed by ordinal, so the order here must follow TFileSystem. The nine names cover ordinals
    // 0 to 8; a higher one falls through to "FAT/FAT32".
    static const char *const names[] = {"n/a",  "NTFS",  "exFAT",         "LTFS", "Remote",
                                        "ReFS", "BTRFS", "CryptomatorFS", "Ext4"};
    if (Ord(kind) < int(std::size(names)))
        return QLatin1String(names[Ord(kind)]);
    return QStringLiteral("FAT/FAT32");
}

// "\\srv\share\a" has its separators at 5 and 11, so the first 12 characters, "\\srv\share\", are
// returned. If nothing follows the share, a backslash is appended instead. Relative paths and
// unresolved label paths normally give an empty text.
QString GetPathRoot(const QString &path)
{
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        return path.left(2) + QLatin1Char('\\');
    if (path.startsWith(QLatin1String("\\\\"))) {
        const int serverEnd = path.indexOf(QLatin1Char('\\'), 2);
        const int shareEnd = serverEnd < 0 ? -1 : path.indexOf(QLatin1Char('\\'), serverEnd + 1);
        if (shareEnd < 0)
            return path + QLatin1Char('\\');
        return path.left(shareEnd + 1);
    }
    return {};
}

void SetUiLanguageFunc(std::function<QString()> func) { uiLanguageFunc() = std::move(func); }

QString DriveWordPattern()
{
    // Until a language function is registered, the language is empty and "Drv?" is used.
    const auto &func = uiLanguageFunc();
    const QString lang = func ? func() : QString();
    return lang.compare(QLatin1String("de"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Lw?")
                                                                         : QStringLiteral("Drv?");
}

// With "Drv?", "d:\x" gives "DrvD\", the rest of the path being left out. A share keeps its full
// path without the leading "\\", and a relative path is kept whole.
QString DriveFolderName(const QString &pattern, const QString &path)
{
    QString result;
    if (path.startsWith(QLatin1String("\\\\")))
        result = path.mid(2);
    else if (!path.contains(QLatin1Char(':')))
        result = path;
    else {
        const QString letter = path.left(1).toUpper();
        result = pattern;
        // A pattern without "?" gets the letter appended, so different drives still get different
        // folders.
        if (result.contains(QLatin1Char('?')))
            result.replace(QLatin1Char('?'), letter);
        else
            result += letter;
    }
    return AddPathDelimiter(result);
}

// Reads the letter back by position: "?" is at index 3 in "Drv?", so "DrvD" gives "D". The
// surrounding text is not compared, so the folder name must come from the same pattern. A null
// character means no letter could be read.
QChar DriveLetterFromFolder(const QString &folderName, const QString &pattern)
{
    const int pos = pattern.indexOf(QLatin1Char('?'));
    if (pos < 0 || pos >= folderName.size())
        return QChar(0);
    return folderName.at(pos);
}

// USB hard disks count as removable here, since GetDriveTypeOf reports them so. A path without a
// drive root gives true as well, through dtNoRootDir.
bool IsRemovableOrUnmounted(const QString &path)
{
    const int type = GetDriveTypeOf(path);
    return type == dtRemovable || type == dtNoRootDir;
}
