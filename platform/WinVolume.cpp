/*
 * Answers questions about the volume behind a drive letter, share or path by joining the
 * configured drive table with live facts from the host. Most queries pass their text through
 * parseRoot, which yields a drive or share with its host folder and sets the last error on
 * failure; that folder is then checked with stat, statfs or the mount table. Free space takes
 * another way: it resolves the whole path and measures the file system found there. A serial or
 * file-system name set in the drive table wins over one derived from the host.
 */
#include "WinVolume.h"

#include "WinDrives.h"
#include "WinInternal.h"
#include "WinPath.h"

#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

namespace win {

namespace {
using namespace detail;

struct Root
{
    bool isShare = false;
    Drive drive;
    Share share;
};

// The drive or share a root text names; sets the last error when there is none.
bool parseRoot(const QString &text, Root *root)
{
    QString t = text;
    // Reduces the prefixed forms to plain ones: "\\?\C:\x" becomes "C:\x" and "\\?\UNC\srv\data"
    // becomes "\\srv\data", so the checks below serve both.
    if (t.size() >= 4 && (t.startsWith(QLatin1String("\\\\?\\")) || t.startsWith(QLatin1String("\\\\.\\")))) {
        t = t.mid(4);
        if (t.startsWith(QLatin1String("UNC\\"), Qt::CaseInsensitive)) {
            t = QStringLiteral("\\\\") + t.mid(4);
        } else if (t.startsWith(QLatin1String("Volume{"), Qt::CaseInsensitive)) {
            // "Volume{" has 7 characters, so the GUID starts at 7. Without a closing brace end is
            // -1; the end > 7 test rejects that and an empty GUID.
            const qsizetype end = t.indexOf(QLatin1Char('}'));
            const QString guid = t.mid(7, end - 7);
            for (const Drive &d : drives()) {
                if (end > 7 && driveGuid(d).compare(guid, Qt::CaseInsensitive) == 0) {
                    root->drive = d;
                    return true;
                }
            }
            return fail(ErrorPathNotFound);
        }
    }
    if (t.startsWith(QLatin1String("\\\\")) || t.startsWith(QLatin1String("//"))) {
        const QStringList parts = t.mid(2).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            return fail(ErrorBadNetPath);
        // known tells a server without this share (bad net name) from an unknown server (bad net
        // path).
        bool known = false;
        if (!findShare(parts[0], parts[1], &root->share, &known))
            return fail(known ? ErrorBadNetName : ErrorBadNetPath);
        root->isShare = true;
        return true;
    }
    // Takes "C" or "C:..." but not "CD", which falls through as a relative path. The ASCII test
    // keeps out letters such as "Ä".
    if (!t.isEmpty() && t[0].isLetter() && t[0].unicode() < 128 && (t.size() == 1 || t[1] == QLatin1Char(':'))) {
        if (findDrive(t[0], &root->drive))
            return true;
        return fail(ErrorPathNotFound);
    }
    // a relative path: the drive of the current folder
    const QString cwd = fromHostPath(QDir::currentPath());
    // Empty text also ends up here and gets the current folder's drive. The t != cwd test keeps
    // the call from repeating itself on the same text.
    if (cwd.size() >= 2 && cwd[1] == QLatin1Char(':') && t != cwd)
        return parseRoot(cwd, root);
    return fail(ErrorPathNotFound);
}

QString hostRootOf(const Root &r)
{
    return r.isShare ? r.share.root : r.drive.root;
}

bool isFolder(const QString &host)
{
    struct stat st;
    return ::stat(enc(host).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Host file-system type of the mount holding a folder ("ext4", "vfat", ...).
QString hostFileSystemType(const QString &host)
{
    // The mount table lists real paths, so links are resolved first; a missing folder gives an
    // empty path and no type.
    const QString real = QFileInfo(host).canonicalFilePath();
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (real.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    QString best, type;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // A varying number of optional fields stands before the dash, so the type is found from
        // it. In "36 35 98:0 / /mnt rw - ext4 /dev/sda rw" the dash is field 6 and the type field
        // 7.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 10 || dash < 6 || dash + 1 >= fields.size())
            continue;
        QByteArray mp = fields[4];
        // The kernel escapes these characters in octal. The backslash is decoded last, or
        // "\134040", a literal "\040", would end up as a blank.
        mp.replace("\\040", " ").replace("\\011", "\t").replace("\\012", "\n").replace("\\134", "\\");
        const QString mount = QFile::decodeName(mp);
        // The added slash keeps /mnt/a from matching /mnt/ab.
        const bool under = mount == QLatin1String("/") || real == mount || real.startsWith(mount + QLatin1Char('/'));
        // The longest mount point is the innermost one. On a tie the later line wins, as a later
        // mount on the same folder covers the earlier.
        if (under && mount.size() >= best.size()) {
            best = mount;
            type = QString::fromLatin1(fields[dash + 1]);
        }
    }
    return type;
}

quint32 derivedSerial(const QString &hostRoot)
{
    // Hashes the host path together with the file-system id, so the serial stays the same while
    // both do. If statfs fails, the path alone is the seed. Hash bytes 1A 2B 3C 4D give
    // 0x1A2B3C4D.
    struct statfs sf;
    QByteArray seed = enc(hostRoot);
    if (::statfs(seed.constData(), &sf) == 0)
        seed += QByteArray(reinterpret_cast<const char *>(&sf.f_fsid), sizeof sf.f_fsid);
    const QByteArray d = QCryptographicHash::hash(seed, QCryptographicHash::Sha1);
    return (quint32(uchar(d[0])) << 24) | (quint32(uchar(d[1])) << 16) | (quint32(uchar(d[2])) << 8) | uchar(d[3]);
}

} // namespace

namespace detail {
// Only an exact drive root can have a configured serial, and 0 there means none is set; other
// folders get the derived one. getVolumeInformation follows the same rule, so keep the two in
// step.
quint32 volumeSerialOf(const QString &hostRoot, quint64 dev)
{
    Q_UNUSED(dev)
    for (const Drive &d : drives()) {
        if (d.root == hostRoot)
            return d.serial ? d.serial : derivedSerial(hostRoot);
    }
    return derivedSerial(hostRoot);
}
} // namespace detail

quint32 getDriveType(const QString &root)
{
    Root r;
    if (!parseRoot(root, &r))
        return DriveNoRootDir;
    if (r.isShare)
        return shareVolumePresent(r.share) ? DriveRemote : DriveNoRootDir;
    // A drive without a medium skips these checks and still reports its type; one marked as having
    // a medium must have its folder and volume present.
    if (r.drive.mediumPresent && (!isFolder(r.drive.root) || !driveVolumePresent(r.drive)))
        return DriveNoRootDir;
    return r.drive.type;
}

bool getVolumeInformation(const QString &root, VolumeInformation *info)
{
    *info = VolumeInformation();
    Root r;
    if (!parseRoot(root, &r))
        return false;
    if (!r.isShare && !driveVolumePresent(r.drive))
        return fail(ErrorNotReady);
    if (r.isShare && !shareVolumePresent(r.share))
        return fail(ErrorBadNetPath);
    const QString host = hostRootOf(r);
    struct statfs sf;
    // A missing root folder counts as "not ready" for a drive, while any failure on a share is a
    // bad net path.
    if (::statfs(enc(host).constData(), &sf) != 0)
        return fail(r.isShare ? ErrorBadNetPath : errno == ENOENT ? ErrorNotReady : errorFromErrno(errno));
    info->fileSystem = (!r.isShare && !r.drive.fileSystem.isEmpty()) ? r.drive.fileSystem
                                                                     : fileSystemDisplayName(hostFileSystemType(host));
    info->label = r.isShare ? QString() : r.drive.label;
    info->serial = (!r.isShare && r.drive.serial) ? r.drive.serial : derivedSerial(host);
    info->maxComponentLength = quint32(sf.f_namelen);
    info->flags = FsCasePreservedNames | FsUnicodeOnDisk;
    // Tests the display name set above, so a host type of "ntfs3" has already become "NTFS" and
    // gets these flags.
    if (isNtfsClass(info->fileSystem))
        info->flags |= FsPersistentAcls | FsNamedStreams | FsSupportsReparsePoints | FsSupportsHardLinks
                       | FsSupportsExtendedAttributes;
    if (sf.f_flags & ST_RDONLY)
        info->flags |= FsReadOnlyVolume;
    return ok();
}

bool getDiskFreeSpace(const QString &path, quint64 *freeToCaller, quint64 *total, quint64 *totalFree)
{
    Resolved r;
    if (!resolve(path, &r, KeepLast | NoLengthLimit))
        return false;
    struct statvfs sv;
    if (::statvfs(enc(r.host).constData(), &sv) != 0) {
        if (errno == ENOENT)
            return fail(ErrorPathNotFound);
        return fail(errorFromErrno(errno));
    }
    // Block counts are in units of f_frsize; f_bsize stands in when that is 0. With 4096-byte
    // units, 1000000 blocks are 4096000000 bytes, hence the 64-bit product.
    const quint64 unit = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
    // f_bavail leaves out blocks reserved for root, which f_bfree below includes, so the caller's
    // figure can be smaller. Null pointers are skipped.
    if (freeToCaller)
        *freeToCaller = quint64(sv.f_bavail) * unit;
    if (total)
        *total = quint64(sv.f_blocks) * unit;
    if (totalFree)
        *totalFree = quint64(sv.f_bfree) * unit;
    return ok();
}

bool isUsbDrive(const QString &root)
{
    Root r;
    return parseRoot(root, &r) && !r.isShare && r.drive.usb;
}

bool isMediumPresent(const QString &root)
{
    Root r;
    if (!parseRoot(root, &r))
        return false;
    return r.isShare ? shareVolumePresent(r.share) : (driveVolumePresent(r.drive) && isFolder(r.drive.root));
}

QString volumeGuidPath(const QString &root)
{
    Root r;
    // parseRoot would take empty text for the current folder's drive, so it is refused here.
    if (root.isEmpty() || !parseRoot(root, &r) || r.isShare)
        return {};
    return QStringLiteral("\\\\?\\Volume{") + driveGuid(r.drive) + QStringLiteral("}\\");
}

quint32 getLogicalDrives()
{
    quint32 mask = 0;
    // C: and E: give 4 + 16 = 20. The letters must be capitals, as "a" would already shift by 32
    // bits.
    for (const Drive &d : drives())
        mask |= 1u << (d.letter.unicode() - 'A');
    return mask;
}

QList<QString> logicalDriveRoots()
{
    QList<QString> out;
    for (const Drive &d : drives())
        out.append(QString(d.letter) + QStringLiteral(":\\"));
    return out;
}

QString serialText(quint32 serial)
{
    // Pads both halves with zeros to four digits: 15 becomes "0000-000F".
    return QStringLiteral("%1-%2")
        .arg(serial >> 16, 4, 16, QLatin1Char('0'))
        .arg(serial & 0xFFFF, 4, 16, QLatin1Char('0'))
        .toUpper();
}

QString fileSystemDisplayName(const QString &hostType)
{
    const QString t = hostType.toLower();
    if (t == QLatin1String("vfat") || t == QLatin1String("fat"))
        return QStringLiteral("FAT32");
    if (t == QLatin1String("msdos"))
        return QStringLiteral("FAT");
    if (t == QLatin1String("exfat"))
        return QStringLiteral("exFAT");
    // "fuseblk" is what the kernel reports for FUSE mounts of block devices, as ntfs-3g makes
    // them.
    if (t == QLatin1String("ntfs") || t == QLatin1String("ntfs3") || t == QLatin1String("fuseblk"))
        return QStringLiteral("NTFS");
    return hostType;
}

bool isNtfsClass(const QString &fileSystem)
{
    // Expects a display name: the raw types "ntfs3" and "fuseblk" are not listed and give false.
    static const char *const names[] = {"NTFS", "ReFS", "ext2", "ext3", "ext4", "xfs", "btrfs", "tmpfs", "zfs", "f2fs", "overlay"};
    for (const char *n : names) {
        if (fileSystem.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace win

namespace win {

bool isFatClass(const QString &fileSystem)
{
    // Not the opposite of isNtfsClass: a name in neither list, such as "iso9660", is false in
    // both.
    static const char *const names[] = {"FAT", "FAT12", "FAT16", "FAT32", "vfat", "msdos", "exFAT"};
    for (const char *n : names) {
        if (fileSystem.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace win
