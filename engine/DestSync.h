// The synchronisation of a destination folder with its source folder, one piece of code for
// every kind of destination: destination files and folders whose source is gone (and, by the
// task's mode, those no longer selected) are deleted, moved to the Recycle Bin, or kept as
// synchronisation security copies under a changed name or in a security folder.
//
// Synchronisation deletes backups, so it holds back wherever it cannot be sure:
//  - nothing happens while the source root is missing, unreadable, on a volume that cannot be
//    queried, or below a configured mount point with nothing mounted on it (checked again for
//    every folder, so a source that goes away during the walk stops the deletions);
//  - a source subfolder that is a configured mount point with nothing mounted on it keeps its
//    backup (the volume may have an entry of its own);
//  - a source item that cannot be checked (access denied and the like) counts as existing;
//  - a folder of the source or of the destination that is there but cannot be listed is not
//    synchronised: the log names it with the host's error, and nothing in it is deleted (a
//    destination folder also leaves the files of its parent folders as they are);
//  - links in the destination are never entered: an orphan link is removed as a link, what it
//    points to is never touched;
//  - security folders, link information files, the time-stamp file and the shadow-copy document
//    are kept, and so are in-place security copies whose original still exists;
//  - a subfolder whose synchronisation failed leaves the files of all its parent folders as they
//    are for this run.
//
// What differs between a local folder and a folder on an FTP server is only what the
// destination can do (TSyncDest): list, delete, rename, make folders, the places of security
// folders, the Recycle Bin, attributes, and reading the name stored in an archive's header.
// GUI thread only; the progress window stays live and its cancel ends the walk.
#pragma once

#include "foundation/ProgramSettings.h"
#include "foundation/DateTimeUtils.h"
#include "foundation/FileUtils.h"
#include "foundation/ProgramContext.h"
#include "tasks/SelectionUtils.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class TExtensionList;
class TLogService;
class TRunDisplay;
struct TTaskSettings;

// One entry of a destination folder.
struct TSyncItem
{
    QString Name;
    bool Dir = false;
    bool Link = false;    // a link: never entered, removed as a link
    bool System = false;  // the system's own folder of a drive root: never touched
    quint32 Attr = 0;     // attributes where the destination keeps them
    quint32 Error = 0;    // the name clashes by case with another (never touched)
    TFileInfo Info;       // size and time of the last change
};

// What the synchronisation asks of a destination. Paths are the destination's own, with "\" as
// the delimiter (a local folder, or the remote path of a folder on the server). Operations
// answer 0 for success, else an error code; ErrorText() may then hold the peer's own words.
class TStoredNames;
class TSyncDest
{
public:
    virtual ~TSyncDest() = default;

    // Before a folder is synchronised: the destination is there to work on. False ends the
    // synchronisation (the destination logged why and may have stopped the run).
    virtual bool Reach(const QString &Folder) { (void)Folder; return true; }
    // Entries of a folder ("." and ".." left out). False when the listing failed or broke off.
    virtual bool List(const QString &Folder, QList<TSyncItem> &Items) = 0;
    // The Windows error of the last listing that failed, for the synchronisation to report;
    // 0 where the destination reports its failed listings itself.
    virtual quint32 ListError() const { return 0; }
    virtual bool Exists(const QString &Path) = 0;
    // The file name stored in an archive's or a gzip file's header; empty when it cannot be read.
    virtual QString StoredName(const QString &File, bool Zip) { (void)File, (void)Zip; return QString(); }
    virtual bool ReadsStoredNames() const { return false; }
    virtual bool CanRecycle(bool Folder) const { (void)Folder; return false; }
    virtual bool KeepsAttributes() const { return false; }
    // Whether the files to examine are counted ahead for the progress bar (a walk of its own).
    virtual bool CountsAhead() const { return false; }
    // The folder that takes the security copies of Folder in the given layout (empty when none
    // can be formed).
    virtual QString SecurityFolder(TSecDirMode Mode, const QString &SecName, const QString &Folder,
                                   const QString &DstDir, const QString &BaseDir) = 0;
    // The backup's security folders that belong to Folder, each with the path below it that
    // mirrors Folder (existing ones only, never a link).
    virtual QStringList BackupSecurityFolders(const QString &Folder, const QString &DstDir, const QString &SubPath) = 0;
    virtual bool MakeFolder(const QString &Folder) = 0;
    virtual int DeleteFile(const QString &File, bool Recycle) = 0;
    // Renames a file; a file of the new name is replaced (in one step where the destination can).
    // Attr >= 0: the attributes the renamed file gets; a failure of the attributes alone answers
    // the negative code.
    virtual int RenameFile(const QString &From, const QString &To, qint64 Attr) = 0;
    virtual int RenameFolder(const QString &From, const QString &To, qint64 Attr) = 0;
    // Deletes a folder tree (a link as a link); Deleted grows by the files deleted.
    virtual int DeleteTree(const QString &Folder, bool Link, bool Recycle, int &Deleted) = 0;
    // Files of a folder tree, links neither followed nor counted.
    virtual int CountFiles(const QString &Folder) = 0;
    // Removes a folder that is empty: 0 removed, -1 not empty, else the error.
    virtual int RemoveEmptyFolder(const QString &Folder) = 0;
    // The peer's text of the last failure (empty: the error code tells it).
    virtual QString ErrorText() { return QString(); }
    // A path below the destination folder as the log shows it.
    virtual QString Shown(const QString &Rel) const { return Rel; }
};

// What a synchronisation reads of its run.
struct TDestSyncContext
{
    const TTaskSettings &Task;
    TLogService &Log;
    TRunDisplay &Display;
    TProgramContext &Program; // the program's settings (names of the security copies)
    QString BaseDir;       // destination folder of the run (cycle folder included)
    bool Encrypt = false;  // the run stores encrypted copies
    TSelectionTimes Times;
    // Folders below the source root (folded) that the backup could not store whole: their files
    // are left as they are (KeepTrees: the whole folder with everything below it).
    QSet<QString> KeepFolders;
    QSet<QString> KeepTrees;
};

// Texts of the synchronisation that the run's lines share.
namespace synctext {
QString BeingSynchronized();
QString Found();
QString FilesPhrase(qint64 N);
QString DeletedPhrase(qint64 N);
} // namespace synctext

// Whether a synchronisation may look at the source root: 0 when it may, else the Windows error
// that tells why not (3 missing, 5 unreadable, 21 not mounted or no volume).
int SyncSourceRootError(const QString &SourceRoot);

class TDestSync
{
public:
    TDestSync(const TDestSyncContext &Context, TSyncDest &Dest);

    // Adds the number of destination files below DstRoot\SubPath that the synchronisation will
    // examine to the entry's SyncCount, showing the running total.
    void CountSyncFiles(const QString &SrcRoot, const QString &DstRoot, const QString &SubPath, TExtensionList &Entry);
    // Synchronises DstDir\SubPath with SrcDir\SubPath and everything below. Deleted counts the
    // files deleted, recycled or renamed; Count the files examined. False when anything failed.
    bool SyncDirectory(const QString &SrcDir, const QString &DstDir, const QString &SubPath, bool ParentSelected,
                       int &Deleted, int &Count, TExtensionList &Entry);
    // Whether every source folder whose files the synchronisation came to could be listed (one
    // that could not was reported, and its stored files were left as they are).
    bool SourcesRead() const { return m_sourcesRead; }

    // A stored item of DstDir\SubPath whose source changed kind (a file where the source has a
    // folder now, or a folder where it has a file) is an orphan of its old kind: it goes the way
    // the synchronisation takes orphans (AsSync), or it is deleted. Deleted counts the files that
    // went. False when that failed (logged).
    bool DropOldKind(const QString &DstDir, const QString &SubPath, const TSyncItem &Item, bool AsSync, int &Deleted);

private:
    // What a stored file's name tells: the name without its storage suffix (or the name stored
    // in its header), the source name it stands for, its storage suffix and its kind.
    struct TStoredOf
    {
        QString Base;
        QString SourceName;
        QString StorageExt;
        bool Zip = false, Gzip = false, Enc = false;
        bool Listed = false; // the stored copy of a file of the source folder, by its stored name
    };
    // Stored: the stored names of the source folder's files (none: each name judged by itself).
    TStoredOf describe(const QString &N, const QString &DstPath, const TStoredNames *Stored = nullptr);
    // An orphan file of CurDst renamed, recycled or deleted: -1 failed (logged), 0 left as it is
    // (a synchronisation security copy already), 1 it left the folder, 2 renamed within it.
    // A synchronisation copy made in the folder never takes a stored name of Stored.
    int disposeFile(const QString &CurDst, const QString &DstDir, const QString &SubPath, const TSyncItem &It,
                    const TStoredOf &D, int &Deleted, const TStoredNames *Stored = nullptr);
    bool removeOrphanDirectory(const QString &DstDir, const QString &SubPath, const TSyncItem &Item, int &Deleted,
                               int &Count);
    void deleteSecurityCopies(const QString &CurDst, const QString &DstDir, const QString &SubPath,
                              const QString &FileMask);
    void removeEmptySecurityDirs(const QString &CurDst, const QString &DstDir, const QString &SubPath);
    QString syncFolderForFiles(const QString &CurDst, const QString &DstDir) const;
    bool isKeptSecurityFolder(const QString &Name) const;
    bool isSyncCopy(const QString &Name, const QString &Storage, bool Zip, bool Gzip, bool Enc) const;
    void logFailure(int Level, const QString &Msg, int Error);
    QString indent() const;
    int successLevel() const;

    const TTaskSettings &S;
    TLogService &m_log;
    TRunDisplay &m_display;
    TProgramContext &m_program;
    TSyncDest &m_dest;
    QString m_baseDir;
    bool m_encrypt;
    TSelectionTimes m_times;
    QSet<QString> m_keepFolders;
    QSet<QString> m_keepTrees;
    bool m_sourcesRead = true;
};
