#include "DestListing.h"

#include "StoredNames.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinError.h"
#include "platform/WinFind.h"
#include "platform/WinKeptNames.h"

namespace {

QString key(const QString &name) { return NameKey(name); }

} // namespace

quint32 (*DestListingFault)(const QString &Folder) = nullptr;

bool ReadDestListing(const QString &Folder, TDestListing &Listing, bool AsSpelt, QSet<QString> *Dirs, quint32 *Error)
{
    Listing.clear();
    if (Dirs)
        Dirs->clear();
    if (Error)
        *Error = 0;
    win::FindData fd;
    // The platform keeps the folder's names too: the temporary and stored names of the copies
    // made here are then looked up without reading the folder again.
    const quint32 fault = DestListingFault ? DestListingFault(Folder) : 0;
    win::FindHandle h = fault != 0
        ? win::InvalidFindHandle
        : win::findFirstFileKeepingNames(LongPath(AddPathDelimiter(Folder) + QLatin1Char('*')), &fd,
                                         win::FindNoDots | (AsSpelt ? quint32(win::FindAsSpelt) : 0u));
    if (h == win::InvalidFindHandle) {
        const quint32 e = fault != 0 ? fault : win::lastError();
        if (e == win::ErrorFileNotFound)
            return true; // an empty folder is read too
        if (Error && e != win::ErrorPathNotFound && DirectoryExists(Folder, true))
            *Error = e;
        return false;
    }
    Listing.reserve(win::findRemaining(h) + 1);
    do {
        if (fd.attributes & faDirectory) {
            if (Dirs)
                Dirs->insert(key(fd.name));
            continue;
        }
        // (no local times: see TDestListing)
        TFileInfo info;
        QString k = key(fd.name);
        info.Name = std::move(fd.name); // (the next entry is moved into fd)
        info.Attr = fd.attributes;
        info.Size = fd.size;
        info.FileTime = U64ToFileTime(fd.lastWriteTime);
        info.Res = fd.reparseTag;
        // (moved in: QHash::insert would copy the key and the entry)
        Listing.emplace(std::move(k), std::move(info));
    } while (win::findNextFile(h, &fd));
    win::findClose(h);
    return true;
}

void KeepDestNames(const QString &Folder)
{
    win::FindData fd;
    // (only the names are kept: the entries' attributes are not read)
    win::FindHandle h = win::findFirstFileKeepingNames(LongPath(AddPathDelimiter(Folder) + QLatin1Char('*')), &fd,
                                                       win::FindNoDots | win::FindNoAttributes);
    if (h != win::InvalidFindHandle)
        win::findClose(h);
}
