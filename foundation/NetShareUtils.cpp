#include "foundation/NetShareUtils.h"

#include "foundation/DriveUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinError.h"
#include "platform/WinFile.h"
#include "platform/WinPath.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <QThread>

#include <algorithm>

namespace {

// Server and share part of a "\\" path, without trailing "\".
QString shareOfPath(const QString &path)
{
    const QStringList parts = path.mid(2).split(QLatin1Char('\\'));
    QString r = QStringLiteral("\\\\") + parts.value(0);
    if (parts.size() > 1)
        r += QLatin1Char('\\') + parts.at(1);
    return r;
}

// Creates an empty file that must not exist yet; 0 or the Windows error (80 when it exists).
int createNewFile(const QString &path)
{
    win::Handle h = win::createFile(LongPath(path), win::GenericWrite, win::ShareNone, win::CreateNew);
    if (h == win::InvalidHandle)
        return int(win::lastError());
    win::closeHandle(h);
    return 0;
}

bool isDrivePath(const QString &path)
{
    return path.length() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter();
}

// Adds a connection, up to 3 attempts 1 second apart while the network name is gone (64).
int addWithRetries(const TNetShareConnection &connection, const TNetResource &res, const QString *password,
                   const QString *user, quint32 flags, std::initializer_list<int> alsoSuccess)
{
    int r = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0)
            connection.WaitBeforeRetry(1000);
        r = int(win::WNetAddConnection2(res, password, user, flags));
        if (r != int(win::ErrorNetNameDeleted))
            break;
    }
    for (int ok : alsoSuccess)
        if (r == ok)
            return 0;
    return r;
}

// Errors that say the server or the share cannot be reached at all: a logon prompt cannot help,
// so the system would fail without showing one.
bool isUnreachable(int error)
{
    switch (error) {
    case 51:   // remote computer not available
    case 53:   // network path not found
    case 59:   // unexpected network error
    case 64:   // network name no longer available
    case 67:   // network name not found
    case 121:  // semaphore time-out
    case 1203: // no network provider accepted the path
    case 1222: // no network
    case 1231: // network location cannot be reached
        return true;
    default:
        return false;
    }
}

} // namespace

TNetShareConnection::~TNetShareConnection() { CancelNetworkConnections(*this); }

void TNetShareConnection::WaitBeforeRetry(int ms) const
{
    if (m_wait)
        m_wait(ms);
    else
        QThread::msleep(ulong(ms));
}


int BuildNetResource(const QString &path, TNetResource &resource)
{
    resource = TNetResource{};
    resource.scope = win::ResourceGlobalNet;
    resource.type = win::ResourceTypeDisk;
    resource.usage = win::ResourceUsageConnectable;
    if (path.startsWith(QLatin1String("\\\\"))) {
        resource.remoteName = shareOfPath(path);
        return int(win::ErrorNotConnected);
    }
    if (!isDrivePath(path))
        return int(win::ErrorNotConnected);
    resource.localName = path.left(2).toUpper();
    QString remote;
    const int r = int(win::WNetGetConnection(resource.localName, &remote));
    resource.remoteName = remote.left(1024);
    return r;
}

void ReleaseNetResource(TNetResource &resource)
{
    resource.localName.clear();
    resource.remoteName.clear();
}

int ConnectNetworkShare(TNetShareConnection &connection, const QString &path, const QString &currentUser,
                        const TUserAccount &account, bool prompt, bool skipWriteTest)
{
    connection.Share.clear();
    connection.User.clear();
    INetLogonPrompter *prompter = connection.LogonPrompter();
    TNetResource res;
    int r = BuildNetResource(path, res);
    if (r != 0) {
        if (!account.Username.isEmpty()) {
            r = addWithRetries(connection, res, &account.Password, &account.Username, win::ConnectTemporary,
                               {int(win::ErrorAlreadyAssigned), int(win::ErrorDeviceAlreadyRemembered)});
            if (r == 0)
                connection.User = account.Username;
        } else if (!res.remoteName.isEmpty() && DirectoryExists(res.remoteName, true)) {
            r = 0;
        } else {
            QString user;
            const int u = int(win::WNetGetUser(res.remoteName, &user));
            if (u == int(win::ErrorNotConnected)) {
                if (!currentUser.isEmpty())
                    r = addWithRetries(connection, res, nullptr, &currentUser, 0,
                                       {int(win::ErrorAlreadyAssigned),
                                        int(win::ErrorDeviceAlreadyRemembered),
                                        int(win::ErrorSessionCredentialConflict)});
                else
                    r = int(win::ErrorLogonFailure);
            }
        }
    }

    if (r == 0) {
        connection.Share = res.remoteName;
    } else if (r != int(win::ErrorBadNetPath)) {
        if (prompt) {
            // Bounded: the prompt is shown only when one can be shown, only for failures that a
            // different account can mend, and at most MaxNetLogonPrompts times.
            QString user = account.Username.isEmpty() ? currentUser : account.Username;
            for (int round = 0; round < MaxNetLogonPrompts; ++round) {
                if (!prompter || isUnreachable(r))
                    break;
                const int c = int(win::WNetCancelConnection2(res.remoteName, 0, false));
                if (c != 0 && c != int(win::ErrorNotConnected)) {
                    r = int(win::ErrorCancelled);
                    break;
                }
                QString password;
                if (!prompter->AskNetLogon(res.remoteName, user, password)) {
                    r = int(win::ErrorCancelled);
                    break;
                }
                r = int(win::WNetAddConnection2(res, &password, &user,
                                                win::ConnectInteractive | win::ConnectPrompt));
                if (r == int(win::ErrorAlreadyAssigned) || r == int(win::ErrorDeviceAlreadyRemembered))
                    r = 0;
                if (r == 0)
                    break;
            }
            if (r == 0)
                connection.Share = res.remoteName;
        }
        if (!skipWriteTest && r == 0 && !TestWriteAccess(res.remoteName))
            r = int(win::ErrorAccessDenied);
    }
    ReleaseNetResource(res);
    return r;
}

int RestoreNetworkConnection(const QString &path)
{
    TNetResource res;
    res.scope = win::ResourceGlobalNet;
    res.type = win::ResourceTypeDisk;
    res.usage = win::ResourceUsageConnectable;
    if (path.startsWith(QLatin1String("\\\\"))) {
        QString p = path;
        while (p.endsWith(QLatin1Char('\\')))
            p.chop(1);
        res.remoteName = p;
    } else if (isDrivePath(path)) {
        res.localName = path.left(2).toUpper();
        QString remote;
        const int r = int(win::WNetGetConnection(res.localName, &remote));
        if (r != 0)
            return r;
        res.remoteName = remote;
    } else {
        return int(win::ErrorBadNetName);
    }
    return int(win::WNetAddConnection2(res, nullptr, nullptr, 0));
}

bool TryRestoreNetworkConnection(const QString &path)
{
    return RestoreNetworkConnection(path) == 0;
}

bool IsPathAccessible(const QString &path)
{
    qint64 free = 0, total = 0;
    return QueryDiskSpace(path, free, total);
}

bool TestWriteAccess(const QString &folder)
{
    // A path Windows takes no longer (beyond 32,767 characters), or one the host cannot hold,
    // is refused at once: no folder on the way is looked at or made for it.
    if (win::toHostPath(LongPath(folder)).isEmpty() && win::lastError() == win::ErrorFilenameExcedRange)
        return false;
    // Create the missing folders, remembering each one made here so that only those go again.
    // Another run may test a folder below the same new parent at the same time and make and
    // remove that parent too: a folder it made meanwhile counts as there, and when one goes
    // again under this test's hands, the folders are made anew and the test is repeated.
    QStringList created;
    const QString base = folder.endsWith(QLatin1Char('\\')) ? folder : folder + QLatin1Char('\\');
    QString p = folder;
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    // The folders along the path below its drive or share, by the end of their names; the
    // deepest one that exists is found in a few looks (each folder there has its parents), not
    // by a look at every folder on the way up.
    QList<qsizetype> ends;
    const qsizetype root = ExtractFileDrive(p).size();
    for (qsizetype i = root + 1; i < p.size(); ++i)
        if (p.at(i) == QLatin1Char('\\') && p.at(i - 1) != QLatin1Char('\\'))
            ends.append(i);
    if (!p.isEmpty())
        ends.append(p.size());
    bool ok = false;
    for (int round = 0; round < 3 && !ok; ++round) {
        qsizetype lo = 0, hi = ends.size(); // ends[0 .. lo) exist, ends[hi ..) do not
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (DirectoryExists(p.left(ends[mid]), true))
                lo = mid + 1;
            else
                hi = mid;
        }
        for (qsizetype k = lo; k < ends.size(); ++k) {
            const QString dir = p.left(ends[k]);
            if (win::createDirectory(LongPath(dir))) {
                created.removeAll(dir);
                created.prepend(dir);
                continue;
            }
            if (win::lastError() != win::ErrorAlreadyExists || !DirectoryExists(dir, true))
                break;
        }
        if (!DirectoryExists(folder, true))
            continue;
        // A new name each time: a file that already exists is never opened, let alone deleted.
        int e = 0;
        for (int attempt = 0; attempt < 20 && !ok; ++attempt) {
            const QString file = base + QString::asprintf("test-%.3u.tmp", QRandomGenerator::global()->bounded(1000u));
            e = createNewFile(file);
            if (e == 0) {
                ok = true;
                RemoveFile(file, false);
            } else if (e != int(win::ErrorFileExists) && e != int(win::ErrorAlreadyExists)) {
                break;
            }
        }
        // only a folder that went away meanwhile is worth another round
        if (!ok && e != int(win::ErrorPathNotFound) && e != int(win::ErrorFileNotFound))
            break;
    }
    // the deepest first
    std::sort(created.begin(), created.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &dir : std::as_const(created))
        RemoveEmptyDirectory(dir);
    return ok;
}

bool IsPathAvailable(const QString &path)
{
    if (GetPathDriveKind(path) != 0)
        return true;
    TryRestoreNetworkConnection(path);
    return GetPathDriveKind(path) != 0;
}

void GetConnectedShare(const TNetShareConnection &connection, QString &share)
{
    share = connection.Share;
}

bool GetConnectedUser(const TNetShareConnection &connection, QString &user)
{
    user = connection.User;
    return !user.isEmpty();
}

void MakeUserAccount(const QString &user, const QString &password, TUserAccount &account)
{
    account.Username = user;
    account.Password = password;
}

int DisconnectNetworkShare(TNetShareConnection &connection, QString &share, QString &user)
{
    share = connection.Share;
    user = connection.User;
    int r = -1;
    if (!share.isEmpty() && !user.isEmpty())
        r = int(win::WNetCancelConnection2(share, win::ConnectUpdateProfile, false));
    connection.Share.clear();
    connection.User.clear();
    return r;
}

void CancelNetworkConnections(TNetShareConnection &connection)
{
    QString share, user;
    DisconnectNetworkShare(connection, share, user);
}
