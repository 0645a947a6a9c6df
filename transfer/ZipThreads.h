// The workers of the zip archive classes: each carries one entry (or one piece of an entry)
// through the file-worker protocol of CopyThread.h.
//
// Writing side (operation bits of "Zip"): TZipWriteThread compresses and encrypts one source
// (a file or a stream) into the archive stream, TZipVerifyThread checks one written entry,
// TZipCopyThread copies a length of one stream into another (pieces of split archives).
// Reading side (operation bits of "Unzip"): TZipReadThread unpacks one entry into a stream,
// TZipCompareThread compares it with a reference file.
//
// Streams handed to a worker are shared with it: a worker that its owner gives up on (time-out)
// keeps them alive until its thread has returned, so nothing is freed under a blocked call.
#pragma once

#include "foundation/FileUtils.h"
#include "transfer/GZipThread.h"
#include "transfer/UnZipThread.h"
#include "transfer/ZipFormat.h"

#include <memory>
#include <vector>

// Objects a worker keeps alive until it is deleted.
class TWorkerHold
{
public:
    void Keep(std::shared_ptr<void> p) { FItems.push_back(std::move(p)); }

private:
    std::vector<std::shared_ptr<void>> FItems;
};

// The directory entry of a file to be added to an archive: 0, or a copy error code (not found,
// a folder, unreadable) with the system text in msg.
quint32 FindZipSource(const QString &source, TWin32FindData &FileData, QString &msg);

class TZipThread : public TGZipThread
{
public:
    TZipThread(const QString &ASourceName, TEncryption *AEncryption, bool ASpeedLimit, quint32 ABufSize,
               QThread::Priority APriority);
    ~TZipThread() override;
    TWorkerHold Hold;

protected:
    bool FSpeedLimit;
};

class TZipWriteThread : public TZipThread
{
public:
    // The source is the file ASourceName (opened shared for reading and writing by others) or,
    // when ASource is given, that stream from its position. The data goes to AArchive at its
    // position: deflated when ACompress and not empty, encrypted when AEncryption is given.
    // ACrcOnly: nothing is written, only CRC-32 and size are taken (stored entries of split
    // archives, which are copied from the source afterwards).
    TZipWriteThread(const QString &ASourceName, QIODevice *ASource, QIODevice *AArchive, TEncryption *AEncryption,
                    bool ACompress, bool ACrcOnly, bool ASpeedLimit, quint32 ABufSize, QThread::Priority APriority);

    qint64 CompressedSize() const { return CTotal; }
    qint64 UncompressedSize() const { return UTotal; }
    // The entry's data goes into AOut (from its start; its storage is used again, so a buffer
    // handed from one worker to the next keeps its capacity) instead of AArchive, which is
    // null then. The buffer must outlive the work (Hold).
    void SetMemoryOutput(QByteArray *AOut) { FOut = AOut; }
    // The worker first looks up the source's directory entry (FindZipSource): when that fails
    // (FindCode) or the file is larger than ASizeLimit (TooLarge) it ends without reading it.
    void SetFindSource(qint64 ASizeLimit)
    {
        FFind = true;
        FFindLimit = ASizeLimit;
    }
    bool FindsSource() const { return FFind; }
    quint32 FindCode() const { return FFindCode; }
    QString FindMsg() const { return FFindMsg; }
    const TWin32FindData &FileData() const { return FFileData; }
    bool TooLarge() const { return FTooLarge; }

protected:
    void Execute() override;

private:
    // Deflates the source into dest, or into FOut when dest is null, with the deflate state
    // kept by the calling thread.
    quint32 DeflateWithThreadState(QIODevice *src, QIODevice *dest);
    // Deflates the source with that state into FOut and encrypts it there (salt, verifier,
    // data, authentication code).
    quint32 DeflateAndEncryptInMemory(QIODevice *src);

    QByteArray *FOut = nullptr;
    bool FFind = false;
    qint64 FFindLimit = 0;
    quint32 FFindCode = 0;
    QString FFindMsg;
    TWin32FindData FFileData;
    bool FTooLarge = false;
    QIODevice *FSource;
    QIODevice *FArchive;
    bool FCompressData;
    bool FCrcOnly;
};

class TZipVerifyThread : public TZipThread
{
public:
    // AArchive stands at the entry's data. Encrypted entries: only password and authentication
    // code are checked; others are unpacked without output and their CRC-32 compared.
    TZipVerifyThread(QIODevice *AArchive, const TZipFileInfo &AInfo, TEncryption *AEncryption, bool ASpeedLimit,
                     quint32 ABufSize, QThread::Priority APriority);

protected:
    void Execute() override;

private:
    QIODevice *FArchive;
    TZipFileInfo FInfo;
    qint64 FLength;
    qint64 FSize;
};

class TZipCopyThread : public TZipThread
{
public:
    // Copies ALength bytes from ASource's position to ADest's position, announced as AAction.
    TZipCopyThread(QIODevice *ASource, QIODevice *ADest, qint64 ALength, TFileAction AAction, bool ASpeedLimit,
                   quint32 ABufSize, QThread::Priority APriority);

protected:
    void Execute() override;

private:
    QIODevice *FSource;
    QIODevice *FDest;
    qint64 FLength;
    TFileAction FCopyAction;
};

class TZipReadThread : public TUnZipThread
{
public:
    // AArchive stands at the entry's data; ADest receives the unpacked data (null: only checked).
    TZipReadThread(QIODevice *AArchive, QIODevice *ADest, TEncryption *AEncryption, const TZipFileInfo &AInfo,
                   bool ASpeedLimit, quint32 ABufSize, QThread::Priority APriority);
    ~TZipReadThread() override;
    TWorkerHold Hold;

    // The entry's data in memory instead of a stream: its CSize bytes from AOffset of AData (read
    // beforehand, so that many small entries are worked on by other threads while the next ones
    // are read). An encrypted entry is decrypted there with a copy of AKey that each thread keeps
    // for the entries it reads (each entry's key is derived from a salt of its own).
    void SetData(QByteArray AData, qint64 AOffset, std::shared_ptr<const TEncryption> AKey);
    // A failure found before the worker started (the entry's headers): it ends with it at once.
    void SetFailure(quint32 ACode, const QString &AMsg);

protected:
    // For workers that write a file of their own (ADestName).
    TZipReadThread(const QString &ADestName, const TZipFileInfo &AInfo, quint32 ABufSize,
                   QThread::Priority APriority);
    void Execute() override;
    // Unpacks the entry's data (from the stream or from memory) into D (null: only checked), as
    // ExtractZipData.
    quint32 ReadEntry(QIODevice *D);

    TZipFileInfo FZipInfo;
    QIODevice *FArchive;
    QIODevice *FDestStream;
    bool FSpeedLimit;
    quint32 FFailure = 0;

private:
    quint32 ReadEntryFromMemory(QIODevice *D);

    QByteArray FData;
    qint64 FDataOffset = 0;
    std::shared_ptr<const TEncryption> FKey;
};

// Restores one entry to a file, the steps of TZipRead::ExtractToFile in the worker's thread: the
// data goes to a temporary file beside the target, which takes the target's place only when the
// entry was unpacked and checked; then the file gets the entry's time and attributes. The data
// comes from a stream standing at it (SetSource) or from memory (SetData). ErrorCode() carries
// the operation bits of "Unzip"; ZipError() is the code ExtractToFile raises for the same end,
// FailedStep() the step its text names.
class TZipExtractThread : public TZipReadThread
{
public:
    enum class TStep { Read, Times, Attributes };

    // AAttributes: the attributes the file takes (the entry's, or the archive attribute alone for
    // an entry whose folder bit is damaged, which the worker then reports as a warning).
    TZipExtractThread(const QString &ADestName, const TZipFileInfo &AInfo, quint32 ADosTime, quint32 AAttributes,
                      bool AFolderBitDamaged, quint32 ABufSize, QThread::Priority APriority);
    ~TZipExtractThread() override;

    // The data from a stream standing at it (not owned; Hold keeps it), decrypted with AEncryption
    // (not owned, null: none).
    void SetSource(QIODevice *ASource, TEncryption *AEncryption);

    // After Done(): the code as ExtractToFile raises it (0 for success), and its step.
    quint32 ZipError() const;
    TStep FailedStep() const { return FStep; }

protected:
    void Execute() override;

private:
    quint32 Restore();
    // The target's attributes cleared to "archive" before it is replaced (a read-only file would
    // refuse it).
    quint32 PrepareTarget();
    // The temporary file takes the target's name.
    quint32 Commit(const QString &temp);

    quint32 FDosTime;
    quint32 FAttributes;
    bool FDamaged;
    TStep FStep = TStep::Read;
    bool FPrepared = false;
};

// Compares what is written to it with a reference stream read alongside. Result() after the last
// write, as CompareStreams finds it: ceSize when the sizes differ, else the first difference
// (ceDifferent) or failed read of the reference (ceRead), else 0.
class TCompareSink : public QIODevice
{
public:
    TCompareSink(QIODevice *ARef, qint64 ARefSize);
    quint32 Result() const;
    // The Windows code of a failed read of the reference (0: none).
    quint32 ReadError() const { return FReadError; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override;

private:
    QIODevice *FRef;
    qint64 FRefSize;
    qint64 FCount = 0;
    quint32 FFirst = 0;
    quint32 FReadError = 0;
};

class TZipCompareThread : public TZipReadThread
{
public:
    // The entry is unpacked into AStore and compared with the reference (opened here, shared).
    TZipCompareThread(QIODevice *AArchive, const QString &ARefName, QIODevice *AStore, TEncryption *AEncryption,
                      const TZipFileInfo &AInfo, bool ASpeedLimit, quint32 ABufSize, QThread::Priority APriority);
    // After Done(): the reference could not be opened because it is not there as a file (the
    // worker then ends with 0x10C, "not found").
    bool ReferenceMissing() const { return FRefMissing; }

protected:
    void Execute() override;

private:
    QString FRefName;
    bool FRefMissing = false;
};
