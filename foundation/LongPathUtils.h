// The long-path rule and the file operations that apply it to every path they get.
// Engines, workers and tools call these wrappers instead of the plain operations; each converts
// every path argument with LongPath and returns the operation's result unchanged.
#pragma once

#include "foundation/FileUtils.h"

#include <QString>

// Network paths always get "\\?\UNC\", drive paths of 248 characters or more get "\\?\";
// extended paths and relative paths stay as they are. The text is not normalised.
QString LongPath(const QString &path);

bool XlForceDirectories(const QString &folder);
bool XlForceNewDirectories(const QString &folder);
int XlRemoveDir(const QString &folder);
int XlRemoveDirForced(const QString &folder, bool clearReadOnly);
bool XlDirectoryExists(const QString &folder, bool followLink);
bool XlDirectoryIsEmpty(const QString &folder);
bool XlFileExists(const QString &file, bool followLink);
bool XlFileIsMissing(const QString &path);
int XlDeleteFile(const QString &file, bool clearReadOnly);
int XlDeleteFileIfExists(const QString &file, bool clearReadOnly);
bool XlTryDeleteFile(const QString &file, bool clearReadOnly);
int XlRenameFile(const QString &oldName, const QString &newName);
// Renames over an existing file in one step (on one volume): the new name names the old file
// or the new one at every moment, never neither. 0 or the Windows error; on failure both files
// are as they were. A read-only or busy target is refused.
int XlReplaceFile(const QString &oldName, const QString &newName);
// 0, the Windows error of a failed rename, or the negated error when only the attributes failed.
int XlRenameFileSetAttr(const QString &oldName, const QString &newName, quint32 attributes);
bool XlGetFileInfoRec(const QString &path, TFileInfo &info);
bool XlGetFindData(const QString &path, TWin32FindData &data);
qint64 XlGetFileSize(const QString &file);
quint32 XlFileGetAttr(const QString &path, bool followLink);
int XlFileSetAttr(const QString &path, quint32 attributes, bool followLink);
int XlChangeAttr(const QString &path, quint32 bits, bool clear, bool followLink);
bool XlGetFileWriteTime(const QString &file, FILETIME &ft);
TDateTime XlFileAge(const QString &file, bool followLink);
TDateTime XlFileAgeOrDefault(const QString &file, TDateTime defaultValue);
int XlSetFileDosTime(const QString &path, int dosTime, bool followLink);
int XlSetFileTime(const QString &path, const FILETIME &localFt, bool followLink);
TDateTime XlDirectoryAge(const QString &folder, bool followLink);
bool XlGetDirTimestamps(const QString &folder, bool followLink, TFileTimestamps &ts);
int XlSetFileTimestamps(const QString &path, const TFileTimestamps &ts, bool clampFuture,
                        bool followLink, bool allTimes);
// A drive root is skipped (0).
int XlSetDirTimestamps(const QString &folder, const TFileTimestamps &ts, bool clampFuture, bool allTimes);
bool XlIsReparsePoint(const QString &path);
int XlCreateJunction(const QString &linkFolder, const QString &target);
void XlCopyFileWithAttributes(const QString &source, const QString &dest, int attributes, int bufferSize);
int XlCopyFileSecurity(const QString &source, const QString &dest);
int XlCopyAlternateStreams(const QString &source, const QString &dest);
int XlDeleteFilesOlderThan(const QString &folder, const QString &mask, TDateTime date);
bool XlIsDirectoryReadable(const QString &folder, int &error);
int XlFindFirst(const QString &path, quint32 attributes, TSearchRec &searchRec);
