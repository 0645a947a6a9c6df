// Translatable texts of the folder pickers (program's default text domain).
#pragma once

#include "foundation/GetText.h"

namespace DirDlgConsts {

// The texts are functions and not constants, so gtx runs at the call and no QString is built
// during static initialisation. A caller that stores the result keeps the text of that moment.
inline QString SelectDirectory() { return gtx("Select directory"); }
inline QString Desktop() { return gtx("Desktop"); }
inline QString Documents() { return gtx("Documents"); }
inline QString Computer() { return gtx("Computer"); }
inline QString Network() { return gtx("Network"); }
inline QString LocalDisk() { return gtx("Local Disk"); }
inline QString RemovableDisk() { return gtx("Removable Disk"); }
inline QString NetworkDrive() { return gtx("Network Drive"); }
inline QString CdDrive() { return gtx("CD Drive"); }
inline QString ColName() { return gtx("Name"); }
inline QString ColSize() { return gtx("Size"); }
inline QString ColType() { return gtx("Type"); }
inline QString ColModified() { return gtx("Date modified"); }
inline QString FileType() { return gtx("File"); }
inline QString DirectoryLabel() { return gtx("Directory:"); }
// Differs from DirectoryLabel by the missing colon and is therefore a separate text to translate.
inline QString DirectoryHint() { return gtx("Directory"); }
inline QString HomeHint() { return gtx("Go to default folder"); }
inline QString UpHint() { return gtx("One folder up"); }
inline QString NewHint() { return gtx("Create new folder"); }
inline QString ShowFiles() { return gtx("Show files"); }
inline QString OK() { return gtx("OK"); }
inline QString Cancel() { return gtx("Cancel"); }
inline QString CreateFolder() { return gtx("Create folder"); }
inline QString DeleteFolder() { return gtx("Delete folder"); }
inline QString Update() { return gtx("Update"); }
// The trailing space belongs to the text, so what follows can be appended directly.
inline QString DefaultPrefix() { return gtx("Default: "); }
// Carries a space at both ends, so it can stand between two values without further spacing.
inline QString FreeOf() { return gtx(" free of "); }
// %s takes the directory; a translation has to keep it, and the line break puts the path on its
// own line.
inline QString DirNotFound() { return gtx("Directory not found:\r\n%s!"); }
inline QString NewSubdirectory() { return gtx("New subdirectory:"); }
inline QString CouldNotCreate() { return gtx("Could not create directory:\r\n%s!"); }
inline QString DeleteDirectory() { return gtx("Delete directory"); }
inline QString DeleteQuery() { return gtx("Delete \"%s\""); }
inline QString Definitely() { return gtx("Definitely"); }
inline QString ToRecycleBin() { return gtx("To recycle bin"); }
// The first %u is the number of directories, the second the number of files: 3 and 12 give "3
// directories with 12 files deleted!".
inline QString DirsDeleted() { return gtx("%u directories with %u files deleted!"); }
inline QString MovedToRecycleBin() { return gtx("%s moved to Recycle Bin!"); }
inline QString ErrorDeleting() { return gtx("Error deleting directory:\r\n%s!"); }

inline QString SelectBackupDir() { return gtx("Select directory to be backed up"); }
inline QString BackupDirHint() { return gtx("Directory to be backed up"); }
inline QString PlaceholderHint() { return gtx("Insert placeholder"); }
// Same source text as SelectDirectory, so a change to the wording of one has to consider the
// other.
inline QString SelectDirHint() { return gtx("Select directory"); }

} // namespace DirDlgConsts
