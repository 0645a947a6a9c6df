#include "OrvUtils.h"

#include "BuConsts.h"
#include "NumberUtils.h"
#include "PathUtils.h"
#include "Placeholders.h"

QString SizeText(qint64 size)
{
    return FormatSize(GlobalSettings.LogSettings.DecimalSizes ? 1 : 0, false, QChar(0), size);
}

QString GetLogFolder()
{
    if (!GlobalSettings.Directories.LogDir.isEmpty())
        return AddPathDelimiter(GlobalSettings.Directories.LogDir);
    if (!IniDir.isEmpty())
        return AddPathDelimiter(IniDir);
    return AddPathDelimiter(PlaceholderSources().Folder(pfAppData));
}
