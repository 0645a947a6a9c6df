// Windows paths <-> host paths.
//
// The program thinks in Windows paths; only this layer turns them into host paths:
//  - "C:\dir\file" and "\\?\C:\dir\file" through the drive table (WinDrives.h);
//  - "\\server\share\dir" and "\\?\UNC\server\share\dir" through the share table;
//  - "\\?\Volume{guid}\dir" through the volume GUID of a drive (WinVolume.h).
// Without the "\\?\" prefix "/" also separates, empty and "." parts are dropped and ".." goes
// one folder up (never above the root); with it the text is taken as it stands.
// A path without drive or share is taken relative to the current folder.
//
// Names: a host name holding a character that Windows forbids in names ("\", ":", "*", "?",
// double quote, "<", ">", "|", control characters) is shown with each such character moved to
// U+F000 + its code, and mapped back on access. A Windows name holding one of those characters
// itself is invalid (error 123).
//
// Names compare without regard to case, as on Windows: an existing host entry that differs from
// the given name only in case is found. When several entries of a folder differ only in case, the
// one spelled exactly as given is used, and a name matching more than one of them otherwise fails
// with error 424 (ErrorCaseDifferingNames); such names are never merged.
#pragma once

#include <QString>

namespace win {

// Host path for a Windows path, existing parts matched without regard to case. Empty on
// failure, with the last error set: 3 for an unknown drive letter, 21 for a drive without
// medium, 53/67 for an unknown server/share, 123 for a bad name, 424 for an ambiguous name,
// 206 for a path of 260 characters or more without "\\?\".
// A named stream ("file:stream") is refused with 123; the file functions accept them.
QString toHostPath(const QString &windowsPath);

// The host path of an existing file or folder with every link on the way resolved: two Windows
// paths name the same place when these are equal, whatever drives or links they go through.
// Empty when the path cannot be resolved.
QString realHostPath(const QString &windowsPath);

// Windows path for a host path: the drive (or share) whose host folder holds it with the
// longest match, then the names mapped for Windows. Relative host paths are taken against the
// current folder. Empty (last error 3) when no drive or share holds the path.
QString fromHostPath(const QString &hostPath);

// Name mapping of a single name (no separators).
QString hostNameToWindows(const QString &hostName);
QString windowsNameToHost(const QString &windowsName);
// True when a Windows name holds a character Windows forbids (after the U+F000 mapping).
bool isValidWindowsName(const QString &windowsName);

// Command-line boundary rule: an argument whose text before its first ":" (all of it when
// there is none) holds a "/" after its first character is a host path, not an option.
bool isHostPathArgument(const QString &argument);

// A path typed by a user (command line, file dialog, drag and drop) as a Windows path:
// "file://" URLs and host paths (beginning with "/" or "~/", or relative paths holding "/")
// are converted; Windows paths stay as they are.
QString userPathToWindows(const QString &text);

// The drive or share part of a Windows path in upper case ("C:", "\\SERVER\SHARE"), after the
// "\\?\" and "\\?\UNC\" forms are unfolded; empty for a relative path. Two paths lie on the
// same Windows volume when these are equal.
QString volumeKey(const QString &windowsPath);

} // namespace win
