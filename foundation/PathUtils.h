// File-name and path functions on Windows paths ("\" separates; "/" is an ordinary character).
// They work on the text only, except GetExistingDir, which looks at the file system.
#pragma once

#include <QString>

// The drive part: "C:" of "C:\x", "\\server\share" of "\\server\share\x"; empty when none.
QString ExtractFileDrive(const QString &Path);
// The text after the last "\" or ":" / up to and including it.
QString ExtractFileName(const QString &Path);
QString ExtractFilePath(const QString &Path);

QString AddPathDelimiter(const QString &Path);
QString RemovePathDelimiter(const QString &Path);
QString GetExt(const QString &Name);
QString DelExt(const QString &Name);
QString NewExt(const QString &Name, const QString &Ext);
// Mode 0: add when the name has no or another extension; 1: replace; 2: always add.
QString AddExt(const QString &Name, const QString &Ext, int Mode);
QString AddNameSuffix(const QString &Name, const QString &Suffix, const QString &Ext);
QString InsertNameSuffix(const QString &Name, const QString &Suffix);
// "*", "?" and sets ("[a-c]", "[!x]"), ignoring case; false for an empty mask.
bool MatchesFileMask(const QString &Name, const QString &Mask);

QString AddPath(const QString &Dir, const QString &Name);
QString MakeFileName(const QString &Dir, const QString &Name, const QString &DefExt);
QString MakeAbsolutePath(const QString &Base, const QString &Path);
// "." and ".." resolved as the Windows canonicalisation does (at most 260 characters);
// Path itself when that fails.
QString ExpandRelativePath(const QString &Base, const QString &Path);
QString MakeRelativePath(const QString &Base, const QString &Path);
QString StripDrive(const QString &Path);
QString ChangeDrive(const QString &Path, const QString &Drive);

bool SamePath(const QString &A, const QString &B);
bool SameDir(const QString &A, const QString &B);
bool IsInPath(const QString &Dir, const QString &Path);
bool IsRootDir(const QString &Path);
bool IsAbsolutePath(const QString &Path);
QString GetParentDir(const QString &Path);
QString GetLastDirName(const QString &Path);
QString CommonPath(const QString &A, const QString &B);
// Path when that folder exists, else its nearest existing parent; Default for an empty or relative
// path, a missing network path or when nothing up to the drive exists.
QString GetExistingDir(const QString &Path, const QString &Default);

bool IsValidFileName(const QString &Name);
QString ReplaceInvalidChars(const QString &Name, QChar C);
bool NotSpecialDir(const QString &Name);
bool NotSpecialDirExcept(const QString &Name, const QString &Chars);
// Folders before the last component replaced by "..." until the path fits N characters.
QString ShortenPath(const QString &Path, int N);
