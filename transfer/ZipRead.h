// TZipRead: opens a zip archive (as the writer makes them, or from other tools: data
// descriptors, AES entries, ZIP64, split sets), reads its central directory and extracts or
// compares single entries through worker threads while the calling thread keeps processing its
// events. Every failure raises EZipError with the archive's name in its text.
#pragma once

#include "transfer/Zip.h"

class QIODevice;
class TZipCompareThread;
class TZipExtractThread;

using TDirStat = std::function<void(int n, const QString &s)>;
using TGetNumStrProc = std::function<void(int Value, const QString &s)>;

class TZipRead : public TZip
{
public:
    // Opens the archive read-only ("Error opening", 0x102); a password gives it an encryption
    // object (needed for encrypted entries and names).
    TZipRead(const QString &ZipName, const QString &Password, int AKeyMode, int ABufSize);
    ~TZipRead() override;

    // Reads the central directory into Directory(). Callback (and OnReadDirStatus) get each
    // entry's index and name.
    void ReadDirectory(const TDirStat &Callback = {});
    // Entry name, empty when out of range.
    QString Filename(int Index) const;
    // Flag bit 0 of the entry, false when out of range.
    bool IsEncrypted(int Index) const;

    // Writes the entry to a file (through a temporary file beside it, which replaces the file
    // only when the entry was read completely and checked) and sets its time and attributes
    // (without the archive bit when ResetArchiveBit).
    void ExtractToFile(const TPkHeader &pkHeader, const QString &DestFilename, bool ResetArchiveBit);
    void ExtractToFile(int Index, const QString &DestFilename, bool ResetArchiveBit);
    // The same restore by a worker that the caller starts and waits for (a worker of a queue, so
    // that the entries of an archive of small files are written while the next ones are read):
    // the entry's data is read now, into memory. Null when the entry is not restored so (larger
    // than QueuedEntrySize, in another part of a split archive, a speed limit, data the archive
    // does not hold complete): ExtractToFile restores it. A failure found now (no such entry, a
    // damaged local header, no password) is the worker's result. The caller may set DestAbsent on
    // the worker. After it is done, RaiseExtractResult raises what ExtractToFile raises.
    std::unique_ptr<TZipExtractThread> PrepareExtract(int Index, const QString &DestFilename, bool ResetArchiveBit);
    void RaiseExtractResult(const TZipExtractThread &w, const QString &DestFilename);
    // Entries up to this size (packed and unpacked) are read into memory for a worker.
    static constexpr qint64 QueuedEntrySize = 262144;
    // Writes the entry into sDest and rewinds it; false when there is no such entry.
    bool ExtractToStream(int Index, QIODevice *sDest);
    bool ExtractToStream(const QString &Filename, QIODevice *sDest);
    // Compares the entry with a file.
    void CompareToFile(const TPkHeader &pkHeader, const QString &RefFilename);
    void CompareToFile(int Index, const QString &RefFilename);
    // The same comparison by a worker that the caller starts and waits for (as PrepareExtract;
    // null: CompareToFile compares it). The worker also finds a reference that is not there
    // (ReferenceMissing). After it is done, CompareResult gives the code and text CompareToFile
    // raises (0: the same).
    std::unique_ptr<TZipCompareThread> PrepareCompare(int Index, const QString &RefFilename);
    static quint32 CompareResult(const TZipCompareThread &w, const TPkHeader &pkHeader, QString &msg);
    // Asks a running worker to stop (it ends with "Terminated by user").
    void Cancel();

    void SetOnReadDirStatus(const TGetNumStrProc &handler) { FOnReadDirStatus = handler; }
    qint64 DirectoryOffset() const { return bod; }

private:
    [[noreturn]] void Fail(const QString &text, quint32 code, const QString &msg);
    // Local header and data of a small entry read into block (the data from dataAt): 1; 0 when
    // it is not read so (see PrepareExtract); -1 for a damaged local header (code and msg).
    int ReadEntryToMemory(const TPkHeader &h, TZipFileInfo &info, QByteArray &block, qint64 &dataAt, quint32 &code,
                          QString &msg);

    // What PrepareExtract and PrepareCompare share: the entry's checks and its data read into
    // memory for the worker that Make(header, info) makes. With a null header Make makes a worker
    // that carries the failure found now. An index out of range gives such a failed worker with
    // MissingCode, or null when MissingCode is 0.
    template <class Worker, class Make>
    std::unique_ptr<Worker> PrepareWorker(int Index, quint32 MissingCode, Make make);

    TGetNumStrProc FOnReadDirStatus;
    qint64 bod = 0;
};
