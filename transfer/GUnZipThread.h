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
    // The data of a gzip copy after its header (src at the data) unpacked into dst: an encrypted
    // copy (mode >= 0) is decrypted, its authentication code checked, and inflated; a plain one
    // is inflated and its trailer checked. Restoring and verifying share it, so a copy that one
    // refuses the other refuses as well. InFile: decrypted data goes to a temporary file.
    quint32 UnpackGzData(QIODevice *src, QIODevice *dst, int mode, qint64 USize, bool InFile);
    // Reads the trailer after the data: CRC-32 and size must match what was unpacked (0x109).
    quint32 CheckGzTrailer(QIODevice *stream, qint64 USize);
};
