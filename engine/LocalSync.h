// Synchronisation of a local destination folder with its source folder: destination files and
// folders whose source is gone (and, by the task's mode, those no longer selected) are deleted,
// moved to the Recycle Bin, or kept as synchronisation security copies under a changed name or
// in a security folder.
//
// Synchronisation deletes backups, so it holds back wherever it cannot be sure:
//  - nothing happens while the source root is missing, unreadable, on a volume that cannot be
//    queried, or below a configured mount point with nothing mounted on it (checked again for
//    every folder, so a source that goes away during the walk stops the deletions);
//  - a source item that cannot be checked (access denied and the like) counts as existing;
//  - links in the destination are never entered: an orphan link is removed as a link, what it
//    points to is never touched;
//  - security folders, link information files, the time-stamp file and the shadow-copy document
//    are kept, and so are in-place security copies whose original still exists;
//  - a subfolder whose synchronisation failed leaves the files of all its parent folders as they
//    are for this run.
// GUI thread only; the progress window stays live and its cancel ends the walk.
#pragma once

#include "foundation/BuConsts.h"
#include "foundation/DateTimeUtils.h"
#include "tasks/SelectionUtils.h"

#include <QString>
#include <QStringList>

class TDestFileOps;
class TExtensionList;
class TLogService;
class TRunDisplay;
struct TTaskSettings;

// What a synchronisation reads of its run.
struct TLocalSyncContext
{
    const TTaskSettings &Task;
    TLogService &Log;
    TRunDisplay &Display;
    TDestFileOps &Ops;
    QString BaseDir;                   // destination folder of the run (cycle folder included)
    bool Encrypt = false;              // the run stores encrypted copies
    TFileSystem TargetType = fsNotAvail;
    TDateTime StartTime = 0;
    TSelectionTimes Times;
};

// Whether a synchronisation may look at the source root: 0 when it may, else the Windows error
// that tells why not (3 missing, 5 unreadable, 21 not mounted or no volume).
int SyncSourceRootError(const QString &SourceRoot);

class TLocalSync
{
public:
    explicit TLocalSync(const TLocalSyncContext &Context);

    // Adds the number of destination files below DstRoot\SubPath that the synchronisation will
    // examine to the entry's SyncCount, showing the running total.
    void CountSyncFiles(const QString &SrcRoot, const QString &DstRoot, const QString &SubPath, TExtensionList &Entry);
    // Synchronises DstDir\SubPath with SrcDir\SubPath and everything below. Deleted counts the
    // files deleted, recycled or renamed; Count the files examined. False when anything failed.
    bool SyncDirectory(const QString &SrcDir, const QString &DstDir, const QString &SubPath, bool ParentSelected,
                       int &Deleted, int &Count, TExtensionList &Entry);

private:
    struct TItem
    {
        QString Name;
        quint32 Attr = 0;
        quint32 Error = 0;
        TFileInfo Info;
    };
    // Entries of a folder ("." and ".." left out); false when the listing broke off.
    static bool listFolder(const QString &Folder, QList<TItem> &Items);

    bool removeOrphanDirectory(const QString &DstDir, const QString &SubPath, const QString &Name, int &Deleted,
                               int &Count);
    void deleteSecurityCopies(const QString &CurDst, const QString &DstDir, const QString &SubPath,
                              const QString &FileMask);
    void removeEmptySecurityDirs(const QString &CurDst, const QString &DstDir, const QString &SubPath);
    // The backup's security folders that belong to CurDst, each with the path below it that
    // mirrors CurDst (existing security folders only, never a link).
    QStringList backupSecurityFolders(const QString &CurDst, const QString &DstDir, const QString &SubPath) const;
    QString syncFolderForFiles(const QString &CurDst, const QString &DstDir, const QString &SubPath) const;
    QString indent() const;
    int successLevel() const;

    const TTaskSettings &S;
    TLogService &m_log;
    TRunDisplay &m_display;
    TDestFileOps &m_ops;
    QString m_baseDir;
    bool m_encrypt;
    TFileSystem m_targetType;
    TDateTime m_startTime;
    TSelectionTimes m_times;
};
