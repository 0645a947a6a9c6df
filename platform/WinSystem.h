// Facts about the operating system as the Windows calls report them: version, architecture,
// system folders, the computer name, the environment with the variables every Windows process
// has, and the per-user temporary folder.
//
// Version: this host reports itself as Windows 10.0, build 19045 (the interface level this layer
// stands in for), a workstation without service pack, and names its real system in the display
// version (the distribution's PRETTY_NAME from os-release, with the kernel release).
// Folders are Windows paths of host folders (through the drive table): the Windows folder is
// the host's "/usr", the system folder "/usr/bin".
#pragma once

#include <QString>
#include <QStringList>

namespace win {

// Processor architectures of the native system information.
enum : quint16 {
    ProcessorArchitectureIntel = 0,
    ProcessorArchitectureArm = 5,
    ProcessorArchitectureIa64 = 6,
    ProcessorArchitectureAmd64 = 9,
    ProcessorArchitectureArm64 = 12,
    ProcessorArchitectureUnknown = 0xFFFF,
};

// Product types of the version information.
enum : quint8 { VerNtWorkstation = 1, VerNtDomainController = 2, VerNtServer = 3 };

struct HostVersionFacts
{
    quint32 major = 10;
    quint32 minor = 0;
    quint32 build = 19045;
    quint16 servicePackMajor = 0;
    quint16 servicePackMinor = 0;
    quint16 suiteMask = 0x0100;     // single user
    quint8 productType = VerNtWorkstation;
    QString displayVersion;         // "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64"
    QString productName;            // the distribution's name
};

HostVersionFacts hostVersionFacts();

// Architecture of the machine (GetNativeSystemInfo).
quint16 nativeProcessorArchitecture();
// This process runs as a 32-bit process on a 64-bit system (never on this host).
bool isWow64Process();
// Edition number (GetProductInfo): 0, no edition is known here.
quint32 productInfo(quint32 major, quint32 minor, quint32 spMajor, quint32 spMinor);

// A screen reader is running (the accessibility bus reports one).
bool screenReaderActive();

QString windowsDirectory();
QString systemDirectory();
// NetBIOS name of the computer: the host name up to its first ".", in upper case, at most
// 15 characters.
QString computerName();

// The environment as a Windows program sees it: the host's variables, and where the host does
// not set them, the Windows ones derived from the host: USERPROFILE, HOMEDRIVE, HOMEPATH,
// APPDATA, LOCALAPPDATA, ALLUSERSPROFILE, ProgramData, PUBLIC, ProgramFiles, CommonProgramFiles,
// SystemRoot, windir, SystemDrive, TEMP, TMP, USERNAME, USERDOMAIN, COMPUTERNAME (folders as
// Windows paths). Names compare without regard to case. The 32-bit program folders
// ("ProgramFiles(x86)", ...) are not set, as on a 32-bit system.
QString getEnvironmentVariable(const QString &name);
// "%NAME%" replaced by the variable's value; unknown names stay as they are.
QString expandEnvironmentStrings(const QString &text);

// The user's private temporary folder (host path): "orvane-<uid>" in the host's temporary
// folder, created with mode 0700; it must belong to the user and be no link, else a new folder
// "orvane-<uid>-<random>" is made (once per process). Never the shared folder itself; empty
// when no private folder can be made.
QString hostTempFolder();
// The same as a Windows path with a trailing "\": through the drive that holds it, and when no
// drive does, as a volume of its own (tempVolumeRoot()): temporary files never need a drive
// letter, and never fall back to the current folder.
QString tempPath();
// The process's current folder as a Windows path; empty (3) when no drive or share holds it.
QString currentDirectory();
// A run without a display server (no X11 or Wayland display in its environment), or one asked to
// stay hidden, shows its windows on the offscreen platform, unless QT_QPA_PLATFORM already names
// a platform. Called at the start of a program, before the application object is made.
void chooseOffscreenWithoutDisplay(bool hidden);
// "\\?\Volume{...}\": the volume that stands for the private temporary folder (WinPath.h).
QString tempVolumeRoot();
// Flag of createFile (WinFile.h) for scratch files: a new file only its owner may read or write
// (mode 0600), whatever the umask allows.
enum : quint32 { FlagOwnerOnly = 0x00100000 };

} // namespace win
