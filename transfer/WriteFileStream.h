// File streams of the workers: QIODevices over the platform's file handles whose failures keep
// the Windows error code, so that a full disk (112) can be told from other failures.
#pragma once

#include "platform/WinFile.h"
#include "transfer/ZStream.h"

#include <QIODevice>
#include <QString>
#include <atomic>
#include <exception>

// A file handle as a QIODevice (unbuffered, random access). The stream owns the handle.
// read() and write() return -1 on a failure, with the Windows code in LastWinError() and
// SysErrorText of it in errorString(); a write that fills the disk returns the bytes written
// (fewer than asked) or -1, both with code 112.
class THandleStream : public QIODevice, public TOsHandleDevice
{
public:
    THandleStream(win::Handle handle, QIODevice::OpenMode mode);
    ~THandleStream() override;

    // Opens an existing file for reading with the given share mode (default: others may read
    // and write). Null on failure, with the Windows code in *error.
    static THandleStream *OpenRead(const QString &fileName, quint32 *error, quint32 share = win::ShareRead | win::ShareWrite,
                                   quint32 flags = win::FlagSequentialScan);

    win::Handle Handle() const { return FHandle; }
    quint32 LastWinError() const override { return FLastError; }
    // Host descriptor for zero-copy transfers; -1 when there is none.
    int HostDescriptor() const;

    bool isSequential() const override { return false; }
    qint64 size() const override;
    // The size when the stream opened the file to read (as size() then, without another look).
    qint64 SizeAtOpen() const;
    bool seek(qint64 pos) override;
    void close() override;
    // Writes the file's buffers to the disk; false with LastWinError() on failure.
    bool FlushBuffers();
    // Writes the file's data to the disk with what is needed to read it back (its size, where
    // its blocks lie), leaving out what is not (its times); false with LastWinError() on
    // failure. A stream without a descriptor flushes as FlushBuffers does.
    bool FlushData();
    // Writes the file's data still in the cache to the disk and drops the file's pages from the
    // cache, so that what is read next comes from the disk (verification reads the copy back).
    // Pages of this range written earlier and not yet on the disk are waited for. Best effort:
    // nothing is reported, a stream without a descriptor does nothing.
    void DropCache(qint64 offset = 0, qint64 length = 0);
    // The same for a file whose data is on the disk already (CommitFileSystem returned true
    // since its last write): only the drop, nothing is written or waited for.
    void DropWrittenCache();
    // Starts writing a range of the file to the disk without waiting for it (length 0: to the
    // end of the file).
    void StartWriteBack(qint64 offset, qint64 length);
    // Writes the file's data to the disk and waits for it (no metadata, no flush of the
    // device's cache): 0 when done, the Windows code of a failed write (also in LastWinError),
    // or -1 when nothing was waited for (no descriptor, or not a file that can be waited so).
    qint64 WaitWriteBack();
    // Commits the file system that holds the file (win::commitFileSystem): true when the data
    // and size of every file written there are on stable storage now, and no write of any of
    // them failed since this stream opened its file (the system reports a failed write of any
    // file there to every descriptor opened before it on a commit; see win::commitFileSystem).
    bool CommitFileSystem();
    // Reading from the start to the end: from the second read on, each read also asks the
    // system for the next `distance` bytes after it, so that the disk is busy with them while
    // the caller works on what it read (0: leave it to the system's own read-ahead, which gives
    // up easily when memory is short). Best effort, like DropCache.
    void SetReadAhead(qint64 distance);
    // Asks the system to read a range of the file into the cache now, without waiting for it.
    void AskAhead(qint64 offset, qint64 length);
    // Reads through this stream leave the file's access time as it is (a copy read back to
    // verify it keeps the access time it was given). False when the system does not allow it
    // here (a file of another user, no descriptor): reads may then change it.
    bool KeepAccessTime();
    // True for a stream that wrote its file and may read it back (TWriteFileStream with
    // ReadBack).
    bool CanReadBack() const { return FCanReadBack; }
    // Turns such a stream to reading its file from the start: each read is then one read of the
    // system at the stream's position (a read that gives less than asked ends a caller that reads
    // to the end, without a further read that finds nothing; a file cut short so reads as
    // shorter), and the descriptor's own position is left alone.
    void StartReadBack();
    // Thread-safe: points the handle at nothing, so that a call blocked in it returns and later
    // calls neither read nor write the file; the file itself is closed when that call returns.
    void Detach() override;

    // Records a failure (also for transfers done beside the stream on its descriptor).
    void SetWinError(quint32 code);

protected:
    qint64 readData(char *data, qint64 maxlen) override;
    qint64 writeData(const char *data, qint64 len) override;

private:
    win::Handle FHandle;
    quint32 FLastError = 0;
    std::atomic<bool> FDetached{false};
    qint64 FReadAhead = 0;   // SetReadAhead distance
    qint64 FAskedUpTo = 0;   // the system was asked for the file up to here

protected:
    bool FCanReadBack = false;
    bool FReadingBack = false; // StartReadBack: one positioned read per read
};

// The destination stream of the workers: write only, created always (replacing) when
// Overwrite, else only when the file does not exist. WriteMode holds the creation flags
// (sequential scan, write-through); the file gets the normal attribute. ReadBack: a copy that
// is verified opens its file to read as well, without the read-ahead hint of the sequential
// scan, and with reads that leave its access time alone where the system allows it (a new
// file), so that it is read back through the handle that wrote it (StartReadBack).
// Throws EWriteFileStreamError with the Windows code when the file cannot be created.
class TWriteFileStream : public THandleStream
{
public:
    TWriteFileStream(const QString &AFileName, bool Overwrite, quint32 WriteMode, quint32 ShareMode,
                     bool ReadBack = false);
};

// The same, for zip archives.
class TZipStream : public TWriteFileStream
{
public:
    using TWriteFileStream::TWriteFileStream;
};
