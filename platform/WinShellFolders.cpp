/*
 * Finds the host's counterpart of a Windows standard folder. A CSIDL number is first turned into a
 * KnownFolder, which gives a host path, and the Windows path is derived from that. Paths are
 * worked out anew at each call and no folder is created, so a result may name one that does not
 * exist.
 */
#include "WinShellFolders.h"

#include "WinPath.h"

#include <QStandardPaths>

namespace win {

namespace {

QString location(QStandardPaths::StandardLocation l)
{
    // Trailing slashes are cut so that a name can be appended: "/home/u/" becomes "/home/u". The
    // size test keeps the root "/" whole, and an empty location stays empty.
    QString p = QStandardPaths::writableLocation(l);
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    return p;
}

QString systemConfigFolder()
{
    const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    // "/a/xdg:/b/xdg" gives "/a/xdg". If the first entry is empty or relative, the default is used
    // and later entries are not tried.
    const QString first = dirs.section(u':', 0, 0);
    return first.startsWith(u'/') ? first : QStringLiteral("/etc/xdg");
}

} // namespace

QString knownFolderHostPath(KnownFolder folder)
{
    // There is no default label, so a compiler can warn when a new KnownFolder value has no case.
    // The return after the switch covers values outside the enumeration.
    switch (folder) {
    case KnownFolder::Documents: return location(QStandardPaths::DocumentsLocation);
    case KnownFolder::Pictures: return location(QStandardPaths::PicturesLocation);
    case KnownFolder::Videos: return location(QStandardPaths::MoviesLocation);
    case KnownFolder::Music: return location(QStandardPaths::MusicLocation);
    case KnownFolder::Desktop: return location(QStandardPaths::DesktopLocation);
    case KnownFolder::Public: return location(QStandardPaths::PublicShareLocation);
    case KnownFolder::Templates: return location(QStandardPaths::TemplatesLocation);
    case KnownFolder::RoamingAppData: return location(QStandardPaths::GenericConfigLocation);
    case KnownFolder::LocalAppData: return location(QStandardPaths::GenericDataLocation);
    case KnownFolder::Startup: return location(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
    case KnownFolder::Profile: return location(QStandardPaths::HomeLocation);
    case KnownFolder::ProgramData: return systemConfigFolder();
    case KnownFolder::ProgramFiles:
    case KnownFolder::ProgramFilesX86: return QStringLiteral("/opt");
    case KnownFolder::ProgramFilesCommon:
    case KnownFolder::ProgramFilesCommonX86: return QStringLiteral("/usr/share");
    case KnownFolder::Windows: return QStringLiteral("/usr");
    case KnownFolder::System:
    case KnownFolder::SystemX86: return QStringLiteral("/usr/bin");
    case KnownFolder::Favorites:
    case KnownFolder::Libraries: return {};
    }
    return {};
}

QString knownFolderPath(KnownFolder folder)
{
    const QString host = knownFolderHostPath(folder);
    return host.isEmpty() ? QString() : fromHostPath(host);
}

// *folder is written only on success. True means that the number is known, not that a path exists:
// 0x06 gives Favorites, whose path is empty.
bool knownFolderOfCsidl(int csidl, KnownFolder *folder)
{
    KnownFolder f;
    // Only the low byte selects the folder: 0x801A is handled as 0x1A and gives RoamingAppData.
    // The flags have no effect, so a request to create the folder is not carried out.
    switch (csidl & 0xFF) {
    case 0x00:                                  // desktop
    case 0x10: f = KnownFolder::Desktop; break; // desktop folder
    case 0x05: f = KnownFolder::Documents; break;
    case 0x06: f = KnownFolder::Favorites; break;
    case 0x07: f = KnownFolder::Startup; break;
    case 0x0D: f = KnownFolder::Music; break;
    case 0x0E: f = KnownFolder::Videos; break;
    case 0x15: f = KnownFolder::Templates; break;
    case 0x1A: f = KnownFolder::RoamingAppData; break;
    case 0x1C: f = KnownFolder::LocalAppData; break;
    case 0x23: f = KnownFolder::ProgramData; break;
    case 0x24: f = KnownFolder::Windows; break;
    case 0x25: f = KnownFolder::System; break;
    case 0x26: f = KnownFolder::ProgramFiles; break;
    case 0x27: f = KnownFolder::Pictures; break;
    case 0x28: f = KnownFolder::Profile; break;
    case 0x29: f = KnownFolder::SystemX86; break;
    case 0x2A: f = KnownFolder::ProgramFilesX86; break;
    case 0x2B: f = KnownFolder::ProgramFilesCommon; break;
    case 0x2C: f = KnownFolder::ProgramFilesCommonX86; break;
    // No number leads to Public or Libraries; these can be reached only through the enumeration.
    default: return false;
    }
    *folder = f;
    return true;
}

} // namespace win
