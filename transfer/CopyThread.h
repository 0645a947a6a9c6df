// TCopyThread: the worker thread that carries one file operation, and its plain copy.
//
// Protocol between an engine (the owner, normally the GUI thread) and a worker:
//   1. Create it (suspended): new TCopyThread(source, dest, true, bufSize, priority).
//      Descendants add their own arguments. The thread that creates the worker is its owner.
//   2. Set the properties (all before Start(), except Paused): options, TempDir, VerifyDelay,
//      OnProgress.
//   3. Start().
//   4. Wait with WaitForProgress() (or poll Done() while processing its events) in the owner
//      thread: progress reports are delivered synchronously in the owner thread, and the worker
//      waits until the handler has returned. Done() itself delivers a waiting report; the event
//      loop delivers it when the owner does not poll. While waiting the owner may set Paused or
//      call CancelThread().
//      A worker set to run in the calling thread (SetRunInCallingThread, for small files when
//      no time-out applies) does all of this inside Start(): it is Done() when Start() returns,
//      and it is neither paused nor cancelled meanwhile.
//   5. When Done(): read ErrorCode() (copy error code, 0 = success; see FileErrors.h),
//      SysErrorMsg(), Ratio(), Crc() and ErrorType(); then delete the worker.
//      The worker never deletes itself, and the owner deletes it only after Done()
//      (the destructor waits for the thread to return; a descendant's destructor must not free
//      anything the thread still uses before it: call StopAndWait() first when it has to).
//   Time-out: a worker that made no progress for the copy time-out is abandoned, never killed:
//      code = worker->Abandon() (0x111, "Timeout error on copying file") tells it to stop, opens
//      its pause gate, stops delivering its progress reports, and closes its files;
//      then worker->FreeWhenFinished() hands the object over so that it deletes itself as soon as
//      its thread has returned (the owner must not touch it after that call).
//
// Pause: an event object (manual reset, created signalled). The worker waits on it before each
// block, before finishing (a paused worker that is through with its work still reports Done()
// false until it is resumed), and, through the object it drives, between encryption blocks.
// Cancel: CancelThread() sets a flag that the block loops read after each block; the worker then
// ends with ceUserBreak plus its operation bits (0x1080 for a plain copy). A failed or cancelled
// worker has closed its files and leaves whatever part of the destination it wrote; deleting it
// is the owner's decision.
//
// Codes of the steps carry the number and severity (FileErrors.h); FinishCopy adds the
// operation bits of the worker (FErrFlag, ErrorType()). No step throws out of Execute().
//
// Descendants (gzip, encrypted copies, unpacking, compare, zip) override Execute() and build on
// the shared steps below; each Execute() ends with FinishCopy(code). A descendant that drives an
// encryption object hands it PauseEvent() and ProgressRelay() (reports through the relay reach
// the owner synchronised like DoProgress), and GetUserBreak() as its cancel query, and clears
// them again in its destructor.
#pragma once

#include "foundation/EnumSet.h"
#include "foundation/FileProgress.h"
#include "transfer/BlockDeflate.h"
#include "transfer/OwnerSync.h"
#include "transfer/RateLimit.h"
#include "transfer/WorkerThread.h"
#include "transfer/FileData.h"
#include "transfer/ZStream.h"

#include <QIODevice>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <memory>
#include <optional>

class QObject;
class THandleStream;

// How a copy goes through the system's own file copy instead of block by block (bit i = mode i).
enum class TShellCopyMode { Copy, Quiet };
using TShellCopyModes = TEnumSet<TShellCopyMode>;

// Options of the workers (bit i = option i).
enum class TCopyOption {
    Compress = 0,
    ZipCompress = 1,
    Verify = 2,
    Overwrite = 3,
    Storage = 4,
    AltStreams = 5,
    Permissions = 6,
    Attributes = 7,
    TimeStamp = 8,
    CreationTime = 9,
    CheckTime = 10,
    NoCache = 11,
    ResetArchive = 12
};
using TCopyOptions = TEnumSet<TCopyOption>;
constexpr TCopyOptions operator|(TCopyOption a, TCopyOption b) { return TCopyOptions{a, b}; }

// Flags for creating a destination.
enum : quint32 {
    FileFlagSequentialScan = 0x08000000,
    FileFlagWriteThrough = 0x80000000,
    FileAttributeNormal = 0x80,
};

class TCopyThread : public TWorkerThread
{
public:
    // ASuspend true: the worker waits for Start(). False: it starts as soon as the owner's event
    // loop runs again (after construction, so that the properties of a descendant are in place).
    TCopyThread(const QString &ASourceName, const QString &ADestName, bool ASuspend, quint32 ABufSize,
                QThread::Priority APriority = QThread::NormalPriority);
    ~TCopyThread() override;

    TCopyThread(const TCopyThread &) = delete;
    TCopyThread &operator=(const TCopyThread &) = delete;

    // ---- properties (set before Start) -----------------------------------------------------
    bool Overwrite() const { return FOverwrite; }
    void SetOverwrite(bool v) { FOverwrite = v; }
    bool CopyAttr() const { return FCopyAttr; }
    void SetCopyAttr(bool v) { FCopyAttr = v; }
    bool ResetArchiveBit() const { return FResetArchive; }
    void SetResetArchiveBit(bool v) { FResetArchive = v; }
    bool CopyTimeStamp() const { return FCopyTimeStamp; }
    void SetCopyTimeStamp(bool v) { FCopyTimeStamp = v; }
    bool CopyCreationTime() const { return FCopyCrTm; }
    void SetCopyCreationTime(bool v) { FCopyCrTm = v; }
    bool CheckTime() const { return FCheckTime; }
    void SetCheckTime(bool v) { FCheckTime = v; }
    bool CopyPermissions() const { return FCopyAcl; }
    void SetCopyPermissions(bool v) { FCopyAcl = v; }
    bool CopyStorage() const { return FCopyStorage; }
    void SetCopyStorage(bool v) { FCopyStorage = v; }
    bool CopyAltStreams() const { return FCopyAltStreams; }
    void SetCopyAltStreams(bool v) { FCopyAltStreams = v; }
    TShellCopyModes ShellCopy() const { return FShellCopy; }
    void SetShellCopy(TShellCopyModes v) { FShellCopy = v; }
    // Seconds granted to the written file to become readable before verification (default 5).
    quint32 VerifyDelay() const { return FMaxWait; }
    void SetVerifyDelay(quint32 v) { FMaxWait = v; }
    // True: create the destination with write-through (0x88000000), else sequential scan only.
    void SetNoWriteCache(bool v) { FWriteMode = v ? (FileFlagSequentialScan | FileFlagWriteThrough) : FileFlagSequentialScan; }
    // Folder for temporary files (Windows path, with trailing "\"). The setter takes an existing
    // folder, else the private temporary folder (also the default).
    QString TempDir() const;
    void SetTempDir(const QString &folder);
    // A folder that TempDir() of another worker gave back: taken without looking at it again.
    void SetCheckedTempDir(const QString &folder) { fTmpDir = folder; }
    void SetOnProgress(const TFileProgressEvent &handler);
    // The run's transfer speed limit (none by default): every report made with the speed-limit
    // flag charges the bytes since the report before it, and the worker waits out their time
    // here in its own thread before the report reaches the owner, looking at cancel and
    // abandon meanwhile. The owner's thread never waits for the limit.
    void SetRateLimit(std::shared_ptr<TRateLimit> limit) { FRateLimit = std::move(limit); }
    // True when the owner limits no transfer rate: the kernel copy of a plain, unverified file
    // then grows its steps beyond one buffer (up to LongStepMax) while a step takes less than
    // half of LongStepMs, so a large file costs about a dozen kernel calls and reports instead
    // of one per buffer; pause, cancel and the display still see the worker about every
    // LongStepMs (a step that takes more than twice as long is halved again).
    void SetLongKernelSteps(bool v) { FLongSteps = v; }
    static constexpr qint64 LongStepMax = qint64(1) << 30;
    static constexpr int LongStepMs = 250;

    // The times (UTC FILETIME) that the owner wants on the new copy: the write time, or with
    // allTimes also the creation and access times. A plain copy with nothing to do after its
    // data but times and attributes sets them through the copy's handle before the close (after
    // the flush of a verified copy, whose read-back then leaves the access time alone) and
    // reads the copy's attributes there; other roads leave both to the owner. For an owner that
    // does not let the worker set times itself (CopyTimeStamp off).
    void SetOwnerTimes(quint64 creation, quint64 access, quint64 write, bool allTimes)
    {
        FOwnerTimes[0] = creation;
        FOwnerTimes[1] = access;
        FOwnerTimes[2] = write;
        FOwnerAllTimes = allTimes;
        FHasOwnerTime = true;
    }
    // After Done(): -1 when the owner's times were not set through the handle, else 0 or the
    // Windows error of setting them.
    qint64 OwnerTimeResult() const { return FOwnerTimeResult; }
    // The name the finished copy takes (Windows path), for an owner that knows nothing lies under
    // it: a copy that succeeded and has the owner's times takes it in one rename that never
    // replaces, in the worker's thread as its last step (the owner then only reports it). When
    // that rename fails, or the copy had another end, the copy keeps its name for the owner.
    void SetRenameTo(const QString &name) { FRenameTo = name; }
    // After Done(): true when the copy took the name of SetRenameTo.
    bool Renamed() const { return FRenamed; }
    // For an owner that removes what a copy that does not take the name of SetRenameTo leaves: a
    // plain copy with nothing to do by name after its data may then be made without a name where
    // the system allows (win::FlagUnnamedUntilLinked) and take the name of SetRenameTo before its
    // handle closes, without a rename; it goes under its own name instead where it cannot take
    // that one, or where it failed, as a copy made under its own name would be left. A copy
    // cancelled or given up meanwhile leaves nothing.
    void SetUnnamedUntilDone(bool v) { FUnnamedUntilDone = v; }
    // The owner knows that nothing lies under the destination's name (a folder it made in this
    // run, which no other file of the run goes to): a restoring worker then neither looks at the
    // name before it writes nor before its last rename, which never replaces; a rename that meets
    // an entry there after all takes the usual road.
    void SetDestAbsent(bool v) { FDestAbsent = v; }
    // Opens the source in the calling thread (the owner's, before Start) and asks the system to
    // read its data ahead: the worker's thread then copies from the open source while the data
    // is on its way. A source that cannot be opened now is opened by the worker as ever (which
    // reports why not).
    void OpenSourceAhead();
    // After Done(): the copy's attributes as its handle reported them just before the close (with
    // the owner's times set); InvalidFileAttributes when they were not read.
    quint32 AttributesAtClose() const { return FAttributesAtClose; }

    // Deflate of a source of at least this many bytes runs in blocks on several threads
    // (TBlockDeflate); default TBlockDeflate::DefaultFrom. The blocks give other bytes than one
    // deflate over the whole source, so the choice depends on the size alone.
    void SetBlockDeflateFrom(qint64 size) { FBlockDeflateFrom = size; }
    // Threads of the block deflate; 0 (default): as many as the priority and the cores allow.
    void SetDeflateThreads(int n) { FDeflateThreads = n; }
    // The threads a block deflate of this worker runs on.
    int DeflateThreads() const;

    // May be changed while the worker runs; ignored once Done() or when unchanged.
    bool Paused() const { return FPaused; }
    void SetPaused(bool value);

    // ---- results (read after Done) ---------------------------------------------------------
    // In the owner thread, first runs a progress report that waits for the owner.
    bool Done() const { return FSync.PollDone(FDone, FDoneSeen); }
    quint32 ErrorCode() const { return FError; }
    quint32 ErrorType() const { return FErrFlag; }
    QString SysErrorMsg() const { return FSysErrMsg; }
    // Per mille of compressed to uncompressed bytes; -1 until finished; 1000 when not compressing.
    int Ratio() const { return FRatio; }
    quint32 Crc() const { return FCrc; }
    // Counts the worker's progress reports (also those made without a handler): an owner that
    // takes no reports sees from it whether the worker still moves.
    quint64 ProgressTicks() const { return FTicks.load(std::memory_order_relaxed); }
    // In the owner thread: sleeps in the thread's event loop until an event comes (a progress
    // report or the end of the worker are posted there, as are the window's own events) or
    // maxMs have passed, and runs the events that came; returns Done(). The owner thus keeps no
    // core busy while a long copy runs. An owner thread without an event loop sleeps 1 ms.
    bool WaitForProgress(int maxMs = WaitSliceMs) const;
    // The longest sleep of an owner's wait: what it checks between reports (time-out, stop)
    // is seen this late at most.
    static constexpr int WaitSliceMs = 100;

    // ---- control ---------------------------------------------------------------------------
    // The worker stops at the end of the current block with ceUserBreak.
    virtual void CancelThread();
    // Gives up on a worker (copy time-out): see the protocol above. Returns 0x111.
    quint32 Abandon();
    // A unique name for a temporary file in TempDir(): "compare.tmp" becomes
    // "<TempDir>compare-<random>.tmp". Create it with CreateNew (TWriteFileStream without
    // Overwrite) and delete it after use.
    QString TempFileName(const QString &Name) const;
    // The private temporary folder of the user (Windows path with trailing "").
    static QString DefaultTempDir();

    // Closes and frees the worker's streams. Called by the worker itself; owners use Abandon().
    void ReleaseStreams();

    // The pause gate, for an encryption object driven by a descendant.
    TEvent *PauseEvent() { return &FEvent; }
    // A progress handler that forwards to DoProgress (synchronised with the owner).
    TFileProgressEvent ProgressRelay();
    // The cancel query for an encryption object: true once CancelThread() was called.
    TStatusEvent GetUserBreak();

    const QString SourceName;
    const QString DestName;

protected:
    void ThreadProc() final;
    // Run in parts (a queue of verified copies, RunsInParts() of a descendant): the first part
    // writes the copy and holds it at its flush, still open, after starting its write-back
    // (FinishDestination); the second flushes it, finishes it and checks it (ExecuteSecondPart).
    // A copy that fails or that has nothing to hold ends in the first part.
    bool ThreadProcFirstPart() final;
    void ThreadProcSecondPart() final;
    // Before the second parts of a batch: the held copy is flushed (unless its batch's commit
    // covered it) and dropped from the cache, and the disk is asked to read it back ahead, while
    // the copies before it are checked.
    void ThreadProcPrepare() final;
    // Before the preparations of a batch: the held copy's writes to the disk start.
    void ThreadProcSettle() final;
    // Then the held copy's data is waited for, and one commit of the destination's file system
    // stands for the flush of every copy of the batch (ThreadProcPrepare then only drops it and
    // asks it back). A write error found in the wait is this copy's.
    bool ThreadProcWaitSettled() final;
    bool ThreadProcCommitSettled() final;
    void ThreadProcSettledCommitted() final;
    void ReleaseThread() override;
    // The work of the thread; must end with FinishCopy(code). Plain copy: CopyThroughShell when
    // TShellCopyMode::Copy is set, else CopyFile.
    virtual void Execute();
    // The second part of a copy held at its flush; must end with FinishCopy(code). Here: the
    // held end of the destination alone.
    virtual void ExecuteSecondPart();
    // True while the copy is held at its flush (between the two parts).
    bool FinishHeld() const { return FHeld.has_value(); }
    // Gives the block buffer back to the pool (a copy held between its parts needs none until
    // its read-back, and a batch holds many copies); taken again when a step next needs it.
    void ReleaseBuffer();
    // The held end of the copy: FinishDestination with what it was called with when it held the
    // copy (flush, times, attributes, extras, close); a cancelled copy only closes.
    quint32 FinishHeldDestination();
    // Waits on the pause gate, computes Ratio, takes the system text of FSysError, adds the
    // operation bits to a non-zero code and marks the worker done.
    virtual void FinishCopy(quint32 ACode);
    // Delivers a report synchronously in the owner thread (when a handler is set).
    virtual void DoProgress(TFileAction AAction, bool ASpeedLimit, qint64 ACount);
    // Waits out the time the rate limit gives the bytes of a report (SetRateLimit).
    void HoldToRateLimit(bool ASpeedLimit, qint64 ACount);

    // Records a Windows error code or HRESULT (facility 0 codes become 0x0007xxxx); false for 0.
    bool SetSysError(quint32 code);
    // Replace sSource / sDest only through these (Abandon() may look at them from the owner).
    void SetSourceStream(QIODevice *stream);
    void SetDestStream(QIODevice *stream);
    // Blocks while the worker is paused.
    void WaitForPause()
    {
        if (!RunsInCallingThread())
            FEvent.WaitFor();
    }
    bool UserBreak() const { return FUserBreak.load(std::memory_order_relaxed); }

    // ---- shared steps (each returns a copy error code, 0 = success) --------------------------
    // sourceData false: the source's attributes and times are not wanted (only its size, taken
    // from the open file); its facts are then read only when the open fails, to tell a missing
    // source from one that cannot be opened.
    quint32 OpenStreams(bool sourceData = true);
    // Copies L bytes from source to dest (dest null: read only, reported as TFileAction::Prepare),
    // with progress, pause, cancel and the CRC-32 of the data.
    quint32 CopyData(QIODevice *source, QIODevice *dest, bool speedLimit, qint64 L);
    // CopyData from file to file inside the kernel, without the CRC-32 (used when nothing
    // verifies the copy); falls back to CopyData where the files do not allow it.
    quint32 CopyDataFast(THandleStream *source, THandleStream *dest, bool speedLimit, qint64 L);
    // A whole file from its start: holes of the source stay holes in dest (nothing is read or
    // written for them) where the system tells where they lie; otherwise, and for a file
    // without holes, CopyData (withCrc) or CopyDataFast.
    quint32 CopyFileData(THandleStream *source, THandleStream *dest, bool withCrc, qint64 L);
    // Reads a stream to its end for its CRC-32 with progress (count) and cancel; failure: the
    // code to return when a read fails.
    quint32 ReadForCrc(QIODevice *stream, TFileAction action, quint32 failure, qint64 *count, quint32 *crc);
    // The system's own whole-file copy (replacing the destination, keeping write time and
    // attributes); 0 or the Windows code.
    quint32 SystemFileCopy(const QString &source, const QString &dest);
    quint32 FinishDestination(bool copyStorage, bool copyAltStreams, quint32 attributes,
                              const TFileTimestamps &times, bool copyPermissions);
    // For a FinishDestination with the same arguments after the destination was closed (and
    // renamed): the write time goes on the copy through its open handle now, and its attributes
    // are read there, so that FinishDestination takes both from here instead of by path. Does
    // nothing where more than the write time and the attributes is to follow.
    void SetTimesBeforeClose(bool copyStorage, bool copyAltStreams, const TFileTimestamps &times,
                             bool copyPermissions);
    // The end of a written copy: on success the source's attributes, times and the chosen
    // extras go to the destination; on failure the streams are released. Returns the code.
    quint32 FinishCopyOfSource(quint32 code);
    // A copy made without a name takes one before its handle closes: the name of SetRenameTo
    // where it is complete (with the owner's times), else its own, as a copy made under its own
    // name would be left. None for a copy cancelled or given up. Returns the code of a complete
    // copy that could take neither name, else 0.
    quint32 NameUnnamedCopy(bool complete);
    quint32 OpenForVerify(const QString &name);
    quint32 VerifyCopy();
    quint32 CopyFile();
    quint32 CopyThroughShell();
    // Deflates the rest of S into D (raw deflate), with progress, pause, cancel and the CRC-32;
    // a source of BlockDeflateFrom bytes or more in blocks on several threads (DeflateInBlocks).
    quint32 DeflateStream(QIODevice *S, QIODevice *D, bool speedLimit);
    quint32 DeflateInBlocks(QIODevice *S, QIODevice *D, bool speedLimit);
    quint32 InflateStream(QIODevice *S, QIODevice *D, bool speedLimit, qint64 L);
    // InflateStream with the length set to the rest of S minus the 8-byte gzip trailer.
    quint32 InflateGzData(QIODevice *S, QIODevice *D, bool speedLimit);

    // A copy that is read back afterwards (FVerify) goes to the disk while it is made: called
    // after writes to the destination stream (sDest; other streams are left alone), it hands what
    // was written since the last call to the disk at once and drops from the cache what lies more
    // than WriteBehindLag behind, so that the final flush has little left to wait for and the
    // copy does not fill the cache. Nothing is reported; the flush reports failures.
    void PushToDisk(QIODevice *dest);
    static constexpr qint64 WriteBehindLag = 16 * 1024 * 1024;
    // How far ahead of its reads the verification asks the disk for the copy (OpenForVerify).
    static constexpr qint64 VerifyReadAhead = 8 * 1024 * 1024;

    // Code of a failed write to a stream: ceDiskFull for Windows code 112 or a short write,
    // else ceWrite; the message goes to FSysErrMsg.
    quint32 WriteFailure(QIODevice *dest, qint64 written, qint64 wanted);
    // Writes a whole block; 0 or the code of WriteFailure (with severity bits 0x100).
    quint32 WriteBlock(QIODevice *dest, const char *data, qint64 count);

    // ---- fields ----------------------------------------------------------------------------
    TFileProgressEvent FOnProgress;
    bool FCheckTime = true;
    TShellCopyModes FShellCopy;
    bool FCompress = false;
    quint32 FSysError = 0;
    bool FEnableSpLimit = false;
    bool FPaused = false;
    TEvent FEvent{true};
    quint32 FError = 0;
    quint32 FErrFlag = 0x1000;
    QString FSysErrMsg;
    QString SourceNameXL;
    QString DestNameXL;
    QString fTmpDir;
    TFileData SourceFileData;
    qint64 FSourceSizeAtOpen = -1;      // the size of sSource when OpenStreams opened it (else -1)
    // The block buffer, taken when a step first needs it (a copy the kernel makes needs none).
    char *Buffer();
    std::unique_ptr<char[]> FBuffer;
    std::unique_ptr<QIODevice> sSource;
    std::unique_ptr<QIODevice> sDest;
    quint32 FMaxWait = 5;
    quint32 FWriteMode = FileFlagSequentialScan;
    quint32 FBufSize;
    std::atomic<bool> FUserBreak{false};
    bool FCopyTimeStamp = true;
    bool FCopyAttr = true;
    bool FResetArchive = false;
    bool FCopyCrTm = false;
    bool FTimesThroughHandle = false;   // FinishDestination may set the times through the open copy
    bool FCopyStorage = false;
    bool FCopyAltStreams = false;
    bool FCopyAcl = false;
    bool FOverwrite = false;
    bool FVerify = false;
    bool FLongSteps = false;
    TZCompressionLevel FCompLevel = TZCompressionLevel::Default;
    qint64 FBlockDeflateFrom = TBlockDeflate::DefaultFrom;
    int FDeflateThreads = 0;
    qint64 FBlockBase = 0; // UTotal when DeflateInBlocks started
    quint32 FCrc = 0;
    qint64 UTotal = 0;
    qint64 CTotal = 0;
    int FRatio = -1;
    TFileAction FAction = TFileAction::None;
    qint64 FCount = 0;
    std::shared_ptr<TRateLimit> FRateLimit;
    qint64 FLimitCount = 0; // the count of the last report of the phase, for the rate limit
    bool FHasOwnerTime = false;
    bool FOwnerAllTimes = false;
    quint64 FOwnerTimes[3] = {0, 0, 0};
    qint64 FOwnerTimeResult = -1;
    quint32 FAttributesAtClose = 0xFFFFFFFFu;
    QString FRenameTo;
    bool FRenamed = false;
    bool FUnnamedUntilDone = false; // SetUnnamedUntilDone
    bool FMadeUnnamed = false;      // the copy was made without a name (CopyFile)
    bool FDestAbsent = false;
    std::optional<quint32> FTimesPreset; // SetTimesBeforeClose: the result of setting the write time
    quint32 FAttributesPreset = 0xFFFFFFFFu; // and the attributes read then
    std::unique_ptr<THandleStream> FSourceAhead; // OpenSourceAhead's stream, until OpenStreams takes it
    qint64 FPushed = 0;  // PushToDisk: the destination up to here is on its way to the disk
    qint64 FDropped = 0; // and up to here dropped from the cache

private:
    // ThreadProc and the parts: Execute() (or ExecuteSecondPart) with its exceptions caught.
    void ExecuteGuarded(bool secondPart);
    // The worker's end: marks it done if a descendant did not, and closes its files.
    void EndOfWork();

    // What FinishDestination was called with when it held the copy at its flush.
    struct THeldFinish
    {
        bool copyStorage;
        bool copyAltStreams;
        quint32 attributes;
        TFileTimestamps times;
        bool copyPermissions;
        bool timesThroughHandle;
        bool flushed = false;   // flushed by ThreadProcPrepare (or its wait failed), with this result
        quint32 flushError = 0;
        bool awaitsCommit = false; // written whole, on a descriptor: its batch's commit may flush it (ThreadProcWaitSettled)
        bool committed = false;    // and the commit did: it is on stable storage
    };
    bool FHoldFinish = false;          // the first part runs: FinishDestination holds the copy
    std::optional<THeldFinish> FHeld;  // held between the parts
    std::optional<quint32> FFlushedWith; // the held copy was flushed already (FinishDestination)
    bool FReadBackAsked = false; // flushed, dropped and asked from the disk (OpenForVerify)
    // The handle that wrote a copy to verify, kept from its finish for its read-back.
    std::unique_ptr<THandleStream> FReadBack;
    bool FKeepAccessTime = false; // the owner's access time is on the copy: the read-back keeps it
    std::atomic<bool> FDone{false};
    mutable std::atomic<bool> FDoneSeen{false}; // the owner has seen Done() true
    TOwnerSync FSync;             // progress reports to the owner thread
    QMutex FStreamMutex;          // guards replacing sSource / sDest against Abandon()
    std::atomic<bool> FAbandoned{false};
    std::atomic<quint64> FTicks{0};
};
