// TGUnZipThread: restores a gzip copy (".gz", or ".gze" when encrypted) to a plain file; it also
// reads gzip files made by other programs.
#pragma once

#include "transfer/UnpackThread.h"

class TGUnZipThread : public TUnpackThread
{
public:
    TGUnZipThread(const QString &ASourceName, const QString &ADestName, TEncryption *AEncryption, bool ASuspend,
                  quint32 ABufSize, QThread::Priority APriority = QThread::NormalPriority);

protected:
    void Execute() override;
    quint32 GUnZipFile();
    // Reads the trailer after the data: CRC-32 and size must match what was unpacked (0x109).
    quint32 CheckGzTrailer(QIODevice *stream, qint64 USize);
};
