// Backup destinations: volume-label paths (":LABEL:\folder", the folder on whichever drive holds a
// volume of that label), drive mappings, making a destination reachable before a run, the state
// and file system of a destination, and the folder names under which source drives are stored.
// GUI thread only (the prompts are modal); prompts go through the registered IUserPrompter.
#pragma once

#include <QChar>
#include <QString>

class TNetShareConnection;

#include <functional>

enum class TFileSystem : quint8;

// Results of FindVolumeByLabel.
enum : int {
    vlOrdinaryPath = 0, // not a label path
    vlFound = 1,        // a label path whose volume is present
    vlNotFound = 2,     // an empty path, or a label path whose volume is not present
};

// States of DestinationStatusText.
enum : int {
    dsLocalDrive = 0,
    dsServer = 1,
    dsNotAvailable = 2,
};

// Resolves a label path in place: the label part becomes the root of the first drive (from A:)
// whose volume label equals the label without regard to case. An empty label never matches.
// With prompt, a missing volume is asked for with a retry box until it appears or is cancelled.
int FindVolumeByLabel(QString &path, QString &label, bool prompt);
// The resolved path, or the path unchanged when it is ordinary or its volume is not present.
bool ResolveLabelPath(const QString &path, bool prompt, QString &result);
QString ResolveLabelPath(const QString &path, bool prompt = false);
bool IsLabelPathResolvable(const QString &path);
// The label form of a path (resolving with prompting); empty when it cannot be formed.
bool MakeLabelPath(const QString &path, QString &result);
// ":" + the path with its drive "X:" replaced by label + ":" when the label is not empty and the
// path lies on a local drive; else the path unchanged.
bool ReplaceDriveByLabel(const QString &path, const QString &label, QString &result);
QString ReplaceDriveByLabel(const QString &path, const QString &label);
// mapping is letter "=" replacement, e.g. "D=\\srv\share".
bool MapDrive(const QString &path, const QString &mapping, QString &result);
QString MapDrive(const QString &path, const QString &mapping);

// Makes a destination usable before a run; path is resolved in place. True when it can be used.
// A network share connected with the account is remembered in Shares (the program's NetShares).
bool ConnectDestination(TNetShareConnection &shares, const QString &caption, const QString &user,
                        const QString &password, bool silent, QString &path);
bool CheckDestinationAvailable(TNetShareConnection &shares, const QString &caption, QString &path, bool silent);
void DestinationStatusText(const QString &destination, int &state, QString &text);
void DestinationStatus(const QString &destination, QString &text);

// The kind of a destination's file system. The named kinds are taken by name; any
// other file system the platform counts as NTFS-class (xfs, tmpfs, ext2/3, ...) is TFileSystem::Ext4, the
// kind of the host's own file systems with what NTFS gives backups.
TFileSystem GetFileSystemKind(const QString &path);
// Kinds with named streams, permissions and large files: NTFS, ReFS, BTRFS and the host's
// NTFS-class file systems (TFileSystem::Ext4).
bool IsNtfsClassKind(TFileSystem kind);
// Kinds that keep a folder whole in the Recycle Bin and take shadow copies: NTFS (with the
// host's NTFS-class file systems, which stand for it) and ReFS.
bool IsNtfsOrReFSKind(TFileSystem kind);
// Whether times an hour apart count as equal (the daylight saving hour). DstIgnore bit 1 says
// always; bit 2 says automatic: between a FAT or exFAT volume and a volume of another kind,
// whose times the two keep apart by that hour.
bool IgnoresDaylightHour(int DstIgnore, TFileSystem Source, TFileSystem Target);
// Kinds whose permissions a backup copies: the NTFS-class ones, LTFS and network shares.
bool CopiesPermissionsOfKind(TFileSystem kind);
QString FileSystemKindName(TFileSystem kind);
QString GetPathRoot(const QString &path);

// "Lw?" when the user interface language is German, else "Drv?"; "?" stands for the drive letter.
QString DriveWordPattern();
// Where the user interface language comes from (the language module registers itself).
void SetUiLanguageFunc(std::function<QString()> func);
QString DriveFolderName(const QString &pattern, const QString &path);
QChar DriveLetterFromFolder(const QString &folderName, const QString &pattern);
bool IsRemovableOrUnmounted(const QString &path);
