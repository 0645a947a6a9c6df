#include "tools/RestorePlan.h"

TRestorePlan::TRestorePlan() : List(std::make_unique<TFileTransferList>()) {}

TRestorePlan::~TRestorePlan() = default;

void TRestorePlan::Clear()
{
    List = std::make_unique<TFileTransferList>();
    m_destIndex.clear();
    Versions.clear();
    BackupTargets.clear();
    ReadFolders.clear();
    HeldBack.clear();
    Notes.clear();
    Errors.clear();
}

int TRestorePlan::DestIndexOf(const QString &FoldedTarget) const
{
    const auto [first, last] = m_destIndex.equal_range(qHash(FoldedTarget));
    for (auto it = first; it != last; ++it)
        if (List->GetFileTransferInfo(*it)->Dest().toCaseFolded() == FoldedTarget)
            return *it;
    return -1;
}

void TRestorePlan::AddTarget(const QString &FoldedTarget, int Index)
{
    m_destIndex.insert(qHash(FoldedTarget), Index);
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
    for (auto it = m_destIndex.cbegin(); it != m_destIndex.cend(); ++it)
        if (const TFileTransferInfo *e = List->GetFileTransferInfo(it.value()))
            BackupTargets.insert(e->Dest().toCaseFolded());
    m_destIndex.clear();
    List->Clear();
}
