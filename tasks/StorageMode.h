// Where and how a backup task stores its files: the kind of destination (a local folder or an
// FTP server), the layout of the folders below it and whether the files go into zip archives.
//
// The task file keeps layout and archive mode together as one number ("DestMode", 0 to 7) and
// the kind as a flag ("FtpBackup"). DestModeNumber and StorageModeFromNumber below are the only
// code that knows those numbers; everything else asks the typed values.
//
//   number  layout       archive        the task window's button
//   0       Drives       SeparateFiles  "Separate directories for drives"
//   1       Origin       SeparateFiles  "Full original directory structure"
//   2       OneFolder    SeparateFiles  "One directory without full path"
//   3       RootFolder   SeparateFiles  "Separated by root directory"
//   4       OneFolder    ZipArchives    "All files into one zip archive"
//   5       RootFolder   ZipArchives    "Separated by root directory" (zip)
//   6       Drives       ZipArchives    "Separated by drive and subdirectory"
//   7       Origin       ZipArchives    "Separated by subdirectory"
#pragma once

#include <QString>

// The folders below the destination that receive a source entry.
enum class TDestLayout : quint8 {
    Drives,     // a folder per source drive (named by the drive identifier), then the path below the drive
    Origin,     // the path below the drive, without a drive folder
    OneFolder,  // everything into the destination folder itself (zip: one archive for all entries)
    RootFolder, // the last folder name of the source (zip: one archive per entry)
};

// Whether files are stored one by one or packed into zip archives.
enum class TArchiveMode : quint8 {
    SeparateFiles,
    ZipArchives,
};

// Where the destination is.
enum class TDestKind : quint8 {
    Local, // a local, removable or network folder
    Ftp,   // a folder on an FTP server
};

// The storage method of a task: layout and archive mode.
struct TStorageMode
{
    TDestLayout Layout = TDestLayout::Drives;
    TArchiveMode Archive = TArchiveMode::SeparateFiles;

    // Whether the method packs the files into zip archives.
    constexpr bool IsZip() const { return Archive == TArchiveMode::ZipArchives; }
    // The layouts: a folder per source drive (separate files, or zip archives per drive and
    // subfolder), the original structure below the drive, everything into the destination
    // itself (zip: one archive), a folder (zip: an archive) per root folder of the entries.
    constexpr bool HasDriveFolders() const { return Layout == TDestLayout::Drives; }
    constexpr bool KeepsOrigin() const { return Layout == TDestLayout::Origin; }
    constexpr bool IsOneFolder() const { return Layout == TDestLayout::OneFolder; }
    constexpr bool IsByRootFolder() const { return Layout == TDestLayout::RootFolder; }
    constexpr bool Is(TDestLayout L, TArchiveMode A) const { return Layout == L && Archive == A; }
    constexpr bool operator==(const TStorageMode &) const = default;
};

// The eight storage methods by name, for code and tests that mean one of them.
namespace StorageModes {
inline constexpr TStorageMode Drives{TDestLayout::Drives, TArchiveMode::SeparateFiles};
inline constexpr TStorageMode Origin{TDestLayout::Origin, TArchiveMode::SeparateFiles};
inline constexpr TStorageMode OneDir{TDestLayout::OneFolder, TArchiveMode::SeparateFiles};
inline constexpr TStorageMode Root{TDestLayout::RootFolder, TArchiveMode::SeparateFiles};
inline constexpr TStorageMode OneZip{TDestLayout::OneFolder, TArchiveMode::ZipArchives};
inline constexpr TStorageMode ZipRoot{TDestLayout::RootFolder, TArchiveMode::ZipArchives};
inline constexpr TStorageMode ZipDir{TDestLayout::Drives, TArchiveMode::ZipArchives};
inline constexpr TStorageMode ZipOrg{TDestLayout::Origin, TArchiveMode::ZipArchives};
} // namespace StorageModes

// The stored number ("DestMode") of a storage method.
constexpr int DestModeNumber(TStorageMode Mode)
{
    if (!Mode.IsZip())
        return static_cast<int>(Mode.Layout); // Drives 0, Origin 1, OneFolder 2, RootFolder 3
    switch (Mode.Layout) {
    case TDestLayout::OneFolder: return 4;
    case TDestLayout::RootFolder: return 5;
    case TDestLayout::Drives: return 6;
    case TDestLayout::Origin: return 7;
    }
    return 4;
}

// Whether Number is one of the stored numbers 0 to 7.
constexpr bool IsDestModeNumber(int Number) { return Number >= 0 && Number <= 7; }

// The storage method of a stored number; a number outside 0..7 gives Fallback.
constexpr TStorageMode StorageModeFromNumber(int Number, TStorageMode Fallback = StorageModes::Drives)
{
    switch (Number) {
    case 0: return StorageModes::Drives;
    case 1: return StorageModes::Origin;
    case 2: return StorageModes::OneDir;
    case 3: return StorageModes::Root;
    case 4: return StorageModes::OneZip;
    case 5: return StorageModes::ZipRoot;
    case 6: return StorageModes::ZipDir;
    case 7: return StorageModes::ZipOrg;
    default: return Fallback;
    }
}

// The kind of destination of the stored flag ("FtpBackup") and back.
constexpr TDestKind DestKindFromFlag(bool FtpBackup) { return FtpBackup ? TDestKind::Ftp : TDestKind::Local; }
constexpr bool DestKindFlag(TDestKind Kind) { return Kind == TDestKind::Ftp; }

// ---- Target folders ----------------------------------------------------------------------------

// The folder name of a source drive below the destination: the drive identifier pattern DriveId
// with "?" standing for the letter of a drive "C:", the server and share of "\\server\share", or a
// volume name as it is; no delimiter at its end.
QString DriveFolderFor(const QString &DriveId, const QString &Drive);

// The folder below the destination root that receives a source entry under Layout. Drive is the
// entry's drive ("C:", "\\server\share", or the volume name of an entry addressed by its label),
// RelPath the path below it without delimiters at either end (empty for a drive root):
//   Drives      drive folder, then RelPath
//   Origin      RelPath
//   RootFolder  the last folder name of RelPath
//   OneFolder   nothing (the root itself)
// The result is "\"-separated and empty for the root itself. The zip methods use the same
// folders: per drive and subfolder like Drives, per subfolder like Origin; one archive and one
// archive per root folder are written into the root.
QString EntryTargetSubPath(TDestLayout Layout, const QString &DriveId, const QString &Drive, const QString &RelPath);

// Root with the entry's sub path appended (Root itself when the sub path is empty).
QString EntryTargetFolder(TDestLayout Layout, const QString &DriveId, const QString &Root, const QString &Drive,
                          const QString &RelPath);

// The folder that receives the source folder SourceFolder below the destination Root under the
// method Mode (EntryTargetFolder of its drive and the path below it).
QString DestinationPathFor(TStorageMode Mode, const QString &DriveId, const QString &Root, const QString &SourceFolder);

// A source folder split into its drive ("C:" or "\\server\share") and the path below it, without
// delimiters at either end.
void SplitSourceFolder(const QString &Path, QString &Drive, QString &RelPath);

// The name of a task's zip archive: "ORV-Zip-yyyy-mm-dd" for an empty pattern, else the pattern
// with its name placeholders; ".zip" added unless present.
QString MakeZipName(const QString &Pattern, const QString &Volume, int BackupCount);
