#include "tools/ToolFiles.h"

#include "foundation/DateTimeUtils.h"
#include "foundation/GetText.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/WinAttributes.h"
#include "platform/WinFind.h"
#include "transfer/ZipFormat.h"

namespace toolfiles {

bool DirEntry::isDir() const
{
    return attr & win::FileAttributeDirectory;
}

bool DirEntry::isLink() const
{
    return attr & win::FileAttributeReparsePoint;
}

QList<DirEntry> ListFolder(const QString &Folder, const QString &Mask)
{
    QList<DirEntry> result;
    win::FindData fd;
    win::FindHandle h = win::findFirstFile(Folder + Mask, &fd);
    if (h == win::InvalidFindHandle)
        return result;
    do {
        if (fd.name == QLatin1String(".") || fd.name == QLatin1String("..") || fd.error != 0)
            continue;
        result.append({fd.name, fd.attributes, fd.lastWriteTime, fd.size});
    } while (win::findNextFile(h, &fd));
    win::findClose(h);
    return result;
}

bool IsLinkedFolder(const QString &Path)
{
    const quint32 a = win::getFileAttributes(RemovePathDelimiter(Path));
    return a != win::InvalidFileAttributes && (a & win::FileAttributeReparsePoint);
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
    return FileTimeToLocalDateTime(UnixTimeToFileTime(quint32(Unix)));
}

bool IsTimeStampFile(const QString &Name)
{
    return Name.compare(QLatin1String("$TimeStamp.orvu"), Qt::CaseInsensitive) == 0;
}

bool IsPlainName(const QString &Name)
{
    return !Name.isEmpty() && !Name.contains(u'\\') && !Name.contains(u'/') && IsSafeEntryName(Name);
}

QString CountPhrase(const char *Zero, const char *One, const char *Many, qint64 N)
{
    return CountText(*Zero ? gtx(Zero) : QString(), gtx(One), gtx(Many), N, true);
}

} // namespace toolfiles
