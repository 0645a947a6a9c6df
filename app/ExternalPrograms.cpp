/*
 * Finds companion programs and builds the arguments for the restore program. A bare name is
 * resolved against the companion folder once SetCompanionFolder has given one, else against the
 * program path.
 */
#include "ExternalPrograms.h"

#include "foundation/PathUtils.h"
#include "foundation/UnicodeIniFile.h"
#include "platform/WinProcess.h"
#include "tasks/TaskSummary.h"

#include <QDir>
#include <QStringList>

QString ExternalProgramFile(const QString &name, const QString &progPath)
{
    if (name.contains(QLatin1Char(':')) || name.startsWith(QLatin1Char('\\')))
        return name;
    return AddPathDelimiter(progPath) + name;
}

namespace {
QString &companionFolder()
{
    // A function-local static is constructed on first use, so it is ready even for a call during
    // static initialisation.
    static QString folder;
    return folder;
}
} // namespace

void SetCompanionFolder(const QString &hostFolder) { companionFolder() = hostFolder; }

QString CompanionFolder() { return companionFolder(); }

QString ExternalProgramHostFile(const QString &name, const QString &progPath)
{
    const QString progHostFolder = companionFolder();
    const QString file = ExternalProgramFile(name, progPath);
    // An unchanged name carries its own drive or root, so the companion folder must not be put in
    // front of it.
    if (file == name || progHostFolder.isEmpty())
        return win::FindProgram(file, QDir::currentPath());
    return win::FindProgram(QDir(progHostFolder).filePath(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))),
                            QDir::currentPath());
}

QString FoldersBeforePlaceholder(const QString &destination)
{
    const qsizetype percent = destination.indexOf(QLatin1Char('%'));
    if (percent < 0)
        return destination;
    // The search runs backwards from the percent sign: D:\Backup\%date%\x gives D:\Backup\, and
    // D:\Data%user% gives D:\. With no backslash before the sign the result is empty.
    const qsizetype cut = destination.lastIndexOf(QLatin1Char('\\'), percent);
    return cut < 0 ? QString() : destination.left(cut + 1);
}

QString RestoreFilesArguments(bool ftp, const QString &destination)
{
    return ftp ? QString() : QStringLiteral("/path:") + FoldersBeforePlaceholder(destination);
}

QString RestoreFromZipArguments(const TProgramContext &program, const QString &taskFile)
{
    const TTaskSummary task = ReadTaskSummary(program, taskFile);
    QString zip;
    if (task.Settings.DestMode.IsZip()) {
        zip = task.StoredZipName;
        // A placeholder means the stored text is not yet a real file name, so none is passed.
        if (zip.contains(QLatin1Char('%')))
            zip.clear();
    }
    return QStringLiteral("/zip ") + zip + QStringLiteral("/path:") + FoldersBeforePlaceholder(task.Settings.Destination);
}
