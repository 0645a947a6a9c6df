// The shell's services for both programs: the user's standard folders, shell links (shortcut
// files), copying and deleting through the shell (with the Recycle Bin), the kind of an
// executable and the shell's libraries.
//
// On this system the standard folders are the XDG folders (platform/WinShellFolders.h), a shell
// link is a freedesktop ".desktop" file and the Recycle Bin is the freedesktop trash of the user.
#pragma once

#include "platform/WinShellFolders.h"

#include <QString>

using TKnownFolderId = win::KnownFolder;

// True when the folders come from the known-folder function (NT 6 and later), false when they
// come from the CSIDL function. Set at start; there is no fallback from one to the other.
extern bool KnownFolderAvailable;

// Path of a CSIDL folder; empty when the shell does not know it. Resets the last error to 0
// after a success.
QString GetSpecialFolder(int Csidl);
// Path of a known folder; empty before NT 6 or on failure.
QString GetKnownFolder(TKnownFolderId FolderId);
// Program folders by kind (low 7 bits): 0 (and above 5) program files, 1 common files,
// 2 "ProgramFiles(x86)", 3 "CommonProgramFiles(x86)", 4 "ProgramW6432", 5 "CommonProgramW6432";
// the environment variable first where one is named, then the folder.
QString GetProgramFilesFolder(int Kind);

// The standard folders, without trailing "\"; empty when unknown.
QString GetDocumentsFolder();
QString GetAppDataFolder();
QString GetPicturesFolder();
QString GetVideosFolder();
QString GetMusicFolder();
QString GetDesktopFolder();
QString GetStartupFolder();
QString GetFavoritesFolder();
QString GetCommonAppDataFolder();
