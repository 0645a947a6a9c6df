/*
 * Lists folders for the tools' scans and judges which names, links and stored files a backup or
 * restore can use. Both public listings run through one inner enumeration, which tells a failed
 * listing from an empty one and sets clashing names apart; the two text functions turn those
 * results into messages for the log. The link and overlap checks compare paths as text first and
 * ask the disk where text cannot answer. Stored copies are recognised by suffix, then by what
 * their headers say. No state is kept between calls, so the functions can be called in any order.
 */
#include "tools/ToolFiles.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/GetText.h"
#include "foundation/FileUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinAttributes.h"
#include "tasks/DerivedNames.h"
#include "platform/WinError.h"
#include "platform/WinDiskPlace.h"
#include "platform/FoldCase.h"
#include "platform/WinFind.h"
#include "transfer/BackupFileInfo.h"
#include "transfer/FileErrors.h"
#include "transfer/ZipFormat.h"
#include "transfer/ZipUtils.h"


namespace toolfiles {

bool DirEntry::isDir() const
{
    return attr & win::FileAttributeDirectory;
}

bool DirEntry::isLink() const
{
    return attr & win::FileAttributeReparsePoint;
}

namespace {
QList<DirEntry> listFolder(const QString &Folder, const QString &Mask, quint32 *Error, QStringList *Clashes,
                           quint32 Flags)
{
    QList<DirEntry> result;
    if (Error)
        *Error = 0;
    win::FindData fd;
    const quint32 flags = win::FindNoDots | Flags;
    win::FindHandle h = win::findFirstFile(LongPath(Folder + Mask), &fd, flags);
    if (h == win::InvalidFindHandle) {
        const quint32 e = win::lastError();
        // A failed call that left no error code is reported as a missing path; a 0 here would read
        // as an empty folder.
        if (Error && e != win::ErrorFileNotFound)
            *Error = e != 0 ? e : quint32(win::ErrorPathNotFound);
        return result;
    }
    do {
        if (fd.name == QLatin1String(".") || fd.name == QLatin1String(".."))
            continue;
        // A clashing name arrives as an ordinary entry with its error field set, so it is skipped
        // and the listing goes on behind it.
        if (fd.error != 0) {
            if (Clashes)
                Clashes->append(fd.name);
            continue;
        }
        result.append({fd.name, fd.attributes, fd.lastWriteTime, fd.size});
    } while (win::findNextFile(h, &fd));
    win::findClose(h);
    return result;
}
} // namespace

QList<DirEntry> ListFolder(const QString &Folder, const QString &Mask, quint32 *Error, QStringList *Clashes,
                           bool Attributes)
{
    return listFolder(Folder, Mask, Error, Clashes, Attributes ? 0 : win::FindNoAttributes);
}

bool ListFolderByFoldedName(const QString &Folder, QHash<QString, DirEntry> &Entries, bool MissingIsEmpty,
                            bool KindsOnly)
{
    // Cleared before the listing, so a caller that gets false holds no entries of an earlier
    // folder.
    Entries.clear();
    quint32 error = 0;
    QStringList clashes;
    const QList<DirEntry> entries = listFolder(Folder, QStringLiteral("*"), &error, &clashes,
                                               KindsOnly ? win::FindKindsOnly : win::FindNoAttributes);
    if (error == win::ErrorPathNotFound && MissingIsEmpty)
        return true;
    // One clash spoils the whole map: two names that fold to the same key would share one entry,
    // and a look-up could answer with the facts of the wrong file.
    if (error != 0 || !clashes.isEmpty())
        return false;
    Entries.reserve(entries.size());
    for (const DirEntry &e : entries)
        Entries.insert(win::foldedName(e.name), e);
    return true;
}

QString NameClashText(const QString &Path)
{
    return SafeFormat(gtx("File name clashes with another file of the folder: \"%s\""), Path);
}

QString ListingErrorText(const QString &Folder, quint32 Error)
{
    return SafeFormat(gtx("Error accessing directory: \"%s\""), RemovePathDelimiter(Folder)) + QStringLiteral(" (")
        + SystemErrorText(Error) + u')';
}

bool IsLinkedFolder(const QString &Path)
{
    const quint32 a = win::getFileAttributes(LongPath(RemovePathDelimiter(Path)));
    // Attributes that cannot be read, as for a missing folder, count as no link.
    return a != win::InvalidFileAttributes && (a & win::FileAttributeReparsePoint);
}

// Walks down from Root one part at a time. With Root "C:\R" and Path "C:\R\a\b\f.txt" it looks at
// "C:\R\a" and "C:\R\a\b", and at the file itself when WithPath is set. A Path outside Root also
// gives false, so false does not prove that Path lies below Root.
bool CrossesLink(const QString &Root, const QString &Path, bool WithPath)
{
    const QString root = AddPathDelimiter(Root);
    QString rel = RemovePathDelimiter(Path);
    if (!rel.startsWith(root, Qt::CaseInsensitive))
        return false;
    rel = rel.mid(root.size());
    QStringList parts = rel.split(u'\\', Qt::SkipEmptyParts);
    if (!WithPath && !parts.isEmpty())
        parts.removeLast();
    QString cur = root;
    for (const QString &p : std::as_const(parts)) {
        cur += p;
        const quint32 a = win::getFileAttributes(LongPath(cur));
        if (a == win::InvalidFileAttributes)
            return false;
        if (a & win::FileAttributeReparsePoint)
            return true;
        cur += u'\\';
    }
    return false;
}

QString RestorableLinkTarget(const QString &Root, const QString &LinkPath, const QString &Target, bool Absolute)
{
    QString t = Target;
    if (t.startsWith(QLatin1String("\\??\\")))
        t = t.mid(4);
    if (t.isEmpty() || !IsInPath(Root, LinkPath))
        return QString();
    for (const QChar c : std::as_const(t))
        if (c.unicode() < 0x20 || QStringLiteral("*?\"<>|").contains(c))
            return QString();
    t.replace(u'/', u'\\');
    const QString link = RemovePathDelimiter(LinkPath);
    const bool drive = t.size() >= 3 && t.at(0).isLetter() && t.at(1) == u':' && t.at(2) == u'\\';
    const bool unc = t.startsWith(QLatin1String("\\\\"));
    if (drive || unc) {
        // Skips "C:\" (3 characters) or "\\" (2), so the parts of a UNC path begin with server and
        // share; with fewer than two of them it names no place.
        const QStringList parts = t.mid(drive ? 3 : 2).split(u'\\', Qt::SkipEmptyParts);
        if (unc && parts.size() < 2)
            return QString();
        // Dot parts would make the text comparison with the link's own path below unreliable, and
        // a colon after the drive is no part of a folder name.
        for (const QString &p : parts)
            if (p == QLatin1String(".") || p == QLatin1String("..") || p.contains(u':'))
                return QString();
        return IsInPath(link, t) ? QString() : t;
    }
    // rooted without a drive, or relative to a drive's current folder: no place of its own
    if (t.startsWith(u'\\') || t.contains(u':'))
        return QString();
    const QString root = AddPathDelimiter(Root);
    // The relative target is followed as text, without touching the disk. For Root "C:\R" and link
    // "C:\R\a\b\l" the list starts as a, b once the link's name is removed; the target "..\c"
    // turns it into a, c. The result is "C:\R\a\c" when Absolute is set, else "..\c" unchanged. A
    // target "..\..\..\x" finds the list empty at its third ".." and is refused.
    QStringList at = link.mid(root.size()).split(u'\\', Qt::SkipEmptyParts);
    const QString self = at.join(u'\\');
    at.removeLast(); // the link's folder
    for (const QString &p : t.split(u'\\', Qt::SkipEmptyParts)) {
        if (p == QLatin1String("."))
            continue;
        if (p == QLatin1String("..")) {
            if (at.isEmpty())
                return QString(); // above the restored tree
            at.removeLast();
        } else
            at.append(p);
    }
    const QString reached = at.join(u'\\');
    if (IsInPath(self, reached))
        return QString(); // the link itself, or a place below it
    return Absolute ? root + reached : t;
}

bool FoldersOverlap(const QString &A, const QString &B)
{
    if (A.isEmpty() || B.isEmpty())
        return false;
    // The comparison by name comes first, as it settles plain cases without asking the disk.
    if (IsInPath(A, B) || IsInPath(B, A))
        return true;
    // the same folders reached by other names: compare where they lie on the disk
    return win::pathsOverlapOnDisk(RemovePathDelimiter(A), RemovePathDelimiter(B));
}

qint64 UnixOf(quint64 FileTime)
{
    return qint64(FileTimeToUnixTime(U64ToFileTime(FileTime)));
}

TDateTime LocalOf(quint64 FileTime)
{
    return FileTimeToLocalDateTime(U64ToFileTime(FileTime));
}

TDateTime LocalOfUnix(qint64 Unix)
{
    // The time is narrowed to 32 unsigned bits, so it has to lie between 0 and 4294967295 seconds.
    return FileTimeToLocalDateTime(UnixTimeToFileTime(quint32(Unix)));
}

bool IsTimeStampFile(const QString &Name)
{
    return Name.compare(QLatin1String("$TimeStamp.orvu"), Qt::CaseInsensitive) == 0;
}

bool IsPlainName(const QString &Name)
{
    // Separators are refused because an entry such as "a\b.txt" would name a file in another
    // folder.
    return !Name.isEmpty() && !Name.contains(u'\\') && !Name.contains(u'/') && IsSafeEntryName(Name);
}

StoredFile RecogniseStoredFile(const QString &Path, bool Gzip, bool Zip, const QStringList &SecNames)
{
    StoredFile r;
    const QString name = ExtractFileName(Path);
    const QString lower = name.toLower();
    if (Gzip && (lower.endsWith(QLatin1String(".gz")) || lower.endsWith(QLatin1String(".gze")))) {
        // Stays 0 when the file was opened but its header could not be read, which tells a damaged
        // copy from a file that is merely out of reach.
        quint32 openError = 0;
        if (GetGzFileInfo(Path, r.Info, &openError)) {
            // "report.txt.gz" is a copy when its header says "report.txt". With any other name the
            // form stays Plain although Info is filled, so callers must go by Form. The empty
            // checks keep a header without a name from matching an empty entry of SecNames.
            const QString &h = r.Info.Filename;
            QString natural;
            int n = 0;
            if (h.compare(DelExt(name), Qt::CaseInsensitive) == 0
                || (!h.isEmpty() && SecNames.contains(h, Qt::CaseInsensitive))
                || (!h.isEmpty() && SplitNumberedName(DelExt(name), natural, n)
                    && h.compare(natural, Qt::CaseInsensitive) == 0))
                r.Form = StoredForm::Gzip;
        } else if (openError == 0) {
            r.Form = StoredForm::Damaged;
            r.Error = ceOpGunzip | ceSevError | ceHeader;
        }
        // a file that cannot be opened at all fails where it is read
    } else if (Zip && lower.endsWith(QLatin1String(".zip"))) {
        // Results other than 0, 3 and 4 leave the form Plain, so the archive is treated as the
        // user's own file.
        const int z = GetZipFileInfo(Path, r.Info);
        if (z == 0)
            r.Form = StoredForm::ZipCopy;
        else if (z == 3 || z == 4) {
            // a copy whose headers disagree or are cut, or a file with nothing of a zip file in it
            // (zeroed, emptied): never the user's own archive to be restored as it is
            r.Form = StoredForm::Damaged;
            // The code keeps the two kinds of damage apart: 3 gives ceZipFormat, 4 gives
            // ceZipSignature.
            r.Error = ceOpUnzip | ceSevError | (z == 3 ? ceZipFormat : ceZipSignature);
        }
    }
    return r;
}

QString CountPhrase(const char *Zero, const char *One, const char *Many, qint64 N)
{
    // An empty Zero is passed on as empty text instead of being looked up for translation. Zero
    // must not be null, since its first character is read.
    return CountText(*Zero ? gtx(Zero) : QString(), gtx(One), gtx(Many), N, true);
}

} // namespace toolfiles
