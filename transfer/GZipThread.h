// TGZipThread: writes a gzip copy of a file (optionally AES-encrypted, ".gze"), and holds the
// other writing steps of the single-file storage modes: the one-entry zip copy and the encrypted
// copy (".enc"), each with its verification. TWinCopyThread chooses among them.
#pragma once

#include "transfer/CopyThread.h"

class TEncryption;

// Sources above this size are compressed into a temporary file before they are encrypted.
constexpr qint64 TempInMemoryLimit = 52428800; // 50 MiB

class TGZipThread : public TCopyThread
{
public:
    // AEncryption (not owned, may be null): the data is encrypted with it.
    TGZipThread(const QString &ASourceName, const QString &ADestName, TEncryption *AEncryption, bool ASuspend,
                quint32 ABufSize, QThread::Priority APriority = QThread::NormalPriority);
    ~TGZipThread() override;

    // Name stored in the gzip header (default: the source name without folders, worked out when
    // a header asks for it: a plain copy needs none).
    QString Filename() const;
    void SetFilename(const QString &name)
    {
        FName = name;
        FNameSet = true;
    }
    TZCompressionLevel CompressionLevel() const { return FCompLevel; }
    void SetCompressionLevel(TZCompressionLevel level) { FCompLevel = level; }

    // Writes S's data at the destination's position: deflated when compress and S is not empty
    // (an empty S too with DeflateEmpty: a gzip member always holds a deflate stream), encrypted
    // with the encryption object when there is one. Sets UTotal, CTotal and the CRC. Also used by
    // the zip writer for its entries, whose empty ones are stored.
    quint32 DeflateData(QIODevice *S, QIODevice *dest, bool compress, bool DeflateEmpty = false);

protected:
    void Execute() override;

    quint32 WriteGzHeader(QIODevice *stream, const QString &name, int aesMode, quint32 unixTime);
    quint32 WriteGzTrailer(QIODevice *stream, quint32 crc);
    quint32 GZipFile();
    quint32 VerifyGz();
    // One-entry zip copy of the source into the open destination.
    quint32 ZipFile(bool compress);
    quint32 VerifyZipFile();
    // Encrypted copy (".enc") and its check.
    quint32 EncryptFile();
    quint32 VerifyEncrypted();

    // Connects the encryption object to this worker's pause gate, progress and cancel flag.
    void AttachCrypting();
    void DetachCrypting();

    TEncryption *FCrypting;

private:
    // (read through Filename(): unset, the name comes from the source's)
    QString FName;
    bool FNameSet = false;
};
