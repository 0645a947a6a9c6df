#include "WinShell.h"

#include "platform/WinError.h"
#include "platform/WinSystem.h"

bool KnownFolderAvailable = win::hostVersionFacts().major >= 6;

namespace {

QString withoutDelimiter(QString path)
{
    // "C:\" keeps its delimiter; any other folder loses it.
    while (path.size() > 3 && path.endsWith(u'\\'))
        path.chop(1);
    return path;
}

// The folder of the table: from the known-folder function, or before NT 6 from the CSIDL one.
QString tableFolder(TKnownFolderId known, int csidl)
{
    return withoutDelimiter(KnownFolderAvailable ? GetKnownFolder(known) : GetSpecialFolder(csidl));
}

} // namespace

QString GetSpecialFolder(int Csidl)
{
    win::KnownFolder folder;
    if (!win::knownFolderOfCsidl(Csidl, &folder))
        return {};
    const QString path = win::knownFolderPath(folder);
    if (!path.isEmpty())
        win::setLastError(0);
    return path;
}

QString GetKnownFolder(TKnownFolderId FolderId)
{
    if (!KnownFolderAvailable)
        return {};
    return win::knownFolderPath(FolderId);
}

QString GetProgramFilesFolder(int Kind)
{
    int kind = Kind & 0x7F;
    if (kind > 5)
        kind = 0;
    struct Row
    {
        const char *variable;
        TKnownFolderId known;
        int csidl;
    };
    static const Row rows[] = {
        {nullptr, win::KnownFolder::ProgramFiles, 38},
        {nullptr, win::KnownFolder::ProgramFilesCommon, 43},
        {"ProgramFiles(x86)", win::KnownFolder::ProgramFilesX86, 42},
        {"CommonProgramFiles(x86)", win::KnownFolder::ProgramFilesCommonX86, 44},
        {"ProgramW6432", win::KnownFolder::ProgramFiles, 38},
        {"CommonProgramW6432", win::KnownFolder::ProgramFilesCommon, 43},
    };
    const Row &row = rows[kind];
    QString result;
    if (row.variable)
        result = win::getEnvironmentVariable(QString::fromLatin1(row.variable));
    if (result.isEmpty())
        result = KnownFolderAvailable ? GetKnownFolder(row.known) : GetSpecialFolder(row.csidl);
    if (result.isEmpty() && kind == 5)
        result = GetSpecialFolder(43);
    return withoutDelimiter(result);
}

QString GetDocumentsFolder() { return tableFolder(win::KnownFolder::Documents, 5); }
QString GetAppDataFolder() { return tableFolder(win::KnownFolder::RoamingAppData, 26); }
QString GetPicturesFolder() { return tableFolder(win::KnownFolder::Pictures, 39); }
QString GetVideosFolder() { return tableFolder(win::KnownFolder::Videos, 14); }
QString GetMusicFolder() { return tableFolder(win::KnownFolder::Music, 13); }
QString GetDesktopFolder() { return tableFolder(win::KnownFolder::Desktop, 0); }
QString GetStartupFolder() { return tableFolder(win::KnownFolder::Startup, 7); }
QString GetFavoritesFolder() { return tableFolder(win::KnownFolder::Favorites, 6); }
QString GetCommonAppDataFolder() { return tableFolder(win::KnownFolder::ProgramData, 35); }
