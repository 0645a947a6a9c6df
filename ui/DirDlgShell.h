// The shell services the folder pickers need: the user's documents and desktop folders, the
// target of a folder shortcut and moving a folder to the Recycle Bin.
#pragma once

#include <QString>

QString DirDlgDocumentsFolder();
QString DirDlgDesktopFolder();
// Target of the shortcut file "target.lnk" in a link folder; empty when there is none.
QString DirDlgFolderShortcutTarget(const QString &folder);
// Moves a folder to the Recycle Bin; true on success.
bool DirDlgRecycleFolder(const QString &folder);
