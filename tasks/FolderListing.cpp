/*
 * Reads one folder level through the win:: find calls, sorting entries by their directory bit, and
 * resolves where a link entry leads. Nothing here descends into subfolders.
 */
#include "tasks/FolderListing.h"

#include "foundation/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/WinError.h"

bool ListFolder(const QString &Dir, TFolderListing &Listing, bool Attributes, bool Times)
{
    Listing.Folders.clear();
    Listing.Files.clear();
    TWin32FindData data;
    const quint32 flags = win::FindNoDots | (Attributes ? 0 : win::FindNoAttributes);
    const win::FindHandle h = win::findFirstFile(LongPath(AddPathDelimiter(Dir) + QStringLiteral("*.*")), &data, flags);
    if (h == win::InvalidFindHandle)
        return win::lastError() == win::ErrorFileNotFound; // an empty folder
    do {
        // In a do-while loop, continue jumps to the condition, so a skipped entry still advances
        // the search.
        if (data.error != 0 || data.name == QLatin1String(".") || data.name == QLatin1String(".."))
            continue;
        TFileInfo info;
        SearchRecToFileInfo(data, info, Times);
        if (info.Attr & faDirectory)
            Listing.Folders.append(std::move(info));
        else
            Listing.Files.append(std::move(info));
    } while (win::findNextFile(h, &data));
    win::findClose(h);
    return true;
}

bool FolderLinkTarget(const QString &Path, const TFileInfo &Info, QString &Target)
{
    Target.clear();
    if (!AttrIsReparsePoint(Info.Attr))
        return false;
    // A link whose target cannot be read, or reads as empty, gives false just like an entry that
    // is no link.
    return LinkTargetOf(RemovePathDelimiter(Path), Info.Attr, Target) && !Target.isEmpty();
}
