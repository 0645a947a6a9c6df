/*
 * Moves a file or folder to a trash by renaming it, so no content is copied and the trash must be
 * on the same file system. moveToTrash resolves the path, picks the home trash or one at the top
 * of the file's own file system, reserves a free name and then renames. The information file is
 * written before the rename and removed again if that fails, so a file does not enter the trash
 * without its record.
 */
#include "WinTrash.h"

#include "WinError.h"
#include "WinPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

QByteArray enc(const QString &s)
{
    return QFile::encodeName(s);
}

bool makeDir(const QString &path)
{
    // An existing entry of any kind counts as success here, so prepareTrash checks the trash
    // folder itself.
    return ::mkdir(enc(path).constData(), 0700) == 0 || errno == EEXIST;
}

// A trash folder with its two subfolders, made when missing.
bool prepareTrash(const QString &trash)
{
    struct stat st{};
    // lstat does not follow links, so a symbolic link is refused, as is a folder owned by another
    // user.
    if (!makeDir(trash) || ::lstat(enc(trash).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    return makeDir(trash + QStringLiteral("/files")) && makeDir(trash + QStringLiteral("/info"));
}

dev_t deviceOf(const QString &path)
{
    struct stat st{};
    return ::lstat(enc(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

// The top folder of the file system holding path.
QString topFolder(const QString &path)
{
    const dev_t dev = deviceOf(path);
    QString dir = QFileInfo(path).absolutePath();
    while (dir != QLatin1String("/")) {
        const QString parent = QFileInfo(dir).absolutePath();
        if (deviceOf(parent) != dev)
            break;
        dir = parent;
    }
    return dir;
}

// The trash for a file on another file system than the home trash.
QString topTrash(const QString &top)
{
    const QString uid = QString::number(::geteuid());
    const QString shared = top + QStringLiteral("/.Trash");
    struct stat st{};
    // The sticky bit keeps users from removing each other's entries in a shared folder. If this
    // one cannot be used, the user's own folder is tried.
    if (::lstat(enc(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QString mine = shared + u'/' + uid;
        if (prepareTrash(mine))
            return mine;
    }
    const QString own = top + QStringLiteral("/.Trash-") + uid;
    return prepareTrash(own) ? own : QString();
}

} // namespace

QString homeTrashFolder()
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir::cleanPath(data) + QStringLiteral("/Trash");
}

bool moveToTrash(const QString &path)
{
    const QString host = toHostPath(path);
    if (host.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QFileInfo(host).absoluteFilePath());
    struct stat st{};
    if (::lstat(enc(absolute).constData(), &st) != 0) {
        setLastError(errorForPath(errno, absolute));
        return false;
    }
    QString trash = homeTrashFolder();
    // The data folder must exist before its device can be compared; Trash itself may still be
    // missing then.
    QDir().mkpath(QFileInfo(trash).absolutePath());
    QString storedPath = absolute;
    if (absolute == trash || absolute.startsWith(trash + u'/')) {
        setLastError(ErrorAccessDenied);    // the trash itself
        return false;
    }
    if (deviceOf(QFileInfo(trash).absolutePath()) == st.st_dev) {
        if (!prepareTrash(trash)) {
            setLastError(ErrorAccessDenied);
            return false;
        }
    } else {
        const QString top = topFolder(absolute);
        trash = topTrash(top);
        if (trash.isEmpty()) {
            setLastError(ErrorNotSameDevice);
            return false;
        }
        // Stored relative to the top folder: /mnt/usb/a/b.txt becomes a/b.txt.
        storedPath = top == QLatin1String("/") ? absolute.mid(1) : absolute.mid(top.size() + 1);
    }

    // Reserve a name by creating its information file exclusively.
    const QString base = QFileInfo(absolute).fileName();
    QString name;
    int fd = -1;
    for (int n = 1; n < 10000 && fd < 0; ++n) {
        name = n == 1 ? base : QStringLiteral("%1.%2").arg(base).arg(n);
        // Checked as well as the information file, since rename would replace an existing file.
        // The second try for a.txt is a.txt.2.
        if (QFileInfo::exists(trash + QStringLiteral("/files/") + name))
            continue;
        // O_EXCL makes creation fail if the name exists, so two processes cannot reserve the same
        // one.
        fd = ::open(enc(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo")).constData(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            setLastError(errorFromErrno(errno));
            return false;
        }
    }
    if (fd < 0) {
        setLastError(ErrorAlreadyExists);
        return false;
    }
    const QString infoPath = trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
    // Percent-encoding keeps a line break in a file name from splitting the Path line.
    const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(storedPath, "/") + "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
    const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
    ::close(fd);
    if (!written || ::rename(enc(absolute).constData(), enc(trash + QStringLiteral("/files/") + name).constData()) != 0) {
        // errno is saved before unlink can change it; a short write is reported as a full disk.
        const int e = written ? errno : ENOSPC;
        ::unlink(enc(infoPath).constData());
        setLastError(e == EXDEV ? ErrorNotSameDevice : errorForPath(e, absolute));
        return false;
    }
    setLastError(0);
    return true;
}

} // namespace win
