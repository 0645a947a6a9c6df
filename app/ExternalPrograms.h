// The companion programs the utilities menu starts from the program folder, and the arguments
// of the restore program. No widgets.
#pragma once

#include <QString>

struct TProgramContext;

// The file a program name stands for: a name without drive or leading "\" lies in progPath.
QString ExternalProgramFile(const QString &name, const QString &progPath);
// The program's folder on the host, where its companion programs stand (the start sets it from
// its command-line context; empty: the program folder's Windows path is used).
void SetCompanionFolder(const QString &hostFolder);
QString CompanionFolder();
// The program a name stands for as it stands on the host (empty when there is none): a name
// without drive or leading "\" is looked for in the companion folder (else in progPath), and a
// name with ".exe" also finds the program without it ("OrvStarter.exe" finds "OrvStarter" beside
// orvane, whether or not a drive shows that folder).
QString ExternalProgramHostFile(const QString &name, const QString &progPath);
// The leading folders of a destination up to (not including) the first folder holding a
// placeholder ("%"), with a trailing "\"; the whole destination when it holds none.
QString FoldersBeforePlaceholder(const QString &destination);
// "/path:" + the leading folders of the destination (empty arguments for an FTP destination).
QString RestoreFilesArguments(bool ftp, const QString &destination);
// "/zip " + zip name + "/path:" + leading folders, read from a backup task's section "Global":
// the zip name only for a zip mode (4 or more) and empty when it holds a placeholder.
QString RestoreFromZipArguments(const TProgramContext &program, const QString &taskFile);
