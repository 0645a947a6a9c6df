/*
 * Derives the paths for comparing a backup with its source from the storage method and the first
 * source folder. The folder is split once into drive and remaining path; one switch for plain
 * copies and one for zip archives then combine these parts with the destination.
 */
#include "tasks/VerifyTarget.h"

#include "foundation/Placeholders.h"
#include "foundation/PathUtils.h"

TVerifyTarget VerifyTargetOf(const TVerifyTargetInput &In)
{
    TVerifyTarget t;
    const QString &f = In.FirstFolder;
    const QString d = AddPathDelimiter(In.Destination);
    QString drive, rel;
    SplitSourceFolder(f, drive, rel);
    const QString driveRoot = AddPathDelimiter(drive);
    // An empty rel stays empty, so relDir can stand between the destination and the zip name
    // without a stray separator.
    const QString relDir = rel.isEmpty() ? QString() : rel + u'\\';
    t.BackupPath = In.Destination;
    if (!In.DestMode.IsZip()) {
        switch (In.DestMode.Layout) {
        case TDestLayout::Drives: break;
        case TDestLayout::Origin: t.SourceRoot = driveRoot; break;
        case TDestLayout::OneFolder: t.SourceRoot = f; break;
        case TDestLayout::RootFolder: t.SourceRoot = GetParentDir(f); break;
        }
    } else {
        switch (In.DestMode.Layout) {
        case TDestLayout::OneFolder:
            t.BackupPath = d + MakeZipName(In.ZipName, In.FirstVolume, In.BackupCount);
            t.SourceRoot = driveRoot;
            break;
        case TDestLayout::RootFolder: {
            // one archive per source folder, named after the folder and the zip name's tail
            const int dash = In.ZipName.indexOf(u'-');
            // The tail keeps its dash: folder "Pics" and zip name "All-full.zip" give
            // "Pics-full.zip". Without a dash the tail is empty and the extension is added below.
            QString name = GetLastDirName(f)
                + ExpandNamePlaceholders(dash >= 0 ? In.ZipName.mid(dash) : QString(), In.FirstVolume,
                                         In.BackupCount);
            if (!name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
                name += QStringLiteral(".zip");
            t.BackupPath = d + name;
            t.SourceRoot = f;
            break;
        }
        case TDestLayout::Drives:
            t.BackupPath = d + AddPathDelimiter(DriveFolderFor(In.DriveId, drive)) + relDir
                + MakeZipName(In.ZipName, In.FirstVolume, In.BackupCount);
            t.DestFolder = In.Destination;
            break;
        case TDestLayout::Origin:
            t.BackupPath = d + relDir + MakeZipName(In.ZipName, In.FirstVolume, In.BackupCount);
            t.SourceRoot = driveRoot;
            t.DestFolder = In.Destination;
            break;
        }
    }
    // Comes last because it replaces whatever root the switches chose for an empty folder.
    if (f.isEmpty())
        t.SourceRoot = In.DocsDir;
    return t;
}
