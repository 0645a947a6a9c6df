// TZipWrite: builds a zip archive (ZIP64, WinZip AES with optionally encrypted names, split into
// segment files of a maximum size). Each entry is compressed, encrypted and checked by a worker
// thread while the calling thread keeps processing its events.
//
// Calling order: create; set TempDir, EncryptNames, OnProgress, OnTimeout, OnFullDisk,
// OnVerifyProgress, IsTemp, ThreadPriority; any number of Add calls; WriteDirectory; optionally
// Verify; then free it, or DeleteZipFile / RenameZipFile. Every failure raises EZipError; a failed
// add leaves the archive as it was before it (except after a failed segment switch, which leaves
// the writer without an open file).
#pragma once

#include "foundation/FileUtils.h"
#include "transfer/Zip.h"

#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

class QIODevice;
class TZipWorkers;
class TZipWriteThread;

using TConfirmEvent = std::function<bool()>;

class TZipWrite : public TZip
{
public:
    // Creates the archive anew; split into segments of AMaxSize bytes when AMaxSize > 0 (the
    // first file then starts with the split marker); encrypted when Password is not empty
    // (AKeyMode 1..3, or 0 = by the password's length).
    TZipWrite(const QString &ZipName, const QString &BasicDirectory, qint64 AMaxSize, const QString &Password,
              int AKeyMode, int ABufSize);
    TZipWrite(const QString &ZipName, const QString &BasicDirectory, const QString &Password, int AKeyMode,
              int ABufSize);
    ~TZipWrite() override;

    // Entry name = SourceName relative to the base folder, or FileName as given. ARatio: the
    // compressed size in per mille of the source, or -1 (not compressed, empty, or no gain).
    // FileData receives the source's directory entry.
    void AddFile(const QString &SourceName, bool ACompress);
    void AddFile(const QString &SourceName, int &ARatio, bool ACompress);
    void AddFile(const QString &SourceName, TWin32FindData &FileData, bool ACompress);
    void AddFile(const QString &SourceName, const QString &FileName, bool ACompress);
    void AddFile(const QString &SourceName, const QString &FileName, int &ARatio, bool ACompress);
    void AddFile(const QString &SourceName, const QString &FileName, TWin32FindData &FileData, int &ARatio,
                 bool ACompress);
    // Entry name = FilePath relative to the base folder; data and attributes from SourceName.
    void AddFileFrom(const QString &SourceName, const QString &FilePath, TWin32FindData &FileData, int &ARatio,
                     bool ACompress);
    // A folder entry for an existing folder (its name always ends with "\").
    void AddDir(const QString &DirName);
    // An entry from a stream (from its position), named AName in the OEM code page; never
    // encrypted, at most 4 GiB.
    void AddStream(QIODevice *ASource, const QString &AName, bool ACompress);
    // Adds the files of Directory matching the masks of Filter (separated by ";") as
    // SubDir + "\" + name. Count grows for each file added; the detail text of a file that failed
    // goes to ErrList (when given) and the others are still added.
    void AddFiles(const QString &Directory, const QString &Filter, const QString &SubDir, int &Count,
                  QStringList *ErrList);
    // Removes the last entry when it is a folder and returns its name; else an empty text.
    QString RemLastDir();

    // Result of a queued file, delivered in the calling thread in queue order: ARatio as AddFile
    // gives it, or the error the file failed with (AError set; nothing of the file is in the
    // archive then).
    using TZipAddDone = std::function<void(const QString &SourceName, int ARatio, const EZipError *AError)>;
    // Adds a file as AddFile (SourceName, FileName, ARatio, ACompress) does, but several at once:
    // small files are compressed on worker threads while earlier entries are written, and the
    // entries go into the archive in the order they were queued, byte for byte as AddFile writes
    // them (encrypted entries in the same form, with salts of their own). Files of split
    // archives, large files and every file under a rate limit take the AddFile road when their
    // turn comes. Returns at once unless the queue is full; Done gets every file's result.
    // Every other operation of the writer finishes the queue first.
    void QueueFile(const QString &SourceName, const QString &FileName, bool ACompress, const TZipAddDone &Done);
    // A folder entry as AddDir makes it, in queue order, without waiting for the files queued
    // before it. Done gets the result (ratio -1; the error AddDir would raise); a folder that is
    // not there, or not a folder, gives no entry and no error, as with AddDir.
    void QueueDir(const QString &DirName, const TZipAddDone &Done);
    // Waits until every queued file is in the archive or has failed.
    void FlushQueue();
    // Files compressed at once by QueueFile. Default: as many as the thread priority and the
    // usable cores allow (the rule of TBlockDeflate::ThreadsFor), at most DefaultMaxWorkers; the
    // priority is set before the first file is queued.
    static constexpr int DefaultMaxWorkers = 8;
    int MaxWorkers() const;
    void SetMaxWorkers(int n) { FWorkerCount = FMaxWorkers = n < 1 ? 1 : n; }
    // Central directory and end records.
    void WriteDirectory();
    // Checks every written entry (CRC-32, or the authentication code of encrypted entries).
    void Verify();

    void Cancel();
    void Suspend();
    void Resume();

    // Closes the archive and deletes it with its segments.
    void DeleteZipFile();
    // Closes the archive and renames it with its segments.
    void RenameZipFile(const QString &NewName);
    // Closes the current segment and opens the next: 0, 7 (OnFullDisk gave up) or 31.
    quint32 NewSegment();
    // True when the archive is split and ASpace more bytes would not fit into the current segment.
    bool CheckSegment(qint64 ASpace) const;

    qint64 MaxSize() const { return fMaxSize; }
    bool EncryptNames() const { return FEncNames; }
    void SetEncryptNames(bool value) { FEncNames = value && FEncrypt; }
    void SetOnVerifyProgress(const TFileProgressEvent &handler) { FOnVerifyProgress = handler; }
    // Asked before a new segment when the drive has at most MaxSize free: True gives up.
    void SetOnFullDisk(const TConfirmEvent &handler) { FOnFullDisk = handler; }

private:
    struct TQueuedFile;

    void AddFileCore(const QString &SourceName, const QString &FileName, TWin32FindData &FileData, int &ARatio,
                     bool ACompress);
    // AddDir without finishing the queue first.
    void AddDirNow(const QString &DirName);
    // AddFileCore without finishing the queue first.
    void AddFileNow(const QString &SourceName, const QString &FileName, TWin32FindData &FileData, int &ARatio,
                    bool ACompress);
    // The source's find data; 0 or a copy error code with msg.
    quint32 FindSource(const QString &source, TWin32FindData &FileData, QString &msg);
    // Header of a file entry before its data is known; compress becomes true when encrypting.
    std::unique_ptr<TPkHeader> NewFileHeader(const QString &FileName, const TWin32FindData &FileData, bool &compress);
    // Writes the finished files at the front of the queue; all: until the queue is empty, else
    // waiting only while the queue is full.
    void PumpQueue(bool all);
    // Waits for a queued worker while the calling thread's events run; false when OnTimeout
    // gave up.
    bool WaitForWorker(TZipWriteThread &w);
    void WriteQueued(TQueuedFile &q);
    // Keeps the data buffer of a written entry for a later one.
    void RecycleData(std::shared_ptr<QByteArray> data);
    // Cancels and drops the queued files that are not written yet (their results are not delivered).
    void DropQueue();
    QString RelativeName(const QString &path) const;
    // Encrypted-name block of an encoded name.
    QByteArray EncryptName(const QByteArray &name);
    quint32 WriteBytes(const QByteArray &b, QString &msg);
    // Puts the final CRC and sizes into the local header at h.Offset.
    quint32 PatchLocalHeader(const TPkHeader &h, QString &msg);
    // Cuts the archive back to an entry's offset.
    void Truncate(qint64 offset);
    [[noreturn]] void Fail(const QString &text, quint32 code, const QString &msg, qint64 truncateAt);

    TFileProgressEvent FOnVerifyProgress;
    TConfirmEvent FOnFullDisk;
    bool FCanceled = false;
    bool FSuspended = false; // files queued meanwhile wait too
    qint64 fMaxSize = 0;
    std::deque<std::unique_ptr<TQueuedFile>> FQueue;
    int FMaxWorkers = 0;  // set by SetMaxWorkers; 0: by the priority
    int FWorkerCount = 0; // MaxWorkers() as the queue took it when it started its threads
    bool FPumping = false;
    std::unique_ptr<TZipWorkers> FWorkers;           // the deflate threads of the queue
    std::vector<std::shared_ptr<QByteArray>> FFreeData; // data buffers of written entries
    QByteArray FWriteBuffer;                         // header and data of the entry being written
};
