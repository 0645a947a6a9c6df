/*
 * Holds one connection per share in a process-wide hash, which decides whether a share with stored
 * credentials may be used. Drive letters are passed to the drive table through
 * detail::setConnectedDrive and taken out again on cancel, so hash and table have to change
 * together. Letter queries read the drive table first; the user comes from the hash. The mutex is
 * not recursive and is held during several drive table calls, so these must not call back into
 * functions here that lock it.
 */
#include "WinNetwork.h"

#include "WinDrives.h"
#include "WinError.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <pwd.h>
#include <unistd.h>

namespace win {

namespace {

struct Connection
{
    QString remote;     // "\\server\share" as given
    QString user;
    // Null when the connection has no drive letter.
    QChar letter;
};

QMutex g_mutex;
QHash<QString, Connection> g_connections;   // key: upper-case "\\SERVER\SHARE"

QString keyOf(const Share &s)
{
    // Built from the table entry, not from the caller's text, so every accepted spelling of a
    // share leads to the same key.
    return QStringLiteral("\\\\") + s.server.toUpper() + QLatin1Char('\\') + s.share.toUpper();
}

// Finds the share of a remote name; the Windows error when there is none.
quint32 shareOf(const QString &remoteName, Share *share)
{
    if (!remoteName.startsWith(QLatin1String("\\\\")) && !remoteName.startsWith(QLatin1String("//")))
        return ErrorBadNetPath;
    // Both kinds of slash separate, and empty parts are skipped: "//srv/docs/" is accepted, while
    // "\\srv\docs\a" has three parts and is refused.
    const QStringList parts = remoteName.mid(2).split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return ErrorBadNetPath;
    bool knownServer = false;
    if (!findShare(parts[0], parts[1], share, &knownServer))
        return knownServer ? ErrorBadNetName : ErrorBadNetPath;
    return ErrorSuccess;
}

bool isLetter(const QString &name)
{
    // Only "Z:" and "Z:\" count, and the limit of 128 keeps out letters of other scripts.
    return (name.size() == 2 || (name.size() == 3 && name[2] == QLatin1Char('\\'))) && name[1] == QLatin1Char(':')
           && name[0].isLetter() && name[0].unicode() < 128;
}

} // namespace

QString currentUserName()
{
    if (const passwd *pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

quint32 addConnection(const QString &remoteName, const QString &password, const QString &user,
                      const QString &localName, quint32 flags)
{
    Share share;
    if (const quint32 e = shareOf(remoteName, &share))
        return e;
    const QString who = user.isEmpty() ? currentUserName() : user;
    // A share that stores neither user nor password skips the check and accepts any user.
    const bool needsCredentials = !share.user.isEmpty() || !share.passwordDigest.isEmpty();
    if (needsCredentials && !checkShareCredentials(share, who, password))
        return (flags & (ConnectInteractive | ConnectPrompt)) ? ErrorCancelled : ErrorLogonFailure;
    const QString key = keyOf(share);
    QMutexLocker lock(&g_mutex);
    auto it = g_connections.find(key);
    // For a share without credentials another user is no conflict; the entry then keeps the user
    // who connected first.
    if (it != g_connections.end() && needsCredentials && it->user.compare(who, Qt::CaseInsensitive) != 0)
        return ErrorSessionCredentialConflict;
    QChar letter;
    if (!localName.isEmpty()) {
        if (!isLetter(localName))
            return ErrorInvalidParameter;
        letter = localName[0].toUpper();
        // Tested before the drive table and the hash are changed, so a refused letter leaves both
        // as they were.
        if (findDrive(letter, nullptr))
            return ErrorAlreadyAssigned;
        Drive d;
        d.letter = letter;
        d.root = share.root;
        d.type = DriveRemote;
        d.remoteName = QStringLiteral("\\\\") + share.server + QLatin1Char('\\') + share.share;
        detail::setConnectedDrive(d);
    }
    if (it == g_connections.end())
        it = g_connections.insert(key, Connection{remoteName, who, letter});
    else if (!letter.isNull())
        it->letter = letter;
    return ErrorSuccess;
}

quint32 cancelConnection(const QString &name, bool force)
{
    Q_UNUSED(force)
    QMutexLocker lock(&g_mutex);
    // Cancelling by letter ends the whole connection, not just the letter, so a share with
    // credentials needs a new addConnection afterwards.
    if (isLetter(name)) {
        const QChar letter = name[0].toUpper();
        for (auto it = g_connections.begin(); it != g_connections.end(); ++it) {
            if (it->letter == letter) {
                detail::removeConnectedDrive(letter);
                g_connections.erase(it);
                return ErrorSuccess;
            }
        }
        return ErrorNotConnected;
    }
    Share share;
    if (shareOf(name, &share) != ErrorSuccess)
        return ErrorNotConnected;
    const auto it = g_connections.find(keyOf(share));
    if (it == g_connections.end())
        return ErrorNotConnected;
    // Has to come before the erase, because the letter is known only from the entry.
    if (!it->letter.isNull())
        detail::removeConnectedDrive(it->letter);
    g_connections.erase(it);
    return ErrorSuccess;
}

quint32 getConnection(const QString &localName, QString *remoteName)
{
    if (!isLetter(localName))
        return ErrorBadNetPath;
    Drive d;
    // Asks the drive table, so a drive with a remote name is found even if addConnection did not
    // create it. On failure the output is left untouched.
    if (!findDrive(localName[0], &d) || d.remoteName.isEmpty())
        return ErrorNotConnected;
    *remoteName = d.remoteName;
    return ErrorSuccess;
}

quint32 getConnectionUser(const QString &name, QString *user)
{
    QString remote = name;
    // Turns a letter into its share name first. This runs before the lock is taken, and a remote
    // drive without an entry in the hash still ends as not connected.
    if (isLetter(name) && getConnection(name, &remote) != ErrorSuccess)
        return ErrorNotConnected;
    Share share;
    if (shareOf(remote, &share) != ErrorSuccess)
        return ErrorNotConnected;
    QMutexLocker lock(&g_mutex);
    const auto it = g_connections.constFind(keyOf(share));
    if (it == g_connections.constEnd())
        return ErrorNotConnected;
    *user = it->user;
    return ErrorSuccess;
}

namespace detail {
void resetConnections()
{
    QMutexLocker lock(&g_mutex);
    // The drives go first, since clearing the hash would lose their letters.
    for (const Connection &c : std::as_const(g_connections)) {
        if (!c.letter.isNull())
            removeConnectedDrive(c.letter);
    }
    g_connections.clear();
}

bool shareUsable(const Share &share)
{
    if (share.user.isEmpty() && share.passwordDigest.isEmpty())
        return true;
    QMutexLocker lock(&g_mutex);
    // The entry alone is enough, because addConnection stores one for such a share only after its
    // credentials matched.
    return g_connections.contains(keyOf(share));
}
} // namespace detail

} // namespace win
