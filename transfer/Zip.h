// The common base of the zip archive writer and reader: the archive file, the entry list, the
// encryption object and the waiting for the entry workers.
#pragma once

#include "foundation/ExtFileStream.h"
#include "foundation/FileProgress.h"
#include "transfer/RateLimit.h"
#include "transfer/ZipFormat.h"

#include <QHash>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

class TEncryption;
class TCopyThread;
class THandleStream;

// Failure of a zip operation. ZipError is a copy error code with the operation bits of "Zip";
// SysErrorMsg the detail text (a system or worker message).
class EZipError : public EInOutError
{
public:
    EZipError(const QString &ErrString, quint32 ErrCode, const QString &ASysErrMsg = QString());
    quint32 ZipError = 0;
    quint32 SysError = 0;
    QString SysErrorMsg;
};

// One entry of an archive.
class TPkHeader
{
public:
    // A folder entry: a name ending with a separator, or the folder attribute on an entry without
    // data. An entry without data is not a folder by its sizes alone (an empty file has none
    // either), and one with data is a file.
    bool IsDir() const;
    // A file entry whose attributes carry the folder bit: its header is damaged (its data may
    // still be sound).
    bool FolderBitDamaged() const;
    bool IsAE2() const { return EncMode > 0 && EncVers == 2; }
    bool Zip64() const;
    bool IsEncrypted() const { return GpFlag & ZipFlagEncrypted; }
    // The record the format functions build the headers from.
    TZipEntryRecord Record() const;

    QString Name;          // entry name (as given when writing, decoded when reading)
    QByteArray FName;      // encoded name bytes as written
    QByteArray EBuffer;    // encrypted-name block
    quint32 TimeStamp = 0; // DOS time and date
    quint32 CRC = 0;
    quint16 PkVersion = 20;
    quint16 GpFlag = 0;
    quint32 Attr = 0;      // Windows attributes
    quint16 CompMethod = 0;
    int Segment = 0;       // segment of the local header
    int EncMode = 0;       // AES key mode, 0 = not AES
    int EncVers = 0;       // AE version
    quint16 EncMeth = 0;   // actual method of an AES entry
    qint64 Offset = 0;
    qint64 CSize = 0;
    qint64 USize = 0;
    bool LocalZip64 = false; // the local header carries a ZIP64 field
};

// The entry list in archive order. An archive of 100,000 entries keeps no object per entry on the
// heap: each entry is one fixed record, and the names of all entries lie in one buffer (the
// encoded name only, where the entry's name is that name with "\\" for "/"). Header and Name put
// an entry together when asked for.
class TZipDirectory
{
public:
    TZipDirectory();
    ~TZipDirectory();

    int Count() const { return int(FItems.size()); }
    TPkHeader Header(int i) const;
    QString Name(int i) const;
    // The first entry of that name without regard to case, or -1 (a search through the list).
    int IndexOf(const QString &name) const;
    void Add(const TPkHeader &h);
    void RemoveLast();
    void Clear();
    // Room for this many entries with names of this many bytes in all.
    void Reserve(qsizetype entries, qsizetype nameBytes);

private:
    struct Entry
    {
        qint64 Offset = 0;
        qint64 CSize = 0;
        qint64 USize = 0;
        qint64 TextAt = 0;     // where the entry's names begin in FText
        quint32 TimeStamp = 0;
        quint32 CRC = 0;
        quint32 Attr = 0;
        qint32 Segment = 0;
        quint32 FNameSize = 0; // bytes of the encoded name
        quint32 NameSize = 0;  // characters of the name
        quint16 PkVersion = 0;
        quint16 GpFlag = 0;
        quint16 CompMethod = 0;
        quint16 EncMeth = 0;
        quint16 EncVers = 0;
        quint8 EncMode = 0;
        quint8 NameForm = 0;   // see TZipDirectory::Add
        bool LocalZip64 = false;
    };
    const Entry &entry(int i) const { return FItems[size_t(i)]; }

    std::vector<Entry> FItems;
    std::vector<char> FText;              // the entries' names, one after another
    QHash<int, QByteArray> FNameBlocks;   // the encrypted-name blocks of the entries that have one
};

using TTimeOutEvent = std::function<bool()>;

enum class TZipOpenMode { Read, Create };

class TZip
{
public:
    // Opens (TZipOpenMode::Read) or creates (TZipOpenMode::Create) the archive file; raises EZipError 0x102 / 0x101.
    TZip(const QString &ZipName, const QString &Password, int AKeyMode, int ABufSize, TZipOpenMode AMode);
    virtual ~TZip();
    TZip(const TZip &) = delete;
    TZip &operator=(const TZip &) = delete;

    // Replaces the encryption object: a new one for a non-empty password, none for an empty one.
    void InitEncryption(const QString &Password, int AKeyMode);

    TFileProgressEvent OnProgress() const { return FOnProgress; }
    void SetOnProgress(const TFileProgressEvent &handler);
    // The run's transfer speed limit, handed to every worker of the archive (none by default).
    void SetRateLimit(std::shared_ptr<TRateLimit> limit) { FRateLimit = std::move(limit); }
    bool RateLimited() const { return FRateLimit != nullptr; }
    // Asked while a worker runs; True stops waiting for it (the operation fails with a time-out).
    void SetOnTimeout(const TTimeOutEvent &handler) { FOnTimeout = handler; }
    bool ErrorFlag() const { return FErrorFlag; }
    bool IsEmpty() const { return FileList.Count() == 0; }
    bool IsTemp() const { return FIsTemp; }
    void SetIsTemp(bool value) { FIsTemp = value; }
    qint64 FilePosition() const;
    void SetFilePosition(qint64 pos);
    int NumberOfSegments() const { return FNumSeg; }
    QThread::Priority ThreadPriority() const { return FPriority; }
    void SetThreadPriority(QThread::Priority p) { FPriority = p; }
    QString TempDir() const { return fZipTmpDir; }
    void SetTempDir(const QString &folder);
    const TZipDirectory &Directory() const { return FileList; }
    QString ZipName() const { return ZName; }
    bool Encrypted() const { return FEncrypt; }
    TEncryption *Encryption() const { return FEncryption.get(); }
    // The worker of the running operation (null between operations).
    TCopyThread *ZipThread() const { return FRunning; }

    // Copies SLength bytes from this archive's stream at its position to AZip's stream.
    void CopyToZip(TZip *AZip, qint64 SLength);

protected:
    // Runs a worker to its end while the calling thread's events run. Returns the worker's code
    // (the worker stays with the caller for its results), or the time-out code when OnTimeout
    // gave up on it: the worker is then abandoned (w becomes null), and the archive stream, which
    // it may still hold, is closed for good.
    template <class W>
    quint32 RunWorker(std::unique_ptr<W> &w, QString &sysErrMsg)
    {
        bool abandoned = false;
        const quint32 code = RunWorkerCore(w.get(), abandoned, sysErrMsg);
        if (abandoned)
            w.release(); // frees itself when its thread returns
        return code;
    }
    quint32 RunWorkerCore(TCopyThread *worker, bool &abandoned, QString &sysErrMsg);
    // Waits until done() while the calling thread's events run; false when OnTimeout gave up.
    bool WaitUntil(const std::function<bool()> &done) const;
    // A unique temporary file name in TempDir (as the workers name theirs).
    QString TempFileName(const QString &name) const;
    // File of a disk: the archive itself for the last one (FCurSeg), else its segment file.
    QString SegmentFileName(int disk) const;
    // The text of a part that cannot be read: its file name as the user sees it, then the
    // reason (a system error text, or empty).
    QString SegmentFailureText(int disk, const QString &reason) const;
    // Opens an entry's data for a worker: reads its local header in its segment (through FStream
    // when ownStream and the entry lies in the last file), takes CRC and sizes from the central
    // directory when the local header leaves them to a data descriptor, and gathers data that
    // continues beyond its segment into "zip.tmp" (uncompressed size above 50 MiB) or memory.
    // 0 or a copy error code with msg.
    quint32 OpenEntryData(const TPkHeader &h, bool ownStream, TZipFileInfo &info, std::shared_ptr<QIODevice> &data,
                          QString &msg);
    // The local header read into info against the entry's central header h: 0, or 0x10B with
    // msg (another name, or sizes and CRC that disagree); CRC and sizes that the local header
    // leaves to a data descriptor, and the AES fields, are taken from h.
    static quint32 CheckLocalHeader(const TPkHeader &h, TZipFileInfo &info, QString &msg);
    // A copy of the encryption object, shared by workers that decrypt entries on other threads
    // (each thread makes its own copy of it); null without a password. A new password makes a
    // new one.
    std::shared_ptr<const TEncryption> WorkerKey();

    qint32 FBufferSize;
    bool FIsTemp = false;
    bool FEncrypt = false;
    bool FEncNames = false;
    bool FErrorFlag = false;
    std::unique_ptr<TEncryption> FEncryption;
    std::shared_ptr<const TEncryption> FWorkerKey;
    TPKExtraEncField PkExtraCrypt;
    TFileProgressEvent FOnProgress;
    std::shared_ptr<TRateLimit> FRateLimit;
    TTimeOutEvent FOnTimeout;
    std::shared_ptr<THandleStream> FStream;
    QThread::Priority FPriority = QThread::NormalPriority;
    QString fZipTmpDir;
    QString FBaseDir;
    QString ZName;
    int FNumSeg = 1;
    int FCurSeg = 0;
    TZipDirectory FileList;
    TCopyThread *FRunning = nullptr; // the worker being waited for
};
