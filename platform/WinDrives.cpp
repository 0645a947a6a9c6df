/*
 * Turns drive letters and share names into host folders for the lookups below. A table set by
 * setDriveTable is used alone; otherwise the settings file and the environment variable are laid
 * over the drives detected from the host's mounts. currentLocked makes that choice and keeps the
 * merged result until a source is read again. The lookup functions hold g_mutex while they read
 * and hand out copies. parseDriveTable and driveTableText convert between tables and their
 * one-line text form, and the password functions work on a single share without the tables.
 */
#include "WinDrives.h"

#include "WinMounts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <optional>

#include <sys/stat.h>

namespace win {

namespace {

struct Tables
{
    QList<Drive> drives;
    QList<Share> shares;
};

// Guards the globals below. It is not recursive, so code that holds it must not call drives(),
// findDrive() or another function that locks it.
QMutex g_mutex;
// While set, it is used alone: nothing is merged in and no mounts are detected.
std::optional<Tables> g_override;
std::optional<Tables> g_configured;     // settings file and environment, read once
// The configured source that counted last held the word "auto", so the detected drives go
// underneath the configured ones.
bool g_configuredAuto = false;
// Kept apart from g_configured, which also stays empty after a read that found nothing to use.
bool g_configuredRead = false;
std::optional<Tables> g_defaults;       // detected mounts, refreshed now and then
QElapsedTimer g_defaultsAge;
// The merged tables while neither the defaults nor the configured tables changed: the path
// functions look a drive up for every path.
std::optional<Tables> g_merged;

// A relative path is taken from the current directory, and "." and ".." parts and a trailing slash
// go: "/mnt/a/../usb/" becomes "/mnt/usb". Links are not resolved.
QString cleanRoot(const QString &path)
{
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    return p.isEmpty() ? QStringLiteral("/") : p;
}

// Bytes are collected first and decoded as a whole, so a name of several bytes per character
// survives. "My\040Disk" gives octal 040 = 32, a space.
QString unescapeMount(const QByteArray &field)
{
    // mountinfo writes space, tab, newline and backslash as \ooo
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash without three characters after it, or with no octal number there, is copied
        // as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int v = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(v));
                // Skips the three digits; the loop's own step passes the backslash.
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

// "My\x20Disk" becomes "My Disk". As in unescapeMount, decoding to text waits until the bytes are
// complete.
QString unescapeLabel(const QString &name)
{
    // /dev/disk/by-label writes unsafe bytes as \xHH
    QByteArray raw = QFile::encodeName(name), out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            bool ok = false;
            const int v = raw.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 3;
                continue;
            }
        }
        out.append(raw[i]);
    }
    return QString::fromUtf8(out);
}

// Gives an empty string when the file cannot be opened. Trimming drops the final newline, so the
// result can be compared with "1".
QString readSmall(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.read(4096)).trimmed();
}

// Labels of block devices by their canonical device path.
QHash<QString, QString> deviceLabels()
{
    QHash<QString, QString> labels;
    const QDir dir(QStringLiteral("/dev/disk/by-label"));
    // The entries are links to block devices, which QDir lists only with the System filter.
    const QFileInfoList entries = dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &fi : entries)
        labels.insert(fi.canonicalFilePath(), unescapeLabel(fi.fileName()));
    return labels;
}

// C: is the host's root, even when the mounts cannot be read. Removable, USB and optical devices
// get letters from D: on in mount order, so a letter can move when mounts change.
Tables detectDefaults()
{
    Tables t;
    Drive c;
    c.letter = QLatin1Char('C');
    c.root = QStringLiteral("/");
    c.type = DriveFixed;
    t.drives.append(c);

    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return t;
    const QHash<QString, QString> labels = deviceLabels();
    QSet<QString> seenDevices;
    char next = 'D';
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // A varying number of optional fields stands before the "-", so type and source are
        // counted from it. In "36 35 8:17 / /media/stick rw shared:1 - vfat /dev/sdb1 rw" the dash
        // is field 7, the type 8 and the source 9.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 10 || dash < 6 || dash + 2 >= fields.size())
            continue;
        const QString majMin = QString::fromLatin1(fields[2]);
        const QString mountPoint = unescapeMount(fields[4]);
        const QString fsType = QString::fromLatin1(fields[dash + 1]);
        const QString source = unescapeMount(fields[dash + 2]);
        // Leaves out file systems without a device node, such as proc or network mounts, and the
        // root, which is C: already.
        if (!source.startsWith(QLatin1String("/dev/")) || mountPoint == QLatin1String("/"))
            continue;
        // The resolved link is the device's place in the sysfs tree: its last part is the device
        // name, and a USB device has its bus in the path.
        const QString sys = QFileInfo(QStringLiteral("/sys/dev/block/") + majMin).canonicalFilePath();
        if (sys.isEmpty())
            continue;
        const bool usb = sys.contains(QLatin1String("/usb"));
        // A partition has no "removable" entry of its own; for ".../sdb/sdb1" the answer comes
        // from the parent folder "sdb".
        QString removable = readSmall(sys + QStringLiteral("/removable"));
        if (removable.isEmpty())
            removable = readSmall(QFileInfo(sys).path() + QStringLiteral("/removable"));
        const QString devName = QFileInfo(sys).fileName();
        const bool optical = devName.startsWith(QLatin1String("sr")) || fsType == QLatin1String("iso9660")
                             || fsType == QLatin1String("udf");
        if (!(usb || optical || removable == QLatin1String("1")))
            continue;
        // A device mounted in several places keeps the letter of its first mount. After Z: further
        // devices get none.
        if (seenDevices.contains(majMin) || next > 'Z')
            continue;
        seenDevices.insert(majMin);
        Drive d;
        d.letter = QLatin1Char(next++);
        d.root = mountPoint;
        d.type = optical ? DriveCdRom : DriveRemovable;
        d.usb = usb;
        // Both sides use the canonical device path, since the mount source may itself be a link.
        // Without a label this is empty.
        d.label = labels.value(QFileInfo(source).canonicalFilePath());
        t.drives.append(d);
    }
    return t;
}

// Any other text, also an empty one or "on", reads as false.
bool parseBool(const QString &v)
{
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
           || v.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

// Takes a name in any case or the number itself. On failure *type is left alone, so the caller's
// default stays.
bool parseType(const QString &v, quint32 *type)
{
    static const QList<std::pair<const char *, quint32>> names = {
        {"fixed", DriveFixed}, {"removable", DriveRemovable}, {"remote", DriveRemote},
        {"network", DriveRemote}, {"cdrom", DriveCdRom}, {"cd", DriveCdRom},
        {"ramdisk", DriveRamDisk}, {"ram", DriveRamDisk}, {"unknown", DriveUnknown},
    };
    for (const auto &n : names) {
        if (v.compare(QLatin1String(n.first), Qt::CaseInsensitive) == 0) {
            *type = n.second;
            return true;
        }
    }
    bool ok = false;
    const uint t = v.toUInt(&ok);
    if (ok && t <= DriveRamDisk)
        *type = t;
    return ok && t <= DriveRamDisk;
}

// Gives names that parseType reads back; a value not listed here comes out as "fixed".
const char *typeName(quint32 type)
{
    switch (type) {
    case DriveRemovable: return "removable";
    case DriveRemote: return "remote";
    case DriveCdRom: return "cdrom";
    case DriveRamDisk: return "ramdisk";
    case DriveUnknown: return "unknown";
    default: return "fixed";
    }
}

QString configFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/orvane/drives.conf");
}

// Entries given later replace earlier ones of the same letter or share.
void mergeInto(Tables &into, const Tables &from)
{
    for (const Drive &d : from.drives) {
        // The new entry goes to the end, so the letter order is lost and callers have to run
        // sortDrives afterwards.
        into.drives.removeIf([&](const Drive &x) { return x.letter == d.letter; });
        into.drives.append(d);
    }
    for (const Share &s : from.shares) {
        // Server and share names are compared without regard to case, unlike the letters, which
        // are in upper case by now.
        into.shares.removeIf([&](const Share &x) {
            return x.server.compare(s.server, Qt::CaseInsensitive) == 0
                   && x.share.compare(s.share, Qt::CaseInsensitive) == 0;
        });
        into.shares.append(s);
    }
}

void sortDrives(Tables &t)
{
    std::sort(t.drives.begin(), t.drives.end(), [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
}

// The caller holds g_mutex. Runs once until reloadDriveTable clears the flag.
void readConfigured()
{
    if (g_configuredRead)
        return;
    // Set before reading, so a missing or rejected file is not tried again at every lookup.
    g_configuredRead = true;
    g_configured.reset();
    g_configuredAuto = false;
    bool any = false;
    Tables t;
    QFile f(configFilePath());
    if (f.open(QIODevice::ReadOnly)) {
        QStringList lines;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            // Comment lines must go before the lines are joined with semicolons; afterwards
            // nothing would show where a comment ends.
            if (!line.trimmed().startsWith(QLatin1Char('#')))
                lines.append(line);
        }
        // Parsed into a table of its own: when one entry is bad the whole file is dropped, with
        // the entries that were good.
        Tables ft;
        bool autoTok = false;
        if (parseDriveTable(lines.join(QLatin1Char(';')), &ft.drives, &ft.shares, &autoTok)) {
            any = true;
            g_configuredAuto = autoTok;
            mergeInto(t, ft);
        }
    }
    if (qEnvironmentVariableIsSet("ORVANE_DRIVES")) {
        Tables et;
        bool autoTok = false;
        if (parseDriveTable(qEnvironmentVariable("ORVANE_DRIVES"), &et.drives, &et.shares, &autoTok)) {
            // Without "auto" the variable replaces the file; with it, it adds to the file. If the
            // file has "D:=/a", then "E:=/b" leaves only E:, while "auto;E:=/b" gives D:, E: and
            // the detected drives.
            if (any && !autoTok)
                t = Tables();
            g_configuredAuto = autoTok;
            any = true;
            mergeInto(t, et);
        }
    }
    // Otherwise g_configured stays empty, which makes currentLocked use the detected drives.
    if (any)
        g_configured = t;
}

// Caller holds g_mutex; the result holds until the mutex is released.
const Tables &currentLocked()
{
    if (g_override)
        return *g_override;
    // The merged tables were built from the configuration about to be replaced.
    if (!g_configuredRead)
        g_merged.reset();
    readConfigured();
    const bool needDefaults = !g_configured || g_configuredAuto;
    // Mounts are read again once the last result is over two seconds old, so a newly plugged
    // device shows up soon without a scan for every path.
    if (needDefaults && (!g_defaults || !g_defaultsAge.isValid() || g_defaultsAge.elapsed() > 2000)) {
        g_defaults = detectDefaults();
        g_defaultsAge.start();
        g_merged.reset();
    }
    if (g_merged)
        return *g_merged;
    // The detected drives go in first, so a configured entry takes over its letter.
    Tables t;
    if (needDefaults)
        t = *g_defaults;
    if (g_configured)
        mergeInto(t, *g_configured);
    sortDrives(t);
    g_merged = std::move(t);
    return *g_merged;
}

} // namespace

QList<Drive> drives()
{
    QMutexLocker lock(&g_mutex);
    // The copy is made before the lock is released, so the caller keeps a consistent list whatever
    // changes later.
    return currentLocked().drives;
}

QList<Share> shares()
{
    QMutexLocker lock(&g_mutex);
    return currentLocked().shares;
}

// The letter may be in either case. drive may be null, and is left untouched when nothing is
// found.
bool findDrive(QChar letter, Drive *drive)
{
    const QChar up = letter.toUpper();
    QMutexLocker lock(&g_mutex);
    if (g_override) {
        for (const Drive &d : std::as_const(g_override->drives)) {
            if (d.letter == up) {
                if (drive)
                    *drive = d;
                return true;
            }
        }
        return false;
    }
    const Tables &t = currentLocked();
    for (const Drive &d : t.drives) {
        if (d.letter == up) {
            if (drive)
                *drive = d;
            return true;
        }
    }
    return false;
}

// knownServer tells an unknown share on a known server from an unknown server: with only
// \\nas\docs in the table, \\NAS\music returns false but sets it to true.
bool findShare(const QString &server, const QString &share, Share *result, bool *knownServer)
{
    QMutexLocker lock(&g_mutex);
    const Tables &t = currentLocked();
    bool known = false;
    for (const Share &s : t.shares) {
        if (s.server.compare(server, Qt::CaseInsensitive) != 0)
            continue;
        known = true;
        if (s.share.compare(share, Qt::CaseInsensitive) == 0) {
            if (result)
                *result = s;
            if (knownServer)
                *knownServer = true;
            return true;
        }
    }
    if (knownServer)
        *knownServer = known;
    return false;
}

bool driveVolumePresent(const Drive &drive)
{
    if (!drive.mediumPresent)
        return false;
    // Other types, such as fixed drives, count as present without a mount check.
    const bool mounted = drive.type == DriveRemovable || drive.type == DriveRemote || drive.type == DriveCdRom;
    // The folder of an unmounted medium usually still exists, so only the mount check shows that
    // the volume is really there.
    return !(mounted && drive.checkMount) || isMountPoint(drive.root);
}

// With the mount check off, an existing folder is enough; stat follows links, so a link to a
// folder counts.
bool shareVolumePresent(const Share &share)
{
    if (share.checkMount)
        return isMountPoint(share.root);
    struct stat st;
    return ::stat(QFile::encodeName(share.root).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Of several drives with one letter the last wins. Shares are kept as given, and findShare takes
// the first match.
void setDriveTable(const QList<Drive> &drives, const QList<Share> &shares)
{
    Tables t;
    for (Drive d : drives) {
        d.letter = d.letter.toUpper();
        d.root = cleanRoot(d.root);
        t.drives.removeIf([&](const Drive &x) { return x.letter == d.letter; });
        t.drives.append(d);
    }
    for (Share s : shares) {
        s.root = cleanRoot(s.root);
        t.shares.append(s);
    }
    sortDrives(t);
    QMutexLocker lock(&g_mutex);
    g_override = t;
}

// Lookups go back to the configured and detected tables, which are not read anew for this.
void clearDriveTable()
{
    QMutexLocker lock(&g_mutex);
    g_override.reset();
}

// Only marks things as stale; the next lookup does the reading. A table set by setDriveTable stays
// in force.
void reloadDriveTable()
{
    QMutexLocker lock(&g_mutex);
    g_configuredRead = false;
    g_defaults.reset();
    g_merged.reset();
}

// Entries are separated by semicolons and look like "D:=/mnt/usb,type=removable,label=Data" or
// "\\nas\docs=/srv/docs,user=ann". There is no quoting, so a value cannot hold a comma or
// semicolon. Results are appended to the lists. A bad entry is skipped and a bad option ignored,
// but either makes the result false while the rest is still delivered.
bool parseDriveTable(const QString &text, QList<Drive> *drives, QList<Share> *shares, bool *includeDefaults)
{
    bool ok = true;
    if (includeDefaults)
        *includeDefaults = false;
    const QStringList entries = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString entry : entries) {
        entry = entry.trimmed();
        if (entry.isEmpty())
            continue;
        if (entry.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
            if (includeDefaults)
                *includeDefaults = true;
            continue;
        }
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // No "=" at all, or nothing before it.
        if (eq <= 0) {
            ok = false;
            continue;
        }
        const QString key = entry.left(eq).trimmed();
        QStringList parts = entry.mid(eq + 1).split(QLatin1Char(','));
        const QString root = parts.takeFirst().trimmed();
        if (root.isEmpty()) {
            ok = false;
            continue;
        }
        if (key.startsWith(QLatin1String("\\\\"))) {
            const QStringList names = key.mid(2).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
            // The key must be exactly server and share; a deeper folder belongs in the root.
            if (names.size() != 2) {
                ok = false;
                continue;
            }
            Share s;
            s.server = names[0];
            s.share = names[1];
            s.root = cleanRoot(root);
            for (const QString &p : parts) {
                const qsizetype e = p.indexOf(QLatin1Char('='));
                const QString name = p.left(e).trimmed().toLower(), value = e < 0 ? QString() : p.mid(e + 1).trimmed();
                // A plain password is turned into a salted digest at once, while one that starts
                // with "sha256:" is taken over, so the Share never carries the plain text.
                if (name == QLatin1String("user"))
                    s.user = value;
                else if (name == QLatin1String("password"))
                    s.passwordDigest = value.startsWith(QLatin1String("sha256:")) ? value : sharePasswordDigest(value);
                else if (name == QLatin1String("mountcheck"))
                    s.checkMount = parseBool(value);
                else
                    ok = false;
            }
            if (shares)
                shares->append(s);
            continue;
        }
        // The limit at 'z' keeps the letters to A-Z in either case; isLetter alone would let in
        // accented and other scripts' letters.
        if (key.size() != 2 || key[1] != QLatin1Char(':') || !key[0].isLetter() || key[0].unicode() > 'z') {
            ok = false;
            continue;
        }
        Drive d;
        d.letter = key[0].toUpper();
        d.root = cleanRoot(root);
        for (const QString &p : parts) {
            const qsizetype e = p.indexOf(QLatin1Char('='));
            // Without "=" e is -1 and left(-1) returns the whole text, so a bare "usb" is a known
            // name with an empty value, which reads as false.
            const QString name = p.left(e).trimmed().toLower(), value = e < 0 ? QString() : p.mid(e + 1).trimmed();
            if (name == QLatin1String("label")) {
                d.label = value;
            } else if (name == QLatin1String("type")) {
                // parseType stands first so that it still runs after an earlier error has cleared
                // ok.
                ok = parseType(value, &d.type) && ok;
            } else if (name == QLatin1String("serial")) {
                bool good = false;
                // "1A2B-3C4D" is read as hexadecimal 1A2B3C4D, with or without the dash.
                d.serial = QString(value).remove(QLatin1Char('-')).toUInt(&good, 16);
                ok = good && ok;
            } else if (name == QLatin1String("fs")) {
                d.fileSystem = value;
            } else if (name == QLatin1String("usb")) {
                d.usb = parseBool(value);
            } else if (name == QLatin1String("present")) {
                d.mediumPresent = parseBool(value);
            } else if (name == QLatin1String("guid")) {
                d.guid = value;
            } else if (name == QLatin1String("mountcheck")) {
                d.checkMount = parseBool(value);
            } else {
                ok = false;
            }
        }
        if (drives)
            drives->append(d);
    }
    return ok;
}

// Writes the form parseDriveTable reads, leaving out empty fields and flags in their usual state.
QString driveTableText(const QList<Drive> &drives, const QList<Share> &shares)
{
    QStringList out;
    for (const Drive &d : drives) {
        QString e = QString(d.letter) + QStringLiteral(":=") + d.root;
        if (!d.label.isEmpty())
            e += QStringLiteral(",label=") + d.label;
        if (d.type != DriveFixed)
            e += QStringLiteral(",type=") + QLatin1String(typeName(d.type));
        // Two halves of four digits, padded with zeros: 0x12 gives "0000-0012". toUpper also
        // changes the key to "SERIAL", which is fine because the parser lowers option names.
        if (d.serial)
            e += QStringLiteral(",serial=%1-%2").arg(d.serial >> 16, 4, 16, QLatin1Char('0')).arg(d.serial & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
        if (!d.fileSystem.isEmpty())
            e += QStringLiteral(",fs=") + d.fileSystem;
        if (d.usb)
            e += QStringLiteral(",usb=1");
        if (!d.mediumPresent)
            e += QStringLiteral(",present=0");
        if (!d.guid.isEmpty())
            e += QStringLiteral(",guid=") + d.guid;
        if (!d.checkMount)
            e += QStringLiteral(",mountcheck=0");
        out.append(e);
    }
    for (const Share &s : shares) {
        QString e = QStringLiteral("\\\\") + s.server + QLatin1Char('\\') + s.share + QLatin1Char('=') + s.root;
        if (!s.user.isEmpty())
            e += QStringLiteral(",user=") + s.user;
        // The digest's "sha256:" prefix keeps parseDriveTable from hashing it a second time.
        if (!s.passwordDigest.isEmpty())
            e += QStringLiteral(",password=") + s.passwordDigest;
        if (!s.checkMount)
            e += QStringLiteral(",mountcheck=0");
        out.append(e);
    }
    return out.join(QLatin1Char(';'));
}

namespace {
// Used both to make and to check a digest; a change to the order or encoding here would invalidate
// stored digests.
QByteArray digestWithSalt(const QByteArray &salt, const QString &password)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(salt);
    h.addData(password.toUtf8());
    return h.result();
}
} // namespace

// The result is "sha256:", 32 hex digits of salt, a colon and 64 hex digits of hash. The random
// salt makes it differ on each call, so two results cannot be compared for equality; use
// checkShareCredentials.
QString sharePasswordDigest(const QString &password)
{
    QByteArray salt(16, Qt::Uninitialized);
    // fillRange counts in 32-bit words: 16 bytes are 4 words, which overwrite the whole
    // uninitialized buffer.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return QStringLiteral("sha256:") + QString::fromLatin1(salt.toHex()) + QLatin1Char(':')
           + QString::fromLatin1(digestWithSalt(salt, password).toHex());
}

// A share without a user accepts any name, and one without a digest any password; the name is
// compared without regard to case, the password exactly.
bool checkShareCredentials(const Share &share, const QString &user, const QString &password)
{
    if (!share.user.isEmpty() && share.user.compare(user, Qt::CaseInsensitive) != 0)
        return false;
    if (share.passwordDigest.isEmpty())
        return true;
    const QStringList parts = share.passwordDigest.split(QLatin1Char(':'));
    // A stored digest in another form refuses access rather than counting as no password.
    if (parts.size() != 3 || parts[0] != QLatin1String("sha256"))
        return false;
    const QByteArray salt = QByteArray::fromHex(parts[1].toLatin1());
    const QByteArray want = QByteArray::fromHex(parts[2].toLatin1());
    const QByteArray got = digestWithSalt(salt, password);
    // constant-time comparison
    if (want.size() != got.size())
        return false;
    // Collects the differing bits of all bytes and stays 0 only when every byte matches.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < got.size(); ++i)
        diff |= uchar(got[i] ^ want[i]);
    return diff == 0;
}

} // namespace win
