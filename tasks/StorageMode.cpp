#include "tasks/StorageMode.h"

#include "foundation/Destinations.h"
#include "foundation/PathUtils.h"

#include <QString>

QString DriveFolderFor(const QString &DriveId, const QString &Drive)
{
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
    Drive = ExtractFileDrive(Path);
    RelPath = Path.mid(Drive.size());
    while (RelPath.startsWith(QLatin1Char('\\')))
        RelPath.remove(0, 1);
    while (RelPath.endsWith(QLatin1Char('\\')))
        RelPath.chop(1);
}
