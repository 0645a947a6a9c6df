// The shell's services for both programs: the user's standard folders, shell links (shortcut
// files), copying and deleting through the shell (with the Recycle Bin), the kind of an
// executable and the shell's libraries.
//
// On this system the standard folders are the XDG folders (platform/WinShellFolders.h), a shell
// link is a freedesktop ".desktop" file and the Recycle Bin is the freedesktop trash of the user.
#pragma once

#include "platform/WinShellFolders.h"

#include <QString>
#include <QStringList>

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

// Results of the shell's object functions: 0 (S_OK) or negative (failure); a Windows error e
// comes as 0x80070000 + e.
using HRESULT = qint32;
HRESULT HResultFromWin32(quint32 Error);

// --- shell links ---------------------------------------------------------------------------------

// Creates a link file (a desktop entry here, see platform/WinShellLink.h). The arguments are
// always set; icon, working folder and description only when given.
HRESULT CreateShellLink(const QString &LinkFile, const QString &Target, const QString &Arguments,
                        const QString &WorkingDir, const QString &Description, const QString &IconFile,
                        int IconIndex, bool RunAsAdmin);
HRESULT CreateShellLinkSelfIcon(const QString &LinkFile, const QString &Target, const QString &Arguments,
                                const QString &WorkingDir, const QString &Description, bool RunAsAdmin);
// The order of arguments its callers (desktop, start menu and autostart links) use.
HRESULT MakeShellLink(const QString &Target, const QString &Arguments, const QString &LinkFile,
                      const QString &Description, const QString &WorkingDir, bool RunAsAdmin);
// Reads a link: all outputs cleared first; 2 when the link file does not exist.
HRESULT ReadShellLink(const QString &LinkFile, QString &Target, QString &Arguments, QString &WorkingDir,
                      QString &Description, bool &RunAsAdmin);
bool ReadShortcut(const QString &LinkFile, QString &Target, QString &Arguments, QString &WorkingDir,
                  QString &Description);
// Tells the shell that everything may have changed (nothing to tell here: desktops watch their
// folders).
void NotifyShellChanged();

// The edge (left 0, top 1, right 2, bottom 3) and rectangle of the task bar; -1 when there is
// none (this system has no task bar window to ask).
struct TShellRect
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
void GetTaskbarPos(int &Edge, TShellRect &Rect);

// --- shell file operations -----------------------------------------------------------------------

// Operation flags (as the shell's file operations know them).
enum : quint32 {
    FofMultiDestFiles = 0x0001,
    FofSilent = 0x0004,
    FofNoConfirmation = 0x0010,
    FofAllowUndo = 0x0040,
    FofFilesOnly = 0x0080,
    FofSimpleProgress = 0x0100,
    FofNoConfirmMkDir = 0x0200,
    FofNoErrorUi = 0x0400,
    FofNoConnectedElements = 0x2000,
    FofxEarlyFailure = 0x100000,
};
enum : int { FoMove = 1, FoCopy = 2, FoDelete = 3 };

// One operation of the shell's file-operation object: Op 3 deletes Source (to the Recycle Bin
// with FofAllowUndo); Op 2 copies and any other Op moves Source into the folder of Dest under
// the file name of Dest. An existing target is replaced only with FofNoConfirmation (no one can
// be asked here), else the operation fails with "already exists".
HRESULT ShellFileOperation(quintptr Owner, const QString &Source, const QString &Dest, quint32 Flags, int Op);
HRESULT ShellCopyFile(quintptr Owner, const QString &Source, const QString &Dest, bool Silent);
HRESULT ShellDeleteFile(quintptr Owner, const QString &File, bool ToRecycleBin, bool Silent);
// Dir is given with a trailing "\".
HRESULT ShellDeleteDir(quintptr Owner, const QString &Dir, bool ToRecycleBin, bool Silent);

// The classic shell file operation: Source and Dest hold one name or several separated by NUL
// characters; FofMultiDestFiles pairs them. A copy or move into an existing folder keeps the
// source's name, else the destination names the copy (its folder is made only with
// FofNoConfirmMkDir). Returns 0 or a Windows error.
int ShFileOperation(quintptr Owner, const QString &Source, const QString &Dest, quint16 Flags, int Func,
                    const QString &ProgressTitle);
int ShFileCopy(quintptr Owner, const QString &Source, const QString &Dest, bool Silent, const QString &ProgressTitle);
int ShFileDelete(quintptr Owner, const QString &File, const QString &ProgressTitle, bool Silent, bool ToRecycleBin);
int ShDirDelete(quintptr Owner, const QString &Dir, const QString &ProgressTitle, bool Silent, bool ToRecycleBin);

// --- executables ---------------------------------------------------------------------------------

// 0 other, 1 shell link, 2 MS-DOS program, 3 16-bit Windows program, 4 GUI program, 5 console
// program. Windows executables by their headers; programs of this host (ELF with an interpreter,
// or an executable script with "#!") are GUI programs when they use a window system's library
// (Qt GUI, GTK, X11, Wayland, SDL), else console programs.
int GetExeType(const QString &FileName);
bool IsConsoleProgram(const QString &FileName);

// --- libraries -----------------------------------------------------------------------------------

// The shell's libraries "Documents", "Music", "Pictures" and "Videos": each holds the user's one
// folder of that kind.
struct TShellLibrary
{
    QString Name;
    QStringList Folders;
};
bool FindShellLibrary(const QString &Name, int Mode, TShellLibrary &Library);
// Appends the folders of the named library; true when the library was found.
bool GetLibraryFolders(const QString &Name, QStringList &List);
