/*
 * Fills a TFileData from the attributes of one path, leaving FullPath and the stream as
 * InitFileData set them.
 */
#include "transfer/FileData.h"

#include "platform/WinAttributes.h"

bool GetFileData(const QString &path, TFileData &data)
{
    InitFileData(data);
    // With neither separator both searches give -1, so mid(0) keeps the whole path; "C:a.txt"
    // gives "a.txt".
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':')));
    data.FileName = path.mid(cut + 1);
    // The entry itself (a link is not followed), as a folder listing reports it.
    win::FileAttributeData fd;
    if (!win::getFileAttributesEx(path, &fd, false))
        return false;
    data.TimeStamps.CreationTime = U64ToFileTime(fd.creationTime);
    data.TimeStamps.LastAccessTime = U64ToFileTime(fd.lastAccessTime);
    data.TimeStamps.LastWriteTime = U64ToFileTime(fd.lastWriteTime);
    data.TimeStamps.Valid = true;
    data.FileSize = fd.size;
    data.FileAttr = fd.attributes;
    return true;
}
