// The program's identity and the user's base folders: where the running executable lives, what
// it is called, its version text and window title.
#pragma once

#include "DateTimeUtils.h"
#include "WinApiUtils.h"

#include <QString>

// Folder of the running executable as a Windows path, with trailing "\"; set at start.
extern QString ProgPath;
// File name of the executable without folder and extension; set at start.
extern QString ProgName;

// Version resource of the executable; Comments holds the version text of GetProgVersion.
extern TFileVersionInfo ProgVersionInfo;

// Sets ProgPath and ProgName from the running executable (done when the application object is
// created; calling it again does no harm).
void InitProgPaths();

// The user's roaming application-data folder.
QString GetUserAppDataDir();
// Application-data folder + "\" + SubDir, created with all parents when Create is set. ProgPath
// when the application-data folder is not available or cannot be created.
QString GetUserDataDir(const QString &subDir, bool create);
QString GetUserDocumentsDir();
// The program-files folder.
QString GetProgramFilesDir();

// "Version" (translated), a blank and the version cut to its first Parts dot-separated parts.
QString VersionText(const QString &version, int parts);
// VersionText of the version in ProgVersionInfo, or, when that is empty, of the executable's file
// version without its last part, or Default.
QString GetProgVersion(int parts, const QString &def);
// Reads the executable's version resource into ProgVersionInfo (with the given name, version and
// notice where it has none), sets its Comments to the version text and gives the window title
// (name + " (" + version text + ")") and the build date (ProgramBuildDate) in the short date format.
void InitVersionInfo(const QString &defName, const QString &defVersion, const QString &defNotice, int parts,
                     QString &title, QString &buildDate);
// The day this program was built: the program file's date (0 when unreadable).
TDateTime ProgramBuildDate();
// The version number of this build (the project version of the build) with four parts.
QString BuildVersion();
// The running executable as a Windows path.
QString ProgFileName();
// The program file as a host path: the program finds and starts its own files through it,
// whether or not a drive maps its folder.
QString ProgHostFileName();
