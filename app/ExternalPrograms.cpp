#include "ExternalPrograms.h"

#include "foundation/PathUtils.h"
#include "foundation/UnicodeIniFile.h"

#include <QStringList>

QString ExternalProgramFile(const QString &name, const QString &progPath)
{
    if (name.contains(QLatin1Char(':')) || name.startsWith(QLatin1Char('\\')))
        return name;
    return AddPathDelimiter(progPath) + name;
}

QString FoldersBeforePlaceholder(const QString &destination)
{
    const qsizetype percent = destination.indexOf(QLatin1Char('%'));
    if (percent < 0)
        return destination;
    const qsizetype cut = destination.lastIndexOf(QLatin1Char('\\'), percent);
    return cut < 0 ? QString() : destination.left(cut + 1);
}

QString RestoreFilesArguments(bool ftp, const QString &destination)
{
    return ftp ? QString() : QStringLiteral("/path:") + FoldersBeforePlaceholder(destination);
}

QString RestoreFromZipArguments(const QString &taskFile)
{
    TUnicodeIniFile ini(taskFile, TUnicodeIniFile::omRead);
    const QString global = QStringLiteral("Global");
    const int mode = ini.ReadInteger(global, QStringLiteral("DestMode"), 0);
    const QString dest = ini.ReadString(global, QStringLiteral("Destination"), QString());
    QString zip;
    if (mode >= 4) {
        zip = ini.ReadString(global, QStringLiteral("ZipName"), QString());
        if (zip.contains(QLatin1Char('%')))
            zip.clear();
    }
    return QStringLiteral("/zip ") + zip + QStringLiteral("/path:") + FoldersBeforePlaceholder(dest);
}
