// Security copies of replaced files: when a run replaces a stored copy, the previous version is
// renamed instead of deleted, in place with a suffix or into a security folder, optionally
// numbered with a rotating "#" counter and aged out after a number of weeks.
//
// The first half of this file forms names and places and touches nothing (the synchronisation
// and the FTP destination use it for their own copies); TSecurityCopies carries out the local
// copies of a run through the logged file operations. Every folder formed here lies inside the
// destination: an empty security-folder name or a folder outside the destination gives an empty
// result, never "the current folder".
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"

#include <QList>
#include <QStringList>
#include <QString>

#include <functional>

class TDestFileOps;
class TStoredNames;
class TLogService;

// ---- names and places ------------------------------------------------------------------------

// The name of a security folder: DirPrefix + DirSuffix.
QString SecurityFolderName(const TSecSettings &Sec);
// SecName + "-" + Day as "yyyy-mm-dd": the security folder of one day (TSecDirMode::RootDate).
QString DatedSecurityFolderName(const QString &SecName, TDateTime Day);
// The mask of the dated security folders: SecName + "-????-??-??".
QString DatedSecurityFolderMask(const QString &SecName);

// The folder that receives the security copies of the files of DDir (no trailing delimiter):
//   TSecDirMode::None       DDir
//   TSecDirMode::SubDir     DDir\SecName
//   TSecDirMode::SepDir     DestRoot\SecName\(DDir relative to DestRoot)
//   TSecDirMode::RootDir    BaseDir\SecName\(DDir relative to BaseDir)
//   TSecDirMode::RootDate   as TSecDirMode::RootDrive with SecName-yyyy-mm-dd (Today)
//   TSecDirMode::RootDrive  BaseDir\(first folder of DDir relative to BaseDir)\SecName\(the rest)
// DestRoot is the destination root of the walk, BaseDir the run's destination folder. Empty when
// no folder can be formed: SecName empty (other than TSecDirMode::None), DDir empty, or DDir outside the
// root the mode refers to.
QString SecurityFolderFor(TSecDirMode Mode, const QString &SecName, const QString &DDir, const QString &DestRoot,
                          const QString &BaseDir, TDateTime Today);

// The destination root of a walk from its current folder CurDst and the path SubPath below it.
QString WalkDestRoot(const QString &CurDst, const QString &SubPath);
// The folder that holds the dated security folders of an entry whose files go to EntryDest:
// BaseDir and the first folder of EntryDest below it (BaseDir itself when EntryDest is BaseDir).
// Empty when EntryDest lies outside BaseDir.
QString DatedSecurityParent(const QString &BaseDir, const QString &EntryDest);

// Digits of the "#" counter: 2 when MaxHist > 9, else 1.
int HistoryDigits(int MaxHist);
// Whether the copies are numbered: MaxHist above 1 and a "#" in the suffix.
bool IsNumberedHistory(int MaxHist, const QString &Suffix);
// Every "#" of Suffix replaced by Number, zero-padded to Digits.
QString NumberedSuffix(const QString &Suffix, int Number, int Digits);
// The file name of a copy: Suffix inserted before the own extension of FName, then Ext (the
// storage suffix). "report.txt", ".old", ".gz" gives "report.old.txt.gz".
QString SecurityCopyName(const QString &FName, const QString &Suffix, const QString &Ext);

// The suffix of a local copy: empty when the copies go to a folder and FileSuffix is empty (the
// copy keeps the file's name), else "." + the suffix with its placeholders expanded ("%fdate%"
// with WriteTime, the replaced copy's last write time in local time); an empty suffix in place
// takes the program's default suffix.
QString LocalCopySuffix(const TSecSettings &Sec, const FILETIME &WriteTime);
// The suffix of an FTP copy: as the local one, without "%fdate%".
QString RemoteCopySuffix(const TSecSettings &Sec);
// The mask of all local copies of one file (placeholders as "?" wildcards), for the age
// clean-up: SecurityCopyName (FName, mask of the suffix, Ext).
QString SecurityCopyMask(const TSecSettings &Sec, const QString &FName, const QString &Ext);
// The age limit: Now minus 7 * AgeInWeeks days.
TDateTime SecurityAgeLimit(int AgeInWeeks, TDateTime Now);

// The number form of a copy for rotation: the name of number Number with Digits digits.
using TNumberedName = std::function<QString(int Number, int Digits)>;
// The name of the previous number in a rotation step at number I: for I <= 10 the one-digit
// form, or the two-digit form when the one-digit one does not exist; above 10 two digits.
QString PreviousNumberedName(int I, const TNumberedName &NameOf, const std::function<bool(const QString &)> &Exists);

// The backup's security folders that belong to a destination folder, as the synchronisation
// looks for them (one mask for the folders, and the path below each matching folder):
//   TSecDirMode::SubDir    CurDst\S                                 ""
//   TSecDirMode::SepDir    DestRoot\S                               SubPath
//   TSecDirMode::RootDir   BaseDir\S                                R
//   TSecDirMode::RootDate  BaseDir\(first of R)\S-????-??-??        rest of R
//   TSecDirMode::RootDrive BaseDir\(first of R)\S                   rest of R
// with S = DirPrefix + DirSuffix and R = CurDst relative to BaseDir. False for TSecDirMode::None, an empty
// S, or a folder outside its root.
bool BackupSecurityFolderMask(const TSecSettings &Sec, const QString &CurDst, const QString &DestRoot,
                              const QString &SubPath, const QString &BaseDir, QString &FolderMask,
                              QString &RelPath);

// One step of a remote rotation.
struct TSecCopyOp
{
    enum class TKind { Delete, Rename } Kind = TKind::Delete;
    QString From; // the name deleted, or the old name of a rename
    QString To;   // the new name of a rename
};
// The rotation of numbered copies on a server listing: two passes over the numbers 99 down to 2;
// the first marks, the second emits deletions and renames in the same order. Listed says
// whether a name is in the listing. The copy's own name afterwards is NameOf (1, digits).
QList<TSecCopyOp> PlanRemoteRotation(int MaxHist, const TNumberedName &NameOf,
                                     const std::function<bool(const QString &)> &Listed);

// ---- local copies of a run -------------------------------------------------------------------

class TSecurityCopies
{
public:
    TSecurityCopies(TDestFileOps &Ops, TLogService &Log);

    TSecSettings Sec;       // the task's settings for replaced files
    QString BaseDir;        // the run's destination folder
    // The stored names of the files of the folder (none: not checked): a copy made in the
    // file's own folder never takes one of them, but the first numbered form that is free.
    const TStoredNames *Names = nullptr;
    // The clock (tests may set it): local time.
    std::function<TDateTime()> Now;

    // The replaced copy EName (DDir\FName + Ext) becomes a security copy; called after the new
    // data was written to its temporary name. DestRoot is the walk's destination root; LwTime
    // the last write time of EName (UTC). False when the security folder could not be prepared
    // (EName then stays where it is). Failed renames add to RenameErrors, attribute warnings to
    // AttrWarnings.
    bool MakeLocalCopy(const QString &DDir, const QString &DestRoot, const QString &EName, const QString &Ext,
                       const FILETIME &LwTime, int &RenameErrors, int &AttrWarnings);
    // The copies of a file that was not copied (up to date) and are older than the age limit go
    // (not for dated security folders).
    void AgeOutLocal(const QString &DDir, const QString &DestRoot, const QString &EName, const QString &Ext);
    // Deletes the dated security folders directly in Folder whose date lies before the age
    // limit. Does nothing unless the copies go to dated folders with an age limit; an empty or
    // relative Folder is never searched.
    void DeleteOldSecurityDirs(const QString &Folder);
    // The same for the dated folders of an entry whose files go to EntryDest: the folder of
    // DatedSecurityParent, and, when that is BaseDir itself, its subfolders too.
    void DeleteOldSecurityDirsOfEntry(const QString &EntryDest);

private:
    TDateTime now() const;
    void deleteOldSecurityDirs(const QStringList &Folders);

    TDestFileOps &m_ops;
    TLogService &m_log;
};
