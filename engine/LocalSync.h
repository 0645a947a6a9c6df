// The synchronisation of a local destination folder: the local folder as a destination of the
// one synchronisation (DestSync.h), and TLocalSync, which runs it over a local folder.
// GUI thread only.
#pragma once

#include "DestSync.h"

#include <memory>

class TDestFileOps;

// What a synchronisation of a local folder reads of its run.
struct TLocalSyncContext
{
    const TTaskSettings &Task;
    TLogService &Log;
    TRunDisplay &Display;
    TDestFileOps &Ops;
    TProgramContext &Program;          // the program's settings and folders
    QString BaseDir;                   // destination folder of the run (cycle folder included)
    bool Encrypt = false;              // the run stores encrypted copies
    TFileSystem TargetType = TFileSystem::NotAvailable;
    TDateTime StartTime = 0;
    TSelectionTimes Times;
};

// A local destination folder as the synchronisation sees it.
class TLocalSyncDest : public TSyncDest
{
public:
    TLocalSyncDest(const TTaskSettings &Task, TDestFileOps &Ops, TFileSystem TargetType);

    bool List(const QString &Folder, QList<TSyncItem> &Items) override;
    quint32 ListError() const override { return m_listError; }
    bool Exists(const QString &Path) override;
    QString StoredName(const QString &File, bool Zip) override;
    bool ReadsStoredNames() const override { return true; }
    bool CanRecycle(bool Folder) const override;
    bool KeepsAttributes() const override { return true; }
    bool CountsAhead() const override { return true; }
    QString SecurityFolder(TSecDirMode Mode, const QString &SecName, const QString &Folder, const QString &DstDir,
                           const QString &BaseDir) override;
    QStringList BackupSecurityFolders(const QString &Folder, const QString &DstDir, const QString &SubPath) override;
    bool MakeFolder(const QString &Folder) override;
    int DeleteFile(const QString &File, bool Recycle) override;
    int RenameFile(const QString &From, const QString &To, qint64 Attr) override;
    int RenameFolder(const QString &From, const QString &To, qint64 Attr) override;
    int DeleteTree(const QString &Folder, bool Link, bool Recycle, int &Deleted) override;
    int CountFiles(const QString &Folder) override;
    int RemoveEmptyFolder(const QString &Folder) override;

    QString BaseDir;  // destination folder of the run: the place of the root layouts

private:
    const TTaskSettings &S;
    TDestFileOps &m_ops;
    TFileSystem m_targetType;
    quint32 m_listError = 0;
};

class TLocalSync
{
public:
    explicit TLocalSync(const TLocalSyncContext &Context);

    void CountSyncFiles(const QString &SrcRoot, const QString &DstRoot, const QString &SubPath, TExtensionList &Entry)
    {
        m_sync.CountSyncFiles(SrcRoot, DstRoot, SubPath, Entry);
    }
    bool SyncDirectory(const QString &SrcDir, const QString &DstDir, const QString &SubPath, bool ParentSelected,
                       int &Deleted, int &Count, TExtensionList &Entry)
    {
        return m_sync.SyncDirectory(SrcDir, DstDir, SubPath, ParentSelected, Deleted, Count, Entry)
               && m_sync.SourcesRead();
    }

private:
    TLocalSyncDest m_dest;
    TDestSync m_sync;
};
