/*
 * Ties the restore list to a hash index that stores only list positions, so a lookup reads the
 * target path back from the entry in List.
 */
#include "tools/RestorePlan.h"

TRestorePlan::TRestorePlan() : List(std::make_unique<TFileTransferList>()) {}

TRestorePlan::~TRestorePlan() = default;

void TRestorePlan::Clear()
{
    // A new list object replaces the old one, so pointers and references into the earlier list end
    // here.
    List = std::make_unique<TFileTransferList>();
    m_destIndex.Clear();
    Versions.clear();
    BackupTargets.clear();
    ReadFolders.clear();
    HeldBack.clear();
    Notes.clear();
    Errors.clear();
}

int TRestorePlan::DestIndexOf(const QString &FoldedTarget) const
{
    return m_destIndex.Find(qHash(FoldedTarget), [&](int Index) {
        return List->GetFileTransferInfo(Index)->Dest().toCaseFolded() == FoldedTarget;
    });
}

// Does not look for an entry already there; addStoredEntry asks DestIndexOf first.
void TRestorePlan::AddTarget(const QString &FoldedTarget, int Index)
{
    m_destIndex.Insert(qHash(FoldedTarget), Index);
}

bool TRestorePlan::HeldByBackup(const QString &FoldedTarget) const
{
    return DestIndexOf(FoldedTarget) >= 0 || BackupTargets.contains(FoldedTarget);
}

void TRestorePlan::AddError(const QString &Message)
{
    List->AddError(Message);
    Errors.append(Message);
}

void TRestorePlan::KeepTargetsByPath()
{
    // Must run before the list is emptied, because the paths exist only in its entries.
    m_destIndex.ForEach([&](int Index) { BackupTargets.insert(List->GetFileTransferInfo(Index)->Dest().toCaseFolded()); });
    m_destIndex.Clear();
    List->Clear();
}
