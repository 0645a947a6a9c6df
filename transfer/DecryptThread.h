// TDecryptThread: restores an encrypted copy (".enc") to a plain file, with the source file's
// write time and attributes from the copy's header.
#pragma once

#include "transfer/UnpackThread.h"

class TDecryptThread : public TUnpackThread
{
public:
    // Without an encryption object the worker makes a plain copy. Either way the target is
    // replaced only by the complete file (through a temporary file beside it).
    TDecryptThread(const QString &ASourceName, const QString &ADestName, TEncryption *AEncryption, bool ASuspend,
                   quint32 ABufSize, QThread::Priority APriority = QThread::NormalPriority);

protected:
    void Execute() override;
    quint32 DecryptFile();
};
