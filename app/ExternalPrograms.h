// The companion programs the utilities menu starts from the program folder, and the arguments
// of the restore program. No widgets.
#pragma once

#include <QString>

// The file a program name stands for: a name without drive or leading "\" lies in progPath.
QString ExternalProgramFile(const QString &name, const QString &progPath);
// The leading folders of a destination up to (not including) the first folder holding a
// placeholder ("%"), with a trailing "\"; the whole destination when it holds none.
QString FoldersBeforePlaceholder(const QString &destination);
// "/path:" + the leading folders of the destination (empty arguments for an FTP destination).
QString RestoreFilesArguments(bool ftp, const QString &destination);
// "/zip " + zip name + "/path:" + leading folders, read from a backup task's section "Global":
// the zip name only for a zip mode (4 or more) and empty when it holds a placeholder.
QString RestoreFromZipArguments(const QString &taskFile);
