// What the scan of a backup found for a restore: the working list (shown for confirmation, then
// carried out entry by entry), the index of its targets, and what else the later steps must know
// of the backup (older versions, targets the backup holds but the overwrite rule kept, the
// folders it read, the scan's notes and errors).
#pragma once

#include "tools/FileTransferList.h"
#include "tools/HashIndex.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <memory>

class TRestorePlan
{
public:
    TRestorePlan();
    ~TRestorePlan();

    void Clear();

    // The list entry of a (folded) target path, or -1.
    int DestIndexOf(const QString &FoldedTarget) const;
    // Takes the (folded) target of the entry Index for restoring.
    void AddTarget(const QString &FoldedTarget, int Index);
    // The backup holds a copy for the (folded) target, restored or not: the index holds the
    // targets taken for restoring, BackupTargets those it passed over (the overwrite rule kept
    // them as they are).
    bool HeldByBackup(const QString &FoldedTarget) const;
    // An error of the scan: an entry of the list and a line of the log.
    void AddError(const QString &Message);
    // Empties the list (for the synchronisation's scan); the targets it held stay known by their
    // paths, so that nothing restored is taken for a file the backup lacks.
    void KeepTargetsByPath();

    std::unique_ptr<TFileTransferList> List;
    QSet<int> Versions;          // entries taken from a security copy (an older version)
    QSet<QString> BackupTargets; // folded target paths the backup holds a copy for, restored or not
    QSet<QString> ReadFolders;   // folded folders of the location that the scan read
    QStringList HeldBack;        // targets the overwrite rule kept as they are
    QStringList Notes;           // lines of the scan for the log (links passed over)
    QStringList Errors;

private:
    // The targets taken for restoring: the hash of the folded path -> list index (the entry's own
    // path tells two paths of one hash apart), so that a target's path is kept once, in its entry,
    // for a list of any length.
    THashIndex m_destIndex;
};
