/*
 * Keeps a process-wide list of share connections and answers connect, cancel and query calls with
 * Windows error codes, which are also stored with setLastError. A connection attempt passes the
 * scripted errors, the share table, the credential check and the drive letter checks, in that
 * order, before it is recorded. One mutex guards the list, the scripts and the attempt counters.
 * Connections made here are not entered in the drive table, so letter lookups have to ask both.
 */
#include "platform/WinNet.h"

#include "platform/WinDrives.h"
#include "platform/WinError.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <pwd.h>
#include <unistd.h>

namespace win {

namespace {

// A share can have several entries, one per drive letter and at most one without a letter, all for
// the same user.
struct Connection
{
    QString remoteName; // "\\server\share" as given first
    QString localName;  // "X:" or empty
    QString user;
};

struct Script
{
    // Used up from the front, one per attempt; a 0 lets that attempt go on to the normal checks.
    QList<quint32> errors;
    bool repeatLast = false;
};

struct NetState
{
    QMutex mutex;
    QList<Connection> connections;
    QHash<QString, Script> scripts;  // key: lower-case remote name
    QHash<QString, int> attempts;
};

NetState &state()
{
    static NetState s;
    return s;
}

// "\\server\share" of a remote name or a path below it; empty when it is none.
QString shareRoot(const QString &name, QString *server = nullptr, QString *share = nullptr)
{
    if (!name.startsWith(QLatin1String("\\\\")))
        return {};
    const QStringList parts = name.mid(2).split(QLatin1Char('\\'));
    if (parts.size() < 2 || parts.at(0).isEmpty() || parts.at(1).isEmpty())
        return {};
    if (server)
        *server = parts.at(0);
    if (share)
        *share = parts.at(1);
    // Anything below the share is dropped: "\\srv\docs\a" gives "\\srv\docs".
    return QStringLiteral("\\\\") + parts.at(0) + QLatin1Char('\\') + parts.at(1);
}

QString keyOf(const QString &remote)
{
    // Scripts and counters must use the same key as WNetAddConnection2, which lowers the share
    // root in the same way.
    return shareRoot(remote).toLower();
}

QString processUserName()
{
    if (const passwd *pw = getpwuid(geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    // A user id without an account entry is given as its number.
    return QString::number(geteuid());
}

bool isDriveName(const QString &name)
{
    // Looks at the first two characters only, so "X:\dir" passes too; callers that need a bare
    // drive must limit the length themselves.
    return name.length() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter();
}

} // namespace

quint32 WNetAddConnection2(const NetResource &resource, const QString *password, const QString *user,
                           quint32 flags)
{
    Q_UNUSED(flags);
    QString server, shareName;
    const QString remote = shareRoot(resource.remoteName, &server, &shareName);
    NetState &s = state();
    // Held to the end, so that no other thread can take the letter or the share between the checks
    // and the append.
    QMutexLocker lock(&s.mutex);
    const QString key = remote.toLower();
    // One extra character is allowed, for a trailing backslash: "\\srv\docs\" is accepted,
    // "\\srv\docs\a" is refused.
    if (remote.isEmpty() || resource.remoteName.length() > remote.length() + 1) {
        setLastError(ErrorBadNetName);
        return ErrorBadNetName;
    }
    // Counted before the script is asked, so scripted failures are included; malformed names are
    // not.
    ++s.attempts[key];

    auto it = s.scripts.find(key);
    if (it != s.scripts.end() && !it->errors.isEmpty()) {
        const quint32 e = it->errors.first();
        // Errors {53, 1326} answer two attempts and are then gone; with repeatLast, 1326 stays in
        // the list and answers all later ones.
        if (it->errors.size() > 1 || !it->repeatLast)
            it->errors.removeFirst();
        if (it->errors.isEmpty())
            s.scripts.erase(it);
        if (e != 0) {
            setLastError(e);
            return e;
        }
    }

    Share sh;
    bool knownServer = false;
    if (!findShare(server, shareName, &sh, &knownServer)) {
        const quint32 e = knownServer ? ErrorBadNetName : ErrorBadNetPath;
        setLastError(e);
        return e;
    }
    // A share whose host folder is missing is reported like an unknown server.
    if (!QFileInfo(sh.root).isDir()) {
        setLastError(ErrorBadNetPath);
        return ErrorBadNetPath;
    }
    // Only a null pointer selects the default; an empty string is passed on as an empty user name.
    const QString userName = user ? *user : processUserName();
    const QString pass = password ? *password : QString();
    if (!checkShareCredentials(sh, userName, pass)) {
        setLastError(ErrorLogonFailure);
        return ErrorLogonFailure;
    }

    QString local = resource.localName.toUpper();
    if (!local.isEmpty()) {
        if (!isDriveName(local)) {
            setLastError(ErrorBadDevice);
            return ErrorBadDevice;
        }
        local = local.left(2);
        Drive d;
        // The drive table does not know the letters connected here, so the list is searched as
        // well.
        if (findDrive(local.at(0), &d)) {
            setLastError(ErrorAlreadyAssigned);
            return ErrorAlreadyAssigned;
        }
        for (const Connection &c : s.connections)
            if (c.localName.compare(local, Qt::CaseInsensitive) == 0) {
                setLastError(ErrorAlreadyAssigned);
                return ErrorAlreadyAssigned;
            }
    }
    for (const Connection &c : s.connections) {
        if (c.remoteName.compare(remote, Qt::CaseInsensitive) != 0)
            continue;
        if (c.user.compare(userName, Qt::CaseInsensitive) != 0) {
            setLastError(ErrorSessionCredentialConflict);
            return ErrorSessionCredentialConflict;
        }
        // Without a letter there is nothing to add. With a new letter the loop goes on, and a
        // further entry is appended for the same user.
        if (local.isEmpty()) {
            setLastError(0);
            return 0; // already connected for this user
        }
    }
    s.connections.append(Connection{remote, local, userName});
    setLastError(0);
    return 0;
}

quint32 WNetCancelConnection2(const QString &name, quint32 flags, bool force)
{
    Q_UNUSED(flags);
    Q_UNUSED(force);
    NetState &s = state();
    QMutexLocker lock(&s.mutex);
    // Accepts "X:" and "X:\". A longer path is taken for a remote name, has no share root and so
    // matches nothing.
    const bool drive = isDriveName(name) && name.length() <= 3;
    const QString remote = drive ? QString() : shareRoot(name);
    for (int i = 0; i < s.connections.size(); ++i) {
        const Connection &c = s.connections.at(i);
        // A remote name removes only the entry without a letter; a connection with a letter has to
        // be cancelled by that letter.
        const bool match = drive ? c.localName.compare(name.left(2), Qt::CaseInsensitive) == 0
                                 : (!remote.isEmpty() && c.localName.isEmpty()
                                    && c.remoteName.compare(remote, Qt::CaseInsensitive) == 0);
        if (match) {
            // The reference c is invalid after this, so the function must leave the loop at once.
            s.connections.removeAt(i);
            setLastError(0);
            return 0;
        }
    }
    setLastError(ErrorNotConnected);
    return ErrorNotConnected;
}

quint32 WNetGetConnection(const QString &localName, QString *remoteName)
{
    if (remoteName)
        remoteName->clear();
    if (!isDriveName(localName)) {
        setLastError(ErrorBadDevice);
        return ErrorBadDevice;
    }
    const QString local = localName.left(2).toUpper();
    {
        // The inner block releases the lock before the drive and share tables are searched.
        NetState &s = state();
        QMutexLocker lock(&s.mutex);
        for (const Connection &c : s.connections)
            if (c.localName == local) {
                if (remoteName)
                    *remoteName = c.remoteName;
                setLastError(0);
                return 0;
            }
    }
    Drive d;
    if (!findDrive(local.at(0), &d)) {
        setLastError(ErrorBadDevice);
        return ErrorBadDevice;
    }
    if (d.type == DriveRemote) {
        // Both roots are cleaned so that a trailing slash does not matter; the first share with
        // the same folder gives the name.
        const QString root = QDir::cleanPath(d.root);
        for (const Share &sh : shares())
            if (QDir::cleanPath(sh.root) == root) {
                if (remoteName)
                    *remoteName = QStringLiteral("\\\\") + sh.server + QLatin1Char('\\') + sh.share;
                setLastError(0);
                return 0;
            }
    }
    setLastError(ErrorNotConnected);
    return ErrorNotConnected;
}

quint32 WNetGetUser(const QString &name, QString *user)
{
    if (user)
        user->clear();
    NetState &s = state();
    QMutexLocker lock(&s.mutex);
    const bool drive = isDriveName(name);
    const QString remote = drive ? QString() : shareRoot(name);
    for (const Connection &c : s.connections) {
        // Unlike in WNetCancelConnection2, a remote name also finds connections that have a
        // letter, and paths below a drive or share are accepted.
        const bool match = drive ? c.localName.compare(name.left(2), Qt::CaseInsensitive) == 0
                                 : (!remote.isEmpty()
                                    && c.remoteName.compare(remote, Qt::CaseInsensitive) == 0);
        if (match) {
            if (user)
                *user = c.user;
            setLastError(0);
            return 0;
        }
    }
    setLastError(ErrorNotConnected);
    return ErrorNotConnected;
}

void scriptNetConnect(const QString &remoteName, const QList<quint32> &errors, bool repeatLast)
{
    NetState &s = state();
    QMutexLocker lock(&s.mutex);
    if (errors.isEmpty())
        s.scripts.remove(keyOf(remoteName));
    else
        s.scripts.insert(keyOf(remoteName), Script{errors, repeatLast});
}

void resetNetConnections()
{
    NetState &s = state();
    QMutexLocker lock(&s.mutex);
    s.connections.clear();
    s.scripts.clear();
    // Counters restart too, so the next test counts from 0.
    s.attempts.clear();
}

int netConnectAttempts(const QString &remoteName)
{
    NetState &s = state();
    QMutexLocker lock(&s.mutex);
    return s.attempts.value(keyOf(remoteName));
}

} // namespace win
