// TUnZipThread: restores a one-entry zip copy to a plain file.
#pragma once

#include "transfer/UnpackThread.h"

class TUnZipThread : public TUnpackThread
{
public:
    TUnZipThread(const QString &ASourceName, const QString &ADestName, TEncryption *AEncryption, bool ASuspend,
                 quint32 ABufSize, QThread::Priority APriority = QThread::NormalPriority);

protected:
    void Execute() override;
    quint32 UnZipFile();
};
