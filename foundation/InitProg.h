// The program's identity and the user's base folders: where the running executable lives, what
// it is called, its version text and window title.
#pragma once

#include "DateTimeUtils.h"
#include "WinApiUtils.h"

#include <QString>

#include <memory>

struct TProgramContext;

// What the running program is: where its executable lives, what it is called and its version
// facts. The start makes it (ExecutableIdentity, then InitVersionInfo) and the program context
// holds it (TProgramContext::Identity); it never changes afterwards.
struct TProgramIdentity
{
    // Folder of the executable as a Windows path, with trailing "\" (its host path where no drive
    // maps it).
    QString Folder;
    QString Name;     // file name of the executable without folder and extension
    QString File;     // the executable as a Windows path
    // The executable as a host path: the program finds and starts its own files through it,
    // whether or not a drive maps its folder.
    QString HostFile;
    // Version resource of the executable, empty until InitVersionInfo; Comments holds the version
    // text of GetProgVersion.
    TFileVersionInfo VersionInfo;
};

// The running executable, its folder as the drive table maps it now; no version facts yet (the
// identity a program context starts with).
std::shared_ptr<const TProgramIdentity> ExecutableIdentity();

// The user's roaming application-data folder.
QString GetUserAppDataDir();
// Application-data folder + "\" + SubDir, created with all parents when Create is set. The
// program's folder when the application-data folder is not available or cannot be created.
QString GetUserDataDir(const TProgramIdentity &program, const QString &subDir, bool create);
QString GetUserDocumentsDir();
// The program-files folder.
QString GetProgramFilesDir();

// "Version" (translated), a blank and the version cut to its first Parts dot-separated parts.
QString VersionText(const QString &version, int parts);
// VersionText of the program's version facts, or, when they have no version, of the executable's
// file version without its last part, or Default.
QString GetProgVersion(const TProgramIdentity &program, int parts, const QString &def);
// Completes the program's identity with the executable's version resource (with the given name,
// version and notice where it has none), its Comments set to the version text, and gives the
// window title (name + " (" + version text + ")") and the build date (ProgramBuildDate) in the
// short date format.
void InitVersionInfo(TProgramContext &program, const QString &defName, const QString &defVersion,
                     const QString &defNotice, int parts, QString &title, QString &buildDate);
// The day this program was built: the program file's date (0 when unreadable).
TDateTime ProgramBuildDate(const TProgramIdentity &program);
// The version number of this build (the project version of the build) with four parts.
QString BuildVersion();
