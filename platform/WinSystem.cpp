/*
 * Answers Windows-style questions about the system from what the host offers: os-release and uname
 * for version and architecture, the session bus for a screen reader, and host folders turned into
 * Windows paths by fromHostPath. Apart from TEMP and TMP, an environment lookup tries the host's
 * variables first and then derivedVariable, which builds the Windows ones from the folder, user
 * and computer name functions; expandEnvironmentStrings rests on that lookup. The private
 * temporary folder is created or checked again on each request. Version facts are read once, and a
 * replacement temporary folder is remembered behind a mutex.
 */
#include "WinSystem.h"

#include "WinAccounts.h"
#include "WinPath.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace win {

namespace {

// The first of the two files that opens decides: when the key is missing there, the result is
// empty and the second file is not read.
QString osReleaseValue(const QByteArray &key)
{
    for (const char *name : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile f(QString::fromLatin1(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            // The "=" belongs to the comparison, so a key does not match a longer one that begins
            // with it, as VERSION would match VERSION_ID.
            if (!line.startsWith(key + '='))
                continue;
            QByteArray v = line.mid(key.size() + 1);
            // One pair of equal quotes is dropped: "Debian" in quotes gives Debian. The size test
            // keeps a lone quote from counting as both the opening and the closing one.
            if (v.size() >= 2 && (v.startsWith('"') || v.startsWith('\'')) && v.endsWith(v.at(0)))
                v = v.mid(1, v.size() - 2);
            return QString::fromUtf8(v);
        }
        return {};
    }
    return {};
}

QString stripSlash(QString p)
{
    // "/home/ann//" becomes "/home/ann"; the size test leaves the root "/" whole.
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

QString windowsFolder(const QString &host)
{
    return host.isEmpty() ? QString() : fromHostPath(host);
}

} // namespace

namespace {

HostVersionFacts readHostVersionFacts()
{
    HostVersionFacts f;
    QString pretty = osReleaseValue("PRETTY_NAME");
    if (pretty.isEmpty())
        pretty = QSysInfo::prettyProductName();
    f.productName = osReleaseValue("NAME");
    if (f.productName.isEmpty())
        f.productName = QSysInfo::productType();
    const QString kernel = QSysInfo::kernelType() + u' ' + QSysInfo::kernelVersion();
    f.displayVersion = pretty.isEmpty() ? kernel : pretty + QStringLiteral(", ") + kernel;
    return f;
}

} // namespace

HostVersionFacts hostVersionFacts()
{
    // The system does not change while the program runs: read once.
    static const HostVersionFacts facts = readHostVersionFacts();
    return facts;
}

quint16 nativeProcessorArchitecture()
{
    // The answer comes from the running kernel, not from the architecture this program was built
    // for.
    utsname u{};
    if (::uname(&u) != 0)
        return ProcessorArchitectureUnknown;
    const QByteArray m(u.machine);
    if (m == "x86_64" || m == "amd64")
        return ProcessorArchitectureAmd64;
    if (m == "aarch64" || m == "arm64")
        return ProcessorArchitectureArm64;
    // Must stay after the 64-bit test, because "arm64" also begins with "arm".
    if (m.startsWith("arm"))
        return ProcessorArchitectureArm;
    if (m == "ia64")
        return ProcessorArchitectureIa64;
    // Takes i386, i486, i586 and i686: four characters, of which only the third may differ.
    if (m.size() == 4 && m.startsWith('i') && m.endsWith("86"))
        return ProcessorArchitectureIntel;
    return ProcessorArchitectureUnknown;
}

bool isWow64Process()
{
    return false;
}

quint32 productInfo(quint32, quint32, quint32, quint32)
{
    return 0;
}

bool screenReaderActive()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusInterface props(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                         QStringLiteral("org.freedesktop.DBus.Properties"), bus);
    if (!props.isValid())
        return false;
    // The call blocks its caller, so it is limited to half a second; a late or failed reply counts
    // as no screen reader.
    props.setTimeout(500);
    const QDBusReply<QDBusVariant> reply =
        props.call(QStringLiteral("Get"), QStringLiteral("org.a11y.Status"), QStringLiteral("ScreenReaderEnabled"));
    return reply.isValid() && reply.value().variant().toBool();
}

QString windowsDirectory()
{
    return windowsFolder(QStringLiteral("/usr"));
}

QString systemDirectory()
{
    return windowsFolder(QStringLiteral("/usr/bin"));
}

QString computerName()
{
    QString name = QSysInfo::machineHostName().section(u'.', 0, 0).toUpper();
    // A host named "build-server-north.lan" gives "BUILD-SERVER-NO".
    return name.left(15);
}

namespace {

// Expects the name in upper case, as getEnvironmentVariable passes it; a name not listed here
// gives an empty text.
QString derivedVariable(const QString &upper)
{
    auto loc = [](QStandardPaths::StandardLocation l) {
        return windowsFolder(stripSlash(QStandardPaths::writableLocation(l)));
    };
    if (upper == QLatin1String("USERPROFILE"))
        return loc(QStandardPaths::HomeLocation);
    if (upper == QLatin1String("HOMEDRIVE") || upper == QLatin1String("SYSTEMDRIVE")) {
        const QString p = upper == QLatin1String("HOMEDRIVE") ? loc(QStandardPaths::HomeLocation) : windowsDirectory();
        // With a home folder of "H:\ann", HOMEDRIVE is "H:" and HOMEPATH "\ann". A path that does
        // not begin with a drive letter leaves both empty.
        return p.size() >= 2 && p.at(1) == u':' ? p.left(2) : QString();
    }
    if (upper == QLatin1String("HOMEPATH")) {
        const QString p = loc(QStandardPaths::HomeLocation);
        return p.size() >= 2 && p.at(1) == u':' ? p.mid(2) : QString();
    }
    if (upper == QLatin1String("APPDATA"))
        return loc(QStandardPaths::GenericConfigLocation);
    if (upper == QLatin1String("LOCALAPPDATA"))
        return loc(QStandardPaths::GenericDataLocation);
    if (upper == QLatin1String("ALLUSERSPROFILE") || upper == QLatin1String("PROGRAMDATA"))
        return windowsFolder(QStringLiteral("/etc/xdg"));
    if (upper == QLatin1String("PUBLIC"))
        return loc(QStandardPaths::PublicShareLocation);
    if (upper == QLatin1String("PROGRAMFILES") || upper == QLatin1String("PROGRAMW6432"))
        return windowsFolder(QStringLiteral("/opt"));
    if (upper == QLatin1String("COMMONPROGRAMFILES") || upper == QLatin1String("COMMONPROGRAMW6432"))
        return windowsFolder(QStringLiteral("/usr/share"));
    if (upper == QLatin1String("SYSTEMROOT") || upper == QLatin1String("WINDIR"))
        return windowsDirectory();
    if (upper == QLatin1String("TEMP") || upper == QLatin1String("TMP")) {
        QString t = tempPath();
        // The variables carry no trailing backslash, unlike tempPath(). A bare root such as "T:\"
        // has three characters and keeps it, since "T:" alone means the current folder of that
        // drive.
        if (t.size() > 3 && t.endsWith(u'\\'))
            t.chop(1);
        return t;
    }
    if (upper == QLatin1String("USERNAME"))
        return processUserName();
    if (upper == QLatin1String("USERDOMAIN") || upper == QLatin1String("COMPUTERNAME"))
        return computerName();
    return {};
}

} // namespace

QString getEnvironmentVariable(const QString &name)
{
    if (name.isEmpty())
        return {};
    const QString upper = name.toUpper();
    // The host's own TEMP, TMP and USERPROFILE would be host paths: only the Windows forms count.
    static const QStringList derivedOnly = {QStringLiteral("TEMP"), QStringLiteral("TMP")};
    if (!derivedOnly.contains(upper)) {
        // The exact spelling wins over variables that differ only in case, which a host
        // environment may hold side by side. An empty value counts as not set and the search goes
        // on.
        const QString exact = qEnvironmentVariable(name.toLocal8Bit().constData());
        if (!exact.isEmpty())
            return exact;
        for (char **e = environ; e && *e; ++e) {
            const QString entry = QString::fromLocal8Bit(*e);
            const qsizetype eq = entry.indexOf(u'=');
            // For "path" and the entry "PATH=/usr/bin", eq is 4 and the value starts at index 5.
            if (eq > 0 && entry.left(eq).compare(name, Qt::CaseInsensitive) == 0)
                return entry.mid(eq + 1);
        }
    }
    return derivedVariable(upper);
}

// One pass from left to right: a value that was put in is not searched for further names. A "%"
// without a partner is copied with the rest of the text.
QString expandEnvironmentStrings(const QString &text)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype start = text.indexOf(u'%', i);
        if (start < 0) {
            out += text.mid(i);
            break;
        }
        const qsizetype end = text.indexOf(u'%', start + 1);
        if (end < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, start - i);
        const QString name = text.mid(start + 1, end - start - 1);
        const QString value = name.isEmpty() ? QString() : getEnvironmentVariable(name);
        if (value.isEmpty()) {
            // An unknown name goes back with both its signs, and so does the empty name: "50%%"
            // has its signs at 2 and 3, gets "%%" back and ends at index 4.
            out += u'%' + name + u'%';
            i = end + 1;
            continue;
        }
        out += value;
        i = end + 1;
    }
    return out;
}

namespace {

// A folder of the user's own: a real folder (no link), owned by the user, closed to others.
bool privateFolder(const QByteArray &path)
{
    // lstat looks at the entry itself, so a link to a folder is refused even when its target would
    // pass.
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Group and other bits must be clear: 0755 leaves 055, so the folder is first narrowed to
    // 0700. If that fails, it is not accepted.
    return (st.st_mode & 077) == 0 || ::chmod(path.constData(), 0700) == 0;
}

} // namespace

namespace {

// The host's temporary folder: TMPDIR when it names a folder that is there, else "/tmp".
QString hostTempBase()
{
    // TMPDIR when it names a folder that is there (Qt gives an empty text for one that is not),
    // else the system's own.
    const QString given = QDir::tempPath();
    struct stat st{};
    if (!given.isEmpty() && ::stat(QFile::encodeName(given).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return stripSlash(given);
    return QStringLiteral("/tmp");
}

} // namespace

QString hostTempFolder()
{
    const QString base = hostTempBase();
    const QString folder = base + QStringLiteral("/orvane-") + QString::number(::geteuid());
    const QByteArray enc = QFile::encodeName(folder);
    // EEXIST is the normal case after the first request. It says nothing about who made the entry,
    // which is why privateFolder has the last word.
    if ((::mkdir(enc.constData(), 0700) == 0 || errno == EEXIST) && privateFolder(enc))
        return folder;
    // The usual name is taken by someone else (or is a link): a fresh private folder of a
    // name nobody can foresee, kept for this process. Never the shared folder itself.
    static QMutex mutex;
    // Kept by base, because the host's temporary folder can change while the program runs.
    static QHash<QString, QString> chosen;    // base -> folder
    QMutexLocker lock(&mutex);
    const QString known = chosen.value(base);
    // Checked again on each use: the folder may have been removed or replaced since it was made.
    if (!known.isEmpty() && privateFolder(QFile::encodeName(known)))
        return known;
    // mkdtemp creates the folder with mode 0700 and writes the chosen name over the six X's, so
    // afterwards pattern holds the real path.
    QByteArray pattern = enc + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return QString();
    const QString made = QFile::decodeName(pattern);
    chosen.insert(base, made);
    return made;
}

QString tempPath()
{
    QString p = windowsFolder(hostTempFolder());
    if (!p.isEmpty() && !p.endsWith(u'\\'))
        p += u'\\';
    return p;
}

QString currentDirectory()
{
    return fromHostPath(QDir::currentPath());
}

void chooseOffscreenWithoutDisplay(bool hidden)
{
    // A platform already named in the environment wins, even over a request to stay hidden.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    if (hidden || (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace win
