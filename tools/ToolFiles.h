// Folder listings and file facts the tools' scans share (Windows paths).
#pragma once

#include "foundation/FormatSettings.h"
#include "transfer/GzFormat.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QString>

namespace toolfiles {

struct DirEntry
{
    QString name;
    quint32 attr = 0;
    quint64 writeTime = 0; // FILETIME
    qint64 size = 0;
    bool isDir() const;
    bool isLink() const;
};

// The entries of a folder (with trailing "\") matching a mask, without "." and "..". Entries
// whose name clashes by case with an earlier one are left out (they cannot be used); Clashes,
// when given, receives their names, which a caller reports as errors. Paths of
// any length are read (long-path form). A listing that cannot be read sets *Error to the
// Windows error (a mask that matches nothing is no error, and leaves it 0); without Error such
// a failure reads as an empty folder, which only callers that look at nothing inside may accept.
// Without Attributes the entries carry only the attributes the host's facts give (directory,
// link, read-only; win::FindNoAttributes): for callers that need names, kinds, sizes and times.
QList<DirEntry> ListFolder(const QString &Folder, const QString &Mask = QStringLiteral("*"),
                           quint32 *Error = nullptr, QStringList *Clashes = nullptr, bool Attributes = true);
// The entries of a folder by their case-folded names (ListFolder with the host's facts only), for
// the look-ups of many names in it. False where one listing cannot answer for every name (the
// caller then looks at each name by its path): the folder cannot be read or holds names clashing
// by case; a folder that is not there holds none when MissingIsEmpty, else it is such a case too.
// KindsOnly: the entries say only what kind they are (win::FindKindsOnly: a plain file carries
// neither its size nor its times, nor whether it is read-only), for look-ups of kinds alone.
bool ListFolderByFoldedName(const QString &Folder, QHash<QString, DirEntry> &Entries, bool MissingIsEmpty,
                            bool KindsOnly = false);
// The error text of a name that clashes by case with another one of its folder.
QString NameClashText(const QString &Path);
// The text of a listing that failed, for the error log of a tool.
QString ListingErrorText(const QString &Folder, quint32 Error);
bool IsLinkedFolder(const QString &Path);
// One of the two folders lies in the other or both are the same, by name or on the disk (a
// drive letter or link leading into the other folder; a folder still to be made lies where its
// nearest existing parent does).
bool FoldersOverlap(const QString &A, const QString &B);
// True when a folder on the way from Root down to Path (Root itself not included, Path itself
// only when WithPath) is a junction or symbolic link: nothing a restore writes may pass through
// one. Missing folders end the search (nothing below them exists).
bool CrossesLink(const QString &Root, const QString &Path, bool WithPath);
// The target with which a restore makes a link at LinkPath below Root, from the target Target that
// the backup recorded. An absolute drive or UNC path stays as it is: it names the place the link
// led to when it was backed up (a junction's target always is one). A relative target is taken
// only when, followed from the link's folder, it stays within Root. Absolute: a relative target is
// given as the absolute path it leads to (a junction needs one). Empty when the target is refused:
// it leaves the restored tree, leads back to the link itself, has no drive ("\etc", "/etc"),
// or holds characters that no path holds.
QString RestorableLinkTarget(const QString &Root, const QString &LinkPath, const QString &Target, bool Absolute);
qint64 UnixOf(quint64 FileTime);
TDateTime LocalOf(quint64 FileTime);
TDateTime LocalOfUnix(qint64 Unix);
// The time-stamp file of a backup folder.
bool IsTimeStampFile(const QString &Name);
// A name taken from inside a backup (gzip header, zip entry) that names one file in its folder.
bool IsPlainName(const QString &Name);
// How a file of a backup of separately stored files is read back (restore and verify share it).
// A ".gz"/".gze" file is a gzip copy of the program only when its header names the file that its
// own name gives without the suffix (or the name that this one numbers, a copy stored under a
// numbered name); another gzip file (the user's own) is a plain file. A
// ".zip" file is a copy when it holds exactly one entry with the copy flag. A file that carries
// the stored suffix and cannot be read as the copy it is (a gzip header that cannot be read, a
// one-entry copy whose directory is cut or whose two headers disagree on the flag, a ".zip"
// file without a local header and an end record) is damaged: an error, never a plain file.
enum class StoredForm { Plain, Gzip, ZipCopy, Damaged };
struct StoredFile
{
    StoredForm Form = StoredForm::Plain;
    TGzFileInfo Info;   // header facts of a gzip or zip file (also of one that is no copy)
    quint32 Error = 0;  // copy error code of a damaged copy
};
// Path: the stored file; Gzip / Zip: the forms that are unpacked at all; SecNames: names besides
// the own name without the suffix that a gzip header may give (the name of a security copy
// without its copy suffix), given by a caller that takes security copies into account.
StoredFile RecogniseStoredFile(const QString &Path, bool Gzip, bool Zip, const QStringList &SecNames = {});

QString CountPhrase(const char *Zero, const char *One, const char *Many, qint64 N);

} // namespace toolfiles
