#include "OrvUtils.h"

#include "BuConsts.h"
#include "FormatSettings.h"
#include "OrvConsts.h"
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

QString OrdinalText(int n)
{
    switch (n) {
    case 0: return OrvConsts::rsOrdNone();
    case 1: return OrvConsts::rsOrd1();
    case 2: return OrvConsts::rsOrd2();
    case 3: return OrvConsts::rsOrd3();
    default: return QString::number(n) + OrvConsts::rsOrdN();
    }
}

QString DateSuffixText(double dateTime)
{
    if (dateTime <= 0)
        return {};
    return QStringLiteral(" ; ") + FormatDateTime(QStringLiteral("yyyy-mm-dd"), dateTime);
}
