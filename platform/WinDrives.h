// The drive table and the share table: which host folder stands for a Windows drive letter
// ("C:") or a network share ("\\server\share"), with the facts Windows reports about it.
//
// Default table: "C:" is the host's "/", and every mounted removable medium (USB disk, card,
// optical disc) gets the next free letter from "D:" on, with its real volume label.
// A settings file ("orvane/drives.conf" below the user's configuration folder) and then the
// environment variable ORVANE_DRIVES replace the default table. Both hold entries separated by
// ";" (the file also by line breaks; "#" starts a comment line):
//   C:=/tmp/x                                  letter = host folder
//   E:=/tmp/usb,label=BACKUP,type=removable    with options (below)
//   \\server\share=/mnt/data,user=bob,password=sha256:<salt hex>:<digest hex>
//   auto                                       also take the default table (letters given win)
// Drive options: label= (empty: no volume name), type=fixed|removable|remote|cdrom|ramdisk,
// serial=XXXX-XXXX, fs= (file-system name; default: that of the host folder), usb=0|1,
// present=0|1 (medium present), guid= (the GUID of the volume GUID path), mountcheck=0|1 (below).
// Share options: user=, password= (only its salted SHA-256 digest is kept, never the password),
// mountcheck=0|1.
//
// A removable, network or CD drive and a share stand for a volume mounted on their host folder.
// When nothing is mounted there (any more), the folder below shows through, empty or holding
// stray files: the drive then reads as not ready (21) and the share as unreachable (53), never
// as an empty volume. "mountcheck=0" takes the folder as it is (a folder inside a mounted
// volume). A fixed drive is always taken as it is.
//
// Tests install a table of their own with setDriveTable() (see tests/support/TempDrives.h).
// All functions are thread-safe.
#pragma once

#include <QList>
#include <QString>

namespace win {

// Drive types as GetDriveType reports them.
enum DriveType : quint32 {
    DriveUnknown = 0,
    DriveNoRootDir = 1,
    DriveRemovable = 2,
    DriveFixed = 3,
    DriveRemote = 4,
    DriveCdRom = 5,
    DriveRamDisk = 6,
};

struct Drive
{
    QChar letter;               // upper case 'A'..'Z'
    QString root;               // host folder, absolute, without trailing "/" (except "/")
    QString label;              // volume label; empty = no volume name
    quint32 serial = 0;         // 0 = derived from the host folder
    QString fileSystem;         // empty = taken from the host file system
    quint32 type = DriveFixed;
    bool usb = false;
    bool mediumPresent = true;
    QString guid;               // empty = derived; form "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"
    bool checkMount = true;     // removable, network, CD: the host folder must be a mount point
};

struct Share
{
    QString server;             // as written, compared without regard to case
    QString share;
    QString root;               // host folder of the mounted network file system
    QString user;               // account stored for the share; empty = anyone
    QString passwordDigest;     // "sha256:<salt hex>:<digest hex>"; empty = no password
    bool checkMount = true;     // the host folder must be a mount point
};

// The current tables (default, settings file, environment or test override).
QList<Drive> drives();
QList<Share> shares();

// The drive of a letter; false when the letter is not in the table.
bool findDrive(QChar letter, Drive *drive);
// The share of a server and share name (case-insensitive); false when unknown.
// knownServer (optional) tells whether any share of that server exists.
bool findShare(const QString &server, const QString &share, Share *result, bool *knownServer = nullptr);

// True when the volume of a drive is there: medium present and, where the mount is checked,
// something mounted on its host folder. A share: its host folder is a folder and, where checked,
// a mount point.
bool driveVolumePresent(const Drive &drive);
bool shareVolumePresent(const Share &share);

// Replaces the tables for this process until clearDriveTable() (tests, command-line options).
void setDriveTable(const QList<Drive> &drives, const QList<Share> &shares = {});
void clearDriveTable();
// Forgets the loaded tables, so the next call reads the settings file, environment and mounts again.
void reloadDriveTable();

// Parses the text form of ORVANE_DRIVES into tables; false on a malformed entry.
// includeDefaults is set when the text holds "auto".
bool parseDriveTable(const QString &text, QList<Drive> *drives, QList<Share> *shares,
                     bool *includeDefaults = nullptr);
// The text form of tables (for the environment of child processes).
QString driveTableText(const QList<Drive> &drives, const QList<Share> &shares = {});

// Digest form of a share password for the table ("sha256:<salt hex>:<digest hex>").
QString sharePasswordDigest(const QString &password);
// True when user and password match what the share table stores for the share.
bool checkShareCredentials(const Share &share, const QString &user, const QString &password);

} // namespace win
