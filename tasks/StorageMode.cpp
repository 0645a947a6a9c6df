/*
 * Works out the folder below the destination that receives a source folder, and the name of a zip
 * archive. DestinationPathFor splits the source into drive and path, EntryTargetSubPath keeps the
 * parts the layout wants, and EntryTargetFolder appends them to the root. No state is kept between
 * calls.
 */
#include "tasks/StorageMode.h"

#include "foundation/Destinations.h"
#include "foundation/PathUtils.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FormatSettings.h"
#include "foundation/Placeholders.h"

#include <QString>

QString DriveFolderFor(const QString &DriveId, const QString &Drive)
{
    // A drive is passed on as a root, "C:" as "C:\"; a share goes unchanged.
    QString name = DriveFolderName(DriveId, Drive.startsWith(QLatin1String("\\\\")) ? Drive : Drive + QLatin1Char('\\'));
    while (name.endsWith(QLatin1Char('\\')))
        name.chop(1);
    return name;
}

QString EntryTargetSubPath(TDestLayout Layout, const QString &DriveId, const QString &Drive, const QString &RelPath)
{
    switch (Layout) {
    case TDestLayout::Drives:
        return AddPath(DriveFolderFor(DriveId, Drive), RelPath);
    case TDestLayout::Origin:
        return RelPath;
    case TDestLayout::RootFolder: {
        // "Users\Docs" gives "Docs"; a path without a backslash is already the last name.
        const qsizetype p = RelPath.lastIndexOf(QLatin1Char('\\'));
        return p >= 0 ? RelPath.mid(p + 1) : RelPath;
    }
    case TDestLayout::OneFolder:
        break;
    }
    return QString();
}

QString EntryTargetFolder(TDestLayout Layout, const QString &DriveId, const QString &Root, const QString &Drive,
                          const QString &RelPath)
{
    return AddPath(Root, EntryTargetSubPath(Layout, DriveId, Drive, RelPath));
}

void SplitSourceFolder(const QString &Path, QString &Drive, QString &RelPath)
{
    // "C:\Data\Docs\" gives "C:" and "Data\Docs"; "C:\" leaves RelPath empty, so under Origin its
    // target is the root itself.
    Drive = ExtractFileDrive(Path);
    RelPath = Path.mid(Drive.size());
    while (RelPath.startsWith(QLatin1Char('\\')))
        RelPath.remove(0, 1);
    while (RelPath.endsWith(QLatin1Char('\\')))
        RelPath.chop(1);
}

QString DestinationPathFor(TStorageMode Mode, const QString &DriveId, const QString &Root, const QString &SourceFolder)
{
    QString drive, rel;
    SplitSourceFolder(SourceFolder, drive, rel);
    return EntryTargetFolder(Mode.Layout, DriveId, Root, drive, rel);
}

QString MakeZipName(const QString &Pattern, const QString &Volume, int BackupCount)
{
    QString name = Pattern.isEmpty()
                       ? QStringLiteral("ORV-Zip-") + FormatDateTime(QStringLiteral("yyyy-mm-dd"), Now())
                       : ExpandNamePlaceholders(Pattern, Volume, BackupCount);
    // Case is ignored, so a pattern giving "Data.ZIP" does not become "Data.ZIP.zip".
    if (!name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        name += QStringLiteral(".zip");
    return name;
}
