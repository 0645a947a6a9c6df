#include "ExternalPrograms.h"

#include "foundation/PathUtils.h"
#include "tasks/TaskSummary.h"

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
    const TTaskSummary task = ReadTaskSummary(taskFile);
    QString zip;
    if (task.Settings.DestMode.IsZip()) {
        zip = task.StoredZipName;
        if (zip.contains(QLatin1Char('%')))
            zip.clear();
    }
    return QStringLiteral("/zip ") + zip + QStringLiteral("/path:") + FoldersBeforePlaceholder(task.Settings.Destination);
}
