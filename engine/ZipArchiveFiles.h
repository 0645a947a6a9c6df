// The files of a zip archive on a local disk: its main file and its segment files (".z01" on),
// which the zip destination writes under a temporary name and puts in the place of the previous
// archive as a whole.
#pragma once

#include <QString>

#include <functional>

// Size note of an archive line: " (" + size + " - " + n + " segments" + ")"; the segment count
// only for archives of more than one part.
QString ZipSizeText(int NumSeg, qint64 Size);
// Name of an older version of an archive: "." + FileSuffix inserted before the extension, each
// "#" of it replaced by the version number as two digits.
QString ZipVersionName(const QString &ArchiveName, const QString &FileSuffix, int Version);
// Deletes an archive with all its segment files, also segment files left without their main
// file. 0 or the Windows error of the first file that could not be deleted.
int DeleteArchiveWithSegments(const QString &ArchiveName);

// The number of segment files of an archive besides its main file (0 for one file or an
// unreadable end record).
int ArchiveSegmentCount(const QString &ArchiveName);

// A split archive is several files, which no rename replaces at once. While a new one takes the
// place of a previous split one, the previous one waits under this name (with its segments):
// the final name never holds a main file together with segments of another archive.
QString ArchiveAsideName(const QString &ArchiveName);
// Ends what a replacement broken off in the middle (a killed run) left: the previous archive
// goes back under its own name, or, when the new one is already in place, is deleted.
void RecoverArchive(const QString &ArchiveName);
// Called before each step of ReplaceArchive; false ends it there, as a kill at that point would.
using TArchiveStep = std::function<bool()>;
// Puts the finished archive Temp with its segments in the place of Final and its segments. At
// every moment the final name holds the previous archive whole, the new one whole, or (while
// two split archives change places) no main file, the previous archive then lying whole under
// its aside name until the new main file takes the final name. Old leftovers go last.
// Timeout: seconds a refused rename is retried. 0, -1 when Step ended it, or the Windows error
// (the previous archive is back in place then; Temp is left to the caller).
int ReplaceArchive(const QString &Temp, const QString &Final, int Timeout, const TArchiveStep &Step = {});
