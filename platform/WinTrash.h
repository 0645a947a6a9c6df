// The Recycle Bin: the user's freedesktop trash.
//
// A file or folder goes to the home trash ("Trash" in the XDG data folder) when it lies on the
// same file system, else to the trash of its file system's top folder (".Trash/<uid>" when that
// is a sticky folder made for it, else ".Trash-<uid>"). Each entry is a "files/<name>" with its
// "info/<name>.trashinfo" (original path and deletion time); names already in the trash get a
// number. A file that cannot go to a trash is left where it is (never deleted for good).
#pragma once

#include <QString>

namespace win {

// Moves a file or folder (Windows path) to the trash; false with the last error.
bool moveToTrash(const QString &path);
// Host folder of the user's home trash.
QString homeTrashFolder();

} // namespace win
