#include "DirDlgShell.h"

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
    Q_UNUSED(folder);
    return {};
}

bool DirDlgRecycleFolder(const QString &folder)
{
    Q_UNUSED(folder);
    return false;
}
