// The folder context-menu entry of the program as the desktop's file managers know it: an action
// file of the freedesktop file-manager actions ("<data folder>/file-manager/actions/<id>.desktop",
// the XDG data folder), offered on folders. The registry keeps the Windows form of the same entry
// (Software\Classes\Folder\shell\...); this file is what a file manager here reads.
#pragma once

#include <QString>

namespace win {

// Host path of the action file of an entry id.
QString folderActionFile(const QString &id);
// Writes the action: its menu text, its icon name and the command line (host program path and
// arguments, "%f" standing for the folder). Returns 0 or a Windows error code.
quint32 writeFolderAction(const QString &id, const QString &menuText, const QString &icon,
                          const QString &hostProgram, const QString &arguments);
// Removes the action file (0 also when there was none).
quint32 removeFolderAction(const QString &id);
// The action file exists.
bool folderActionExists(const QString &id);

} // namespace win
