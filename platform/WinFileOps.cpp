// Moving, deleting and making files and folders by path, and symbolic links (WinFile.h).
#include "WinFile.h"

#include "HostFileIo.h"
#include "WinAttributes.h"
#include "WinFileObject.h"
#include "WinInternal.h"
#include "WinPath.h"

#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

using namespace detail;

namespace {
bool isReadOnly(const QString &host, const HostStat &st)
{
    // The owner's write bit is the read-only attribute of a plain file. On a folder that bit
    // governs changes to its entries, so folders and links take the attribute from their record,
    // and having no record means not read-only.
    if (S_ISREG(st.mode))
        return !(st.mode & S_IWUSR);
    DosRecord rec;
    return loadRecord(host, st, &rec) && (rec.attributes & FileAttributeReadOnly);
}
} // namespace

bool moveFile(const QString &from, const QString &to, quint32 flags)
{
    Resolved a, b;
    // A file this process created, named as it was created: what it is is known without a look.
    HostStat sa;
    bool known = resolve(from, &a, AsSpelt) && createdHere(a.host, &sa);
    // The second resolve drops AsSpelt, so a source spelt in another case is still found.
    if (!known && !resolve(from, &a))
        return false;
    if (!resolve(to, &b))
        return false;
    // The drives or shares are compared before the host is asked, so two of them on one host file
    // system are refused as well.
    if (a.volume != b.volume)
        return fail(ErrorNotSameDevice);
    if (a.isRoot || b.isRoot)
        return fail(ErrorAccessDenied);
    // Links are not followed: the link itself is moved, not its target.
    if (!known && !resolvedStat(a, false, &sa))
        return failErrno(errno, a.host);
    if (openWithoutShareDelete(sa))
        return fail(ErrorSharingViolation);
    HostStat sb;
    // Both names in the folder the target's current listing was just checked against: the rename
    // goes relative to that folder (no path encoded or walked again).
    const bool inFolder = b.known == -1 && b.folder && hostParent(a.host) == hostParent(b.host);
    const QByteArray ha = inFolder ? QByteArray() : enc(a.host);
    QString target = b.host;
    if (resolvedStat(b, false, &sb)) {
        if (sb.dev == sa.dev && sb.ino == sa.ino) {
            // the same entry, perhaps in other case: give it the new spelling
            target = hostParent(b.host) + QLatin1Char('/') + windowsNameToHost(b.lastName);
            // b.host has the spelling found on the host, so the target was rebuilt from the name
            // asked for. Moving a.txt to A.TXT finds a.txt and gives A.TXT in the same folder. If
            // the result equals a.host, there is nothing to rename.
            if (target == a.host)
                return ok();
            if (::rename(ha.constData(), enc(target).constData()) != 0)
                return failErrno(errno, target);
            noteMoved(a.host, target);
            forgetCreated(a.host);
            return ok();
        }
        if (!(flags & MoveReplaceExisting))
            return fail(ErrorAlreadyExists);
        // A folder neither replaces an entry nor is replaced, even with MoveReplaceExisting.
        if (S_ISDIR(sb.mode) || S_ISDIR(sa.mode))
            return fail(ErrorAccessDenied);
        // The host's rename looks at the permissions of the folder, not at the mode of the file it
        // replaces, so the read-only rule has to be kept here.
        if (S_ISREG(sb.mode) && !(sb.mode & S_IWUSR))
            return fail(ErrorAccessDenied);
        if (openWithoutShareDelete(sb))
            return fail(ErrorSharingViolation);
        if (::rename(ha.constData(), enc(target).constData()) != 0)
            return failErrno(errno == EXDEV ? EXDEV : errno, target);
    } else {
        // errno still comes from resolvedStat in the condition above; a call placed between them
        // could overwrite it.
        if (errno != ENOENT)
            return failErrno(errno, target);
        // RENAME_NOREPLACE makes the host refuse with EEXIST when the target has appeared since
        // the look above. A plain rename would replace it silently.
        const int renamed = inFolder ? ::renameat2(*b.folder, enc(hostName(a.host)).constData(), *b.folder,
                                                   enc(hostName(target)).constData(), RENAME_NOREPLACE)
                                     : ::renameat2(AT_FDCWD, ha.constData(), AT_FDCWD, enc(target).constData(),
                                                   RENAME_NOREPLACE);
        if (renamed != 0) {
            // Kept in a variable, because the calls below change errno.
            int e = errno;
            if (e == ENOENT && known) {
                // not where this process left it: the general road looks and says why
                forgetCreated(a.host);
                // With the file forgotten, the repeat looks at the source on the host instead of
                // trusting memory, so it does not come back to this branch.
                return moveFile(from, to, flags);
            }
            if (e == EINVAL || e == ENOSYS) {
                // file systems without no-replace renames
                struct stat x;
                // lstat does not follow links, so a dangling link also counts as a name already
                // taken.
                if (::lstat(enc(target).constData(), &x) == 0)
                    return fail(ErrorAlreadyExists);
                // ha is empty when the first try went relative to the folder, so the source path
                // is encoded afresh. Success sets e to 0, which skips both error returns below.
                if (::rename(enc(a.host).constData(), enc(target).constData()) == 0)
                    e = 0;
                else
                    e = errno;
            }
            if (e == EEXIST)
                return fail(ErrorAlreadyExists);
            if (e)
                return failErrno(e, target);
        }
    }
    noteMoved(a.host, target);
    forgetCreated(target); // a file replaced there is gone
    // Moving a folder changes the path of everything under it, so what is remembered below the old
    // path has to go too.
    if (known)
        forgetCreated(a.host);
    else if (S_ISDIR(sa.mode))
        forgetCreatedBelow(a.host);
    return ok();
}

bool linkUnnamed(Handle f, const QString &path)
{
    // Only a file that createNewFile made with O_TMPFILE, and that has no name yet, can be linked.
    if (!f || f->kind != FileObject::File || f->fd < 0 || !f->unnamed)
        return fail(ErrorInvalidHandle);
    Resolved b;
    if (!resolve(path, &b))
        return false;
    // A hard link cannot cross file systems, and a file stays on the drive or share it was created
    // for.
    if (b.hostRoot != f->hostRoot)
        return fail(ErrorNotSameDevice);
    if (b.isRoot)
        return fail(ErrorAccessDenied);
    // Never in place of an entry, whatever the case of its name.
    HostStat sb;
    if (resolvedStat(b, false, &sb))
        return fail(ErrorAlreadyExists);
    // Only a missing entry lets the link go ahead; any other error of the look is passed on.
    if (errno != ENOENT)
        return failErrno(errno, b.host);
    const bool inFolder = b.known == -1 && b.folder;
    const int dir = inFolder ? *b.folder : AT_FDCWD;
    const QByteArray name = enc(inFolder ? hostName(b.host) : b.host);
    // The empty name with AT_EMPTY_PATH makes linkat take the descriptor itself as the source.
    // linkat never replaces an existing entry.
    int rc = ::linkat(f->fd, "", dir, name.constData(), AT_EMPTY_PATH);
    if (rc != 0 && (errno == ENOENT || errno == EPERM || errno == EINVAL)) {
        // (a kernel that links a descriptor only for a caller allowed to search any folder)
        const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(f->fd);
        // For descriptor 7 the source is /proc/self/fd/7, which is itself a symbolic link. Without
        // AT_SYMLINK_FOLLOW the call would try to link that entry and not the open file.
        rc = ::linkat(AT_FDCWD, self.constData(), dir, name.constData(), AT_SYMLINK_FOLLOW);
    }
    if (rc != 0) {
        const int e = errno;
        if (e == EEXIST)
            return fail(ErrorAlreadyExists);
        if (e == EXDEV)
            return fail(ErrorNotSameDevice);
        return failErrno(e, b.host);
    }
    // From here on closeHandle treats the file as a named one and works on f->host, so the flag
    // and the names have to change together.
    f->unnamed = false;
    f->path = path;
    f->host = b.host;
    noteCreated(b.host);
    return ok();
}

bool isUnnamed(Handle f)
{
    // A null handle gives false, and the last error is left alone.
    return f && f->unnamed;
}

bool deleteFile(const QString &path)
{
    Resolved r;
    if (!resolve(path, &r))
        return false;
    HostStat st;
    if (!resolvedStat(r, false, &st))
        return failErrno(errno, r.host);
    if (S_ISDIR(st.mode))
        return fail(ErrorAccessDenied);
    // A link to a folder is refused here and belongs to removeDirectory. A dangling link has no
    // target to look at, so it goes on and is deleted like a file.
    if (S_ISLNK(st.mode)) {
        HostStat target;
        if (hostStat(r.host, true, &target) && S_ISDIR(target.mode))
            return fail(ErrorAccessDenied);
    }
    // unlink does not look at the file's own mode, so without this check a read-only file would be
    // deleted.
    if (isReadOnly(r.host, st))
        return fail(ErrorAccessDenied);
    if (openWithoutShareDelete(st))
        return fail(ErrorSharingViolation);
    if (::unlink(enc(r.host).constData()) != 0)
        return failErrno(errno, r.host);
    noteRemoved(r.host);
    forgetCreated(r.host);
    // st was read before the unlink, so a count of 1 means the last name has just gone. With 2,
    // another hard link still leads to the file and its record must stay.
    if (S_ISLNK(st.mode) || st.nlink <= 1)
        dropRecord(QString(), st);
    return ok();
}

bool createDirectory(const QString &path)
{
    Resolved r;
    if (!resolve(path, &r))
        return false;
    // (resolving it found something there already: no need to ask the host again)
    if (r.isRoot || r.known > 0)
        return fail(ErrorAlreadyExists);
    if (::mkdir(enc(r.host).constData(), 0777) != 0) {
        if (errno == EEXIST)
            return fail(ErrorAlreadyExists);
        // The new folder's own name is expected to be missing, so ENOENT can only mean a folder on
        // the way. ENOTDIR passes that on.
        return failErrno(errno == ENOENT ? ENOTDIR : errno, r.host);
    }
    noteCreated(r.host);
    return ok();
}

bool removeDirectory(const QString &path)
{
    Resolved r;
    if (!resolve(path, &r))
        return false;
    if (r.isRoot)
        return fail(ErrorAccessDenied);
    HostStat st;
    if (!resolvedStat(r, false, &st))
        return failErrno(errno, r.host);
    const QByteArray h = enc(r.host);
    // A link to a folder is removed by unlinking it, which leaves the target and its content as
    // they are. Links to files and dangling links are refused.
    if (S_ISLNK(st.mode)) {
        HostStat target;
        if (!hostStat(r.host, true, &target) || !S_ISDIR(target.mode))
            return fail(ErrorDirectory);
        if (::unlink(h.constData()) != 0)
            return failErrno(errno, r.host);
        noteRemoved(r.host);
        dropRecord(QString(), st);
        return ok();
    }
    if (!S_ISDIR(st.mode))
        return fail(ErrorDirectory);
    if (isReadOnly(r.host, st))
        return fail(ErrorAccessDenied);
    if (::rmdir(h.constData()) != 0) {
        // POSIX lets a host report a folder that still has entries with either code.
        if (errno == ENOTEMPTY || errno == EEXIST)
            return fail(ErrorDirNotEmpty);
        return failErrno(errno, r.host);
    }
    noteRemoved(r.host);
    return ok();
}

namespace {
// Gives the text to store in a host link, or an empty string with the last error set. The target
// itself need not exist.
QString windowsTargetToHost(const QString &target)
{
    const bool absolute = (target.size() >= 2 && target[1] == QLatin1Char(':'))
                          || target.startsWith(QLatin1String("\\\\")) || target.startsWith(QLatin1String("//"));
    if (absolute) {
        Resolved t;
        if (!resolve(target, &t, NoLengthLimit))
            return {};
        return t.host;
    }
    QStringList parts;
    // Each name is converted by itself, while the dot parts stay as they are because they steer
    // the path: ..\Data\x.txt becomes ../Data/x.txt.
    for (const QString &p : target.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts))
        parts.append(p == QLatin1String(".") || p == QLatin1String("..") ? p : windowsNameToHost(p));
    if (parts.isEmpty())
        setLastError(ErrorInvalidName);
    return parts.join(QLatin1Char('/'));
}
} // namespace

bool createSymbolicLink(const QString &link, const QString &target, quint32 flags)
{
    // A host link does not record whether its target is a folder, so SymbolicLinkDirectory makes
    // no difference.
    Q_UNUSED(flags)
    Resolved r;
    if (!resolve(link, &r))
        return false;
    if (r.isRoot)
        return fail(ErrorAlreadyExists);
    const QString hostTarget = windowsTargetToHost(target);
    // windowsTargetToHost has already set the reason.
    if (hostTarget.isEmpty())
        return false;
    if (::symlink(enc(hostTarget).constData(), enc(r.host).constData()) != 0) {
        if (errno == EEXIST)
            return fail(ErrorAlreadyExists);
        return failErrno(errno == ENOENT ? ENOTDIR : errno, r.host);
    }
    noteCreated(r.host);
    return ok();
}

bool readSymbolicLink(const QString &link, QString *target)
{
    Resolved r;
    if (!resolve(link, &r))
        return false;
    HostStat st;
    if (!hostStat(r.host, false, &st))
        return failErrno(errno, r.host);
    if (!S_ISLNK(st.mode))
        return fail(ErrorNotAReparsePoint);
    QByteArray buf(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(enc(r.host).constData(), buf.data(), size_t(buf.size()));
    if (n < 0)
        return failErrno(errno, r.host);
    // readlink does not end the text with a zero byte; left(n) makes a copy that has one.
    const QString t = dec(buf.left(n).constData());
    // An absolute target has to lie where fromHostPath can express it as a Windows path. Otherwise
    // the call fails and *target is not changed.
    if (t.startsWith(QLatin1Char('/'))) {
        const QString w = fromHostPath(t);
        if (w.isEmpty())
            return false;
        *target = w;
        return ok();
    }
    QStringList parts;
    for (const QString &p : t.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts.append(hostNameToWindows(p));
    *target = parts.join(QLatin1Char('\\'));
    return ok();
}

bool finalPathName(const QString &path, QString *result)
{
    Resolved r;
    if (!resolve(path, &r))
        return false;
    // realpath needs every part of the path to exist, so a dangling link fails here. Given a null
    // buffer it allocates the result, which must be freed.
    char *real = ::realpath(enc(r.host).constData(), nullptr);
    if (!real)
        return failErrno(errno, r.host);
    const QString h = dec(real);
    ::free(real);
    const QString w = fromHostPath(h);
    if (w.isEmpty())
        return false;
    *result = w;
    return ok();
}

} // namespace win
