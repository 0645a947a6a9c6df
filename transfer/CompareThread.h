// TCompareThread: verifies a backup against its source. The backup (a plain copy, gzip copy,
// one-entry zip copy or encrypted copy) is turned back into plain data, in memory or in a
// temporary file, and compared byte by byte with the reference file; nothing is written on the
// backup side. "Error - " codes concern the reference, "Error(2) - " codes the backup.
#pragma once

#include "transfer/GUnZipThread.h"

class TCompareThread : public TGUnZipThread
{
public:
    TCompareThread(const QString &AVerifyName, const QString &ARefName, TEncryption *AEncryption, bool ACompress,
                   bool AZipCompress, bool ASuspend, quint32 ABufSize,
                   QThread::Priority APriority = QThread::NormalPriority);

protected:
    void Execute() override;
    quint32 CompareEncrypted(QIODevice *R, QIODevice *B);
    quint32 CompareGz(QIODevice *R, QIODevice *B);
    quint32 CompareZip(QIODevice *R, QIODevice *B);

    bool FZipCompress;
};
