/*
 * Answers questions about drives by cutting a path down to its root and passing that root to the
 * platform layer. DrivePartOf does the cutting for the type, kind and label queries.
 * GetDriveTypeOf corrects the raw type for USB disks, and GetPathDriveKind folds it into the
 * coarser kinds the local and fixed tests rely on. No results are cached, so an answer holds just
 * for the moment of the call. Failures come back as false, empty text or zero.
 */
#include "foundation/DriveUtils.h"

#include "foundation/FileUtilsConsts.h"
#include "platform/WinDrives.h"
#include "platform/WinVolume.h"

namespace {

QString withDelimiter(const QString &path)
{
    return path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
}

// The first character must be a letter, so a text such as "1:" is not taken for a drive.
bool hasDriveLetter(const QString &path)
{
    return path.length() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
}

// The drive root ("X:\") of a path, or its share root ("\\server\share\").
QString rootOf(const QString &path)
{
    return DrivePartOf(path);
}

} // namespace

QString DrivePartOf(const QString &path)
{
    if (hasDriveLetter(path))
        return path.left(2) + QLatin1Char('\\');
    if (path.startsWith(QLatin1String("\\\\"))) {
        // "\\?\Volume{...}\" and "\\?\C:\" forms first.
        if (path.startsWith(QLatin1String("\\\\?\\"))) {
            // This prefix has to be handled before the share form, or "\\?\C:\" would be read as
            // server "?" with share "C:".
            const QString rest = path.mid(4);
            // "\\?\UNC\srv\share\x" is rewritten to "\\srv\share\x" and goes through the function
            // again, giving "\\srv\share\".
            if (rest.startsWith(QLatin1String("UNC\\"), Qt::CaseInsensitive))
                return DrivePartOf(QStringLiteral("\\\\") + rest.mid(4));
            if (hasDriveLetter(rest))
                return rest.left(2) + QLatin1Char('\\');
            // What remains is a volume name, kept with its prefix up to the first backslash,
            // because it means nothing without "\\?\".
            const int i = rest.indexOf(QLatin1Char('\\'));
            return QStringLiteral("\\\\?\\") + (i < 0 ? rest : rest.left(i)) + QLatin1Char('\\');
        }
        // "\\server\share": server and share names must both be there.
        const int s1 = path.indexOf(QLatin1Char('\\'), 2);
        // A value of -1 means nothing follows the server name, and 2 means the server name is
        // empty.
        if (s1 <= 2)
            return {};
        const int s2 = path.indexOf(QLatin1Char('\\'), s1 + 1);
        const QString part = s2 < 0 ? path : path.left(s2);
        // Catches "\\srv\" and "\\srv\\x", where the share name is empty: the part then ends right
        // at the separator at s1.
        if (part.length() == s1 + 1)
            return {};
        return part + QLatin1Char('\\');
    }
    return {};
}

QString VolumeSerialText(quint32 serial)
{
    // Both halves are padded with zeros to four digits, so a serial of 5 reads "0000-0005".
    return QString::asprintf("%04X-%04X", serial >> 16, serial & 0xFFFF);
}

// The platform's number is returned as it is, so the dt constants must keep the same values as the
// platform's drive types.
int GetDriveTypeOf(const QString &path)
{
    const QString root = rootOf(path);
    if (root.isEmpty())
        return dtNoRootDir;
    int type = int(win::getDriveType(root));
    // USB hard disks report themselves as fixed. Changing the type here makes GetPathDriveKind
    // return dkRemovable for them, and IsFixedDrivePath false.
    if (type == dtFixed && IsUsbDrive(root))
        type = dtRemovable;
    return type;
}

int GetPathDriveKind(const QString &path)
{
    const QString part = DrivePartOf(path);
    if (part.isEmpty())
        return dkNoDrive;
    // Must come before the next test, since a volume name also begins with "\\" and would pass for
    // a network share.
    if (part.startsWith(QLatin1String("\\\\?\\Volume{"), Qt::CaseInsensitive))
        return dkLocal;
    // Decided from the text alone, so dkNetwork does not mean that the share can be reached.
    if (part.startsWith(QLatin1String("\\\\")))
        return dkNetwork;
    // Drive letters are looked up. One that is not assigned, or whose type is unknown, becomes
    // dkUnavailable, unlike a path with no drive part at all, which is dkNoDrive.
    switch (GetDriveTypeOf(part)) {
    case dtRemovable:
    case dtCdRom:
        return dkRemovable;
    case dtRemote:
        return dkNetwork;
    case dtFixed:
    case dtRamDisk:
        return dkLocal;
    default:
        return dkUnavailable;
    }
}

bool IsLocalDrivePath(const QString &path)
{
    const int k = GetPathDriveKind(path);
    // CD drives and USB disks are included through dkRemovable; mapped network letters are not.
    return k == dkLocal || k == dkRemovable;
}

bool IsFixedDrivePath(const QString &path)
{
    return GetPathDriveKind(path) == dkLocal;
}

bool GetVolumeLabel(const QString &path, QString &label)
{
    const QString root = rootOf(path);
    win::VolumeInformation info;
    if (!root.isEmpty() && win::getVolumeInformation(root, &info)) {
        label = info.label.trimmed();
        return true;
    }
    // On failure the label holds a display text, so callers must check the return value before
    // using it as a label. An unlabelled volume succeeds with an empty label.
    label = FileUtilsConsts::rsNotAvailable();
    return false;
}

bool IsVolumeAvailable(const QString &path)
{
    QString label;
    return GetVolumeLabel(path, label);
}

QString FindDriveByVolumeName(const QString &name, int firstDrive)
{
    // A negative start counts as A:, and 26 or more finds nothing. To search on after a hit on E:
    // (index 4), pass 5.
    for (int i = qMax(firstDrive, 0); i < 26; ++i) {
        const QString root = QString(QChar(u'A' + i)) + QStringLiteral(":\\");
        QString label;
        if (GetVolumeLabel(root, label) && label.compare(name, Qt::CaseInsensitive) == 0)
            return root;
    }
    return {};
}

// A "\\" path must end in a backslash, as DrivePartOf delivers it: its last character is cut for
// the device name and a backslash is added again for the root.
bool GetStorageBusType(const QString &path, TStorageDeviceDescriptor &descriptor)
{
    descriptor = TStorageDeviceDescriptor{};
    // The volume device: "\\.\X:" for a drive, a "\\" path without its last character.
    QString device;
    if (hasDriveLetter(path))
        device = QStringLiteral("\\\\.\\") + path.left(2);
    else if (path.startsWith(QLatin1String("\\\\")))
        device = path.left(path.length() - 1);
    else
        return false;
    // The drive table knows the bus of each drive; the device must exist.
    const QString root = device.startsWith(QLatin1String("\\\\.\\")) ? device.mid(4) + QLatin1Char('\\')
                                                                     : device + QLatin1Char('\\');
    // Asks the platform directly. GetDriveTypeOf would call IsUsbDrive, which comes back here, and
    // for a fixed drive that would never end.
    if (win::getDriveType(root) == win::DriveNoRootDir)
        return false;
    descriptor.Version = 40;
    descriptor.Size = 40;
    descriptor.RemovableMedia = win::getDriveType(root) == win::DriveRemovable;
    descriptor.BusType = win::isUsbDrive(root) ? BusTypeUsb : 0;
    return true;
}

bool IsUsbDrive(const QString &path)
{
    TStorageDeviceDescriptor d;
    return GetStorageBusType(path, d) && d.BusType == BusTypeUsb;
}

bool QueryDiskSpace(const QString &path, qint64 &freeBytes, qint64 &totalBytes)
{
    // Zeroed before anything can fail; GetFreeSpace and GetTotalSpace depend on this, as they pass
    // uninitialised variables and ignore the result.
    freeBytes = totalBytes = 0;
    quint64 avail = 0, total = 0, totalFree = 0;
    if (path.isEmpty() || !win::getDiskFreeSpace(withDelimiter(path), &avail, &total, &totalFree))
        return false;
    // Takes the space open to the caller rather than the volume's total free space, which can be
    // larger under a quota.
    freeBytes = qint64(avail);
    totalBytes = qint64(total);
    return true;
}

qint64 GetFreeSpace(const QString &path)
{
    qint64 f, t;
    QueryDiskSpace(path, f, t);
    return f;
}

qint64 GetTotalSpace(const QString &path)
{
    qint64 f, t;
    QueryDiskSpace(path, f, t);
    return t;
}

bool GetVolumeInfoText(const QString &root, int mode, QString &text)
{
    text.clear();
    if (root.isEmpty())
        return false;
    // Brings the root to the form with one closing backslash: "C" and "C:" become "C:\", and a
    // share loses surplus backslashes first.
    QString r = root;
    if (r.startsWith(QLatin1String("\\\\"))) {
        while (r.endsWith(QLatin1Char('\\')))
            r.chop(1);
    } else if (!r.contains(QLatin1Char(':'))) {
        r += QLatin1Char(':');
    }
    r = withDelimiter(r);
    win::VolumeInformation info;
    // The layer shows no critical-error boxes, so there is no error mode to switch.
    if (!win::getVolumeInformation(r, &info))
        return false;
    // An unknown mode still returns true, with empty text. The label is not trimmed here, unlike
    // in GetVolumeLabel.
    switch (mode) {
    case viLabel:
        text = info.label;
        break;
    case viSerial:
        text = VolumeSerialText(info.serial);
        break;
    case viFileSystem:
        text = info.fileSystem;
        break;
    case viMaxNameLength:
        text = QString::number(info.maxComponentLength);
        break;
    default:
        break;
    }
    return true;
}

QString GetVolumeName(const QString &root)
{
    QString t;
    GetVolumeInfoText(root, viLabel, t);
    return t;
}

QString GetFileSystemName(const QString &root)
{
    QString t;
    GetVolumeInfoText(root, viFileSystem, t);
    return t;
}

QString GetVolumeGuidPath(const QString &mountPoint)
{
    if (mountPoint.isEmpty())
        return {};
    const QString guid = win::volumeGuidPath(withDelimiter(mountPoint));
    // An empty answer stays empty; adding the delimiter to it would produce "\", which looks like
    // a path.
    return guid.isEmpty() ? QString() : withDelimiter(guid);
}
