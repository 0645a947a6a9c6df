// The user's and the system's standard folders (known folders and their CSIDL numbers), taken
// from the host: the XDG user folders and base folders, shown as Windows paths through the drive
// table.
//
//   Documents, Pictures, Videos, Music, Desktop, Public   the XDG user folders
//   RoamingAppData                                        the XDG configuration folder
//   LocalAppData                                          the XDG data folder
//   Startup                                               the XDG autostart folder
//   Templates                                             the XDG templates folder
//   Profile                                               the home folder
//   ProgramData (all users' application data)             the first XDG configuration folder
//                                                         of the system ("/etc/xdg")
//   ProgramFiles, ProgramFilesX86                         "/opt"
//   ProgramFilesCommon, ProgramFilesCommonX86             "/usr/share"
//   Windows, System, SystemX86                            "/usr", "/usr/bin"
//   Favorites, Libraries                                  none here
#pragma once

#include <QString>

namespace win {

enum class KnownFolder {
    Documents, Pictures, Videos, Music, Desktop, Public, Templates,
    RoamingAppData, LocalAppData, Startup, Profile, ProgramData,
    ProgramFiles, ProgramFilesX86, ProgramFilesCommon, ProgramFilesCommonX86,
    Windows, System, SystemX86, Favorites, Libraries,
};

// Host folder of a known folder; empty when there is none here.
QString knownFolderHostPath(KnownFolder folder);
// The same as a Windows path (no trailing "\" except after a drive); empty when there is none
// or no drive holds it.
QString knownFolderPath(KnownFolder folder);

// The known folder of a CSIDL number (the flags above 0xFF are ignored); false for a number
// without one here.
bool knownFolderOfCsidl(int csidl, KnownFolder *folder);

} // namespace win
