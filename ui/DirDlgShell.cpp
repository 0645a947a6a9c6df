/*
 * Gives the folder pickers their special folders, resolves link folders and sends a folder to the
 * Recycle Bin through the shell helpers.
 */
#include "DirDlgShell.h"

#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"

QString DirDlgDocumentsFolder()
{
    return GetDocumentsFolder();
}

QString DirDlgDesktopFolder()
{
    return GetDesktopFolder();
}

QString DirDlgFolderShortcutTarget(const QString &folder)
{
    // A link folder holds a shortcut "target.lnk" that names the folder it stands for.
    QString target, arguments, workingDir, description;
    if (ReadShortcut(AddPathDelimiter(folder) + QStringLiteral("target.lnk"), target, arguments, workingDir, description))
        return target;
    return {};
}

bool DirDlgRecycleFolder(const QString &folder)
{
    QString dir = folder;
    // The closing backslash goes, except on a drive root: "D:\Data\" becomes "D:\Data", while
    // "D:\" with its three characters stays whole.
    if (dir.endsWith(QLatin1Char('\\')) && dir.size() > 3)
        dir.chop(1);
    return ShellDeleteDir(0, dir, true, true) == 0;
}
