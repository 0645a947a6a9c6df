/*
 * Compares the mount points named in a file-system table with the kernel's current mounts, to find
 * a configured folder that covers a path but has nothing mounted on it. Both tables are read again
 * on every call and no state is kept, so a mount made in between shows up at the next call.
 * isMountPoint uses neither table and asks the kernel about a single folder.
 */
#include "WinMounts.h"

#include "WinPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

namespace win {

namespace {

// The tables write blanks, tabs, line breaks and backslashes in names as "\ooo".
QString unescapeField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash without three octal digits after it stays as it is; "my\040disk" becomes "my
        // disk".
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = oct.size() == 3;
            for (char c : oct)
                ok = ok && c >= '0' && c <= '7';
            if (ok) {
                out.append(char(oct.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    // Decoded only once all bytes are in place, so a multi-byte character written as several
    // escapes comes out whole.
    return QFile::decodeName(out);
}

QList<QByteArray> fieldsOf(const QByteArray &line)
{
    // Runs of blanks and tabs count as one separator. Escaped blanks survive because unescapeField
    // runs after the split.
    QList<QByteArray> fields;
    for (const QByteArray &f : line.simplified().split(' '))
        if (!f.isEmpty())
            fields.append(f);
    return fields;
}

bool covers(const QString &mount, const QString &path)
{
    // The added slash keeps "/mnt/data" from covering "/mnt/database".
    return path == mount || path.startsWith(mount + QLatin1Char('/'));
}

} // namespace

QStringList configuredMountPoints()
{
    const QString name = qEnvironmentVariableIsSet("ORVANE_FSTAB") ? qEnvironmentVariable("ORVANE_FSTAB")
                                                                  : QStringLiteral("/etc/fstab");
    QFile f(name);
    QStringList points;
    if (name.isEmpty() || !f.open(QIODevice::ReadOnly))
        return points;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        const QList<QByteArray> fields = fieldsOf(trimmed);
        if (fields.size() < 2)
            continue;
        const QString point = unescapeField(fields[1]);
        const QString type = fields.size() > 2 ? QString::fromLatin1(fields[2]) : QString();
        // Entries without a folder, such as "none", fail the slash test.
        if (!point.startsWith(QLatin1Char('/')) || type == QLatin1String("swap"))
            continue;
        const QString clean = QDir::cleanPath(point);
        if (clean != QLatin1String("/") && !points.contains(clean))
            points.append(clean);
    }
    return points;
}

QStringList mountedFolders()
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    QStringList folders;
    if (!f.open(QIODevice::ReadOnly))
        return folders;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        // The fifth field is the mount point: "41 28 8:17 / /mnt/data rw" gives "/mnt/data".
        folders.append(QDir::cleanPath(unescapeField(fields[4])));
    }
    return folders;
}

bool isMountPoint(const QString &hostFolder)
{
    if (hostFolder.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(hostFolder);
    struct statx x;
    if (::statx(AT_FDCWD, path.constData(), 0, STATX_TYPE | STATX_INO, &x) != 0 || !S_ISDIR(x.stx_mode))
        return false;
    // The mask says whether the kernel reports this attribute at all; without it, a cleared bit
    // would prove nothing.
    if (x.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        return (x.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    // older kernels: another device than the folder above, or the root itself
    struct statx up;
    if (::statx(AT_FDCWD, (path + "/..").constData(), 0, STATX_INO, &up) != 0)
        return false;
    // Inodes decide only when the devices are equal: "/.." is "/" itself, so equal numbers mean
    // the root.
    return up.stx_dev_major != x.stx_dev_major || up.stx_dev_minor != x.stx_dev_minor || up.stx_ino == x.stx_ino;
}

QString unmountedMountPointOf(const QString &path)
{
    const QString host = toHostPath(path);
    if (host.isEmpty())
        return QString();
    const QStringList configured = configuredMountPoints();
    if (configured.isEmpty())
        return QString();
    const QString clean = QDir::cleanPath(QFileInfo(host).absoluteFilePath());
    // Empty when the path does not exist; then only the cleaned spelling is compared.
    const QString canonical = QFileInfo(host).canonicalFilePath();
    QStringList candidates;
    for (const QString &point : configured)
        if (covers(point, clean) || (!canonical.isEmpty() && covers(point, canonical)))
            candidates.append(point);
    if (candidates.isEmpty())
        return QString();
    const QStringList mounted = mountedFolders();
    for (const QString &point : std::as_const(candidates)) {
        // The point may be a link, while the kernel lists the resolved folder, so both spellings
        // must be absent before it counts as unmounted.
        const QString real = QFileInfo(point).canonicalFilePath();
        if (!mounted.contains(point) && (real.isEmpty() || !mounted.contains(real)))
            return point;
    }
    return QString();
}

} // namespace win
